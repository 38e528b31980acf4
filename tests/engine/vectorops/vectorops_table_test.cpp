/*
 * Checks the global vectorOps table of function pointers and the engine allocation functions
 * behind it. Static probes at the engine's init priorities record whether the table was filled,
 * and at which level, when their constructors ran. Tests that rewrite slots or the level use the
 * VectorOpsTable fixture. It snapshots the raw slots before each test, and in TearDown writes them
 * back and returns to the portable level. initVectorOps acts as a cap: at or above the current
 * level it writes nothing, and below it rebuilds the table.
 */
#include "engine/InitOrder.h"
#include "engine/fft/CvrlfFFTGen.h"
#include "engine/vectorops/EngineMemory.h"
#include "engine/vectorops/SimdLevels.h"
#include "engine/vectorops/VectorOps.h"
#include "tests/engine/vectorops/AllocationRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>

// Huge requests must come back as null from the allocator, not abort the
// sanitised run.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

namespace varnel {
namespace {

// What statics of later priorities saw while they were being built.
struct StartupProbe {
    bool tableFilled = false;
    int32_t level = -2;
    StartupProbe()
    {
        // Two slots stand for the whole table, and both must already be set when this constructor
        // runs.
        tableFilled = vectorOps.setZero != nullptr && vectorOps.fftCreate != nullptr;
        level = currentVectorOpsLevel();
    }
};

// One probe per priority and one with none, each recording the table's state when it is
// constructed.
StartupProbe probeAtKeyProfilePriority VARNEL_INIT_PRIORITY(VARNEL_KEYPROFILE_INIT_PRIORITY);
StartupProbe probeAtMusicTheoryPriority VARNEL_INIT_PRIORITY(VARNEL_MUSICTHEORY_INIT_PRIORITY);
StartupProbe probeWithoutPriority;

using Slot = void (*)();

// Treats the table as kVectorOpsSlotCount pointer-sized slots and copies them raw, so whole-table
// state can be saved, compared and written back.
struct TableSnapshot {
    Slot slots[kVectorOpsSlotCount];
    TableSnapshot() { std::memcpy(slots, &vectorOps, sizeof slots); }
    void restore() const { std::memcpy(&vectorOps, slots, sizeof slots); }
};

// Reads slot k at byte offset k * sizeof(void*), using memcpy so that no per-slot function pointer
// type is needed.
Slot slotAt(int k)
{
    Slot s;
    std::memcpy(&s, reinterpret_cast<const char*>(&vectorOps) + k * sizeof(void*), sizeof s);
    return s;
}

// A recognisable slot value: if noOp still holds this address after a call, that call did not
// rewrite the slot.
int32_t markerNoOp()
{
    return 42;
}

// The level the first static initialiser binds on this processor.
int32_t bestLevel()
{
    // Derives the expected level from the processor's registers, capped at kVectorOpsAvx.
    return chooseSimdLevel(readProcessorRegisters(), kVectorOpsAvx);
}

// Restores the portable table and level however a test leaves them.
class VectorOpsTable : public ::testing::Test {
protected:
    void TearDown() override
    {
        saved_.restore();
        initVectorOps(kVectorOpsGeneric); // rebuilds only after a test raised the level
        ASSERT_EQ(currentVectorOpsLevel(), kVectorOpsGeneric);
    }
    TableSnapshot saved_;
};

TEST(VectorOpsStartup, TableIsFilledBeforeEveryLaterStatic)
{
    EXPECT_TRUE(probeAtKeyProfilePriority.tableFilled);
    // Only this earliest probe's level is checked against the processor's best.
    EXPECT_EQ(probeAtKeyProfilePriority.level, bestLevel());
    EXPECT_TRUE(probeAtMusicTheoryPriority.tableFilled);
    EXPECT_TRUE(probeWithoutPriority.tableFilled);
}

TEST(VectorOpsStartup, EverySlotIsFilledAtThePortableLevel)
{
    EXPECT_EQ(currentVectorOpsLevel(), kVectorOpsGeneric);
    for (int k = 0; k < kVectorOpsSlotCount; ++k)
        EXPECT_NE(slotAt(k), nullptr) << "slot " << k;
}

TEST(VectorOpsStartup, FactoriesAreThePortableFftClass)
{
    EXPECT_EQ(vectorOps.fftCreate, &CvrlfFFTGen::create);
    EXPECT_EQ(vectorOps.fftDestroy, &CvrlfFFTGen::destroy);
}

TEST(VectorOpsStartup, CountSlots)
{
    // The count slots double their argument and keep its sign: 5 gives 10 and 11, -3 gives -6, and
    // 0 plus one gives 1.
    EXPECT_EQ(vectorOps.doubleCount(5), 10);
    EXPECT_EQ(vectorOps.doubleCountPlusOne(5), 11);
    EXPECT_EQ(vectorOps.doubleCount(-3), -6);
    EXPECT_EQ(vectorOps.doubleCountPlusOne(0), 1);
}

TEST_F(VectorOpsTable, BestTwiceChangesNothing)
{
    vectorOps.noOp = markerNoOp;
    initVectorOps(kVectorOpsBest);
    initVectorOps(kVectorOpsBest);
    // The marker survives both calls, so neither call wrote the table, and the level stays
    // portable.
    EXPECT_EQ(vectorOps.noOp, &markerNoOp);
    EXPECT_EQ(currentVectorOpsLevel(), kVectorOpsGeneric);
}

// A cap at or above the current level returns at once, whatever it names;
// 7 and beyond behave as 6, 1 and 2 as 0.
class CapNotBelowLevel : public VectorOpsTable, public ::testing::WithParamInterface<int32_t> {};

TEST_P(CapNotBelowLevel, ReturnsWithoutWriting)
{
    vectorOps.noOp = markerNoOp;
    // Nulling doubleCount adds a second tripwire, because any rebuild would refill it.
    vectorOps.doubleCount = nullptr;
    initVectorOps(GetParam());
    EXPECT_EQ(vectorOps.noOp, &markerNoOp);
    EXPECT_EQ(vectorOps.doubleCount, nullptr);
    EXPECT_EQ(currentVectorOpsLevel(), kVectorOpsGeneric);
    // A following Best call still leaves the marker in place.
    initVectorOps(kVectorOpsBest);
    EXPECT_EQ(vectorOps.noOp, &markerNoOp);
}

INSTANTIATE_TEST_SUITE_P(Caps, CapNotBelowLevel,
                         ::testing::Values(kVectorOpsGeneric, 1, 2, kVectorOpsSse2, kVectorOpsSse3,
                                           kVectorOpsSse4, kVectorOpsAvx, 7, 100));

// Any other negative cap is below the current level: the whole table is
// rebuilt, with no cap on the level, so on the processor's best level.
TEST_F(VectorOpsTable, CapBelowLevelRebuildsTheTable)
{
    vectorOps.noOp = markerNoOp;
    vectorOps.doubleCount = nullptr;
    vectorOps.add = nullptr;
    initVectorOps(-2);
    EXPECT_EQ(currentVectorOpsLevel(), bestLevel());
    const TableSnapshot rebuilt;
    // The reference is the portable install followed by binding up to kVectorOpsAvx, compared slot
    // by slot with what initVectorOps(-2) built.
    installGenericOps();
    bindSimdLevel(kVectorOpsAvx);
    for (int k = 0; k < kVectorOpsSlotCount; ++k)
        EXPECT_EQ(slotAt(k), rebuilt.slots[k]) << "slot " << k;
    EXPECT_NE(vectorOps.noOp, &markerNoOp);
    EXPECT_NE(vectorOps.doubleCount, nullptr);
}

TEST_F(VectorOpsTable, InstallGenericOpsLeavesCountSlotsAlone)
{
    const TableSnapshot portable;
    // Zeroing the table first shows which slots installGenericOps writes: all but 34 and 35 match
    // the startup table, and those two stay null.
    std::memset(&vectorOps, 0, sizeof vectorOps);
    EXPECT_EQ(installGenericOps(), kVectorOpsGeneric);
    for (int k = 0; k < kVectorOpsSlotCount; ++k) {
        if (k == 34 || k == 35)
            EXPECT_EQ(slotAt(k), nullptr) << "slot " << k;
        else
            EXPECT_EQ(slotAt(k), portable.slots[k]) << "slot " << k;
    }
    EXPECT_EQ(currentVectorOpsLevel(), kVectorOpsGeneric);
}

TEST(VectorOpsAlloc, PortableLevelAlignsToEightBytes)
{
    testing::AllocationRecorder recorder;
    // 5 floats make one 20-byte request at alignment 8.
    float* p = vectorOps.alloc(5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    ASSERT_EQ(recorder.allocations(), 1);
    EXPECT_EQ(recorder.requests()[0].bytes, 20u);
    EXPECT_EQ(recorder.requests()[0].alignment, 8);
    // free takes the pointer's address and nulls it after returning the block.
    vectorOps.free(&p);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(recorder.frees(), 1);
    EXPECT_EQ(recorder.liveBlocks(), 0u);
}

TEST(VectorOpsAlloc, NegativeCountIsWidenedWithItsSignAndFails)
{
    testing::AllocationRecorder recorder;
    // -1 is widened with its sign before multiplying by 4, so the request is for size_t(-4) bytes;
    // the allocator returns null under the option above, and alloc throws.
    EXPECT_THROW(vectorOps.alloc(-1), std::bad_alloc);
    ASSERT_EQ(recorder.allocations(), 1);
    EXPECT_EQ(recorder.requests()[0].bytes, static_cast<size_t>(-4));
}

TEST(VectorOpsAlloc, ZeroCountGivesABlock)
{
    float* p = vectorOps.alloc(0);
    // Even a zero count gives a non-null block, which must be freed.
    EXPECT_NE(p, nullptr);
    vectorOps.free(&p);
}

TEST(VectorOpsAlloc, FreeOfNullDoesNothing)
{
    testing::AllocationRecorder recorder;
    float* p = nullptr;
    vectorOps.free(&p);
    EXPECT_EQ(p, nullptr);
    // Through vectorOps.free a null pointer never reaches the hook, unlike engineFree below.
    EXPECT_EQ(recorder.frees() + recorder.nullFrees(), 0);
}

TEST(EngineMemory, NullFromTheHookThrows)
{
    {
        // A recorder built with 1 makes the hook return null, which engineAlloc and
        // vectorOps.alloc both turn into std::bad_alloc.
        testing::AllocationRecorder recorder(1);
        EXPECT_THROW(engineAlloc(64, 8), std::bad_alloc);
    }
    testing::AllocationRecorder recorder(1);
    EXPECT_THROW(vectorOps.alloc(4), std::bad_alloc);
}

TEST(EngineMemory, FreeOfNullIsPassedOn)
{
    testing::AllocationRecorder recorder;
    engineFree(nullptr);
    EXPECT_EQ(recorder.nullFrees(), 1);
}

struct AlignmentCase {
    size_t bytes;
    int32_t alignment;
};

std::ostream& operator<<(std::ostream& os, const AlignmentCase& c)
{
    return os << c.bytes << " bytes at " << c.alignment;
}

class DefaultAllocate : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(DefaultAllocate, GivesAnAlignedWritableBlock)
{
    const AlignmentCase c = GetParam();
    auto* p = static_cast<unsigned char*>(engineAlloc(c.bytes, c.alignment));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(c.alignment), 0u);
    // Every requested byte is written, checking that the block is writable to its full size.
    std::memset(p, 0xA5, c.bytes);
    engineFree(p);
}

INSTANTIATE_TEST_SUITE_P(Requests, DefaultAllocate,
                         ::testing::Values(AlignmentCase{0, 8}, AlignmentCase{1, 1},
                                           AlignmentCase{3, 4}, AlignmentCase{16, 8},
                                           AlignmentCase{100, 16}, AlignmentCase{4096, 32},
                                           AlignmentCase{7, 64}));

TEST(EngineMemory, ZeroByteRequestsGiveDistinctBlocks)
{
    void* a = engineAlloc(0, 8);
    void* b = engineAlloc(0, 8);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    // Each zero-byte request gets its own block.
    EXPECT_NE(a, b);
    engineFree(a);
    engineFree(b);
}

TEST(EngineMemory, BadAlignmentFails)
{
    // Alignment 0, a non-power of two and a negative value all throw.
    EXPECT_THROW(engineAlloc(16, 0), std::bad_alloc);
    EXPECT_THROW(engineAlloc(16, 24), std::bad_alloc);
    EXPECT_THROW(engineAlloc(16, -8), std::bad_alloc);
}

TEST(EngineMemory, ReallocateHookKeepsContentsAndAlignment)
{
    auto* p = static_cast<unsigned char*>(allocationHooks.allocate(10, 32));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 10; ++i)
        p[i] = static_cast<unsigned char>(i + 1);
    // Growing to 1000 bytes keeps the first 10 bytes and the 32-byte alignment.
    auto* q = static_cast<unsigned char*>(allocationHooks.reallocate(p, 1000, 32));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 32, 0u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(q[i], i + 1);
    // Shrinking to 4 bytes under a smaller alignment keeps the first 4 bytes.
    auto* r = static_cast<unsigned char*>(allocationHooks.reallocate(q, 4, 16));
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r[i], i + 1);
    EXPECT_EQ(allocationHooks.reallocate(r, 0, 16), nullptr);
    // With a null block, reallocate acts as a fresh allocation.
    void* fresh = allocationHooks.reallocate(nullptr, 8, 8);
    EXPECT_NE(fresh, nullptr);
    allocationHooks.free(fresh);
}

} // namespace
} // namespace varnel
