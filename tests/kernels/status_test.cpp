// Argument checks of every entry point: pointers in argument order (-8),
// then the count (-6); on an error no output changes.

#include <gtest/gtest.h>

#include "tests/kernels/kernel_test_support.h"

namespace kerneltest {
namespace {

using SimdKernels::kKernelBadLength;
using SimdKernels::kKernelNullPointer;

// p[k] is the k-th pointer argument (null or a buffer of 8 floats).
using Call = KernelStatus (*)(const SetFns&, float* const* p, int32_t n);

// One entry point under test: pointers is how many pointer arguments the call takes (1 to 3),
// which sets how many null masks are walked, and minCount is the smallest accepted count, 2 for
// stdDev and 1 for every other row.
struct StatusCase {
    const char* family;
    int pointers;
    int32_t minCount;
    Call call;
};

// Each row adapts one entry point to the common Call shape and fixes every non-pointer argument;
// addConst and mulConst get extra rows with the constants 0 and 1, so the status rules are checked
// for those values too.
const StatusCase kCases[] = {
    {"setZero", 1, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.setZero(p[0], n); }},
    {"thresholdBelow", 1, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.thresholdBelow(p[0], n, 1, 2); }},
    {"thresholdAbove", 1, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.thresholdAbove(p[0], n, 1, 2); }},
    {"addConst", 1, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.addConst(2, p[0], n); }},
    {"addConstZero", 1, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.addConst(0, p[0], n); }},
    {"mulConst", 1, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.mulConst(2, p[0], n); }},
    {"mulConstZero", 1, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.mulConst(0, p[0], n); }},
    {"mulConstOne", 1, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.mulConst(1, p[0], n); }},
    {"add", 2, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.add(p[0], p[1], n); }},
    {"sub", 2, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.sub(p[0], p[1], n); }},
    {"mul", 2, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.mul(p[0], p[1], n); }},
    {"mulAcc", 3, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.mulAcc(p[0], p[1], p[2], n); }},
    {"div", 2, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.div(p[0], p[1], n); }},
    {"sqrt", 1, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.sqrt(p[0], n); }},
    {"abs", 1, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.abs(p[0], n); }},
    {"maxElementwise", 2, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.maxElementwise(p[0], p[1], n); }},
    {"mean", 2, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.mean(p[0], n, p[1], 1); }},
    {"stdDev", 2, 2, [](const SetFns& s, float* const* p, int32_t n) { return s.stdDev(p[0], n, p[1], 0); }},
    {"maxIndex", 3, 1, [](const SetFns& s, float* const* p, int32_t n) {
         // The third buffer is reinterpreted as the int32_t position output, and a buffer of 8
         // floats has room for it.
         return s.maxIndex(p[0], n, p[1], reinterpret_cast<int32_t*>(p[2])); }},
    {"minIndex", 3, 1, [](const SetFns& s, float* const* p, int32_t n) {
         return s.minIndex(p[0], n, p[1], reinterpret_cast<int32_t*>(p[2])); }},
    {"normL2", 2, 1, [](const SetFns& s, float* const* p, int32_t n) { return s.normL2(p[0], n, p[1]); }},
};

// Holds pointers into kCases and into what allSets() returns, not copies, so both must stay alive
// while the suite runs.
struct Param {
    const StatusCase* c;
    const SetFns* set;
};
// Lets gtest print a parameter as family and set name in failure messages instead of raw bytes.
void PrintTo(const Param& p, std::ostream* os) { *os << p.c->family << " " << p.set->name; }

class Status : public ::testing::TestWithParam<Param> {};

// For every combination of null pointers and every count, the expected status is derived on its
// own: any required null pointer gives kKernelNullPointer whatever the count, otherwise a count
// below minCount gives kKernelBadLength, otherwise 0.
TEST_P(Status, PointersBeforeCountsAndOutputsUntouched) {
    const StatusCase& tc = *GetParam().c;
    const SetFns& set = *GetParam().set;
    // The position output of maxIndex and minIndex may be null.
    const bool lastOptional = std::string(tc.family) == "maxIndex" || std::string(tc.family) == "minIndex";
    // INT32_MIN is spelled -2147483647 - 1 so the expression stays int; minCount - 1 repeats 0 for
    // most rows but adds 1 for stdDev, and minCount itself is the success case.
    const int32_t counts[] = {-2147483647 - 1, -1, 0, tc.minCount - 1, tc.minCount};
    // Bit k of nullMask makes p[k] null, so a three-pointer entry point is tried with all 8 masks,
    // mask 0 being the all-valid case.
    for (unsigned nullMask = 0; nullMask < (1u << tc.pointers); ++nullMask) {
        for (int32_t n : counts) {
            // Rebuilt on each iteration, so writes from a successful call never show up in the
            // next error check.
            float buffers[3][8];
            for (auto& b : buffers) std::fill(b, b + 8, 4.0f);
            float* p[3];
            int firstNull = -1;
            for (int k = 0; k < tc.pointers; ++k) {
                const bool isNull = (nullMask >> k) & 1;
                p[k] = isNull ? nullptr : buffers[k];
                const bool required = !(lastOptional && k == 2);
                // Example: add with nullMask 2 nulls only p[1], so firstNull is 1 and even n = 0
                // must report kKernelNullPointer rather than kKernelBadLength.
                if (isNull && required && firstNull < 0) firstNull = k;
            }
            SCOPED_TRACE(std::string(tc.family) + " nullMask " + std::to_string(nullMask) + " n " + std::to_string(n));
            // For stdDev with both pointers valid, n = 1 expects kKernelBadLength and n = 2
            // expects 0.
            const KernelStatus want = firstNull >= 0 ? kKernelNullPointer : n < tc.minCount ? kKernelBadLength : 0;
            const KernelStatus got = tc.call(set, p, n);
            EXPECT_EQ(got, want);
            // Only error cases inspect the buffers, all three of them whether the call uses them
            // or not; successful calls are free to write.
            if (want < 0) {
                for (auto& b : buffers) {
                    for (float v : b) ASSERT_EQ(v, 4.0f) << "an output changed on an error";
                }
            }
        }
    }
}

// Pairs every case with every set, so each entry point runs once per set.
std::vector<Param> allParams() {
    std::vector<Param> p;
    for (const auto& c : kCases) {
        for (const auto& s : allSets()) p.push_back({&c, &s});
    }
    return p;
}

// Each instance is named by joining family and set name with an underscore.
INSTANTIATE_TEST_SUITE_P(Kernels, Status, ::testing::ValuesIn(allParams()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::string(info.param.c->family) + "_" + info.param.set->name;
                         });

// With the last argument 1 instead of the table's 0, a single element is still too few: the call
// reports kKernelBadLength and out keeps its -7.
TEST(StatusWarnings, StdDevOfOneElementLeavesTheOutput) {
    for (const auto& set : allSets()) {
        const float v[] = {3};
        float out = -7;
        EXPECT_EQ(set.stdDev(v, 1, &out, 1), kKernelBadLength);
        EXPECT_EQ(out, -7.0f);
    }
}

// A null position is allowed and only the maximum, 5, is written; a null value pointer is an error
// even with a valid position, which must keep 99.
TEST(StatusWarnings, MaxIndexWithoutPositionWritesOnlyTheValue) {
    for (const auto& set : allSets()) {
        const float v[] = {1, 5, 2};
        float m = 0;
        EXPECT_EQ(set.maxIndex(v, 3, &m, nullptr), 0);
        EXPECT_EQ(m, 5.0f);
        int32_t at = 99;
        EXPECT_EQ(set.maxIndex(v, 3, nullptr, &at), kKernelNullPointer);
        EXPECT_EQ(at, 99);
    }
}

} // namespace
} // namespace kerneltest
