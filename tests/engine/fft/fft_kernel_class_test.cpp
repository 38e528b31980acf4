// The FFT classes on the kernel sets' real FFT (AVX, SSE4, SSE3 and SSE2
// levels): their factories' checks (including the sizes the kernel refuses),
// the blocks they request, the order of their init, their transforms
// against the kernel and the portable class, and their destroys.

#include "engine/ComponentStatus.h"
#include "engine/fft/CvrlfFFTAVX.h"
#include "engine/fft/CvrlfFFTGen.h"
#include "engine/fft/CvrlfFFTSSE.h"
#include "engine/vectorops/VectorOps.h"
#include "kernels/fft/fft_kernels.h"
#include "tests/engine/fft/FftClasses.h"
#include "tests/engine/fft/FftReference.h"
#include "tests/engine/vectorops/AllocationRecorder.h"
#include "tests/engine/vectorops/NamedCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <tuple>
#include <vector>

namespace varnel {
namespace {

using varnel::testing::operator<<;
using testing::AllocationRecorder;
using testing::FftClass;
using testing::FftHandle;
using testing::ForeignFft;
using testing::KernelFftClass;
using testing::KernelFftFields;
using testing::kPortableFft;

// A non-null sentinel put in *out before create, so a refusal must visibly overwrite it with null.
// It is never dereferenced.
CvrlfFFT_If* const kUntouched = reinterpret_cast<CvrlfFFT_If*>(uintptr_t(0x1000));

// The four kernel classes each test runs over. Classes the processor cannot run are skipped.
const KernelFftClass* const kKernelClasses[] = {&testing::kAvxKernelFft, &testing::kSse4KernelFft,
                                                &testing::kSse3KernelFft, &testing::kSse2KernelFft};

// Used in SetUp, the skip stops the test body from running on a processor lacking the class's
// instructions.
#define REQUIRE_CLASS(k)                                                        \
    do {                                                                        \
        if (!(k).factories.supported())                                         \
            GTEST_SKIP() << (k).factories.name << " cannot run on this processor"; \
    } while (0)

class KernelFft : public ::testing::TestWithParam<const KernelFftClass*> {
protected:
    void SetUp() override { REQUIRE_CLASS(*GetParam()); }
    const KernelFftClass& k() const { return *GetParam(); }
    // Reads the class's private fields. If fft is not of this class it records a failure and
    // returns a zeroed struct.
    KernelFftFields fields(CvrlfFFT_If* fft) const
    {
        KernelFftFields f{};
        EXPECT_TRUE(k().fields(fft, &f)) << "not an object of " << k().factories.name;
        return f;
    }
};

std::string className(const ::testing::TestParamInfo<const KernelFftClass*>& info)
{
    return info.param->factories.name;
}

// Smallest k with 2^k ≥ n. 4096 gives 12, 3 gives 2, and n ≤ 1 gives 0. The 64-bit shift keeps
// large n from overflowing.
int32_t log2Of(int64_t n)
{
    int32_t k = 0;
    while ((int64_t(1) << k) < n)
        ++k;
    return k;
}

struct CreateCase {
    const char* name;
    int32_t blockLength, padFactor, windowType;
    int32_t status;
};

// Refusals leave *out null and allocate nothing; an accepted object holds
// the kernel record of its order in blocks of exactly the reported sizes.
void checkCreate(const KernelFftClass& k, const CreateCase& c)
{
    AllocationRecorder recorder;
    CvrlfFFT_If* fft = kUntouched;
    ASSERT_EQ(k.factories.create(&fft, c.blockLength, c.padFactor, c.windowType), c.status);
    if (c.status != kStatusOk) {
        EXPECT_EQ(fft, nullptr);
        EXPECT_EQ(recorder.allocations(), 0);
        return;
    }
    KernelFftFields f{};
    ASSERT_TRUE(k.fields(fft, &f));
    const int32_t n = c.blockLength * c.padFactor;
    EXPECT_EQ(fft->fftSize, n);
    EXPECT_EQ(fft->blockLength, c.blockLength);
    EXPECT_EQ(fft->errorFlags, 0);
    EXPECT_EQ(f.windowType, c.windowType);
    int32_t specBytes = 0, initBytes = 0, workBytes = 0;
    // Asks the kernel for the byte counts of this order, so the expected allocation sizes come
    // from the kernel itself.
    ASSERT_EQ(k.getSizes(log2Of(n), 8, 1, &specBytes, &initBytes, &workBytes), 0);
    // Object, window, input buffer, then work, init and setup memory; the
    // window and the input buffer take the level's alignment (the current
    // level's here), the kernel blocks the class's.
    ASSERT_EQ(recorder.allocations(), 6);
    const auto& r = recorder.requests();
    EXPECT_EQ(r[0].alignment, 8);
    // Expected sizes in allocation order after the object: window, input buffer, then the kernel's
    // work, init and setup blocks.
    const std::vector<size_t> bytes = {4u * size_t(c.blockLength), 4u * static_cast<size_t>(n), size_t(workBytes),
                                       size_t(initBytes), size_t(specBytes)};
    const int32_t level = currentVectorOpsLevel();
    const int32_t levelAlignment = level == kVectorOpsAvx ? 32 : level >= kVectorOpsSse2 ? 16 : 8;
    for (size_t i = 1; i < r.size(); ++i) {
        EXPECT_EQ(r[i].bytes, bytes[i - 1]) << "allocation " << i;
        // The window and input buffer (indices 1 and 2) take the level's alignment; the three
        // kernel blocks take the class's alignment.
        EXPECT_EQ(r[i].alignment, i < 3 ? levelAlignment : k.alignment) << "allocation " << i;
    }
    ASSERT_NE(f.spec, nullptr);
    EXPECT_EQ(f.spec->id, SimdKernels::kFftSpecId);
    EXPECT_EQ(f.spec->order, log2Of(n));
    EXPECT_EQ(f.spec->scaleForward, 0);
    EXPECT_EQ(f.spec->scaleInverse, 0);
    // The record at the setup memory aligned up to 32.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f.spec), (reinterpret_cast<uintptr_t>(f.specMemory) + 31) & ~uintptr_t{31});
    // All n floats of the input buffer start at zero, so the padding tail past the block is
    // already clear.
    for (int32_t i = 0; i < n; ++i)
        ASSERT_EQ(f.inputBuffer[i], 0.0f) << i;
    EXPECT_EQ(k.factories.destroy(&fft), kStatusOk);
    EXPECT_EQ(fft, nullptr);
    EXPECT_EQ(recorder.liveBlocks(), 0u);
}

TEST_P(KernelFft, CreateChecksItsArgumentsAndTheKernelsSizesBeforeAllocating)
{
    // "lastOnePassOrder" asks for largest/2 times 2, exactly 2^lastOrder, which is accepted.
    // "firstRefusedOrder" gives 2^refused, which is refused.
    const int32_t largest = int32_t{1} << k().lastOrder;
    const int32_t refused = k().firstRefusedOrder;
    // twoToTheThirty is 2^15·2^15. productOverflowsInt32 is 2^20·2^12 = 2^32. productWrapsNegative
    // is 2^30·2 = 2^31, just past INT32_MAX. Each is refused before any allocation.
    std::vector<CreateCase> cases = {CreateCase{"smallest", 4, 1, kWindowRectangular, kStatusOk},
                      CreateCase{"engineFrame", 4096, 1, kWindowHann, kStatusOk},
                      CreateCase{"padded", 1024, 4, kWindowBlackman, kStatusOk},
                      CreateCase{"codeletOrder", 32, 4, kWindowZeros, kStatusOk},
                      CreateCase{"lastOnePassOrder", largest / 2, 2, kWindowRectangular, kStatusOk},
                      CreateCase{"firstRefusedOrder", int32_t{1} << (refused - 1), 2, kWindowHann, kStatusInvalidArgument},
                      CreateCase{"twoToTheThirty", 1 << 15, 1 << 15, kWindowHann, kStatusInvalidArgument},
                      CreateCase{"productOverflowsInt32", 1 << 20, 1 << 12, kWindowHann, kStatusInvalidArgument},
                      CreateCase{"productWrapsNegative", 1 << 30, 2, kWindowHann, kStatusInvalidArgument},
                      CreateCase{"blockOfTwelve", 12, 1, kWindowHann, kStatusInvalidArgument},
                      CreateCase{"blockOfZero", 0, 1, kWindowHann, kStatusInvalidArgument},
                      CreateCase{"paddingZero", 4, 0, kWindowHann, kStatusInvalidArgument},
                      CreateCase{"paddingThree", 4, 3, kWindowHann, kStatusInvalidArgument},
                      CreateCase{"windowEight", 16, 1, 8, kStatusInvalidArgument}};
    // Only when an accepted order lies between lastOrder and the refused one is 2^(lastOrder+1)
    // checked as accepted.
    if (k().lastOrder + 1 < refused)
        cases.push_back(CreateCase{"firstBlockedOrder", largest, 2, kWindowHann, kStatusOk});
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.name);
        checkCreate(k(), c);
    }
}

TEST_P(KernelFft, EngineFrameRequestsTheOrderTwelveSizes)
{
    AllocationRecorder recorder;
    CvrlfFFT_If* fft = nullptr;
    ASSERT_EQ(k().factories.create(&fft, 4096, 1, kWindowHann), kStatusOk);
    ASSERT_EQ(recorder.allocations(), 6);
    // Window and input buffer are 4096 floats each, 16384 bytes. The last three are the kernel's
    // reported work, init and setup sizes for order 12.
    const std::vector<size_t> want = {16384, 16384, 16416, 4160, 35072};
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(recorder.requests()[i + 1].bytes, want[i]) << "allocation " << i + 1;
    k().factories.destroy(&fft);
}

// Whichever allocation fails, the half-built object goes and nothing leaks.
TEST_P(KernelFft, FailingAllocationThrowsAndReleasesEverything)
{
    // Create makes six allocations, and each is failed in turn with a fresh recorder.
    for (int failAt = 1; failAt <= 6; ++failAt) {
        SCOPED_TRACE("allocation " + std::to_string(failAt));
        AllocationRecorder recorder(failAt);
        CvrlfFFT_If* fft = kUntouched;
        EXPECT_THROW(k().factories.create(&fft, 2048, 2, kWindowHann), std::bad_alloc);
        EXPECT_EQ(fft, nullptr);
        EXPECT_EQ(recorder.liveBlocks(), 0u);
    }
}

// Null, a foreign object and every other class's objects are refused and
// left alone (the SSE2 class takes no SSE3 object, though both run the same
// operations); the class's own objects go.
TEST_P(KernelFft, DestroyRefusesNullAndObjectsOfOtherClasses)
{
    CvrlfFFT_If* none = nullptr;
    EXPECT_EQ(k().factories.destroy(&none), kStatusInvalidArgument);
    ForeignFft foreign;
    CvrlfFFT_If* handle = &foreign;
    EXPECT_EQ(k().factories.destroy(&handle), kStatusInvalidArgument);
    EXPECT_EQ(handle, &foreign);
    // Every class that can run here other than this one, including the portable class, must be
    // unable to destroy this class's objects and vice versa.
    std::vector<const FftClass*> others = {&kPortableFft};
    for (const KernelFftClass* other : kKernelClasses)
        if (other != GetParam() && other->factories.supported())
            others.push_back(&other->factories);
    CvrlfFFT_If* mine = nullptr;
    ASSERT_EQ(k().factories.create(&mine, 64, 1, kWindowHann), kStatusOk);
    std::vector<float> x(64, 1.0f), a(64), b(64);
    // Both objects are Hann-windowed over 64 ones, so their DC values must agree up to rounding.
    mine->forward(a.data(), x.data());
    for (const FftClass* other : others) {
        SCOPED_TRACE(other->name);
        CvrlfFFT_If* theirs = nullptr;
        ASSERT_EQ(other->create(&theirs, 64, 1, kWindowHann), kStatusOk);
        // The pointers are kept to show that the refused destroys left both handles unchanged.
        CvrlfFFT_If* const theirsKept = theirs;
        CvrlfFFT_If* const mineKept = mine;
        EXPECT_EQ(k().factories.destroy(&theirs), kStatusInvalidArgument);
        EXPECT_EQ(other->destroy(&mine), kStatusInvalidArgument);
        EXPECT_EQ(theirs, theirsKept);
        EXPECT_EQ(mine, mineKept);
        // Both survived and still work.
        theirs->forward(b.data(), x.data());
        EXPECT_NEAR(a[0], b[0], 1e-4);
        EXPECT_EQ(other->destroy(&theirs), kStatusOk);
    }
    EXPECT_EQ(k().factories.destroy(&mine), kStatusOk);
    EXPECT_EQ(mine, nullptr);
}

TEST_P(KernelFft, FreeKernelReleasesTheKernelBlocksAndForgetsThem)
{
    AllocationRecorder recorder;
    CvrlfFFT_If* fft = nullptr;
    ASSERT_EQ(k().factories.create(&fft, 256, 1, kWindowHann), kStatusOk);
    fft->freeKernel();
    // Exactly the three kernel blocks are freed: work, init and setup memory.
    EXPECT_EQ(recorder.frees(), 3);
    const KernelFftFields f = fields(fft);
    EXPECT_EQ(f.workBuffer, nullptr);
    EXPECT_EQ(f.initBuffer, nullptr);
    EXPECT_EQ(f.specMemory, nullptr);
    EXPECT_EQ(f.spec, nullptr);
    // The destructor then releases only what is left.
    EXPECT_EQ(k().factories.destroy(&fft), kStatusOk);
    EXPECT_EQ(recorder.liveBlocks(), 0u);
}

// Whether init has built the window when it zeroes the input buffer: the
// AVX and SSE4 classes build it first, the SSE3 and SSE2 classes after.
float* probedWindow = nullptr;
int probedAllocations = 0;
int windowBuiltAtZeroing = -1;
float* (*savedAlloc)(int32_t) = nullptr;
int32_t (*savedSetZero)(float*, int32_t) = nullptr;

float* probingAlloc(int32_t n)
{
    float* p = savedAlloc(n);
    // The first alloc through vectorOps is the window, as the test checks against fft->window. It
    // is filled with -1, which a Hann window (values in [0, 1]) never holds.
    if (probedAllocations++ == 0) {
        probedWindow = p;
        for (int32_t i = 0; i < n; ++i)
            p[i] = -1.0f; // no window value
    }
    return p;
}

int32_t probingSetZero(float* a, int32_t n)
{
    // Only the first setZero seen after the window exists is recorded: 1 if the window was already
    // written, 0 if it still held -1.
    if (windowBuiltAtZeroing < 0 && probedWindow != nullptr)
        windowBuiltAtZeroing = probedWindow[0] != -1.0f ? 1 : 0;
    return savedSetZero(a, n);
}

TEST_P(KernelFft, InitBuildsTheWindowAndZeroesTheInputInTheClassesOrder)
{
    probedWindow = nullptr;
    probedAllocations = 0;
    windowBuiltAtZeroing = -1;
    savedAlloc = vectorOps.alloc;
    savedSetZero = vectorOps.setZero;
    vectorOps.alloc = probingAlloc;
    vectorOps.setZero = probingSetZero;
    CvrlfFFT_If* fft = nullptr;
    const int32_t status = k().factories.create(&fft, 256, 1, kWindowHann);
    // The hooks are restored before the status assert, so a failure cannot leave them installed
    // for later tests.
    vectorOps.alloc = savedAlloc;
    vectorOps.setZero = savedSetZero;
    ASSERT_EQ(status, kStatusOk);
    EXPECT_EQ(fft->window, probedWindow);
    EXPECT_EQ(windowBuiltAtZeroing, k().windowFirst ? 1 : 0);
    EXPECT_EQ(k().factories.destroy(&fft), kStatusOk);
}

// ---- transforms -------------------------------------------------------------

struct TransformCase {
    const char* name;
    int32_t blockLength, padFactor, windowType;
};

class KernelFftTransforms : public ::testing::TestWithParam<std::tuple<const KernelFftClass*, TransformCase>> {};

// forward is the kernel's transform of the windowed, zero-padded block, bit
// for bit, and the portable class's spectrum up to rounding; src stays as
// it is; forward, inverse, forward repeat the first spectrum; inverse gives
// fftSize times the block.
TEST_P(KernelFftTransforms, KernelOfTheWindowedPaddedBlock)
{
    const KernelFftClass& k = *std::get<0>(GetParam());
    REQUIRE_CLASS(k);
    TransformCase c = std::get<1>(GetParam());
    // "largest": the largest size the class runs, padded four times.
    if (c.blockLength == 0)
        c.blockLength = int32_t{1} << (k.lastOrder - 2);
    FftHandle h(k.factories, c.blockLength, c.padFactor, c.windowType);
    ASSERT_EQ(h.status, kStatusOk);
    const int32_t n = h.fft->fftSize;
    const std::vector<float> block = testing::randomBlock(c.blockLength, 300u + unsigned(n));
    std::vector<float> windowed(static_cast<size_t>(n), 0.0f);
    for (int32_t i = 0; i < c.blockLength; ++i)
        windowed[size_t(i)] = c.windowType == kWindowRectangular ? block[size_t(i)] : block[size_t(i)] * h.fft->window[i];
    KernelFftFields f{};
    ASSERT_TRUE(k.fields(h.fft, &f));
    std::vector<float> want(static_cast<size_t>(n));
    // The reference is the kernel's own forward on the windowed, padded block, so the class must
    // match it bit for bit.
    ASSERT_EQ(k.forward(windowed.data(), want.data(), f.spec, nullptr), 0);

    const std::vector<float> kept = block;
    std::vector<float> first(static_cast<size_t>(n), -1.0f), second(static_cast<size_t>(n), -2.0f);
    h.fft->forward(first.data(), block.data());
    EXPECT_EQ(std::memcmp(first.data(), want.data(), static_cast<size_t>(n) * 4), 0);
    EXPECT_EQ(block, kept);

    std::vector<float> back(size_t(c.blockLength) + 3, 9.0f);
    h.fft->inverse(back.data(), first.data());
    // For n = 4096 the tolerance is 4e-7·12·4096 + 1e-6, about 0.0197.
    const double bound = 4e-7 * std::log2(double(n)) * n + 1e-6;
    for (int32_t i = 0; i < c.blockLength; ++i)
        ASSERT_NEAR(back[size_t(i)], double(n) * windowed[size_t(i)], bound) << i;
    for (size_t i = size_t(c.blockLength); i < back.size(); ++i)
        EXPECT_EQ(back[i], 9.0f);

    h.fft->forward(second.data(), block.data());
    EXPECT_EQ(std::memcmp(second.data(), first.data(), static_cast<size_t>(n) * 4), 0);

    // dst = src: the spectrum replaces the block.
    std::vector<float> inPlace(static_cast<size_t>(n), 5.0f);
    std::copy(block.begin(), block.end(), inPlace.begin());
    h.fft->forward(inPlace.data(), inPlace.data());
    EXPECT_EQ(std::memcmp(inPlace.data(), first.data(), static_cast<size_t>(n) * 4), 0);

    // The portable class's spectrum up to rounding.
    FftHandle portable(kPortableFft, c.blockLength, c.padFactor, c.windowType);
    std::vector<float> other(static_cast<size_t>(n));
    portable.fft->forward(other.data(), block.data());
    double energy = 0.0, diff = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        energy += double(other[size_t(i)]) * other[size_t(i)];
        diff += (double(first[size_t(i)]) - other[size_t(i)]) * (double(first[size_t(i)]) - other[size_t(i)]);
    }
    // The relative RMS bound is 6(log2 n + 2)·2^-24 of the portable spectrum's norm. For n = 4096
    // that is 84·2^-24, about 5e-6.
    EXPECT_LE(std::sqrt(diff), 6.0 * (std::log2(double(n)) + 2.0) * std::ldexp(1.0, -24) * std::sqrt(energy));
}

INSTANTIATE_TEST_SUITE_P(Classes, KernelFft, ::testing::ValuesIn(kKernelClasses), className);

// Every kernel class is crossed with every case, with names such as "<class>_engineFrame".
INSTANTIATE_TEST_SUITE_P(Cases, KernelFftTransforms,
                         ::testing::Combine(::testing::ValuesIn(kKernelClasses),
                                            ::testing::Values(TransformCase{"engineFrame", 4096, 1, kWindowHann},
                                                              TransformCase{"smallest", 4, 1, kWindowRectangular},
                                                              TransformCase{"codeletOrder", 64, 1, kWindowHamming},
                                                              TransformCase{"paddedFour", 1024, 4, kWindowHann},
                                                              TransformCase{"largerPlan", 16384, 1, kWindowSine},
                                                              TransformCase{"largest", 0, 4, kWindowRectangular})),
                         [](const ::testing::TestParamInfo<std::tuple<const KernelFftClass*, TransformCase>>& info) {
                             return std::string(std::get<0>(info.param)->factories.name) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
} // namespace varnel
