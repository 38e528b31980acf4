#pragma once

#include <string>

#include "musictheory/PitchClass.h"
#include "musictheory/Scale.h"

namespace varnel {
namespace MusicTheory {

// A named diatonic scale: "maj" or "min" for the library's two.
class KeyType {
public:
    KeyType(const std::string& name, const DiatonicScale& scale);

    const std::string& getName() const { return name; }
    const DiatonicScale& getScale() const { return scale; }

    // Names first, then the scales as sets of numerals.
    bool operator==(const KeyType& other) const;

    static const KeyType major, minor;

private:
    std::string name;
    DiatonicScale scale;
};

// A tonic with a key type.
class Key {
public:
    Key(PitchClass tonic, const KeyType& keyType);
    Key(const Key& other);
    virtual ~Key();

    PitchClass getTonic() const { return tonic; }
    const KeyType& getKeyType() const { return keyType; }

    // Major keys give the minor key a minor third down; every other key type
    // gives the major key a minor third up.
    Key getRelativeKey() const;

private:
    PitchClass tonic;
    KeyType keyType;
};

} // namespace MusicTheory
} // namespace varnel
