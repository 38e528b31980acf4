// The Avx integer fills: every byte of dst[0..n) holds the value and no
// byte beside it changes, at every offset from a 32-byte boundary and at
// each tier's edges: below 256 bytes, the 256-byte blocks, and from 32 KB
// counted after the alignment step the backward fill, on both sides of
// that step.

#include <gtest/gtest.h>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/elementwise.h"

namespace varianttest {
namespace {

const bool fillTestCovered = coverFamilies({"fillI32", "fillI16", "fillU8"});

template <class T> struct FillCase {
    const char* name;
    T* (*fill)(T, T*, int32_t);
    T value;
};

template <class T>
void checkFill(const FillCase<T>& c, PlacedArray& arena, FaultCatcher& catcher, size_t n, Spot spot) {
    const size_t bytes = n * sizeof(T);
    T* d = reinterpret_cast<T*>(arena.place(bytes, spot));
    T* returned = nullptr;
    bool intact = false;
    bool ok = false;
    {
        const ArmedFlags armed;
        ok = catcher.run([&] { returned = c.fill(c.value, d, static_cast<int32_t>(n)); });
        intact = armed.intact();
    }
    const std::string where = std::string(c.name) + " n=" + std::to_string(n) + " at " + spot.describe();
    ASSERT_TRUE(ok) << "fault, " << where;
    ASSERT_TRUE(intact) << "MXCSR changed, " << where;
    ASSERT_EQ(returned, d) << where;
    for (size_t i = 0; i < n; ++i) {
        T got;
        std::memcpy(&got, reinterpret_cast<const char*>(d) + i * sizeof(T), sizeof(T));
        ASSERT_EQ(got, c.value) << "element " << i << ", " << where;
    }
    ASSERT_TRUE(arena.canariesIntact()) << "a byte outside dst changed, " << where;
}

// Element counts around the tier edges for every 32-byte offset: byte
// counts B near 256 and near 32768 + the alignment step.
template <class T> void sweep(const FillCase<T>& c) {
    PlacedArray arena(70000);
    FaultCatcher catcher;
    const size_t size = sizeof(T);
    std::vector<size_t> counts;
    for (size_t n = 1; n <= 40; ++n) {
        counts.push_back(n);
    }
    for (size_t b = 224; b <= 320; b += size) {
        counts.push_back(b / size);
    }
    for (int64_t d : {-64, -36, -33, -32, -31, -28, -4, -1, 0, 1, 4, 28, 31, 32, 33, 36, 63, 64, 65}) {
        counts.push_back(static_cast<size_t>(32768 + d * static_cast<int64_t>(size)) / size);
    }
    counts.push_back(65536 / size + 3);
    for (size_t n : counts) {
        const bool large = n * size > 4096;
        for (size_t offset = 0; offset < 32; offset += large ? 3 : 1) {
            checkFill(c, arena, catcher, n, Spot{offset});
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
        checkFill(c, arena, catcher, n, Spot{0, Fit::kFlushEnd});
        checkFill(c, arena, catcher, n, Spot{5, Fit::kFlushStart});
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

TEST(IntegerFill, I32EveryTierAndOffset) {
    for (int32_t v : {static_cast<int32_t>(0x89ABCDEFu), 0, -1, 7}) {
        sweep(FillCase<int32_t>{"fillI32", SimdKernels::Avx::fillI32, v});
    }
}

TEST(IntegerFill, I16EveryTierAndOffset) {
    for (int16_t v : {static_cast<int16_t>(0xBEEF), int16_t{0}, int16_t{0x1234}}) {
        sweep(FillCase<int16_t>{"fillI16", SimdKernels::Avx::fillI16, v});
    }
}

TEST(IntegerFill, U8EveryTierAndOffset) {
    for (uint8_t v : {uint8_t{0xC3}, uint8_t{0}, uint8_t{0xFF}}) {
        sweep(FillCase<uint8_t>{"fillU8", SimdKernels::Avx::fillU8, v});
    }
}

} // namespace
} // namespace varianttest
