// The generated tables of the sine and cosine kernels recomputed here: the
// bits of 1/(2 pi) and 4/pi by exact integer arithmetic, the angle tables in
// long double.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "tests/kernels/exact_pi.h"

namespace kerneltest {
namespace {

#include "kernels/vector/tables/sincos_tables.h"

constexpr int kGuard = 64;

// Row E: floor(2^(E - 54) / (2 pi)) mod 2^96.
TEST(SinCosTables, ExponentRowsAreTheBitsOfOneOverTwoPi) {
    const int w = 300;
    const BigUint twoPi = scaledPi(w + kGuard).shiftedLeft(1);
    for (int e = 0; e < 256; ++e) {
        uint32_t want[3] = {0, 0, 0};
        if (e >= 54) {
            const BigUint q = BigUint::power2(e - 54 + w + kGuard) / twoPi;
            want[0] = static_cast<uint32_t>(q.bits(64, 32));
            want[1] = static_cast<uint32_t>(q.bits(32, 32));
            want[2] = static_cast<uint32_t>(q.bits(0, 32));
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(kInvTwoPiRows[e][k], want[k]) << "row " << e << " word " << k;
        }
    }
}

// Entry i: bits 25(i - 1) to 25i - 1 of 4/pi, times 2^(176 - 25(i - 1)).
TEST(SinCosTables, FourOverPiPieces) {
    const int w = 1300;
    const BigUint fourOverPi = BigUint::power2(2 + 2 * (w + kGuard)) / scaledPi(w + kGuard); // 4/pi * 2^(w + kGuard)
    EXPECT_EQ(kFourOverPiPieces[0], 0.0);
    for (int i = 1; i < 50; ++i) {
        const int top = w + kGuard - 25 * (i - 1); // the units bit of 4/pi sits at w + kGuard
        const uint64_t piece = fourOverPi.bits(top - 24, 25);
        EXPECT_EQ(kFourOverPiPieces[i], std::ldexp(static_cast<double>(piece), 176 - 25 * (i - 1))) << i;
    }
}

// A power of two for C as the tables choose it, checked against cos.
template <class T>
void checkRow(const T* row, long double theta, int k, long double tolerance) {
    const long double c = cosl(theta), s = sinl(theta);
    const T cLo = row[0], sHi = row[1], sLo = row[2], big = row[3];
    // Rows where sin theta is 0 hold 0; long double pi leaves about 5e-20.
    EXPECT_EQ(sHi, std::fabs(s) < 1e-17L ? T(0) : static_cast<T>(s)) << "row " << k;
    EXPECT_NEAR(static_cast<double>(sLo), static_cast<double>(s - sHi), static_cast<double>(tolerance)) << "row " << k;
    if (big == 0) {
        EXPECT_NEAR(static_cast<double>(c), 0.0, 1e-15) << "row " << k;
        EXPECT_EQ(cLo, 0) << "row " << k;
        return;
    }
    int e;
    EXPECT_EQ(std::frexp(static_cast<double>(std::fabs(big)), &e), 0.5) << "row " << k;
    EXPECT_EQ(std::signbit(big), std::signbit(static_cast<double>(c))) << "row " << k;
    EXPECT_NEAR(static_cast<double>(cLo), static_cast<double>(c - big), static_cast<double>(tolerance) + std::fabs(static_cast<double>(cLo)) * 1e-7) << "row " << k;
}

TEST(SinCosTables, TurnRowsInSinglePrecision) {
    for (int k = 0; k < 256; ++k) {
        const long double theta = k * 3.141592653589793238462643383279502884L / 128;
        checkRow(kTurnRows[k], theta, k, 1e-15L);
        // C: 2^round(log2 |cos|), the tie at sqrt(1/2) to magnitude 1.
        const double c = static_cast<double>(cosl(theta));
        if (kTurnRows[k][3] != 0) {
            const double l = -std::log2(std::fabs(c));
            EXPECT_EQ(std::fabs(kTurnRows[k][3]), std::ldexp(1.0, -static_cast<int>(std::ceil(l - 0.5 - 1e-12)))) << k;
        }
    }
}

TEST(SinCosTables, AngleRowsInDoublePrecision) {
    for (int k = 0; k < 64; ++k) {
        const long double theta = k * 3.141592653589793238462643383279502884L / 32;
        checkRow(kAngleRows[k], theta, k, 4e-19L);
        // C: the power of two nearest to |cos| (or -0 where cos is 0).
        const double c = std::fabs(static_cast<double>(cosl(theta)));
        if (k == 16 || k == 48) {
            EXPECT_EQ(kAngleRows[k][3], 0.0);
            EXPECT_TRUE(std::signbit(kAngleRows[k][3]));
            continue;
        }
        double nearest = 1.0;
        for (double p = 1.0; p > 1e-3; p /= 2) {
            if (std::fabs(c - p) < std::fabs(c - nearest)) {
                nearest = p;
            }
        }
        EXPECT_EQ(std::fabs(kAngleRows[k][3]), nearest) << k;
    }
}

} // namespace
} // namespace kerneltest
