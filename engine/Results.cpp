/*
 * Implements the result types as handles on Data blocks from the engine hooks. Each KeyLabel and
 * KeyCandidate owns one Data, and copying makes a new one. vELORnResultIf takes ownership of the
 * ResultData it is given and frees it on destruction.
 */
#include "engine/EngineObject.h"
#include "engine/ResultData.h"
#include "engine/vELORnIf.h"

namespace varnel {

struct KeyLabel::Data : EngineObject {
    int32_t tonic;
    int32_t mode;
};

struct KeyCandidate::Data : EngineObject {
    Data(const KeyLabel& k, float s) : key(k), score(s) {}
    KeyLabel key;
    float score;
};

// The empty braces initialise the EngineObject base before tonic and mode.
KeyLabel::KeyLabel(int32_t iTonic, int32_t iMode) : data(new Data{{}, iTonic, iMode}) {}

KeyLabel::KeyLabel(const KeyLabel& other) : data(new Data{{}, other.data->tonic, other.data->mode})
{
}

KeyLabel::~KeyLabel()
{
    delete data;
    data = nullptr;
}

std::string KeyLabel::toString() const
{
    // Black keys are always spelled with flats.
    static const char* const names[] = {"C", "Db", "D", "Eb", "E", "F",
                                        "Gb", "G", "Ab", "A", "Bb"};
    const int32_t t = data->tonic;
    // Tonics 0 to 10 come from the table; any other value gives "B". Mode 0 is "maj", any other is
    // "min". For example, tonic 3 with mode 1 gives "Eb:min".
    const char* name = (t >= 0 && t < 11) ? names[t] : "B";
    return std::string(name) + ":" + (data->mode == 0 ? "maj" : "min");
}

KeyCandidate::KeyCandidate(const KeyLabel& key, float fScore) : data(new Data(key, fScore)) {}

KeyCandidate::KeyCandidate(const KeyCandidate& other)
    : data(new Data(other.data->key, other.data->score))
{
}

KeyCandidate& KeyCandidate::operator=(const KeyCandidate& other)
{
    if (this != &other) {
        // The copy is made before the old Data is deleted, so a failed allocation leaves this
        // candidate unchanged.
        Data* copy = new Data(other.data->key, other.data->score);
        delete data;
        data = copy;
    }
    return *this;
}

KeyCandidate::~KeyCandidate()
{
    delete data;
    data = nullptr;
}

KeyLabel KeyCandidate::getKey() const
{
    return data->key;
}

float KeyCandidate::getScore() const
{
    return data->score;
}

vELORnResultIf::vELORnResultIf(ResultData* pData) : data(pData) {}

vELORnResultIf::~vELORnResultIf()
{
    delete data;
    data = nullptr;
}

std::vector<KeyCandidate> vELORnResultIf::getKeyCandidates() const
{
    // Returns a copy of the list, and each candidate in it gets its own Data.
    return data->candidates;
}

float vELORnResultIf::getTuningFrequency() const
{
    return data->tuningFrequency;
}

} // namespace varnel
