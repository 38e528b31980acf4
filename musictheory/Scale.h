#pragma once

#include <string>
#include <vector>

namespace varnel {
namespace MusicTheory {

// A scale degree, 1 to 7.
class Degree {
public:
    // Throws OutOfRangeException ("iDegree") outside 1 .. 7.
    explicit Degree(int iDegree);

    int getValue() const { return degree; }
    bool operator==(const Degree& other) const { return degree == other.degree; }

    static const Degree I, II, III, IV, V, VI, VII;

private:
    int degree;
};

// A degree with its distance above the tonic, so the flat third (3, 3) and
// the major third (3, 4) are different numerals.
class Numeral {
public:
    // Throws OutOfRangeException ("iNumSemitones") outside 0 .. 11.
    Numeral(const Degree& degree, int iNumSemitones);
    virtual ~Numeral();

    const Degree& getDegree() const { return degree; }
    int getNumSemitones() const { return numSemitones; }
    bool operator==(const Numeral& other) const;

    static const Numeral I, bII, II, bIII, III, IV, sIV, bV, V, bVI, VI, bVII, VII;

private:
    Degree degree;
    int numSemitones;
};

// A named set of distinct numerals in strictly ascending semitones.
class Scale {
public:
    // Throws InvalidArgumentException ("numerals") on a duplicate or an
    // ordering fault, whichever the first failing index shows.
    Scale(const std::string& name, const std::vector<Numeral>& numerals);
    Scale(const Scale& other);
    virtual ~Scale();

    const std::string& getName() const { return name; }
    int getNumNumerals() const { return static_cast<int>(numerals.size()); }
    // Throws OutOfRangeException ("iIndex") outside 0 .. count - 1.
    Numeral getNumeral(int iIndex) const;

    // Same numerals as a set; the names are not compared.
    bool operator==(const Scale& other) const;

private:
    std::string name;
    std::vector<Numeral> numerals;
};

// Seven numerals on the degrees 1 to 7, in order.
class Mode : public Scale {
public:
    Mode(const std::string& name, const Numeral& n1, const Numeral& n2, const Numeral& n3,
         const Numeral& n4, const Numeral& n5, const Numeral& n6, const Numeral& n7);

    static const Mode ionian, dorian, phrygian, lydian, mixolydian, aeolian, locrian;
};

// A mode used as the scale of a key type.
class DiatonicScale : public Mode {
public:
    DiatonicScale(const std::string& name, const Numeral& n1, const Numeral& n2,
                  const Numeral& n3, const Numeral& n4, const Numeral& n5, const Numeral& n6,
                  const Numeral& n7);
    DiatonicScale(const DiatonicScale& other);

    static const DiatonicScale major, minor, harmonicMinor, melodicMinor;
    static const std::vector<const DiatonicScale*> all;
};

// Five numerals on the degrees 1, 2, 3, 5 and 6, in order.
class PentatonicScale : public Scale {
public:
    PentatonicScale(const std::string& name, const Numeral& n1, const Numeral& n2,
                    const Numeral& n3, const Numeral& n4, const Numeral& n5);

    static const PentatonicScale major, minor;
};

// The twelve-tone scale.
class ChromaticScale : public Scale {
public:
    ChromaticScale();

    static const ChromaticScale chromatic;
};

} // namespace MusicTheory
} // namespace varnel
