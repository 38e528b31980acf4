/*
 * Shared helpers for the music theory tests. throwsWithMessage checks that a callable throws
 * exactly type E with an exact message. noteAsName turns each parameterized case's note into a
 * test name. spell and sameSpelling render and compare pitch classes by letter and accidental
 * rather than by sound.
 */
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "musictheory/MusicTheory.h"

namespace varnel {
namespace MusicTheory {

// Runs f and checks that it throws exactly type E with this message.
template <typename E>
::testing::AssertionResult throwsWithMessage(const std::function<void()>& f,
                                             const std::string& message)
{
    try {
        f();
    } catch (const E& e) {
        // A catch of const E& also takes subclasses of E, so this comparison rejects them: typeid
        // on a reference to a polymorphic exception gives its dynamic type.
        if (typeid(e) != typeid(E))
            return ::testing::AssertionFailure() << "threw a subclass: " << typeid(e).name();
        if (message != e.what())
            return ::testing::AssertionFailure() << "message was \"" << e.what() << "\"";
        return ::testing::AssertionSuccess();
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << "threw another type: " << e.what();
    }
    return ::testing::AssertionFailure() << "did not throw";
}

// Test names from a case's note: letters and digits kept, the rest '_'.
struct NoteAsName {
    template <typename Info>
    std::string operator()(const Info& info) const
    {
        // The note is copied so the parameter is left untouched; for example, "duplicate third"
        // becomes "duplicate_third".
        std::string s = info.param.note;
        for (char& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return s;
    }
};
inline constexpr NoteAsName noteAsName{};

inline std::string spell(const PitchClass& pc)
{
    static const char letters[] = "CDEFGAB";
    const int pos = pc.getLetter().getStaffPosition();
    // Staff position -1 (the letter none) prints "-", and positions 0 to 6 index "CDEFGAB".
    std::string s = pos < 0 ? std::string("-") : std::string(1, letters[pos]);
    const int acc = pc.getAccidental();
    // Only one of the two loops runs: a positive accidental appends that many '#', a negative one
    // that many 'b', so -2 gives "bb".
    for (int i = 0; i < acc; ++i)
        s += '#';
    for (int i = 0; i > acc; --i)
        s += 'b';
    return s;
}

// Compares letter and accidental, not semitones, so enharmonic spellings such as C# and Db count
// as different.
inline bool sameSpelling(const PitchClass& a, const PitchClass& b)
{
    return a.getLetter().getStaffPosition() == b.getLetter().getStaffPosition() &&
           a.getAccidental() == b.getAccidental();
}

} // namespace MusicTheory
} // namespace varnel
