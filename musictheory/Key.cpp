/*
 * Builds key types and keys, and finds the relative key by moving the tonic a minor third.
 */
#include "musictheory/Key.h"

namespace varnel {
namespace MusicTheory {

KeyType::KeyType(const std::string& name, const DiatonicScale& scale) : name(name), scale(scale) {}

bool KeyType::operator==(const KeyType& other) const
{
    return name == other.name && scale == other.scale;
}

Key::Key(PitchClass tonic, const KeyType& keyType) : tonic(tonic), keyType(keyType) {}

Key::Key(const Key& other) = default;

Key::~Key() = default;

Key Key::getRelativeKey() const
{
    // The test compares name and scale with KeyType::major, so C major gives A minor and any other
    // type takes the upward branch.
    if (keyType == KeyType::major)
        return Key(tonic.transposeDown(Interval::minorThird), KeyType::minor);
    return Key(tonic.transposeUp(Interval::minorThird), KeyType::major);
}

} // namespace MusicTheory
} // namespace varnel
