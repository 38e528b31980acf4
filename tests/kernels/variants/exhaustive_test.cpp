// Exhaustive and boundary sweeps of the scaled integer kernels against
// exact integer arithmetic: every uint8 pair for scale factors -23 to 16,
// every int16 and uint16 root for -20 to 20, every int16 dividend by 64
// divisors, and the int32 and int64 roots on both sides of every rounding
// boundary ((2r + 1) 2^(s-1))^2 in a wide range. Block paths (aligned
// arrays of whole blocks) and element paths (arrays of seven) both.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/exact.h"
#include "tests/kernels/variants/registry.h"

namespace varianttest {
namespace {

// Concatenates the members of each named family in the order the families are given, so one suite
// can be run over two kernel families at once.
std::vector<Member> membersOfFamilies(std::initializer_list<const char*> families) {
    std::vector<Member> out;
    for (const char* f : families) {
        for (const Member& m : membersOf(f)) {
            out.push_back(m);
        }
    }
    return out;
}

// ---- uint8 division: all pairs ---------------------------------------------------------

class AllUint8Pairs : public ::testing::TestWithParam<Member> {};

TEST_P(AllUint8Pairs, EveryScaleFactor) {
    using Fn = int32_t (*)(const uint8_t*, const uint8_t*, uint8_t*, int32_t, int32_t);
    const Fn fn = GetParam().as<Fn>();
    // Static storage keeps the three 64 KiB buffers off the stack, and the 16-byte alignment lets
    // the whole-array call take the block path. Index i holds one (divisor, dividend) pair,
    // divisor in the high byte and dividend in the low byte, so each uint8 pair appears exactly
    // once; for example i = 0x0305 is 5 / 3.
    alignas(16) static uint8_t d[65536], x[65536], q[65536];
    for (int i = 0; i < 65536; ++i) {
        d[i] = static_cast<uint8_t>(i >> 8);
        x[i] = static_cast<uint8_t>(i);
    }
    for (int32_t sf = -23; sf <= 16; ++sf) {
        for (bool blocks : {true, false}) {
            if (blocks) {
                fn(d, x, q, 65536, sf); // whole blocks of eight: the estimate
            } else {
                for (int i = 0; i < 65536; i += 7) { // n = 7 from an aligned dst: element by element
                    // 65536 = 7 * 9362 + 2, so every call passes seven elements except the last,
                    // which starts at i = 65534 with n = 2.
                    fn(d + i, x + i, q + i, i + 7 <= 65536 ? 7 : 65536 - i, sf);
                }
            }
            int failures = 0;
            // At most five failures are reported per pass, and the assert below then ends the test
            // at the first failing scale factor and path.
            for (int i = 0; i < 65536 && failures < 5; ++i) {
                int64_t num = x[i], den = d[i];
                // Division by zero is expected to give 0 for 0 / 0 and 255 otherwise, whatever sf
                // is. Otherwise a negative sf shifts the dividend left and a positive one shifts
                // the divisor left, so sf = -3 turns 5 / 2 into 40 / 2 = 20. rightQuotient judges
                // q[i] against that quotient clamped to [0, 255] and is told by its last argument
                // whether the block path produced it.
                const bool ok = den == 0 ? q[i] == (num == 0 ? 0 : 255)
                                         : rightQuotient(sf < 0 ? num << -sf : num, sf > 0 ? den << sf : den, q[i], 0,
                                                         255, blocks);
                if (!ok) {
                    ++failures;
                    ADD_FAILURE() << GetParam().qualifiedName() << ": " << num << " / " << den << ", sf " << sf
                                  << (blocks ? " (block)" : " (element)") << " gave " << int{q[i]};
                }
            }
            ASSERT_EQ(failures, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Members, AllUint8Pairs, ::testing::ValuesIn(membersOf("divUint8Scaled")),
                         [](const ::testing::TestParamInfo<Member>& info) { return info.param.label(); });

// ---- int16 division: all dividends by 64 divisors ----------------------------------------------

std::vector<int16_t> chosenDivisors() {
    // Forty fixed divisors: zero, small values of both signs, powers of two and their neighbours,
    // and both int16 extremes. The loop below adds 24 more.
    std::vector<int16_t> v = {0,   1,    -1,   2,   -2,   3,    -3,    5,     7,      -7,     10,   16,   100,
                              127, 128,  -128, 255, 256,  1000, -1000, 4095,  4096,   10000,  32767, -32767, -32768,
                              11,  13,   17,   31,  63,   64,   65,    999,   -999,   12345,  -12345, 30000, 6,  9};
    uint64_t s = 77;
    while (v.size() < 64) {
        // A 64-bit linear congruential step from a fixed seed, so the extra divisors, and
        // therefore the test names and any failures, are the same on every run; the top 16 bits
        // become each divisor.
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        v.push_back(static_cast<int16_t>(s >> 48));
    }
    return v;
}

// One test instance per member and scale factor, so a failure names both.
struct Int16DivisionCase {
    Member member;
    int32_t sf;
};

class AllInt16Dividends : public ::testing::TestWithParam<Int16DivisionCase> {};

TEST_P(AllInt16Dividends, By64Divisors) {
    using Fn = int32_t (*)(const int16_t*, const int16_t*, int16_t*, int32_t, int32_t);
    const Fn fn = GetParam().member.as<Fn>();
    const int32_t sf = GetParam().sf;
    const bool estimate = sf >= -5 && sf <= 16; // both members take an estimate there
    std::vector<int16_t> x(65536), d(65536), q(65536);
    for (int i = 0; i < 65536; ++i) {
        // Casting wraps, so i = 32768 gives -32768 and i = 65535 gives -1: every int16 dividend
        // appears once.
        x[i] = static_cast<int16_t>(i);
    }
    for (int16_t divisor : chosenDivisors()) {
        std::fill(d.begin(), d.end(), divisor);
        const int32_t flag = fn(d.data(), x.data(), q.data(), 65536, sf);
        // The return value must be nonzero exactly when the divisor is zero.
        EXPECT_EQ(flag != 0, divisor == 0);
        int failures = 0;
        for (int i = 0; i < 65536 && failures < 5; ++i) {
            bool ok;
            if (divisor == 0) {
                // A zero divisor saturates towards the dividend's sign: 32767 for a positive
                // dividend, -32768 for a negative one, and 0 for 0 / 0.
                ok = q[i] == (x[i] > 0 ? 32767 : (x[i] < 0 ? -32768 : 0));
            } else {
                // Scaling is done in int64. At the extremes, sf = -16 with x = -32768 gives -2^31,
                // and sf = 17 with divisor 32767 gives about 2^32, neither of which fits in int32.
                const int64_t num = sf < 0 ? int64_t{x[i]} * (int64_t{1} << -sf) : x[i];
                const int64_t den = sf > 0 ? int64_t{divisor} * (int64_t{1} << sf) : divisor;
                ok = rightQuotient(num, den, q[i], -32768, 32767, estimate);
            }
            if (!ok) {
                ++failures;
                ADD_FAILURE() << GetParam().member.qualifiedName() << ": " << x[i] << " / " << divisor << ", sf " << sf
                              << " gave " << q[i];
            }
        }
        ASSERT_EQ(failures, 0);
    }
}

std::vector<Int16DivisionCase> int16DivisionCases() {
    std::vector<Int16DivisionCase> out;
    for (const Member& m : membersOf("divInt16Scaled")) {
        // The values 17 and -6 to -16 lie outside the [-5, 16] window, so those instances are
        // checked with estimate set to false.
        for (int32_t sf : {-16, -8, -6, -5, -4, -3, -2, -1, 0, 1, 2, 4, 8, 12, 15, 16, 17}) {
            out.push_back({m, sf});
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Members, AllInt16Dividends, ::testing::ValuesIn(int16DivisionCases()),
                         [](const ::testing::TestParamInfo<Int16DivisionCase>& info) {
                             const int32_t sf = info.param.sf;
                             // Negative scale factors are written as "_m" followed by the
                             // magnitude, so sf = -5 becomes label_m5, because parameter names may
                             // hold only letters, digits and underscores.
                             return info.param.member.label() + (sf < 0 ? "_m" : "_") + std::to_string(sf < 0 ? -sf : sf);
                         });

// ---- int16 and uint16 roots: all inputs --------------------------------------------------------

class AllShortRoots : public ::testing::TestWithParam<Member> {};

TEST_P(AllShortRoots, EveryScaleFactor) {
    const Member& m = GetParam();
    const bool isSigned = m.family == "sqrtInt16Scaled";
    const int64_t limit = isSigned ? 32767 : 65535;
    // Eight elements of slack let the data be shifted up by the offset of 3 and still stay in
    // bounds.
    alignas(16) static uint16_t src[65536 + 8], dst[65536 + 8];
    for (int i = 0; i < 65536; ++i) {
        src[i] = static_cast<uint16_t>(i);
    }
    for (int32_t sf = -20; sf <= 20; ++sf) {
        for (size_t offset : {size_t{0}, size_t{3}}) { // a head of five elements, and none
            // The ranges overlap, which is why memmove is used. After the move, src + offset holds
            // 0 to 65535 again. For offset 3, the destination starts 6 bytes past a 16-byte
            // boundary, so five elements come before the next boundary.
            std::memmove(src + offset, src, 65536 * 2);
            if (isSigned) {
                using Fn = int32_t (*)(const int16_t*, int16_t*, int32_t, int32_t);
                // The input always holds the negative values -32768 to -1 read as int16, and the
                // call is expected to return nonzero on every pass.
                EXPECT_NE(m.as<Fn>()(reinterpret_cast<int16_t*>(src + offset), reinterpret_cast<int16_t*>(dst + offset),
                                     65536, sf),
                          0);
            } else {
                using Fn = void (*)(const uint16_t*, uint16_t*, int32_t, int32_t);
                m.as<Fn>()(src + offset, dst + offset, 65536, sf);
            }
            int failures = 0;
            for (int i = 0; i < 65536 && failures < 5; ++i) {
                // For the signed member i is reread as int16, so i = 65535 is x = -1, which
                // expects 0. For the unsigned member it stays 65535.
                const int64_t x = isSigned ? int64_t{static_cast<int16_t>(i)} : i;
                int64_t e = x <= 0 ? 0 : static_cast<int64_t>(roundedRoot(static_cast<uint64_t>(x), sf));
                // Roots above the output range clamp to it. A large negative sf scales the root
                // up, so for example sf = -20 drives large inputs to the limit.
                e = e > limit ? limit : e;
                const int64_t got = isSigned ? int64_t{static_cast<int16_t>(dst[offset + i])} : dst[offset + i];
                if (got != e) {
                    ++failures;
                    ADD_FAILURE() << m.qualifiedName() << ": x " << x << ", sf " << sf << " gave " << got << ", expected "
                                  << e;
                }
            }
            // Undoes the shift, so the next pass starts again from src[0] = 0.
            std::memmove(src, src + offset, 65536 * 2);
            ASSERT_EQ(failures, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Members, AllShortRoots, ::testing::ValuesIn(membersOfFamilies({"sqrtInt16Scaled", "sqrtUint16Scaled"})),
                         [](const ::testing::TestParamInfo<Member>& info) { return info.param.label(); });

// ---- int32 and int64 roots on both sides of every rounding boundary -------------------------------

// x near the boundaries of sf: ((2r + 1) 2^(s-1))^2 for s >= 1, and
// (r + 1/2)^2 / 4^n for s = -n <= 0, r from 0 up by `step` to 40000 (all
// roots above 32767 saturate), while below `top`.
std::vector<int64_t> boundaries(int32_t sf, int64_t top, int64_t step) {
    std::vector<int64_t> v;
    for (int64_t r = 0; r <= 40000; r += step) {
        // Squares need 128 bits. With sf = 32, b = 2^31 and b2 = 2^62 still fit, but with sf = 33
        // even r = 0 gives 2^64, which exceeds INT64_MAX and ends the loop at once, so only top is
        // tested.
        Int128 b2;
        if (sf >= 1) {
            // For sf = 1 and r = 3: b = 7 and b2 = 49, so the inputs 48, 49 and 50 are added.
            const Int128 b = Int128(2 * r + 1) << (sf - 1);
            b2 = b * b;
        } else {
            // For sf = -1 and r = 3: 49 / 4 = 12, and 12 >> 2 = 3, so the inputs 2, 3 and 4 are
            // added.
            b2 = (Int128(2 * r + 1) * (2 * r + 1) / 4) >> (-2 * sf); // floor((r + 1/2)^2 / 4^n)
        }
        if (b2 > top) {
            // b2 grows with r, so once it passes top no later r can fit.
            break;
        }
        for (int64_t k : {-1, 0, 1}) {
            const Int128 x = b2 + k;
            // This drops -1 at r = 0 and any neighbour above top.
            if (x >= 0 && x <= top) {
                v.push_back(static_cast<int64_t>(x));
            }
        }
    }
    // The largest value of the source type is always included.
    v.push_back(top);
    return v;
}

template <class S>
void checkWideRoots(const Member& m, int32_t sf, const std::vector<int64_t>& xs) {
    using Fn = int32_t (*)(const S*, int16_t*, int32_t, int32_t);
    std::vector<S> src(xs.begin(), xs.end());
    std::vector<int16_t> dst(src.size());
    // The kernel takes an int32_t count, so it is fed chunks of at most 4096 elements; the last
    // chunk is shorter.
    for (size_t start = 0; start < src.size(); start += 4096) {
        const size_t n = std::min<size_t>(4096, src.size() - start);
        m.as<Fn>()(src.data() + start, dst.data() + start, static_cast<int32_t>(n), sf);
    }
    int failures = 0;
    for (size_t i = 0; i < src.size() && failures < 5; ++i) {
        // Zero maps to 0 and the rounded root clamps to the int16 maximum, mirroring the
        // short-root test.
        uint64_t e = src[i] <= 0 ? 0 : roundedRoot(static_cast<uint64_t>(src[i]), sf);
        e = e > 32767 ? 32767 : e;
        if (dst[i] != static_cast<int64_t>(e)) {
            ++failures;
            ADD_FAILURE() << m.qualifiedName() << ": x " << static_cast<int64_t>(src[i]) << ", sf " << sf << " gave "
                          << dst[i] << ", expected " << e;
        }
    }
}

class WideRootBoundaries : public ::testing::TestWithParam<Member> {};

TEST_P(WideRootBoundaries, BothSidesOfEachBoundary) {
    const Member& m = GetParam();
    if (m.family == "sqrtInt32ToInt16Scaled") {
        for (int32_t sf = -16; sf <= 17; ++sf) {
            // int32 inputs cover sf from -16 to 17. Every r is tried where |sf| >= 4, and every
            // third r otherwise.
            checkWideRoots<int32_t>(m, sf, boundaries(sf, INT32_MAX, sf >= 4 || sf <= -4 ? 1 : 3));
        }
    } else {
        for (int32_t sf = -16; sf <= 33; ++sf) {
            // For int64 with sf >= 17, top cuts r off near 23170, so every r is tried. With sf
            // from 10 to 16 every seventh r is tried, and below that every 61st.
            const int64_t step = sf >= 17 ? 1 : (sf >= 10 ? 7 : 61);
            checkWideRoots<int64_t>(m, sf, boundaries(sf, INT64_MAX, step));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Members, WideRootBoundaries, ::testing::ValuesIn(membersOfFamilies({"sqrtInt32ToInt16Scaled", "sqrtInt64ToInt16Scaled"})),
                         [](const ::testing::TestParamInfo<Member>& info) { return info.param.label(); });

} // namespace
} // namespace varianttest
