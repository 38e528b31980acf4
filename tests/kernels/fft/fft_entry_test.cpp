// The entry points of every set: statuses and their check order, the
// reported sizes against the table the size rules generate, the record's
// header and layout, memory of exactly the reported sizes, work memory and
// its failure.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kernels/fft/fft_rules.h"
#include "tests/kernels/fft/fft_test_support.h"

namespace {

using namespace ffttest;
using SimdKernels::KernelSet;
using kerneltest::bits;

#include "tests/kernels/fft/fft_sizes_table.h"

// The tests of one set's entry points.
class FftEntryPoints : public ::testing::TestWithParam<FftEntry> {
protected:
    // Every test of this suite runs its parameter through FFTTEST_REQUIRE_SET before the body, so
    // a body only runs for the set that macro lets through.
    void SetUp() override { FFTTEST_REQUIRE_SET(GetParam()); }
};

// ---- sizes ------------------------------------------------------------------

TEST(FftSizes, EverySetAndOrderFollowsTheGeneratedTable)
{
    // Array positions 0 to 2 are the rows of kFftSizesTable. The parameterised tests index the
    // table by the integer value of set.set, so that value must follow this same Avx, Sse41, Sse3
    // order.
    const KernelSet sets[3] = {KernelSet::Avx, KernelSet::Sse41, KernelSet::Sse3};
    for (int set = 0; set < 3; ++set) {
        // Orders 0 to 29 are checked for all three sets, whether or not the machine can run them,
        // because only the rule generator is called, not any entry point.
        for (int32_t order = 0; order < 30; ++order) {
            const SimdKernels::FftSetupSizes s = SimdKernels::fftSetupSizes(SimdKernels::fftSetRules(sets[set]), order);
            // Columns 0, 1 and 2 of a table row hold the spec, init and work byte counts.
            EXPECT_EQ(s.specBytes, kFftSizesTable[set][order][0]) << "set " << set << " order " << order;
            EXPECT_EQ(s.initBytes, kFftSizesTable[set][order][1]) << "set " << set << " order " << order;
            EXPECT_EQ(s.workBytes, kFftSizesTable[set][order][2]) << "set " << set << " order " << order;
        }
    }
}

TEST_P(FftEntryPoints, ReportTheTableForEveryOrderTheyRunAndEveryFlag)
{
    const FftEntry& set = GetParam();
    const int row = static_cast<int>(set.set);
    // The reported sizes depend neither on the scaling flag nor on the hint, here 12345, so every
    // flag must give the same row.
    for (int32_t flag : {1, 2, 4, 8}) {
        for (int32_t order = 0; order <= kLastFftOrder; ++order) {
            // Each output starts at -1, so an output the call leaves unwritten shows up as a
            // mismatch.
            int32_t s = -1, i = -1, w = -1;
            ASSERT_EQ(set.getSizes(order, flag, 12345, &s, &i, &w), 0) << order;
            EXPECT_EQ(s, kFftSizesTable[row][order][0]) << order;
            EXPECT_EQ(i, kFftSizesTable[row][order][1]) << order;
            EXPECT_EQ(w, kFftSizesTable[row][order][2]) << order;
        }
    }
}

// nullSpec replaces only the spec-size output with null; the init and work outputs are always
// valid.
struct SizesCase {
    const char* name;
    int32_t order, flag;
    bool nullSpec;
    KernelStatus status;
};

// Order 30 passes the first check, so its null output or bad flag is
// reported as such before the order.
TEST_P(FftEntryPoints, GetSizesChecksInItsOrderAndWritesNothingOnError)
{
    const FftEntry& set = GetParam();
    // The statuses fix the check order. An order outside 0..30 gives -15 first, even with a null
    // output (order31NullOutput). Then a null output gives -8, ahead of a bad flag
    // (order12NullOutputFlag0). Then a flag other than 1, 2, 4 or 8 gives -16. Last, an order
    // beyond the set gives -15 (order30Flag8).
    const SizesCase cases[] = {SizesCase{"order31", 31, 8, false, -15}, SizesCase{"orderMinus1", -1, 8, false, -15},
                      SizesCase{"order31NullOutput", 31, 8, true, -15},
                      SizesCase{"order30NullOutput", 30, 8, true, -8}, SizesCase{"order30Flag3", 30, 3, false, -16},
                      SizesCase{"order30Flag8", 30, 8, false, -15}, SizesCase{"order12Flag0", 12, 0, false, -16},
                      SizesCase{"order12NullOutputFlag0", 12, 0, true, -8},
                      SizesCase{"order25Flag5", 25, 5, false, -16},
                      SizesCase{"order25NullOutput", 25, 8, true, -8}};
    for (const SizesCase& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t s = -1, i = -1, w = -1;
        EXPECT_EQ(set.getSizes(c.order, c.flag, 0, c.nullSpec ? nullptr : &s, &i, &w), c.status);
        // None of the three outputs is written on any error, even when only the spec output is
        // null.
        EXPECT_EQ(s, -1);
        EXPECT_EQ(i, -1);
        EXPECT_EQ(w, -1);
    }
}

TEST_P(FftEntryPoints, GetSizesOtherNullOutputs)
{
    const FftEntry& set = GetParam();
    int32_t a = -1, b = -1;
    // A null init or work output also gives -8. a stays -1, so the valid spec output is not
    // written either.
    EXPECT_EQ(set.getSizes(12, 8, 1, &a, nullptr, &b), -8);
    EXPECT_EQ(set.getSizes(12, 8, 1, &a, &b, nullptr), -8);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
}

// ---- fftInit --------------------------------------------------------------

alignas(32) uint8_t specArea[40000];
// Both areas are 32-byte aligned globals shared by the init tests. A record placed from specArea +
// 1 therefore starts at specArea + 32.
alignas(32) uint8_t initArea[5000];

TEST_P(FftEntryPoints, InitStatusesInTheirCheckOrder)
{
    const FftEntry& set = GetParam();
    // 0x1000 is only compared, never dereferenced; it shows that a refused init leaves *out as it
    // was.
    FftSpec* const untouched = reinterpret_cast<FftSpec*>(uintptr_t(0x1000));
    FftSpec* out = untouched;
    // A null out pointer gives -8 even with order 40 and flag 3, so it is checked before
    // everything else.
    EXPECT_EQ(set.init(nullptr, 40, 3, 1, nullptr, nullptr), -8);
    // Unlike getSizes, init refuses order 30 with -15 before looking at the bad flag or the null
    // buffers.
    EXPECT_EQ(set.init(&out, 30, 3, 1, nullptr, nullptr), -15);
    EXPECT_EQ(set.init(&out, -1, 8, 1, specArea, initArea), -15);
    EXPECT_EQ(set.init(&out, kLastFftOrder + 1, 8, 1, specArea, initArea), -15);
    // A null spec buffer gives -8 ahead of the bad flag 3.
    EXPECT_EQ(set.init(&out, 12, 3, 1, nullptr, initArea), -8);
    EXPECT_EQ(out, untouched);
}

TEST_P(FftEntryPoints, InitBadFlagLeavesIdZeroAndTheTransformsRefuseTheRecord)
{
    const FftEntry& set = GetParam();
    // The area is filled with 0x5A, so the zero id read below can only have been written by init.
    std::memset(specArea, 0x5A, sizeof specArea);
    FftSpec* const untouched = reinterpret_cast<FftSpec*>(uintptr_t(0x1000));
    FftSpec* out = untouched;
    // The bad flag is refused only after the header is placed. specArea + 1 rounds up to the
    // 32-byte boundary at specArea + 32, where the header holds id 0 and order 12.
    EXPECT_EQ(set.init(&out, 12, 3, 1, specArea + 1, initArea), -16);
    EXPECT_EQ(out, untouched);
    const FftSpec* header = reinterpret_cast<const FftSpec*>(specArea + 32);
    EXPECT_EQ(header->id, 0);
    EXPECT_EQ(header->order, 12);
    // 4096 = 2^12 values, the size of the order-12 header the transforms are given.
    std::vector<float> x(4096, 1.0f), y(4096, 3.0f);
    // A record with id 0 gives -17 from both transforms, and y keeps its 3.0f values.
    EXPECT_EQ(set.forward(x.data(), y.data(), header, nullptr), -17);
    EXPECT_EQ(set.inverse(x.data(), y.data(), header, nullptr), -17);
    EXPECT_EQ(y, std::vector<float>(4096, 3.0f));
}

TEST_P(FftEntryPoints, InitBufferNeededFromOrderEleven)
{
    const FftEntry& set = GetParam();
    FftSpec* out = nullptr;
    // Up to order 10 a null init buffer is accepted; order 11 refuses it with -8 and leaves out
    // null.
    EXPECT_EQ(set.init(&out, 10, 8, 1, specArea, nullptr), 0);
    EXPECT_NE(out, nullptr);
    out = nullptr;
    EXPECT_EQ(set.init(&out, 11, 8, 1, specArea, nullptr), -8);
    EXPECT_EQ(out, nullptr);
}

// A record pointer kept from an earlier init of the same memory does not
// pass the id check once a later init of that memory was refused.
TEST_P(FftEntryPoints, RefusedReinitOfTheSameMemoryInvalidatesTheOldRecord)
{
    const FftEntry& set = GetParam();
    FftSpec* record = nullptr;
    ASSERT_EQ(set.init(&record, 12, 8, 1, specArea, initArea), 0);
    std::vector<float> x = randomSignal(4096, 3), y(4096);
    ASSERT_EQ(set.forward(x.data(), y.data(), record, nullptr), 0);
    FftSpec* again = record;
    // The spec buffer is valid but the init buffer is null, so init reaches the header. It clears
    // the id there before refusing, and *again keeps the old pointer.
    EXPECT_EQ(set.init(&again, 12, 8, 1, specArea, nullptr), -8); // order 12 without an init buffer
    EXPECT_EQ(again, record);
    EXPECT_EQ(record->id, 0);
    const std::vector<float> before = y;
    // The old record now fails the id check with -17, and y is left as it was.
    EXPECT_EQ(set.forward(x.data(), y.data(), record, nullptr), -17);
    EXPECT_EQ(y, before);
}

// The scaleForward and scaleInverse fields expected in the header for one scaling flag.
struct HeaderCase {
    int32_t flag;
    int32_t scaleForward, scaleInverse;
};

// Order, hint, scaling, work bytes, the reserved fields zero, and the
// tables where the layout puts them, for every flag.
void checkHeader(const FftEntry& set, int32_t order)
{
    const SimdKernels::FftSetRules& rules = set.rules();
    // Flag 8 scales neither direction, 4 scales both by 1/sqrt(n), 1 scales only forward by 1/n,
    // and 2 scales only inverse by 1/n.
    for (const HeaderCase c : {HeaderCase{8, 0, 0}, HeaderCase{4, 1, 1}, HeaderCase{1, 1, 0}, HeaderCase{2, 0, 1}}) {
        SCOPED_TRACE("flag " + std::to_string(c.flag));
        int32_t specBytes = 0, initBytes = 0, workBytes = 0;
        ASSERT_EQ(set.getSizes(order, c.flag, 1, &specBytes, &initBytes, &workBytes), 0);
        // The spec memory is prefilled with 0xEE, so zero reserved fields must have been written.
        // The init buffer is one byte past the reported size, so it is never empty.
        std::vector<uint8_t> specMemory(static_cast<size_t>(specBytes), 0xEE), init(static_cast<size_t>(initBytes) + 1);
        FftSpec* spec = nullptr;
        ASSERT_EQ(set.init(&spec, order, c.flag, 77, specMemory.data(), init.data()), 0);
        const uint8_t* base = reinterpret_cast<const uint8_t*>(spec);
        // The record is the first 32-byte boundary at or after the buffer start, less than 32
        // bytes in.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(spec) % 32, 0u);
        EXPECT_LT(base - specMemory.data(), 32);
        EXPECT_EQ(spec->id, SimdKernels::kFftSpecId);
        EXPECT_EQ(spec->order, order);
        EXPECT_EQ(spec->hint, 77);
        EXPECT_EQ(spec->scaleForward, c.scaleForward);
        EXPECT_EQ(spec->scaleInverse, c.scaleInverse);
        const long double n = ldexpl(1.0L, order);
        switch (c.flag) {
        // With no scaling the scale field is +0.0, all bits zero.
        case 8: EXPECT_EQ(bits(spec->scale), 0u); break;
        case 4: EXPECT_LE(kerneltest::ulps(spec->scale, static_cast<float>(1.0L / sqrtl(n))), 4); break;
        // 1/n is a power of two, so it is exact in float; for order 12 it is 1/4096.
        default: EXPECT_EQ(spec->scale, 1.0f / static_cast<float>(n)); break;
        }
        EXPECT_EQ(spec->reserved0, 0);
        for (uint8_t r : spec->reserved1)
            EXPECT_EQ(r, 0);
        for (const void* r : spec->reserved2)
            EXPECT_EQ(r, nullptr);
        for (const void* r : spec->reserved3)
            EXPECT_EQ(r, nullptr);
        for (const void* r : spec->outerTwiddles)
            EXPECT_EQ(r, nullptr);
        // Rounds an address up to a multiple of 32, e.g. 0x1021 to 0x1040.
        auto align32 = [](const void* p) {
            return reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t{31});
        };
        // half is n/2, which is 0 at order 0 by integer division.
        const int64_t half = (int64_t{1} << order) / 2;
        // Each split table is 2n bytes below twoLevelSplitOrder; order 12 gives 8192. At or above
        // it the size is 8192 + n/512; order 20 there gives 8192 + 2048 = 10240.
        const int64_t splitBytes = order >= rules.twoLevelSplitOrder ? 8192 + 8 * (int64_t{1} << order) / 4096 : 8 * (int64_t{1} << order) / 4;
        const uint8_t* end = nullptr;
        // Up to order 4 the header alone, 136 bytes, is the record: no work memory, no split or
        // bit-reversal tables.
        if (order <= 4) {
            EXPECT_EQ(spec->workBytes, 0);
            EXPECT_EQ(spec->splitForward, nullptr);
            EXPECT_EQ(spec->bitReverse, nullptr);
            end = base + 136;
        } else if (order <= rules.lastCodeletOrder) {
            EXPECT_EQ(spec->workBytes, 0);
            EXPECT_EQ(spec->bitReverse, nullptr);
            EXPECT_EQ(spec->twiddles, nullptr);
            // 136 rounded up to a multiple of 32 is 160, where the split tables start when there
            // is no twiddle table.
            EXPECT_EQ(spec->splitForward, base + 160);
        } else {
            // The record needs 4n bytes of work memory, and the reported work size is 32 bytes
            // larger.
            EXPECT_EQ(spec->workBytes + 32, workBytes);
            EXPECT_EQ(spec->workBytes, 8 * half);
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(spec->bitReverse), base + 136);
            // The bit-reversal table holds half/4 + 1 int32 entries after the header. In this
            // branch, taking order 12 as an example: 513 entries end at base + 2188, and the
            // twiddles start at the next boundary, base + 2208.
            EXPECT_EQ(spec->twiddles, align32(base + 136 + 4 * (half / 4 + 1)));
            // The twiddles take 8 * half bytes (16384 at order 12), so the forward split table
            // follows at base + 18592.
            EXPECT_EQ(spec->splitForward, static_cast<const uint8_t*>(spec->twiddles) + 8 * half);
        }
        if (order > 4) {
            // From order 5 the inverse split table directly follows the forward one, and both are
            // splitBytes long.
            EXPECT_EQ(spec->splitInverse, static_cast<const uint8_t*>(spec->splitForward) + splitBytes);
            end = static_cast<const uint8_t*>(spec->splitInverse) + splitBytes;
        }
        // The record, with all its tables, ends within the reported spec size.
        EXPECT_LE(end, specMemory.data() + specBytes);
        EXPECT_EQ(workBytes == 0, spec->workBytes == 0);
    }
}

TEST_P(FftEntryPoints, InitHeaderFieldsAndLayout)
{
    // The orders straddle the header-only, codelet and table branches of checkHeader; orders
    // beyond the set's last one-pass order are skipped.
    for (int32_t order : {0, 4, 5, 6, 7, 8, 10, 11, 12, 17, 18, 19}) {
        if (order > GetParam().lastOnePassOrder)
            continue;
        SCOPED_TRACE("order " + std::to_string(order));
        checkHeader(GetParam(), order);
    }
}

TEST_P(FftEntryPoints, InitInverseSquareRootOfEveryOrderWithinFourUlp)
{
    for (int32_t order = 0; order <= GetParam().lastOnePassOrder; ++order) {
        Record r(GetParam(), order, SimdKernels::kFftScaleSqrt);
        ASSERT_EQ(r.status(), 0);
        // All orders, not only the sample in the header test, must be within 4 ulps of
        // 1/sqrt(2^order).
        EXPECT_LE(kerneltest::ulps(r.spec()->scale, static_cast<float>(1.0L / sqrtl(ldexpl(1.0L, order)))), 4) << order;
    }
}

// Every table that the set-up writes holds +0 where its value is zero, and
// no -0: the twiddles' negated sines of 0 and of a half turn, the cosines
// of three quarters, the split tables' coarse entry 0. Orders 0 to 24 here;
// the closed-form tests of the blocked path scan the orders they build above.
TEST_P(FftEntryPoints, TablesHoldNoNegativeZero)
{
    const FftEntry& set = GetParam();
    // The buffers are zero-filled, so any -0 found was written by init.
    for (int32_t order = 0; order <= 24; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        int32_t specBytes = 0, initBytes = 0, workBytes = 0;
        ASSERT_EQ(set.getSizes(order, 8, 1, &specBytes, &initBytes, &workBytes), 0);
        std::vector<uint8_t> spec(static_cast<size_t>(specBytes), 0), init(static_cast<size_t>(initBytes) + 1, 0);
        FftSpec* record = nullptr;
        ASSERT_EQ(set.init(&record, order, 8, 1, spec.data(), init.data()), 0);
        // The scan covers the record up to the end of its spec memory and the whole init buffer.
        EXPECT_EQ(recordNegativeZeros(record, spec.data() + spec.size(), init.data(), init.size()), 0);
    }
}

// The radix twiddle builders called directly, for the sizes that no record
// carries as well (Avx 16 to 64 points, Sse41 and Sse3 16 and 32), and the
// static quarter-wave table they read up to order 10.
TEST(FftTables, RadixTwiddlesOfEverySizeHoldNoNegativeZero)
{
    // All 257 entries of the static quarter-sine table are scanned.
    EXPECT_EQ(negativeZeros(SimdKernels::QuarterSineTable, SimdKernels::QuarterSineTable + 257), 0);
    using Builder = void* (*)(int32_t, const float*, int32_t, void*);
    // All three builders take the same arguments: h, the sine table, the order 10 of that table,
    // and the output.
    const std::pair<const char*, Builder> builders[] = {{"Avx", SimdKernels::Avx::fftRadixTwiddles},
                                                        {"Sse41", SimdKernels::Sse41::fftBuildRadixTwiddles},
                                                        {"Sse3", SimdKernels::Sse3::fftBuildRadixTwiddles}};
    for (const auto& [name, build] : builders) {
        for (int32_t h = 4; h <= 9; ++h) {
            // h from 4 to 9 gives 2 << h floats, 32 at h = 4. The zero fill means only written
            // values can be -0.
            std::vector<float> out(size_t{2} << h, 0.0f);
            build(h, SimdKernels::QuarterSineTable, 10, out.data());
            EXPECT_EQ(negativeZeros(out.data(), out.data() + out.size()), 0) << name << " h " << h;
        }
    }
}

// ---- transform statuses ------------------------------------------------------

TEST_P(FftEntryPoints, TransformStatusesInTheirCheckOrderLeaveDstAlone)
{
    const FftEntry& set = GetParam();
    // An order-8 record matches the 256-value vectors.
    Record r(set, 8);
    ASSERT_EQ(r.status(), 0);
    std::vector<float> x(256, 1.0f), y(256, 5.0f);
    for (auto fn : {set.forward, set.inverse}) {
        // A null spec gives -8 before any other check.
        EXPECT_EQ(fn(nullptr, nullptr, nullptr, nullptr), -8);
        FftSpec bad = *r.spec();
        bad.id = 5;
        // A copy with id 5 gives -17 even with null src and dst, so the id is checked before the
        // data pointers; the real record is not touched.
        EXPECT_EQ(fn(nullptr, nullptr, &bad, nullptr), -17);
        // With a valid record, a null src and then a null dst each give -8.
        EXPECT_EQ(fn(nullptr, y.data(), r.spec(), r.work()), -8);
        EXPECT_EQ(fn(x.data(), nullptr, r.spec(), r.work()), -8);
    }
    // The windowed forward checks the window after src, before dst.
    const std::vector<float> w(256, 0.5f);
    FftSpec bad = *r.spec();
    bad.id = 5;
    // The windowed forward keeps the same order: null spec, then id, then src, window and dst.
    EXPECT_EQ(set.forwardWindowed(nullptr, nullptr, nullptr, nullptr, nullptr), -8);
    EXPECT_EQ(set.forwardWindowed(nullptr, nullptr, nullptr, &bad, nullptr), -17);
    EXPECT_EQ(set.forwardWindowed(nullptr, w.data(), y.data(), r.spec(), r.work()), -8);
    EXPECT_EQ(set.forwardWindowed(x.data(), nullptr, y.data(), r.spec(), r.work()), -8);
    EXPECT_EQ(set.forwardWindowed(x.data(), w.data(), nullptr, r.spec(), r.work()), -8);
    // y keeps its 5.0f values across every refused call.
    EXPECT_EQ(y, std::vector<float>(256, 5.0f));
}

// Without a work buffer a transform allocates one for the call; when that
// fails it returns -9 before writing anything.
TEST_P(FftEntryPoints, FailingWorkAllocationGivesNoMemoryAndLeavesDst)
{
    const FftEntry& set = GetParam();
    // Three orders, up to the set's last one-pass order.
    for (int32_t order : {8, 12, set.lastOnePassOrder}) {
        Record r(set, order);
        ASSERT_EQ(r.status(), 0);
        const std::vector<float> x = randomSignal(r.n(), 9);
        std::vector<float> y(static_cast<size_t>(r.n()), 5.0f);
        {
            MallocCounter refuse(true);
            EXPECT_EQ(set.forward(x.data(), y.data(), r.spec(), nullptr), -9) << order;
            EXPECT_EQ(set.inverse(x.data(), y.data(), r.spec(), nullptr), -9) << order;
            // x serves as both source and window here.
            EXPECT_EQ(set.forwardWindowed(x.data(), x.data(), y.data(), r.spec(), nullptr), -9) << order;
            // Each of the three transforms makes exactly one refused allocation attempt before
            // returning -9.
            EXPECT_EQ(refuse.calls(), 3);
        }
        // y is compared after the refusing counter's scope has closed.
        EXPECT_EQ(y, std::vector<float>(static_cast<size_t>(r.n()), 5.0f)) << order;
        // With the allocation the result is the one with the caller's buffer.
        MallocCounter count(false);
        ASSERT_EQ(set.forward(x.data(), y.data(), r.spec(), nullptr), 0);
        // A call without a work buffer allocates exactly once.
        EXPECT_EQ(count.calls(), 1);
        EXPECT_TRUE(sameBits(y, r.forward(x)));
        EXPECT_EQ(count.calls(), 1); // the caller's buffer: no allocation
    }
}

// Orders without work memory never allocate, with or without a buffer.
TEST_P(FftEntryPoints, CodeletOrdersNeedNoWorkMemory)
{
    const FftEntry& set = GetParam();
    // Every order up to lastCodeletOrder reports zero work bytes, and its transforms succeed with
    // allocation refused because they never allocate.
    for (int32_t order = 0; order <= set.rules().lastCodeletOrder; ++order) {
        Record r(set, order);
        ASSERT_EQ(r.status(), 0);
        EXPECT_EQ(r.spec()->workBytes, 0);
        MallocCounter refuse(true);
        std::vector<float> x = randomSignal(r.n(), 4), y(static_cast<size_t>(r.n()));
        EXPECT_EQ(set.forward(x.data(), y.data(), r.spec(), nullptr), 0);
        EXPECT_EQ(set.inverse(y.data(), x.data(), r.spec(), nullptr), 0);
        EXPECT_EQ(refuse.calls(), 0);
    }
}

TEST(FftWorkMemory, AllocatesOnlyForPositiveSizes)
{
    MallocCounter count(false);
    // A zero or negative size returns null without calling the allocator.
    EXPECT_EQ(SimdKernels::fftWorkAlloc(0), nullptr);
    EXPECT_EQ(SimdKernels::fftWorkAlloc(-5), nullptr);
    EXPECT_EQ(count.calls(), 0);
    uint8_t* p = SimdKernels::fftWorkAlloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    std::memset(p, 1, 100);
    SimdKernels::fftWorkFree(p);
    // Freeing null is accepted, and the count stays at the single allocation.
    SimdKernels::fftWorkFree(nullptr);
    EXPECT_EQ(count.calls(), 1);
}

TEST_P(FftEntryPoints, ZeroFillStatusesAndBytes)
{
    const FftEntry& set = GetParam();
    std::vector<uint8_t> b(300, 0xFF);
    // A null pointer gives -8 even with length 0, so the pointer is checked before the length.
    EXPECT_EQ(set.zeroFill(nullptr, 0), -8);
    EXPECT_EQ(set.zeroFill(nullptr, 10), -8);
    // A zero or negative length gives -6 and writes no byte.
    EXPECT_EQ(set.zeroFill(b.data(), 0), -6);
    EXPECT_EQ(set.zeroFill(b.data(), -1), -6);
    EXPECT_EQ(b, std::vector<uint8_t>(300, 0xFF));
    // 136 bytes at the unaligned offset 3 zero exactly bytes 3 to 138 and nothing around them.
    EXPECT_EQ(set.zeroFill(b.data() + 3, 136), 0);
    for (size_t i = 0; i < b.size(); ++i)
        ASSERT_EQ(b[i], (i >= 3 && i < 139) ? 0 : 0xFF) << i;
}

// ---- memory of exactly the reported sizes -------------------------------------

// Setup, init and work memory of the reported sizes, starting at every
// offset modulo 32 (a few above order 14) and ending at a guard page (up to
// canaried slack below 32 bytes); the source read-only. The results do not
// depend on the offsets.
void checkReportedSizes(const FftEntry& set, int32_t order)
{
    const int64_t n = int64_t{1} << order;
    const long page = sysconf(_SC_PAGESIZE);
    // n floats are rounded up to whole pages; order 12 gives 16384 bytes, four 4096-byte pages.
    const size_t srcBytes = static_cast<size_t>((n * 4 + page - 1) / page * page);
    float* src = static_cast<float*>(mmap(nullptr, srcBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(src, MAP_FAILED);
    const std::vector<float> x = randomSignal(n, 21);
    std::memcpy(src, x.data(), static_cast<size_t>(n) * 4);
    // The source is made read-only, so any write to it by a transform faults.
    mprotect(src, srcBytes, PROT_READ);
    std::vector<float> firstForward, firstInverse;
    // Every offset up to order 14; a few that cover the alignment slack above.
    std::vector<size_t> offsets;
    // Every offset from 0 to 31 is used up to order 14; above that only 0, 1, 17 and 31 are used.
    for (size_t offset = 0; offset < 32; ++offset)
        if (order <= 14 || offset == 0 || offset == 1 || offset == 17 || offset == 31)
            offsets.push_back(offset);
    for (size_t offset : offsets) {
        Record r(set, order, SimdKernels::kFftScaleNone, offset);
        ASSERT_EQ(r.status(), 0) << offset;
        std::vector<float> y(static_cast<size_t>(n)), z(static_cast<size_t>(n));
        // forward and inverse read the same source into separate outputs.
        ASSERT_EQ(set.forward(src, y.data(), r.spec(), r.work()), 0);
        ASSERT_EQ(set.inverse(src, z.data(), r.spec(), r.work()), 0);
        EXPECT_TRUE(r.canariesIntact()) << offset;
        // The offset-0 results are the reference; every other offset must match them bit for bit.
        if (offset == 0) {
            firstForward = y;
            firstInverse = z;
        } else {
            EXPECT_TRUE(sameBits(y, firstForward)) << offset;
            EXPECT_TRUE(sameBits(z, firstInverse)) << offset;
        }
    }
    munmap(src, srcBytes);
}

// Each parameter pairs a set with a group of orders.
class FftMemory : public ::testing::TestWithParam<SetOrders> {};

TEST_P(FftMemory, ReportedSizesSufficeAtEveryOffset)
{
    FFTTEST_REQUIRE_SET(GetParam().set);
    for (int32_t order : GetParam().group.orders) {
        SCOPED_TRACE("order " + std::to_string(order));
        checkReportedSizes(GetParam().set, order);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, FftMemory, ::testing::ValuesIn(setOrders(ordersUpTo(29), kLargestSweptOrder)),
                         setOrdersName);
// The entry-point suite runs once for each entry that allEntries returns.
INSTANTIATE_TEST_SUITE_P(Sets, FftEntryPoints, ::testing::ValuesIn(allEntries()), entryName);

} // namespace
