// Counts at the top of the int32 range, on arrays of gigabytes that take
// little memory (RepeatedMapping): setZero, and mulConst by a zero through
// it, whose byte count n * 4 leaves the int32 range from n = 2^29 on, and
// ln, whose block index would pass INT32_MAX for n above 2^31 - 256. Every
// array ends at the trailing guard page. The first touch of each of the
// mapping's two million pages is most of the time (on some virtual machines
// several microseconds a page), so the sets share one mapping, made once.

#include <gtest/gtest.h>

#include "tests/kernels/kernel_test_support.h"
#include "tests/kernels/math_test_support.h"
#include "tests/kernels/repeated_mapping.h"

namespace kerneltest {
namespace {

struct LongSet {
    const char* name;
    KernelStatus (*setZero)(float*, int32_t);
    KernelStatus (*mulConst)(float, float*, int32_t);
    KernelStatus (*ln)(float*, int32_t);
};

std::vector<LongSet> longSets() {
    std::vector<LongSet> sets;
    for (size_t k = 0; k < allSets().size(); ++k) {
        EXPECT_STREQ(allSets()[k].name, mathSets()[k].name);
        sets.push_back({allSets()[k].name, allSets()[k].setZero, allSets()[k].mulConst, mathSets()[k].ln});
    }
    return sets;
}

constexpr int32_t kFirstPastBytes = 1 << 29; // n * 4 = 2^31
constexpr int32_t kWrapsToFour = (1 << 30) + 1; // n * 4 = 2^32 + 4
constexpr int32_t kLargest = INT32_MAX;

// The floats of a window, each compared with `inside` where the window
// holds the array [a, a + n) and with `outside` elsewhere (a null a: no
// array).
::testing::AssertionResult windowHolds(const char* p, size_t bytes, const float* a, size_t n, uint32_t inside,
                                       uint32_t outside) {
    const uintptr_t from = reinterpret_cast<uintptr_t>(a), to = from + 4 * n;
    for (size_t k = 0; k + 4 <= bytes; k += 4) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(p + k);
        const bool in = at >= from && at < to;
        uint32_t got;
        std::memcpy(&got, p + k, 4);
        if (got != (in ? inside : outside)) {
            return ::testing::AssertionFailure() << "byte " << k << " of the window (" << (in ? "inside" : "outside")
                                                 << " the array) starts a float with bits 0x" << std::hex << got;
        }
    }
    return ::testing::AssertionSuccess();
}

// The first and the last window: the array's floats `inside`, the others
// as filled (`outside`); the shared window, which every array here covers
// whole at least once, `inside` throughout.
void expectWindows(const RepeatedMapping& m, const float* a, size_t n, uint32_t inside, uint32_t outside) {
    const size_t last = m.windows() - 1;
    EXPECT_TRUE(windowHolds(m.window(0), m.windowBytes(0), a, n, inside, outside)) << "first window";
    EXPECT_TRUE(windowHolds(m.window(1), m.windowBytes(1), nullptr, 0, inside, inside)) << "shared window";
    EXPECT_TRUE(windowHolds(m.window(last), m.windowBytes(last), a, n, inside, outside)) << "last window";
}

void fillWindow(const RepeatedMapping& m, size_t w, float v) {
    for (size_t k = 0; k + 4 <= m.windowBytes(w); k += 4) {
        std::memcpy(m.window(w) + k, &v, 4);
    }
}

void checkSet(const RepeatedMapping& m, const LongSet& s) {
    const uint32_t kFilled = bits(1.5f);

    struct Fill {
        int32_t n;
        bool viaMulConst;
        float c;
    };
    const Fill fills[] = {{kFirstPastBytes, false, 0.0f},
                          {kWrapsToFour, false, 0.0f},
                          {kLargest, false, 0.0f},
                          {kWrapsToFour, true, 0.0f},
                          {kLargest, true, -0.0f}};
    for (const Fill& f : fills) {
        SCOPED_TRACE((f.viaMulConst ? "mulConst by " + std::string(std::signbit(f.c) ? "-0" : "+0") : "setZero") +
                     ", n = " + std::to_string(f.n));
        m.fill(1.5f);
        float* a = m.endingAtGuard<float>(static_cast<size_t>(f.n));
        EXPECT_EQ(f.viaMulConst ? s.mulConst(f.c, a, f.n) : s.setZero(a, f.n), 0);
        expectWindows(m, a, static_cast<size_t>(f.n), 0u, kFilled);
    }

    // ln over 1.0 in the first window (exactly +0), 2.0 in the last (exactly
    // ln 2) and a zero at the very end, with a quiet NaN, which ln keeps, in
    // the shared window: only the last element can give the warning 7.
    float* a = m.endingAtGuard<float>(static_cast<size_t>(kLargest));
    const size_t last = m.windows() - 1;
    fillWindow(m, 0, 1.0f);
    fillWindow(m, 1, kNaN);
    fillWindow(m, last, 2.0f);
    a[kLargest - 1] = 0.0f;
    EXPECT_EQ(s.ln(a, kLargest), 7);
    EXPECT_TRUE(windowHolds(m.window(0), m.windowBytes(0), a, kLargest, 0u, bits(1.0f)));
    EXPECT_TRUE(windowHolds(m.window(1), m.windowBytes(1), nullptr, 0, bits(kNaN), bits(kNaN)));
    EXPECT_TRUE(windowHolds(m.window(last), m.windowBytes(last) - 4, a, kLargest, 0x3F317218u, 0u));
    EXPECT_EQ(bits(a[kLargest - 1]), 0xFF800000u);
}

// Every set in one case: the cases of a binary are shared out among
// processes, and each process would touch the pages again.
TEST(LongArrays, FillsAndLogarithmReachTheEndInEverySet) {
    const RepeatedMapping m(size_t{kLargest} * 4);
    if (!m.made()) {
        GTEST_SKIP() << "no mapping of 8 GiB of address space";
    }
    for (const LongSet& s : longSets()) {
        SCOPED_TRACE(s.name);
        checkSet(m, s);
    }
}

} // namespace
} // namespace kerneltest
