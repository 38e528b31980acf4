#include "engine/keys/KeyEstimator.h"

namespace varnel {

namespace {

constexpr int32_t kNamedTonics = 11;

using MusicTheory::PitchClass;

// The tonic as semitones above C: the first flat-spelled name it is
// enharmonic to, B when none is.
int32_t tonicNumber(const PitchClass& tonic, const TonicList& names)
{
    for (int32_t t = 0; t < kNamedTonics; ++t)
        if (names.tonic[t]->isEnharmonicTo(tonic))
            return t;
    return kNamedTonics;
}

// Stable, and a candidate moves ahead only past a strictly smaller score, so
// NaN scores never move and never compare.
void sortByDescendingScore(std::vector<KeyCandidate>& list)
{
    for (size_t i = 1; i < list.size(); ++i) {
        const float score = list[i].getScore();
        size_t j = i;
        while (j > 0 && score > list[j - 1].getScore())
            --j;
        if (j == i)
            continue;
        const KeyCandidate moving = list[i];
        for (size_t k = i; k > j; --k)
            list[k] = list[k - 1];
        list[j] = moving;
    }
}

} // namespace

std::vector<KeyCandidate> KeyEstimator::estimate(const Vector<float>& chroma,
                                                 KeyProfileSet iKeyProfileSet) const
{
    const int32_t n = dictionary.getNumKeys();
    Vector<float> scores(n);
    dictionary.computeScores(chroma, iKeyProfileSet, scores);

    const TonicList names = dictionaryTonics();
    std::vector<KeyCandidate> list;
    list.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const MusicTheory::Key key = dictionary.getKey(i);
        const int32_t mode = key.getKeyType() == MusicTheory::KeyType::major ? 0 : 1;
        list.emplace_back(KeyLabel(tonicNumber(key.getTonic(), names), mode), scores.data[i]);
    }
    sortByDescendingScore(list);
    return list;
}

} // namespace varnel
