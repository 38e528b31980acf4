/*
 * Validates and compares scale degrees, numerals and scales. A numeral checks that its degree and
 * its semitone count are in range. Scale checks the whole list for duplicates and for ascending
 * semitones. Once the Scale base is built, Mode and PentatonicScale also check that each numeral
 * sits on its fixed degree. Two scales are equal when they hold the same set of numerals.
 */
#include "musictheory/Scale.h"

#include <algorithm>

#include "musictheory/Exceptions.h"

namespace varnel {
namespace MusicTheory {

namespace {

// Throws the argument-less exception unless the numerals sit on these degrees in order.
void requireDegrees(const Scale& scale, const std::vector<const Degree*>& degrees)
{
    // Only as many numerals as there are degrees are checked; a scale with fewer numerals makes
    // getNumeral throw OutOfRangeException instead.
    for (int i = 0; i < static_cast<int>(degrees.size()); ++i) {
        if (!(scale.getNumeral(i).getDegree() == *degrees[i]))
            throw InvalidArgumentException();
    }
}

} // namespace

Degree::Degree(int iDegree) : degree(iDegree)
{
    if (iDegree < 1 || iDegree > 7)
        throw OutOfRangeException("iDegree", "");
}

Numeral::Numeral(const Degree& degree, int iNumSemitones)
    : degree(degree), numSemitones(iNumSemitones)
{
    if (iNumSemitones < 0 || iNumSemitones > 11)
        throw OutOfRangeException("iNumSemitones", "");
}

Numeral::~Numeral() = default;

bool Numeral::operator==(const Numeral& other) const
{
    return degree == other.degree && numSemitones == other.numSemitones;
}

Scale::Scale(const std::string& name, const std::vector<Numeral>& numerals)
    : name(name), numerals(numerals)
{
    // At each index the duplicate test runs before the order test, so [I, I] fails as a duplicate
    // and not as unsorted.
    for (size_t i = 0; i < this->numerals.size(); ++i) {
        const Numeral& numeral = this->numerals[i];
        if (std::count(this->numerals.begin(), this->numerals.end(), numeral) != 1)
            throw InvalidArgumentException(
                "numerals", "'numerals' contains multiple instances of the same numeral");
        // The order must be strictly ascending. sIV and bV are different numerals, but both sit at
        // 6 semitones, so a list holding both fails here.
        if (i > 0 && numeral.getNumSemitones() <= this->numerals[i - 1].getNumSemitones())
            throw InvalidArgumentException("numerals", "'numerals' must be sorted in ascending order");
    }
}

Scale::Scale(const Scale& other) = default;

Scale::~Scale() = default;

Numeral Scale::getNumeral(int iIndex) const
{
    if (iIndex < 0 || iIndex >= getNumNumerals())
        throw OutOfRangeException("iIndex", "");
    return numerals[static_cast<size_t>(iIndex)];
}

bool Scale::operator==(const Scale& other) const
{
    // Each scale's numerals are distinct, so equal sizes plus finding every numeral of other here
    // means the sets are equal; DiatonicScale::minor equals Mode::aeolian despite their names.
    if (numerals.size() != other.numerals.size())
        return false;
    for (int i = 0; i < other.getNumNumerals(); ++i) {
        if (std::find(numerals.begin(), numerals.end(), other.getNumeral(i)) == numerals.end())
            return false;
    }
    return true;
}

Mode::Mode(const std::string& name, const Numeral& n1, const Numeral& n2, const Numeral& n3,
           const Numeral& n4, const Numeral& n5, const Numeral& n6, const Numeral& n7)
    : Scale(name, {n1, n2, n3, n4, n5, n6, n7})
{
    // This runs after the Scale constructor, so Scale reports a list that is out of semitone order
    // before any wrong degree is seen.
    requireDegrees(*this, {&Degree::I, &Degree::II, &Degree::III, &Degree::IV, &Degree::V,
                           &Degree::VI, &Degree::VII});
}

DiatonicScale::DiatonicScale(const std::string& name, const Numeral& n1, const Numeral& n2,
                             const Numeral& n3, const Numeral& n4, const Numeral& n5,
                             const Numeral& n6, const Numeral& n7)
    : Mode(name, n1, n2, n3, n4, n5, n6, n7) {}

DiatonicScale::DiatonicScale(const DiatonicScale& other) = default;

PentatonicScale::PentatonicScale(const std::string& name, const Numeral& n1, const Numeral& n2,
                                 const Numeral& n3, const Numeral& n4, const Numeral& n5)
    : Scale(name, {n1, n2, n3, n4, n5})
{
    requireDegrees(*this, {&Degree::I, &Degree::II, &Degree::III, &Degree::V, &Degree::VI});
}

// Uses sIV rather than bV at 6 semitones, because holding both would break the ascending rule.
ChromaticScale::ChromaticScale()
    : Scale("chromatic", {Numeral::I, Numeral::bII, Numeral::II, Numeral::bIII, Numeral::III,
                          Numeral::IV, Numeral::sIV, Numeral::V, Numeral::bVI, Numeral::VI,
                          Numeral::bVII, Numeral::VII}) {}

} // namespace MusicTheory
} // namespace varnel
