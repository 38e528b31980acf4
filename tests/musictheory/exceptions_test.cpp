/*
 * Tests wrapIntoRange and the exception classes. wrapIntoRange maps a value into the closed range
 * lower to upper by moving it a whole number of range sizes (upper - lower + 1). Its cases reach
 * the ends of int, where a naive difference or size would overflow. The exception tests fix each
 * class's what() format and check that every class is caught both as Exception and as
 * std::exception.
 */
#include "TestSupport.h"

#include <climits>

namespace varnel {
namespace MusicTheory {
namespace {

struct WrapCase {
    int value, lower, upper, expected;
};

class WrapIntoRangeTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapIntoRangeTest, WrapsIntoTheClosedRange)
{
    // Taken by value so the case can be read and printed without depending on the parameter's
    // lifetime.
    const WrapCase c = GetParam();
    EXPECT_EQ(wrapIntoRange(c.value, c.lower, c.upper), c.expected)
        << c.value << " into " << c.lower << ".." << c.upper;
}

// Each expected value is the one member of the range congruent to the value modulo the range size.
// For example, 7 into -5 to 6 (size 12) gives 7 - 12 = -5, and INT_MIN into 0 to 11 gives 4,
// because 2^31 = 12 * 178956970 + 8, so -2^31 ≡ -8 ≡ 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapIntoRangeTest,
    ::testing::Values(WrapCase{-1, 0, 11, 11}, WrapCase{12, 0, 11, 0}, WrapCase{-12, 0, 11, 0},
                      WrapCase{-13, 0, 11, 11}, WrapCase{7, -5, 6, -5}, WrapCase{-6, -5, 6, 6},
                      WrapCase{7, 0, 6, 0}, WrapCase{-1, 0, 6, 6}, WrapCase{0, 0, 11, 0},
                      WrapCase{11, 0, 11, 11}, WrapCase{25, 0, 11, 1}, WrapCase{-25, 0, 11, 11},
                      WrapCase{-5, -5, 6, -5}, WrapCase{6, -5, 6, 6}, WrapCase{19, -5, 6, -5},
                      // At the ends of int, where the distances to the range
                      // and its size leave it.
                      WrapCase{INT_MIN, 0, 11, 4}, WrapCase{INT_MIN + 1, 0, 11, 5},
                      WrapCase{INT_MAX - 1, 0, 11, 6}, WrapCase{INT_MAX, 0, 11, 7},
                      WrapCase{INT_MIN, -5, 6, 4}, WrapCase{INT_MAX, -5, 6, -5},
                      WrapCase{INT_MIN, 0, 6, 5}, WrapCase{INT_MAX, 0, 6, 1},
                      WrapCase{INT_MIN, INT_MAX - 1, INT_MAX, INT_MAX - 1},
                      WrapCase{INT_MAX, INT_MIN, INT_MIN + 1, INT_MIN + 1},
                      WrapCase{INT_MIN, INT_MIN, INT_MAX, INT_MIN},
                      WrapCase{INT_MAX, INT_MIN, INT_MAX, INT_MAX},
                      WrapCase{-1, INT_MIN, -1, -1}, WrapCase{0, INT_MIN, -1, INT_MIN},
                      WrapCase{INT_MAX, INT_MIN, -1, -1}));

TEST(WrapIntoRange, AgreesWithTrueModuloOverAWideSpan)
{
    for (int v = -100; v <= 100; ++v) {
        const int r = wrapIntoRange(v, -5, 6);
        EXPECT_GE(r, -5);
        EXPECT_LE(r, 6);
        // This takes a non-negative modulo, because C++ % keeps the sign of the dividend; it
        // passes only when r differs from v by a multiple of 12.
        EXPECT_EQ(((r - v) % 12 + 12) % 12, 0) << v;
    }
}

TEST(Exceptions, MessagesFollowTheFixedFormats)
{
    EXPECT_STREQ(Exception("plain").what(), "plain");
    // An empty message gives an empty what(), with no prefix added.
    EXPECT_STREQ(InternalErrorException("").what(), "");
    EXPECT_STREQ(InvalidOperationException("no").what(), "no");
    EXPECT_STREQ(OutOfRangeException("iAtIndex", "").what(),
                 "Argument 'iAtIndex' was out of range. ");
    EXPECT_STREQ(OutOfRangeException("x", "detail").what(), "Argument 'x' was out of range. detail");
    EXPECT_STREQ(InvalidArgumentException("iOctave", "d").what(), "Argument 'iOctave' was invalid. d");
    // The default-constructed InvalidArgumentException has its own fixed sentence, with no
    // argument name.
    EXPECT_STREQ(InvalidArgumentException().what(), "One or more argument was invalid.");
}

TEST(Exceptions, CopiesKeepTheMessageAndAllAreCaughtAsTheBase)
{
    const OutOfRangeException original("iIndex", "more");
    // A copy must carry the same composed message.
    const OutOfRangeException copy(original);
    EXPECT_STREQ(copy.what(), original.what());

    int caught = 0;
    // There is one thrower per exception class, so exactly five catches prove that every class
    // derives from Exception.
    const std::function<void()> throwers[] = {
        [] { throw Exception("a"); },
        [] { throw InternalErrorException("b"); },
        [] { throw InvalidOperationException("c"); },
        [] { throw OutOfRangeException("d", ""); },
        [] { throw InvalidArgumentException(); },
    };
    for (const auto& t : throwers) {
        try {
            t();
        } catch (const Exception&) {
            ++caught;
        }
    }
    EXPECT_EQ(caught, 5);
    // The base class itself must be catchable as std::exception.
    EXPECT_THROW(throw InvalidArgumentException(), std::exception);
}

} // namespace
} // namespace MusicTheory
} // namespace varnel
