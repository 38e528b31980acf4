// Every static instance of the library, defined in the one order in which
// each is built after everything it copies or compares with. They all share
// one init_priority, so within it the definition order below is the build
// order, and destruction runs in reverse.
#include "musictheory/Chord.h"
#include "musictheory/InitOrder.h"
#include "musictheory/Interval.h"
#include "musictheory/Key.h"
#include "musictheory/Pitch.h"
#include "musictheory/PitchClass.h"
#include "musictheory/Scale.h"

// Every definition below carries the library's one init_priority, so link order never decides;
// only the order of definitions in this file does.
#define MT_STATIC VARNEL_INIT_PRIORITY(VARNEL_MUSICTHEORY_INIT_PRIORITY)

namespace varnel {
namespace MusicTheory {

using Apc = AlphabeticPitchClass;
using Num = Interval::Number;

// 1. List of letters (addresses only).
const std::vector<const Apc*> Apc::all MT_STATIC{&Apc::none, &Apc::C, &Apc::D, &Apc::E,
                                                 &Apc::F,    &Apc::G, &Apc::A, &Apc::B};

// 2. Interval numbers.
const Num Num::zero MT_STATIC{0};
const Num Num::unison MT_STATIC{1};
const Num Num::second MT_STATIC{2};
const Num Num::third MT_STATIC{3};
const Num Num::fourth MT_STATIC{4};
const Num Num::fifth MT_STATIC{5};
const Num Num::sixth MT_STATIC{6};
const Num Num::seventh MT_STATIC{7};
const Num Num::octave MT_STATIC{8};
const Num Num::ninth MT_STATIC{9};
const Num Num::tenth MT_STATIC{10};
const Num Num::eleventh MT_STATIC{11};
const Num Num::twelfth MT_STATIC{12};
const Num Num::thirteenth MT_STATIC{13};

// 3. Intervals.
const Interval Interval::unison MT_STATIC{Num::unison, 0};
// Intervals hold their Number by value, so each one copies an object from step 2. If an interval
// were built earlier, it would copy a number not yet constructed.
const Interval Interval::minorSecond MT_STATIC{Num::second, 1};
const Interval Interval::majorSecond MT_STATIC{Num::second, 2};
const Interval Interval::minorThird MT_STATIC{Num::third, 3};
const Interval Interval::majorThird MT_STATIC{Num::third, 4};
// It has the same 4 semitones as majorThird but is a fourth, so going up from E gives Ab (letter
// A, 8 semitones against A's 9) instead of G sharp.
const Interval Interval::diminishedFourth MT_STATIC{Num::fourth, 4};
const Interval Interval::perfectFourth MT_STATIC{Num::fourth, 5};
const Interval Interval::augmentedFourth MT_STATIC{Num::fourth, 6};
const Interval Interval::diminishedFifth MT_STATIC{Num::fifth, 6};
const Interval Interval::perfectFifth MT_STATIC{Num::fifth, 7};
const Interval Interval::augmentedFifth MT_STATIC{Num::fifth, 8};
const Interval Interval::minorSixth MT_STATIC{Num::sixth, 8};
const Interval Interval::majorSixth MT_STATIC{Num::sixth, 9};
const Interval Interval::diminishedSeventh MT_STATIC{Num::seventh, 9};
const Interval Interval::minorSeventh MT_STATIC{Num::seventh, 10};
const Interval Interval::majorSeventh MT_STATIC{Num::seventh, 11};
const Interval Interval::octave MT_STATIC{Num::octave, 12};
const Interval Interval::minorNinth MT_STATIC{Num::ninth, 13};
const Interval Interval::majorNinth MT_STATIC{Num::ninth, 14};
// Compound sizes add 12: the eleventh is an octave (12) plus a perfect fourth (5), which gives 17.
const Interval Interval::perfectEleventh MT_STATIC{Num::eleventh, 17};
const Interval Interval::augmentedEleventh MT_STATIC{Num::eleventh, 18};
const Interval Interval::minorThirteenth MT_STATIC{Num::thirteenth, 20};
const Interval Interval::majorThirteenth MT_STATIC{Num::thirteenth, 21};

// 4. Letters.
const Apc Apc::none MT_STATIC{-1};
// Staff positions 0 to 6 index the semitone table in AlphabeticPitchClass::getNumSemitones, so C
// gives 0 and B gives 11.
const Apc Apc::C MT_STATIC{0};
const Apc Apc::D MT_STATIC{1};
const Apc Apc::E MT_STATIC{2};
const Apc Apc::F MT_STATIC{3};
const Apc Apc::G MT_STATIC{4};
const Apc Apc::A MT_STATIC{5};
const Apc Apc::B MT_STATIC{6};

// 5. Pitch classes: none, then per letter the accidentals -2 .. +2.
const PitchClass PitchClass::none MT_STATIC{Apc::none, 0};
// For a letter L, the macro defines L##bb through L##x with accidentals -2 to +2;
// MT_PITCH_CLASSES(C) yields Cbb, Cb, C, Cs and Cx.
#define MT_PITCH_CLASSES(L)                                                                      \
    const PitchClass PitchClass::L##bb MT_STATIC{Apc::L, -2};                                    \
    const PitchClass PitchClass::L##b MT_STATIC{Apc::L, -1};                                     \
    const PitchClass PitchClass::L MT_STATIC{Apc::L, 0};                                         \
    const PitchClass PitchClass::L##s MT_STATIC{Apc::L, 1};                                      \
    const PitchClass PitchClass::L##x MT_STATIC{Apc::L, 2};
// Each pitch class copies its letter by value, so this block must follow step 4 and come before
// the pitches of step 14.
MT_PITCH_CLASSES(C)
MT_PITCH_CLASSES(D)
MT_PITCH_CLASSES(E)
MT_PITCH_CLASSES(F)
MT_PITCH_CLASSES(G)
MT_PITCH_CLASSES(A)
MT_PITCH_CLASSES(B)
#undef MT_PITCH_CLASSES

// 6. Chord types.
using I = Interval;
// The no-chord type gets only its name "N", while each of the others passes a name and an interval
// list that starts at the unison.
const ChordType ChordType::noChord MT_STATIC{"N"};
// Chord types take their intervals from step 3, so they must follow it.
const ChordType ChordType::power MT_STATIC{"5", {I::unison, I::perfectFifth}};
const ChordType ChordType::major MT_STATIC{"maj", {I::unison, I::majorThird, I::perfectFifth}};
const ChordType ChordType::minor MT_STATIC{"min", {I::unison, I::minorThird, I::perfectFifth}};
const ChordType ChordType::diminished MT_STATIC{
    "dim", {I::unison, I::minorThird, I::diminishedFifth}};
const ChordType ChordType::augmented MT_STATIC{
    "aug", {I::unison, I::majorThird, I::augmentedFifth}};
const ChordType ChordType::sus2 MT_STATIC{"sus2", {I::unison, I::majorSecond, I::perfectFifth}};
const ChordType ChordType::sus4 MT_STATIC{"sus4", {I::unison, I::perfectFourth, I::perfectFifth}};
const ChordType ChordType::major7 MT_STATIC{
    "maj7", {I::unison, I::majorThird, I::perfectFifth, I::majorSeventh}};
const ChordType ChordType::minor7 MT_STATIC{
    "min7", {I::unison, I::minorThird, I::perfectFifth, I::minorSeventh}};
// The dominant seventh differs from major7 only in using minorSeventh (10) where major7 has
// majorSeventh (11).
const ChordType ChordType::dominant7 MT_STATIC{
    "7", {I::unison, I::majorThird, I::perfectFifth, I::minorSeventh}};
const ChordType ChordType::diminished7 MT_STATIC{
    "dim7", {I::unison, I::minorThird, I::diminishedFifth, I::diminishedSeventh}};
// The half-diminished chord keeps the diminished triad but uses minorSeventh (10) instead of
// diminishedSeventh (9).
const ChordType ChordType::halfDiminished7 MT_STATIC{
    "hdim7", {I::unison, I::minorThird, I::diminishedFifth, I::minorSeventh}};
const ChordType ChordType::major6 MT_STATIC{
    "maj6", {I::unison, I::majorThird, I::perfectFifth, I::majorSixth}};
const ChordType ChordType::minor6 MT_STATIC{
    "min6", {I::unison, I::minorThird, I::perfectFifth, I::majorSixth}};
// Ninth chords reach past the octave with majorNinth (14 semitones).
const ChordType ChordType::dominant9 MT_STATIC{
    "9", {I::unison, I::majorThird, I::perfectFifth, I::minorSeventh, I::majorNinth}};
const ChordType ChordType::major9 MT_STATIC{
    "maj9", {I::unison, I::majorThird, I::perfectFifth, I::majorSeventh, I::majorNinth}};
const ChordType ChordType::minor9 MT_STATIC{
    "min9", {I::unison, I::minorThird, I::perfectFifth, I::minorSeventh, I::majorNinth}};

// 7. Degrees.
const Degree Degree::I MT_STATIC{1};
// Only the values 1 to 7 pass the Degree constructor, so these seven are the whole valid set.
const Degree Degree::II MT_STATIC{2};
const Degree Degree::III MT_STATIC{3};
const Degree Degree::IV MT_STATIC{4};
const Degree Degree::V MT_STATIC{5};
const Degree Degree::VI MT_STATIC{6};
const Degree Degree::VII MT_STATIC{7};

// 8. Numerals.
const Numeral Numeral::I MT_STATIC{Degree::I, 0};
// Each numeral copies a degree from step 7. Its semitone count must be 0 to 11, or the constructor
// throws during static initialisation.
const Numeral Numeral::bII MT_STATIC{Degree::II, 1};
const Numeral Numeral::II MT_STATIC{Degree::II, 2};
const Numeral Numeral::bIII MT_STATIC{Degree::III, 3};
const Numeral Numeral::III MT_STATIC{Degree::III, 4};
const Numeral Numeral::IV MT_STATIC{Degree::IV, 5};
const Numeral Numeral::sIV MT_STATIC{Degree::IV, 6};
// bV shares 6 semitones with sIV but has a different degree, so the two are distinct numerals;
// locrian uses bV and lydian uses sIV.
const Numeral Numeral::bV MT_STATIC{Degree::V, 6};
const Numeral Numeral::V MT_STATIC{Degree::V, 7};
const Numeral Numeral::bVI MT_STATIC{Degree::VI, 8};
const Numeral Numeral::VI MT_STATIC{Degree::VI, 9};
const Numeral Numeral::bVII MT_STATIC{Degree::VII, 10};
const Numeral Numeral::VII MT_STATIC{Degree::VII, 11};

// 9. Modes.
using N = Numeral;
// Each mode's constructor runs the Scale checks through Numeral::operator== and then compares
// against the degrees of step 7, so steps 7 and 8 must come first.
const Mode Mode::ionian MT_STATIC{"ionian", N::I, N::II, N::III, N::IV, N::V, N::VI, N::VII};
const Mode Mode::dorian MT_STATIC{"dorian", N::I, N::II, N::bIII, N::IV, N::V, N::VI, N::bVII};
const Mode Mode::phrygian MT_STATIC{
    "phrygian", N::I, N::bII, N::bIII, N::IV, N::V, N::bVI, N::bVII};
const Mode Mode::lydian MT_STATIC{"lydian", N::I, N::II, N::III, N::sIV, N::V, N::VI, N::VII};
const Mode Mode::mixolydian MT_STATIC{
    "mixolydian", N::I, N::II, N::III, N::IV, N::V, N::VI, N::bVII};
const Mode Mode::aeolian MT_STATIC{
    "aeolian", N::I, N::II, N::bIII, N::IV, N::V, N::bVI, N::bVII};
const Mode Mode::locrian MT_STATIC{
    "locrian", N::I, N::bII, N::bIII, N::IV, N::bV, N::bVI, N::bVII};

// 10. Diatonic scales.
const DiatonicScale DiatonicScale::major MT_STATIC{
    "maj", N::I, N::II, N::III, N::IV, N::V, N::VI, N::VII};
// It holds the same numerals as Mode::aeolian, so the two compare equal under Scale::operator==,
// which ignores names.
const DiatonicScale DiatonicScale::minor MT_STATIC{
    "min", N::I, N::II, N::bIII, N::IV, N::V, N::bVI, N::bVII};
// It differs from minor only by VII (11) in place of bVII (10).
const DiatonicScale DiatonicScale::harmonicMinor MT_STATIC{
    "harmmin", N::I, N::II, N::bIII, N::IV, N::V, N::bVI, N::VII};
const DiatonicScale DiatonicScale::melodicMinor MT_STATIC{
    "melomin", N::I, N::II, N::bIII, N::IV, N::V, N::VI, N::VII};

// 11. Pentatonic scales.
const PentatonicScale PentatonicScale::major MT_STATIC{
    "pentMaj", N::I, N::II, N::III, N::V, N::VI};
// Pentatonic scales must sit on degrees I, II, III, V and VI; minor fills degrees III and VI with
// bIII and bVI.
const PentatonicScale PentatonicScale::minor MT_STATIC{
    "pentMin", N::I, N::II, N::bIII, N::V, N::bVI};

// 12. The chromatic scale.
const ChromaticScale ChromaticScale::chromatic MT_STATIC{};

// 13. Key types.
const KeyType KeyType::major MT_STATIC{"maj", DiatonicScale::major};
// Key types copy the diatonic scales of step 10, so they must follow it; their names match those
// scales' names.
const KeyType KeyType::minor MT_STATIC{"min", DiatonicScale::minor};

// 14. Pitches.
const Pitch Pitch::G4 MT_STATIC{PitchClass::G, 4};
// Pitches copy the pitch classes of step 5, and all three use octave 3 or 4, above the -1 minimum.
const Pitch Pitch::C4 MT_STATIC{PitchClass::C, 4};
const Pitch Pitch::F3 MT_STATIC{PitchClass::F, 3};

// 15. Clefs.
const Clef Clef::frenchViolin MT_STATIC{Pitch::G4, 0};
const Clef Clef::treble MT_STATIC{Pitch::G4, 1};
const Clef Clef::soprano MT_STATIC{Pitch::C4, 0};
const Clef Clef::mezzoSoprano MT_STATIC{Pitch::C4, 1};
const Clef Clef::alto MT_STATIC{Pitch::C4, 2};
const Clef Clef::tenor MT_STATIC{Pitch::C4, 3};
const Clef Clef::baritoneC MT_STATIC{Pitch::C4, 4};
const Clef Clef::baritoneF MT_STATIC{Pitch::F3, 2};
const Clef Clef::bass MT_STATIC{Pitch::F3, 3};
const Clef Clef::subBass MT_STATIC{Pitch::F3, 4};

// 16, 17. Lists of chord types and diatonic scales (addresses only).
const std::vector<const ChordType*> ChordType::all MT_STATIC{
    &ChordType::noChord,     &ChordType::power,           &ChordType::major,
    &ChordType::minor,       &ChordType::diminished,      &ChordType::augmented,
    &ChordType::sus2,        &ChordType::sus4,            &ChordType::major7,
    &ChordType::minor7,      &ChordType::dominant7,       &ChordType::diminished7,
    &ChordType::halfDiminished7, &ChordType::major6,      &ChordType::minor6,
    &ChordType::dominant9,   &ChordType::major9,          &ChordType::minor9};
// Like step 1, these lists store only addresses. Because they are defined last, they are destroyed
// first.
const std::vector<const DiatonicScale*> DiatonicScale::all MT_STATIC{
    &DiatonicScale::major, &DiatonicScale::minor, &DiatonicScale::harmonicMinor,
    &DiatonicScale::melodicMinor};

} // namespace MusicTheory
} // namespace varnel
