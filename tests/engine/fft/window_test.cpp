/*
 * Checks the analysis windows held by FFT objects made through vectorOps.fftCreate. Each window
 * type is compared sample by sample with a double-precision formula at several sizes, and Hann and
 * the two triangles are checked at their ends and peaks. An unknown type is shown to be ignored by
 * buildWindow and refused by the factory. WindowOf owns one created object for the length of a
 * test and exposes its window.
 */
#include "engine/ComponentStatus.h"
#include "engine/fft/CvrlfFFT_If.h"
#include "engine/vectorops/VectorOps.h"

#include "tests/engine/vectorops/NamedCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace varnel {
namespace {

using varnel::testing::operator<<;

struct WindowCase {
    const char* name;
    int32_t type;
    std::function<double(int i, int n)> formula;
};

double triangle(int i, int n)
{
    const double a = (n - 1) * 0.5;
    return 1.0 - std::fabs(a - i) / a;
}

const WindowCase kWindows[] = {
    {"rectangular", kWindowRectangular, [](int, int) { return 1.0; }},
    {"sine", kWindowSine, [](int i, int n) { return std::sin((i + 1) * M_PI / (n + 1)); }},
    {"hann", kWindowHann,
     [](int i, int n) { return 0.5 * (1.0 - std::cos(2.0 * M_PI * (i + 1) / (n + 1))); }},
    {"hamming", kWindowHamming,
     [](int i, int n) { return 0.54 - 0.46 * std::cos(2.0 * M_PI * i / (n - 1)); }},
    {"blackman", kWindowBlackman,
     [](int i, int n) {
         return 0.42 - 0.5 * std::cos(2.0 * M_PI * i / (n - 1)) +
                0.08 * std::cos(4.0 * M_PI * i / (n - 1));
     }},
    {"triangle", kWindowTriangle, triangle},
    {"triangleSquared", kWindowTriangleSquared,
     [](int i, int n) { return triangle(i, n) * triangle(i, n); }},
    {"zeros", kWindowZeros, [](int, int) { return 0.0; }},
};

// The window of an object made through the table.
class WindowOf {
public:
    // The object is destroyed only if fftCreate set fft; operator[] may be used only when status
    // is kStatusOk.
    WindowOf(int32_t n, int32_t type) { status = vectorOps.fftCreate(&fft, n, 1, type); }
    ~WindowOf()
    {
        if (fft != nullptr)
            vectorOps.fftDestroy(&fft);
    }
    float operator[](int i) const { return fft->window[i]; }
    CvrlfFFT_If* fft = nullptr;
    int32_t status = -1;
};

class Windows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(Windows, MatchTheirDoublePrecisionFormula)
{
    const WindowCase& c = GetParam();
    for (int n : {4, 8, 64, 1024, 4096}) {
        WindowOf w(n, c.type);
        ASSERT_EQ(w.status, kStatusOk);
        // Absolute tolerance of 2e-6 between the single-precision window and the double formula.
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(w[i], c.formula(i, n), 2e-6) << c.name << " n=" << n << " i=" << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, Windows, ::testing::ValuesIn(kWindows), testing::CaseName());

// Counted from i + 1 over N + 1: no zero end points.
TEST(WindowShapes, HannHasNoZeroEnds)
{
    WindowOf w(4096, kWindowHann);
    // w[0] = 0.5·(1 − cos(2π/4097)) = sin²(π/4097) ≈ 5.9e-7, inside the (5e-7, 7e-7) band; w[4095]
    // mirrors it.
    EXPECT_GT(w[0], 5e-7f);
    EXPECT_LT(w[0], 7e-7f);
    EXPECT_GT(w[4095], 5e-7f);
    EXPECT_LT(w[4095], 7e-7f);
    float largest = 0.0f;
    for (int i = 0; i < 4096; ++i)
        largest = std::max(largest, w[i]);
    // At i = 2047 and 2048, (i + 1)/(n + 1) is 2048/4097 and 2049/4097. These are symmetric about
    // one half, so both samples share the maximum and neither reaches 1.
    EXPECT_EQ(w[2047], largest);
    EXPECT_EQ(w[2048], largest);
    EXPECT_LT(largest, 1.0f);
}

TEST(WindowShapes, TrianglesAreZeroAtBothEnds)
{
    for (int32_t type : {kWindowTriangle, kWindowTriangleSquared}) {
        WindowOf w(256, type);
        // The peak is computed in float the same way the window is, so the equality checks below
        // are exact.
        const float a = 255.0f * 0.5f;
        float peak = 1.0f - 0.5f / a;
        if (type == kWindowTriangleSquared)
            peak = peak * peak;
        EXPECT_EQ(w[0], 0.0f);
        EXPECT_EQ(w[255], 0.0f);
        EXPECT_EQ(w[127], peak);
        EXPECT_EQ(w[128], peak);
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(w[i], w[255 - i]) << i;
    }
}

// buildWindow itself ignores an unknown type; the factories refuse it first.
TEST(WindowShapes, UnknownTypeWritesNothing)
{
    WindowOf w(8, kWindowHann);
    for (int i = 0; i < 8; ++i)
        w.fft->window[i] = -2.0f;
    // Neither 8 nor −1 selects a window, so the entries preset to −2 must stay as they are.
    w.fft->buildWindow(8);
    w.fft->buildWindow(-1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(w[i], -2.0f);
    CvrlfFFT_If* rejected = nullptr;
    EXPECT_EQ(vectorOps.fftCreate(&rejected, 8, 1, 8), kStatusInvalidArgument);
    EXPECT_EQ(rejected, nullptr);
}

} // namespace
} // namespace varnel
