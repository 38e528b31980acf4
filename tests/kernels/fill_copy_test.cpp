// Fills and copies: exactly the bytes asked for at every tier and offset,
// ending against a guard page; the cache-dependent tiers driven with an
// injected processor.

#include <gtest/gtest.h>

#include "kernels/fft/fft_blocked.h"
#include "tests/kernels/fake_cpu.h"
#include "tests/kernels/kernel_test_support.h"

namespace kerneltest {
namespace {

using namespace SimdKernels;

// Most counts sit on a power of two or one byte either side of it, up to 32768, so lengths just
// below, at and just above those sizes are all met; 1000 and 65549 are the only counts off that
// pattern.
const int32_t kByteCounts[] = {1,   2,   3,   4,   5,   7,    8,    9,    15,   16,    17,    31,    32,    33,
                               63,  64,  65,  127, 128, 129,  255,  256,  257,  1000,  16383, 16384, 16385, 32767,
                               32768, 32769, 65549};
// Start offsets from the region's base mix multiples of 4, 8 and 16 with odd ones, up to 63.
const size_t kByteOffsets[] = {0, 1, 2, 3, 4, 7, 8, 15, 16, 31, 33, 63};

// Fills `bytes` at `offset` (or ending at the guard page) and checks every
// byte of the region.
void checkFill(void* (*fill)(void*, int32_t), int32_t bytes, size_t offset, bool atGuard) {
    // The 256 spare bytes cover the largest offset, 63, and still leave canary bytes after the
    // range for the scan below.
    GuardedRegion region(static_cast<size_t>(bytes) + 256);
    // Every byte starts as the canary, so any stray write shows up as a byte that is neither zero
    // nor the canary.
    std::memset(region.base(), kCanary, region.size());
    // With `atGuard` the range's last byte sits just before the guard page, so touching even one
    // byte past the end faults instead of passing unnoticed.
    char* dst = atGuard ? region.endingAtGuard(static_cast<size_t>(bytes)) : region.atOffset(offset);
    // The fill must return its destination, as memset does.
    ASSERT_EQ(fill(dst, bytes), dst);
    for (size_t k = 0; k < region.size(); ++k) {
        char* p = region.base() + k;
        const bool inside = p >= dst && p < dst + bytes;
        // The whole region is scanned. The printed position is relative to `dst`, so a negative
        // number means a write before the range.
        ASSERT_EQ(static_cast<unsigned char>(*p), inside ? 0 : kCanary) << "byte " << (p - dst);
    }
}

// Parameterised over every set from allSets(); each instance supplies that set's zeroFill and
// setZero.
class Fill : public ::testing::TestWithParam<SetFns> {};

// Each of the 31 counts runs at the 12 offsets plus once at the guard: 403 fills per set.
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

// Here `n` counts floats, not bytes, and setZero must return 0.
TEST_P(Fill, SetZeroAcrossTheStreamingThreshold) {
    for (int32_t n : {1, 7, 100, 524288, 524289}) {
        for (size_t offset : {size_t{0}, size_t{4}, size_t{12}}) {
            SCOPED_TRACE("n=" + std::to_string(n) + " offset " + std::to_string(offset));
            PlacedArray a(static_cast<size_t>(n), Placement{offset, false});
            std::vector<float> v(static_cast<size_t>(n), -3.5f);
            // The first float is a NaN and the rest are -3.5. Zeroing by arithmetic would leave
            // the NaN, or give -0.0 (bits 0x80000000) from -3.5 × 0, so the exact-bits check below
            // catches both.
            v[0] = fromBits(0x7FC00001u);
            a.load(v);
            ASSERT_EQ(GetParam().setZero(a.data(), n), 0);
            const std::vector<float> out = a.read();
            // Every output must have all bits clear, that is +0.0.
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
    // Leaf 2's EAX low byte is 1, and the descriptor goes in byte 1. Leaf 4 describes a unified
    // level-3 cache: EBX holds ways − 1 = 15 and line − 1 = 63, and ECX holds sets − 1, so 4 MB
    // gives ECX = 4194304 / 1024 − 1 = 4095.
    cpu.vendor(kDescriptorVendor, 0x16);
    cpu.set(2, 0, 0x00000001u | (static_cast<uint32_t>(descriptor) << 8), 0, 0, 0);
    cpu.set(4, 0, 3 | (3 << 5), (15u << 22) | 63u, l3 / (16 * 64) - 1, 0);
}

TEST(FillSse, CacheTestOnlyAbove512Kilobytes) {
    FakeCpu cpu;
    // Leaf 4 says 4 MB here, but only the leaf-2 descriptor is expected to be read.
    describeCaches(cpu, 0x87, 1u << 22); // leaf 2 names a 1 MB cache
    FakeCpuScope scope(cpu);
    for (auto fill : {Sse41::zeroFill, Sse3::zeroFill}) {
        // The counts are reset for each fill function, so the three expectations below count only
        // that function's queries.
        cpu.callsPerLeaf.clear();
        checkFill(fill, 524288, 0, false);
        EXPECT_EQ(cpu.callsPerLeaf[2], 0) << "524288 bytes: ordinary stores, no query";
        checkFill(fill, 524289, 0, false);
        EXPECT_EQ(cpu.callsPerLeaf[2], 1) << "one byte more runs the cache test";
        // This is the size of the cache named in leaf 2, then a larger, odd size at an odd offset;
        // together they bring the query count to three.
        checkFill(fill, 1048576, 0, false); // at the matched size: streams
        checkFill(fill, 1048576 + 77, 5, false);
        EXPECT_EQ(cpu.callsPerLeaf[2], 3) << "the test is repeated on every call";
    }
}

TEST(FillAvx, StreamingAboveTwoMegabytesAndTheCachedSize) {
    FakeCpu cpu;
    // Descriptor 0 names no cache in leaf 2, so only leaf 4 can give a size.
    describeCaches(cpu, 0, 4u << 20); // leaf 4: a 4 MB cache
    FakeCpuScope scope(cpu);
    checkFill(Avx::zeroFillStreaming, 2097152, 0, false);
    EXPECT_EQ(cpu.callsPerLeaf[4], 0) << "2 MB: zeroFill without asking for the cache";
    // One fill just above 2 MB costs two leaf-4 calls.
    checkFill(Avx::zeroFillStreaming, 2097153, 3, false);
    EXPECT_EQ(cpu.callsPerLeaf[4], 2) << "above 2 MB: the cache size is computed once";
    // Sizes at, just above and well past the 4 MB cache, each at three offsets and at the guard:
    // 12 more fills.
    for (int32_t bytes : {(4 << 20), (4 << 20) + 1, (6 << 20) + 99}) {
        for (size_t offset : {size_t{0}, size_t{1}, size_t{40}}) {
            SCOPED_TRACE(std::to_string(bytes) + " bytes at offset " + std::to_string(offset));
            checkFill(Avx::zeroFillStreaming, bytes, offset, false);
        }
        checkFill(Avx::zeroFillStreaming, bytes, 0, true);
    }
    // After those 12 fills the leaf-4 count has not moved. Unlike the SSE fills, the cache size is
    // kept from one call to the next.
    EXPECT_EQ(cpu.callsPerLeaf[4], 2) << "cached";
}

TEST(FillAvx, StreamingWithoutCacheInformation) {
    FakeCpu cpu;
    // No leaf 4 is set on this processor, yet the fill must still write exactly its range.
    cpu.vendor(kDescriptorVendor, 4); // leaf 4 describes nothing: status 37
    FakeCpuScope scope(cpu);
    checkFill(Avx::zeroFillStreaming, (3 << 20) + 5, 9, false);
    // These vendor words match no vendor the code looks for; the second scope then runs the same
    // fill ending at the guard.
    uint32_t none[3] = {1, 2, 3};
    FakeCpu other;
    other.vendor(none, 0x16);
    FakeCpuScope otherScope(other);
    checkFill(Avx::zeroFillStreaming, (3 << 20) + 5, 9, true);
}

using Copy = void (*)(const void*, void*, int32_t);

// The source holds a byte stream seeded by the length, and the destination holds canaries.
// Afterwards bytes inside the range must equal the source and every other byte must still be the
// canary.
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
// PrintTo makes gtest print the case's name instead of its raw bytes.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

const CopyCase kCopies[] = {
    {"copyBytes", [](const void* s, void* d, int32_t n) { Avx::copyBytes(s, d, n); }},
    {"copyBytesLarge", Avx::copyBytesLarge},
};

class CopyBytes : public ::testing::TestWithParam<CopyCase> {};

// Both offsets take 9 values, so each length runs 81 placements plus one at the guard, 2542 copies
// per function.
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
    // The byte before and the byte after the copied range stay zero, which shows the copy moved no
    // further than asked.
    alignas(64) char src[100000], dst[100000];
    for (size_t k = 0; k < sizeof src; ++k) src[k] = static_cast<char>(k * 7);
    std::memset(dst, 0, sizeof dst);
    uint64_t flags;
    // `std` sets the direction flag before the call.
    __asm__ volatile("std" ::: "cc");
    Avx::copyBytesLarge(src + 3, dst + 3, 99000);
    // RFLAGS is read, and `cld` clears the flag again before any other code runs, since the
    // calling convention expects it clear.
    __asm__ volatile("pushfq\n\tpopq %0\n\tcld" : "=r"(flags) : : "cc");
    // Bit 0x400 is the direction flag; it must still be set after the call.
    EXPECT_NE(flags & 0x400, 0u) << "direction flag restored";
    EXPECT_EQ(std::memcmp(src + 3, dst + 3, 99000), 0);
    EXPECT_EQ(dst[2], 0);
    EXPECT_EQ(dst[99003], 0);
}

// ---- the byte copies of the SSE sets --------------------------------------

struct SseCopyCase {
    const char* name;
    Copy copy;
    // 1048576 for Sse41 and 524288 for Sse3.
    int32_t streamingFrom; // the count from which the cache test runs
};
void PrintTo(const SseCopyCase& c, std::ostream* os) { *os << c.name; }

const SseCopyCase kSseCopies[] = {
    {"Sse41", [](const void* s, void* d, int32_t n) { Sse41::copyBytes(s, d, n); }, 1048576},
    {"Sse3", [](const void* s, void* d, int32_t n) { Sse3::copyBytes(s, d, n); }, 524288},
};

class SseCopyBytes : public ::testing::TestWithParam<SseCopyCase> {};

// One pair of regions serves every alignment of a length: only the bytes
// around the destination are refilled and checked.
void checkAlignments(Copy copy, int32_t bytes, const std::vector<size_t>& offsets) {
    GuardedRegion src(static_cast<size_t>(bytes) + 64), dst(static_cast<size_t>(bytes) + 64);
    Values gen(static_cast<uint32_t>(bytes) + 1);
    for (size_t k = 0; k < src.size(); ++k) src.base()[k] = static_cast<char>(gen.next());
    // Only this window of `dst` is reset and scanned for each pair. It holds the range at any
    // start offset up to 15, plus canary bytes after it.
    const size_t window = static_cast<size_t>(bytes) + 16 + 64;
    for (size_t so : offsets) {
        for (size_t dof : offsets) {
            // The canaries are refilled before every pair because the previous pair's copy wrote
            // into the window.
            std::memset(dst.base(), kCanary, window);
            const char* s = src.atOffset(so);
            char* d = dst.atOffset(dof);
            copy(s, d, bytes);
            for (size_t k = 0; k < window; ++k) {
                const char* p = dst.base() + k;
                const bool inside = p >= d && p < d + bytes;
                ASSERT_EQ(static_cast<unsigned char>(*p), inside ? static_cast<unsigned char>(s[p - d]) : kCanary)
                    << "src +" << so << ", dst +" << dof << ", byte " << (p - d);
            }
        }
    }
    // Both ranges ending at a guard page (their starts at every alignment
    // over the lengths).
    std::memset(dst.base(), kCanary, dst.size());
    const char* s = src.endingAtGuard(static_cast<size_t>(bytes));
    char* d = dst.endingAtGuard(static_cast<size_t>(bytes));
    copy(s, d, bytes);
    ASSERT_EQ(std::memcmp(s, d, static_cast<size_t>(bytes)), 0) << "at the guard";
    // The range ends at the guard, so only the bytes before it can be checked for canaries.
    for (char* p = dst.base(); p < d; ++p) ASSERT_EQ(static_cast<unsigned char>(*p), kCanary) << "before the range";
}

// This includes the empty copy; 131 lengths × 16 × 16 offset pairs.
TEST_P(SseCopyBytes, EveryLengthUpTo130AtEveryAlignment) {
    std::vector<size_t> every;
    for (size_t offset = 0; offset < 16; ++offset) every.push_back(offset);
    for (int32_t bytes = 0; bytes <= 130; ++bytes) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        checkAlignments(GetParam().copy, bytes, every);
    }
}

// Around the block threshold and the cache test, on a processor whose cache
// (512 KB) makes every range from the cache test on stream.
TEST_P(SseCopyBytes, AroundTheThresholdsStreamingOrNot) {
    FakeCpu cpu;
    // Descriptor 0x43 names 512 KB, and leaf 4 agrees: 524288 / 1024 − 1 = 511 sets.
    describeCaches(cpu, 0x43, 1u << 19);
    FakeCpuScope scope(cpu);
    const int32_t t = GetParam().streamingFrom;
    // Values either side of 64 bytes and of the count at which the cache test starts.
    for (int32_t bytes : {63, 64, 65, t - 1, t, t + 1}) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        checkAlignments(GetParam().copy, bytes, {0, 1, 3, 4, 8, 12, 15});
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, SseCopyBytes, ::testing::ValuesIn(kSseCopies),
                         [](const ::testing::TestParamInfo<SseCopyCase>& info) { return std::string(info.param.name); });

// Whether a copy streamed, read from the order it took: the streaming copy
// moves one 16-byte unit after the other front to back, so with the
// destination 16 bytes above the source (overlapping on purpose, which the
// copies do not otherwise allow) every unit comes out as the first one. The
// regular copies do not give that: Sse41 copies this page offset back to
// front (an exact copy), Sse3 in 64-byte blocks.
bool streamsOverlapping(Copy copy, int32_t bytes) {
    std::vector<char> storage(static_cast<size_t>(bytes) + 64);
    // `src` is rounded up to 16 bytes. It uses at most bytes + 16 past that point, which fits in
    // the bytes + 64 of storage.
    char* src = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(storage.data()) + 15) & ~uintptr_t{15});
    for (int32_t k = 0; k < bytes + 16; ++k) src[k] = static_cast<char>(k * 7 + k / 251);
    // The first unit is kept as the value every later unit is compared against.
    std::vector<char> first(src, src + 16);
    // Copying front to back, byte 16 receives byte 0, then byte 32 receives byte 16, which by then
    // already holds byte 0's value, and so on down the range.
    copy(src, src + 16, bytes);
    for (int32_t k = 0; k < bytes; ++k) {
        if (src[16 + k] != first[static_cast<size_t>(k % 16)]) return false;
    }
    return true;
}

// A processor of the descriptor vendor (or another) with one leaf-2
// descriptor (0: none listed) and `cores` sharing the cache in leaf 4.
void describeLeaves(FakeCpu& cpu, const uint32_t vendor[3], uint8_t descriptor, uint32_t cores, uint32_t maxLeaf = 0x16) {
    cpu.vendor(vendor, maxLeaf);
    cpu.set(2, 0, 0x00000001u | (static_cast<uint32_t>(descriptor) << 8), 0, 0, 0);
    // EAX bits 26 and up hold cores − 1 sharing the cache. ECX = 8191 makes leaf 4 describe 16 ×
    // 64 × 8192 = 8 MB.
    cpu.set(4, 0, 3 | (3 << 5) | ((cores - 1) << 26), (15u << 22) | 63u, 8191, 0);
}

// The vendor words of the "another vendor" cases.
const uint32_t kOtherVendor[3] = {0x68747541u, 0x69746E65u, 0x444D4163u};

// Streaming starts at half the descriptor's size but never below 1 MB. 2 MB streams from 1048576,
// while 16 MB needs 8 MB, so a 2 MB copy does not stream.
TEST(SseCopyStreaming, Sse41FromHalfTheCacheOfTheListedDescriptor) {
    struct Case {
        const char* name;
        const uint32_t* vendor;
        uint8_t descriptor;
        int32_t bytes;
        bool streams;
    };
    const Case cases[] = {
        {"2 MB named, 2 MB copied", kDescriptorVendor, 0x45, 2097152, true},
        {"2 MB named, 1 MB copied", kDescriptorVendor, 0x45, 1048576, true},
        {"2 MB named, below the test", kDescriptorVendor, 0x45, 1048575, false},
        {"none listed", kDescriptorVendor, 0x00, 2097152, false},
        {"16 MB named", kDescriptorVendor, 0x4D, 2097152, false},
        {"another vendor", kOtherVendor, 0x45, 2097152, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCpu cpu;
        describeLeaves(cpu, c.vendor, c.descriptor, 1);
        FakeCpuScope scope(cpu);
        EXPECT_EQ(streamsOverlapping([](const void* s, void* d, int32_t n) { Sse41::copyBytes(s, d, n); }, c.bytes),
                  c.streams);
        // Leaf 2 is queried exactly when the copy is at least 1 MB and the vendor is the
        // descriptor vendor.
        EXPECT_EQ(cpu.callsPerLeaf[2] > 0, c.bytes >= 1048576 && c.vendor == kDescriptorVendor);
    }
}

// A 16 MB cache over 8 cores is 2 MB per core, and half of that is 1 MB. With one core, half is 8
// MB. With maxLeaf 3, leaf 4 cannot be read, so one core is assumed. For 512 KB the half, 256 KB,
// lies below the cache test's 524288, so streaming starts at 524288.
TEST(SseCopyStreaming, Sse3FromHalfOfOneCoresShareOfTheCache) {
    struct Case {
        const char* name;
        const uint32_t* vendor;
        uint8_t descriptor;
        uint32_t cores, maxLeaf;
        int32_t bytes;
        bool streams;
    };
    const Case cases[] = {
        {"16 MB over 8 cores, 1 MB copied", kDescriptorVendor, 0x4D, 8, 0x16, 1048576, true},
        {"16 MB over 8 cores, 1 MB - 1 copied", kDescriptorVendor, 0x4D, 8, 0x16, 1048575, false},
        {"16 MB for one core", kDescriptorVendor, 0x4D, 1, 0x16, 1048576, false},
        {"no leaf 4: one core", kDescriptorVendor, 0x4D, 8, 3, 1048576, false},
        {"512 KB, at the test", kDescriptorVendor, 0x43, 1, 0x16, 524288, true},
        {"512 KB, below the test", kDescriptorVendor, 0x43, 1, 0x16, 524287, false},
        {"none listed", kDescriptorVendor, 0x00, 1, 0x16, 1048576, false},
        {"another vendor", kOtherVendor, 0x43, 1, 0x16, 1048576, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCpu cpu;
        describeLeaves(cpu, c.vendor, c.descriptor, c.cores, c.maxLeaf);
        FakeCpuScope scope(cpu);
        EXPECT_EQ(streamsOverlapping([](const void* s, void* d, int32_t n) { Sse3::copyBytes(s, d, n); }, c.bytes),
                  c.streams);
    }
}

// The 43 leaf-2 descriptors of 512 KB and more, largest first, that the
// copies search.
TEST(CopyCacheDescriptorTable, TheListedDescriptorsLargestFirst) {
    const std::pair<uint8_t, uint32_t> rows[] = {
        {0xEC, 24u << 20}, {0xEB, 18u << 20}, {0x4D, 16u << 20}, {0xEA, 12u << 20}, {0x4C, 12u << 20},
        {0xE4, 8u << 20},  {0xDE, 8u << 20},  {0x4B, 8u << 20},  {0x47, 8u << 20},  {0x4E, 6u << 20},
        {0x4A, 6u << 20},  {0xE3, 4u << 20},  {0xDD, 4u << 20},  {0xD8, 4u << 20},  {0x49, 4u << 20},
        {0x29, 4u << 20},  {0x46, 4u << 20},  {0x48, 3u << 20},  {0xE2, 2u << 20},  {0xDC, 2u << 20},
        {0xD7, 2u << 20},  {0xD2, 2u << 20},  {0x25, 2u << 20},  {0x7D, 2u << 20},  {0x85, 2u << 20},
        {0x45, 2u << 20},  {0xD6, 1u << 20},  {0xD1, 1u << 20},  {0x23, 1u << 20},  {0x87, 1u << 20},
        {0x7C, 1u << 20},  {0x78, 1u << 20},  {0x84, 1u << 20},  {0x44, 1u << 20},  {0xD0, 512u << 10},
        {0x22, 512u << 10}, {0x7B, 512u << 10}, {0x80, 512u << 10}, {0x86, 512u << 10}, {0x3E, 512u << 10},
        {0x7F, 512u << 10}, {0x83, 512u << 10}, {0x43, 512u << 10}};
    ASSERT_EQ(std::size(rows), 43u);
    for (size_t r = 0; r < 43; ++r) {
        // The second byte of a row encodes the size as its high nibble shifted left by its low
        // nibble + 18. For example, 24 MB is 3 << 23, so the high nibble is 3 and the low nibble
        // is 5.
        const uint8_t code = CopyCacheDescriptorTable[2 * r + 1];
        EXPECT_EQ(CopyCacheDescriptorTable[2 * r], rows[r].first) << "row " << r;
        EXPECT_EQ(static_cast<uint32_t>(code >> 4) << ((code & 15) + 18), rows[r].second) << "row " << r;
    }
    // The zero at byte 86 (2 × 43) ends the table after its 43 rows.
    EXPECT_EQ(CopyCacheDescriptorTable[86], 0);
}

} // namespace
} // namespace kerneltest
