// Fills and copies: exactly the bytes asked for at every tier and offset,
// ending against a guard page; the cache-dependent tiers driven with an
// injected processor.

#include <gtest/gtest.h>

#include "tests/kernels/fake_cpu.h"
#include "tests/kernels/kernel_test_support.h"

namespace kerneltest {
namespace {

using namespace SimdKernels;

const int32_t kByteCounts[] = {1,   2,   3,   4,   5,   7,    8,    9,    15,   16,    17,    31,    32,    33,
                               63,  64,  65,  127, 128, 129,  255,  256,  257,  1000,  16383, 16384, 16385, 32767,
                               32768, 32769, 65549};
const size_t kByteOffsets[] = {0, 1, 2, 3, 4, 7, 8, 15, 16, 31, 33, 63};

// Fills `bytes` at `offset` (or ending at the guard page) and checks every
// byte of the region.
void checkFill(void* (*fill)(void*, int32_t), int32_t bytes, size_t offset, bool atGuard) {
    GuardedRegion region(static_cast<size_t>(bytes) + 256);
    std::memset(region.base(), kCanary, region.size());
    char* dst = atGuard ? region.endingAtGuard(static_cast<size_t>(bytes)) : region.atOffset(offset);
    ASSERT_EQ(fill(dst, bytes), dst);
    for (size_t k = 0; k < region.size(); ++k) {
        char* p = region.base() + k;
        const bool inside = p >= dst && p < dst + bytes;
        ASSERT_EQ(static_cast<unsigned char>(*p), inside ? 0 : kCanary) << "byte " << (p - dst);
    }
}

class Fill : public ::testing::TestWithParam<SetFns> {};

TEST_P(Fill, ZeroFillWritesExactlyTheRange) {
    for (int32_t bytes : kByteCounts) {
        for (size_t offset : kByteOffsets) {
            SCOPED_TRACE(std::to_string(bytes) + " bytes at offset " + std::to_string(offset));
            checkFill(GetParam().zeroFill, bytes, offset, false);
        }
        SCOPED_TRACE(std::to_string(bytes) + " bytes at the guard");
        checkFill(GetParam().zeroFill, bytes, 0, true);
    }
}

TEST_P(Fill, SetZeroAcrossTheStreamingThreshold) {
    for (int32_t n : {1, 7, 100, 524288, 524289}) {
        for (size_t offset : {size_t{0}, size_t{4}, size_t{12}}) {
            SCOPED_TRACE("n=" + std::to_string(n) + " offset " + std::to_string(offset));
            PlacedArray a(static_cast<size_t>(n), Placement{offset, false});
            std::vector<float> v(static_cast<size_t>(n), -3.5f);
            v[0] = fromBits(0x7FC00001u);
            a.load(v);
            ASSERT_EQ(GetParam().setZero(a.data(), n), 0);
            const std::vector<float> out = a.read();
            for (float f : out) ASSERT_EQ(bits(f), 0u);
            ASSERT_TRUE(a.canariesIntact());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, Fill, ::testing::ValuesIn(allSets()),
                         [](const ::testing::TestParamInfo<SetFns>& info) { return std::string(info.param.name); });

// A processor of the descriptor vendor with the given leaf-2 descriptor and
// a leaf-4 level-3 cache of `l3` bytes (16 ways, 64-byte lines).
void describeCaches(FakeCpu& cpu, uint8_t descriptor, uint32_t l3) {
    cpu.vendor(kDescriptorVendor, 0x16);
    cpu.set(2, 0, 0x00000001u | (static_cast<uint32_t>(descriptor) << 8), 0, 0, 0);
    cpu.set(4, 0, 3 | (3 << 5), (15u << 22) | 63u, l3 / (16 * 64) - 1, 0);
}

TEST(FillSse, CacheTestOnlyAbove512Kilobytes) {
    FakeCpu cpu;
    describeCaches(cpu, 0x87, 1u << 22); // leaf 2 names a 1 MB cache
    FakeCpuScope scope(cpu);
    for (auto fill : {Sse41::zeroFill, Sse3::zeroFill}) {
        cpu.callsPerLeaf.clear();
        checkFill(fill, 524288, 0, false);
        EXPECT_EQ(cpu.callsPerLeaf[2], 0) << "524288 bytes: ordinary stores, no query";
        checkFill(fill, 524289, 0, false);
        EXPECT_EQ(cpu.callsPerLeaf[2], 1) << "one byte more runs the cache test";
        checkFill(fill, 1048576, 0, false); // at the matched size: streams
        checkFill(fill, 1048576 + 77, 5, false);
        EXPECT_EQ(cpu.callsPerLeaf[2], 3) << "the test is repeated on every call";
    }
}

TEST(FillAvx, StreamingAboveTwoMegabytesAndTheCachedSize) {
    FakeCpu cpu;
    describeCaches(cpu, 0, 4u << 20); // leaf 4: a 4 MB cache
    FakeCpuScope scope(cpu);
    checkFill(Avx::zeroFillStreaming, 2097152, 0, false);
    EXPECT_EQ(cpu.callsPerLeaf[4], 0) << "2 MB: zeroFill without asking for the cache";
    checkFill(Avx::zeroFillStreaming, 2097153, 3, false);
    EXPECT_EQ(cpu.callsPerLeaf[4], 2) << "above 2 MB: the cache size is computed once";
    for (int32_t bytes : {(4 << 20), (4 << 20) + 1, (6 << 20) + 99}) {
        for (size_t offset : {size_t{0}, size_t{1}, size_t{40}}) {
            SCOPED_TRACE(std::to_string(bytes) + " bytes at offset " + std::to_string(offset));
            checkFill(Avx::zeroFillStreaming, bytes, offset, false);
        }
        checkFill(Avx::zeroFillStreaming, bytes, 0, true);
    }
    EXPECT_EQ(cpu.callsPerLeaf[4], 2) << "cached";
}

TEST(FillAvx, StreamingWithoutCacheInformation) {
    FakeCpu cpu;
    cpu.vendor(kDescriptorVendor, 4); // leaf 4 describes nothing: status 37
    FakeCpuScope scope(cpu);
    checkFill(Avx::zeroFillStreaming, (3 << 20) + 5, 9, false);
    uint32_t none[3] = {1, 2, 3};
    FakeCpu other;
    other.vendor(none, 0x16);
    FakeCpuScope otherScope(other);
    checkFill(Avx::zeroFillStreaming, (3 << 20) + 5, 9, true);
}

using Copy = void (*)(const void*, void*, int32_t);

void checkCopy(Copy copy, int32_t bytes, size_t srcOffset, size_t dstOffset, bool atGuard) {
    GuardedRegion src(static_cast<size_t>(bytes) + 256), dst(static_cast<size_t>(bytes) + 256);
    std::memset(dst.base(), kCanary, dst.size());
    Values gen(static_cast<uint32_t>(bytes));
    for (size_t k = 0; k < src.size(); ++k) src.base()[k] = static_cast<char>(gen.next());
    const char* s = atGuard ? src.endingAtGuard(static_cast<size_t>(bytes)) : src.atOffset(srcOffset);
    char* d = atGuard ? dst.endingAtGuard(static_cast<size_t>(bytes)) : dst.atOffset(dstOffset);
    copy(s, d, bytes);
    for (size_t k = 0; k < dst.size(); ++k) {
        const char* p = dst.base() + k;
        if (p >= d && p < d + bytes) {
            ASSERT_EQ(*p, s[p - d]) << "byte " << (p - d);
        } else {
            ASSERT_EQ(static_cast<unsigned char>(*p), kCanary) << "outside at " << (p - d);
        }
    }
}

struct CopyCase {
    const char* name;
    Copy copy;
};
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

const CopyCase kCopies[] = {
    {"copyBytes", [](const void* s, void* d, int32_t n) { Avx::copyBytes(s, d, n); }},
    {"copyBytesLarge", Avx::copyBytesLarge},
};

class CopyBytes : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyBytes, CopiesExactlyTheRange) {
    const size_t offsets[] = {0, 1, 2, 3, 4, 8, 16, 17, 31};
    for (int32_t bytes : kByteCounts) {
        for (size_t so : offsets) {
            for (size_t dof : offsets) {
                SCOPED_TRACE(std::to_string(bytes) + " bytes, src +" + std::to_string(so) + ", dst +" + std::to_string(dof));
                checkCopy(GetParam().copy, bytes, so, dof, false);
            }
        }
        SCOPED_TRACE(std::to_string(bytes) + " bytes at the guard");
        checkCopy(GetParam().copy, bytes, 0, 0, true);
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, CopyBytes, ::testing::ValuesIn(kCopies),
                         [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

// The string moves run front to back whatever the direction flag, and leave
// the flag as they found it.
TEST(CopyBytesLarge, DirectionFlagSetByTheCaller) {
    alignas(64) char src[100000], dst[100000];
    for (size_t k = 0; k < sizeof src; ++k) src[k] = static_cast<char>(k * 7);
    std::memset(dst, 0, sizeof dst);
    uint64_t flags;
    __asm__ volatile("std" ::: "cc");
    Avx::copyBytesLarge(src + 3, dst + 3, 99000);
    __asm__ volatile("pushfq\n\tpopq %0\n\tcld" : "=r"(flags) : : "cc");
    EXPECT_NE(flags & 0x400, 0u) << "direction flag restored";
    EXPECT_EQ(std::memcmp(src + 3, dst + 3, 99000), 0);
    EXPECT_EQ(dst[2], 0);
    EXPECT_EQ(dst[99003], 0);
}

} // namespace
} // namespace kerneltest
