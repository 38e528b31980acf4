// The AVX level's FFT class: its factory's checks (including the sizes the
// kernel refuses), the blocks it requests, its transforms against the
// kernel and the portable class, and its destroy.

#include "engine/ComponentStatus.h"
#include "engine/fft/CvrlfFFTAVX.h"
#include "engine/fft/CvrlfFFTGen.h"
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
#include <vector>

namespace varnel {
namespace {

using varnel::testing::operator<<;
using testing::AllocationRecorder;
using testing::FftHandle;
using testing::ForeignFft;
using testing::kAvxFft;
using testing::kPortableFft;

// A non-null address never dereferenced, set before create so the tests can see create write null
// over it.
CvrlfFFT_If* const kUntouched = reinterpret_cast<CvrlfFFT_If*>(uintptr_t(0x1000));

// The test is skipped rather than running AVX code on a processor without it; the do-while makes
// the macro one statement.
#define REQUIRE_AVX()                                   \
    do {                                                \
        if (!__builtin_cpu_supports("avx"))             \
            GTEST_SKIP() << "this processor has no AVX"; \
    } while (0)

// Smallest k with 2^k >= n, so a power of two gives its order, e.g. 4096 gives 12; n of 1 or less
// gives 0.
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
void checkCreate(const CreateCase& c)
{
    AllocationRecorder recorder;
    CvrlfFFT_If* fft = kUntouched;
    ASSERT_EQ(CvrlfFFTAVX::create(&fft, c.blockLength, c.padFactor, c.windowType), c.status);
    // Refused cases return here, before the block length and pad factor are multiplied, so the
    // overflowing cases never overflow in the test.
    if (c.status != kStatusOk) {
        EXPECT_EQ(fft, nullptr);
        EXPECT_EQ(recorder.allocations(), 0);
        return;
    }
    auto* avx = dynamic_cast<CvrlfFFTAVX*>(fft);
    ASSERT_NE(avx, nullptr);
    const int32_t n = c.blockLength * c.padFactor;
    EXPECT_EQ(fft->fftSize, n);
    EXPECT_EQ(fft->blockLength, c.blockLength);
    EXPECT_EQ(fft->errorFlags, 0);
    EXPECT_EQ(avx->windowType, c.windowType);
    int32_t specBytes = 0, initBytes = 0, workBytes = 0;
    // The kernel's sizes for this order are the ones the object's blocks must match.
    ASSERT_EQ(SimdKernels::Avx::fftGetSizes(log2Of(n), 8, 1, &specBytes, &initBytes, &workBytes), 0);
    // Object, window, input buffer, then work, init and setup memory.
    ASSERT_EQ(recorder.allocations(), 6);
    const auto& r = recorder.requests();
    // The first request is the object itself, at alignment 8; each of the five blocks after it is
    // 32-byte aligned.
    EXPECT_EQ(r[0].alignment, 8);
    // Window: one float per block sample; input buffer: one float per transform point; then the
    // kernel's work, init and setup sizes in request order.
    const std::vector<size_t> bytes = {4u * size_t(c.blockLength), 4u * static_cast<size_t>(n), size_t(workBytes),
                                       size_t(initBytes), size_t(specBytes)};
    for (size_t i = 1; i < r.size(); ++i) {
        EXPECT_EQ(r[i].bytes, bytes[i - 1]) << "allocation " << i;
        EXPECT_EQ(r[i].alignment, 32) << "allocation " << i;
    }
    ASSERT_NE(avx->spec, nullptr);
    EXPECT_EQ(avx->spec->id, SimdKernels::kFftSpecId);
    EXPECT_EQ(avx->spec->order, log2Of(n));
    EXPECT_EQ(avx->spec->scaleForward, 0);
    EXPECT_EQ(avx->spec->scaleInverse, 0);
    // The spec starts at the very start of its memory, with no alignment offset.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(avx->spec), avx->specMemory); // already 32-byte aligned
    // The whole input buffer starts zeroed, so samples past the block act as padding.
    for (int32_t i = 0; i < n; ++i)
        ASSERT_EQ(avx->inputBuffer[i], 0.0f) << i;
    EXPECT_EQ(CvrlfFFTAVX::destroy(&fft), kStatusOk);
    EXPECT_EQ(fft, nullptr);
    EXPECT_EQ(recorder.liveBlocks(), 0u);
}

TEST(AvxFftCreate, ChecksItsArgumentsAndTheKernelsSizesBeforeAllocating)
{
    REQUIRE_AVX();
    // Rejected because 2^15 * 2^15 reaches order 30, 2^32 overflows int32, 2^31 wraps negative, 12
    // is no power of two, block or padding is zero or 3, or the window type is 8.
    const CreateCase cases[] = {CreateCase{"smallest", 4, 1, kWindowRectangular, kStatusOk},
                      CreateCase{"engineFrame", 4096, 1, kWindowHann, kStatusOk},
                      CreateCase{"padded", 1024, 4, kWindowBlackman, kStatusOk},
                      CreateCase{"codeletOrder", 32, 4, kWindowZeros, kStatusOk},
                      CreateCase{"lastOnePassOrder", 1 << 18, 2, kWindowRectangular, kStatusOk},
                      CreateCase{"firstBlockedOrder", 1 << 20, 1, kWindowHann, kStatusOk},
                      CreateCase{"twoToTheThirty", 1 << 15, 1 << 15, kWindowHann, kStatusInvalidArgument},
                      CreateCase{"productOverflowsInt32", 1 << 20, 1 << 12, kWindowHann, kStatusInvalidArgument},
                      CreateCase{"productWrapsNegative", 1 << 30, 2, kWindowHann, kStatusInvalidArgument},
                      CreateCase{"blockOfTwelve", 12, 1, kWindowHann, kStatusInvalidArgument},
                      CreateCase{"blockOfZero", 0, 1, kWindowHann, kStatusInvalidArgument},
                      CreateCase{"paddingZero", 4, 0, kWindowHann, kStatusInvalidArgument},
                      CreateCase{"paddingThree", 4, 3, kWindowHann, kStatusInvalidArgument},
                      CreateCase{"windowEight", 16, 1, 8, kStatusInvalidArgument}};
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.name);
        checkCreate(c);
    }
}

TEST(AvxFftCreate, EngineFrameRequestsTheOrderTwelveSizes)
{
    REQUIRE_AVX();
    AllocationRecorder recorder;
    CvrlfFFT_If* fft = nullptr;
    ASSERT_EQ(CvrlfFFTAVX::create(&fft, 4096, 1, kWindowHann), kStatusOk);
    ASSERT_EQ(recorder.allocations(), 6);
    // The first two are 4096 floats of 4 bytes; the last three pin the kernel's work, init and
    // setup sizes for order 12.
    const std::vector<size_t> want = {16384, 16384, 16416, 4160, 35072};
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(recorder.requests()[i + 1].bytes, want[i]) << "allocation " << i + 1;
    CvrlfFFTAVX::destroy(&fft);
}

// Whichever allocation fails, the half-built object goes and nothing leaks.
TEST(AvxFftCreate, FailingAllocationThrowsAndReleasesEverything)
{
    REQUIRE_AVX();
    // One pass for each of the six allocations.
    for (int failAt = 1; failAt <= 6; ++failAt) {
        SCOPED_TRACE("allocation " + std::to_string(failAt));
        AllocationRecorder recorder(failAt);
        CvrlfFFT_If* fft = kUntouched;
        // 2048 * 2 = 4096, order 12; the throw must still leave the out pointer null and no block
        // alive.
        EXPECT_THROW(CvrlfFFTAVX::create(&fft, 2048, 2, kWindowHann), std::bad_alloc);
        EXPECT_EQ(fft, nullptr);
        EXPECT_EQ(recorder.liveBlocks(), 0u);
    }
}

TEST(AvxFftDestroy, RefusesNullAndObjectsOfOtherClasses)
{
    REQUIRE_AVX();
    CvrlfFFT_If* none = nullptr;
    EXPECT_EQ(CvrlfFFTAVX::destroy(&none), kStatusInvalidArgument);
    ForeignFft foreign;
    CvrlfFFT_If* handle = &foreign;
    EXPECT_EQ(CvrlfFFTAVX::destroy(&handle), kStatusInvalidArgument);
    // A refused destroy leaves the handle pointing at the object.
    EXPECT_EQ(handle, &foreign);
    CvrlfFFT_If* portable = nullptr;
    CvrlfFFT_If* avx = nullptr;
    ASSERT_EQ(CvrlfFFTGen::create(&portable, 64, 1, kWindowHann), kStatusOk);
    ASSERT_EQ(CvrlfFFTAVX::create(&avx, 64, 1, kWindowHann), kStatusOk);
    CvrlfFFT_If* const portableKept = portable;
    CvrlfFFT_If* const avxKept = avx;
    // Each class's destroy refuses the other class's object and leaves its pointer alone.
    EXPECT_EQ(CvrlfFFTAVX::destroy(&portable), kStatusInvalidArgument);
    EXPECT_EQ(CvrlfFFTGen::destroy(&avx), kStatusInvalidArgument);
    EXPECT_EQ(portable, portableKept);
    EXPECT_EQ(avx, avxKept);
    // Both survived and still work.
    std::vector<float> x(64, 1.0f), a(64), b(64);
    portable->forward(a.data(), x.data());
    avx->forward(b.data(), x.data());
    // With an all-ones block, float 0 holds the DC bin, the sum of the window, in both classes.
    EXPECT_NEAR(a[0], b[0], 1e-4);
    EXPECT_EQ(CvrlfFFTGen::destroy(&portable), kStatusOk);
    EXPECT_EQ(CvrlfFFTAVX::destroy(&avx), kStatusOk);
}

TEST(AvxFftFreeKernel, ReleasesTheKernelBlocksAndForgetsThem)
{
    REQUIRE_AVX();
    AllocationRecorder recorder;
    CvrlfFFT_If* fft = nullptr;
    ASSERT_EQ(CvrlfFFTAVX::create(&fft, 256, 1, kWindowHann), kStatusOk);
    auto* avx = dynamic_cast<CvrlfFFTAVX*>(fft);
    avx->freeKernel();
    // Three frees: work, init and setup memory; the spec lives inside the setup memory, so it is
    // only nulled.
    EXPECT_EQ(recorder.frees(), 3);
    EXPECT_EQ(avx->workBuffer, nullptr);
    EXPECT_EQ(avx->initBuffer, nullptr);
    EXPECT_EQ(avx->specMemory, nullptr);
    EXPECT_EQ(avx->spec, nullptr);
    // The destructor then releases only what is left.
    EXPECT_EQ(CvrlfFFTAVX::destroy(&fft), kStatusOk);
    EXPECT_EQ(recorder.liveBlocks(), 0u);
}

// ---- transforms -------------------------------------------------------------

struct TransformCase {
    const char* name;
    int32_t blockLength, padFactor, windowType;
};

class AvxFftTransforms : public ::testing::TestWithParam<TransformCase> {};

// forward is the kernel's transform of the windowed, zero-padded block, bit
// for bit, and the portable class's spectrum up to rounding; src stays as
// it is; forward, inverse, forward repeat the first spectrum; inverse gives
// fftSize times the block.
TEST_P(AvxFftTransforms, KernelOfTheWindowedPaddedBlock)
{
    REQUIRE_AVX();
    const TransformCase& c = GetParam();
    FftHandle h(kAvxFft, c.blockLength, c.padFactor, c.windowType);
    ASSERT_EQ(h.status, kStatusOk);
    const int32_t n = h.fft->fftSize;
    // The seed depends on the transform size, so each case gets different data.
    const std::vector<float> block = testing::randomBlock(c.blockLength, 300u + unsigned(n));
    std::vector<float> windowed(static_cast<size_t>(n), 0.0f);
    // Rectangular blocks go in unwindowed; the rest of the n floats stay zero as padding.
    for (int32_t i = 0; i < c.blockLength; ++i)
        windowed[size_t(i)] = c.windowType == kWindowRectangular ? block[size_t(i)] : block[size_t(i)] * h.fft->window[i];
    auto* avx = dynamic_cast<CvrlfFFTAVX*>(h.fft);
    std::vector<float> want(static_cast<size_t>(n));
    ASSERT_EQ(SimdKernels::Avx::fftForward(windowed.data(), want.data(), avx->spec, nullptr), 0);

    const std::vector<float> kept = block;
    // Prefilled with -1 and -2 so any float forward failed to write would show in the comparisons.
    std::vector<float> first(static_cast<size_t>(n), -1.0f), second(static_cast<size_t>(n), -2.0f);
    h.fft->forward(first.data(), block.data());
    EXPECT_EQ(std::memcmp(first.data(), want.data(), static_cast<size_t>(n) * 4), 0);
    EXPECT_EQ(block, kept);

    // Three extra floats of 9 check that inverse writes only the first blockLength floats.
    std::vector<float> back(size_t(c.blockLength) + 3, 9.0f);
    h.fft->inverse(back.data(), first.data());
    // The inverse is unscaled, so the tolerance grows with n; for n = 4096 it is about 4e-7 * 12 *
    // 4096, roughly 0.02.
    const double bound = 4e-7 * std::log2(double(n)) * n + 1e-6;
    for (int32_t i = 0; i < c.blockLength; ++i)
        ASSERT_NEAR(back[size_t(i)], double(n) * windowed[size_t(i)], bound) << i;
    for (size_t i = size_t(c.blockLength); i < back.size(); ++i)
        EXPECT_EQ(back[i], 9.0f);

    // After an inverse in between, a second forward on the same block must give the first spectrum
    // bit for bit.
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
    // The RMS difference must stay within 6 * (log2 n + 2) float epsilons of the portable
    // spectrum's norm.
    EXPECT_LE(std::sqrt(diff), 6.0 * (std::log2(double(n)) + 2.0) * std::ldexp(1.0, -24) * std::sqrt(energy));
}

// The largest case is 2^17 * 4 = 2^19.
INSTANTIATE_TEST_SUITE_P(Cases, AvxFftTransforms,
                         ::testing::Values(TransformCase{"engineFrame", 4096, 1, kWindowHann},
                                           TransformCase{"smallest", 4, 1, kWindowRectangular},
                                           TransformCase{"codeletOrder", 64, 1, kWindowHamming},
                                           TransformCase{"paddedFour", 1024, 4, kWindowHann},
                                           TransformCase{"blockedPlan", 16384, 1, kWindowSine},
                                           TransformCase{"largest", 1 << 17, 4, kWindowRectangular}),
                         testing::CaseName());

} // namespace
} // namespace varnel
