// The int16 search past element 2^31 on 4 GiB that take little memory
// (RepeatedMapping): the position is counted in 64 bits and returned as the
// int32 of its low 32 bits. The double searches, whose n (a uint32) reaches
// that far only over 16 GiB, are among the large counts run by hand
// (large_counts.cpp).

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "kernels/variants/variants.h"
#include "tests/kernels/repeated_mapping.h"

namespace {

TEST(SearchPastInt32, FindFirstI16) {
    const size_t at = (size_t{1} << 31) + 21;
    const size_t count = at + 11; // whole groups of 16 up to the match
    const kerneltest::RepeatedMapping m(count * sizeof(int16_t));
    if (!m.made()) {
        GTEST_SKIP() << "no mapping of 4 GiB of address space";
    }
    m.fill(int16_t{-3});
    int16_t* x = reinterpret_cast<int16_t*>(m.begin());
    x[at] = 9;
    const std::pair<const char*, int32_t (*)(const int16_t*, int64_t)> members[] = {
        {"Sse41", SimdKernels::Sse41::findFirstI16}, {"Sse3", SimdKernels::Sse3::findFirstI16}};
    for (const auto& member : members) {
        EXPECT_EQ(static_cast<uint32_t>(member.second(x, 9)), at) << member.first;
    }
}

} // namespace
