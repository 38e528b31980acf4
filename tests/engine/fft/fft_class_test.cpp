/*
 * Tests the FFT classes through their create and destroy entry points and their transforms. It
 * covers argument checks and exact allocation sizes, cleanup when any allocation fails, and
 * destroy refusing null and foreign objects. It checks forward spectra against a direct DFT or a
 * double-precision library reference, inverse output scaled by fftSize, window handling, table
 * reuse and the power-of-two helpers. FftHandle wraps create and destroy for the transform tests,
 * and an AllocationRecorder observes every allocation made while it lives and can be made to fail
 * one. Tests that swap entries of the global vectorOps table restore them before checking results.
 */
#include "engine/ComponentStatus.h"
#include "engine/fft/CvrlfFFTGen.h"
#include "engine/fft/CvrlfFFT_If.h"
#include "engine/vectorops/VectorOps.h"
#include "tests/engine/fft/FftClasses.h"
#include "tests/engine/fft/FftReference.h"
#include "tests/engine/vectorops/AllocationRecorder.h"

#include "tests/engine/vectorops/NamedCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace varnel {
namespace {

using varnel::testing::operator<<;

using testing::AllocationRecorder;
using testing::FftClass;
using testing::FftHandle;
using testing::ForeignFft;
using testing::kAvxFft;
using testing::kPortableFft;
using testing::kSse2Fft;
using testing::kSse3Fft;
using testing::kSse4Fft;

// A non-null sentinel stored in the out-pointer before create. A refusal that writes null can then
// be told apart from one that leaves *out alone. It is only compared, never dereferenced.
CvrlfFFT_If* const kUntouched = reinterpret_cast<CvrlfFFT_If*>(uintptr_t(0x1000));

// Skips a test of a class this processor cannot run.
#define SKIP_UNLESS_AVAILABLE(c)                                    \
    do {                                                            \
        if (!testing::available(c))                                 \
            GTEST_SKIP() << (c).name << " cannot run on this processor"; \
    } while (0)

// ---- create --------------------------------------------------------------

struct CreateCase {
    const char* name;
    int32_t blockLength, padFactor, windowType;
    // The status create must return. fftSize is the expected blockLength times padFactor when the
    // status is ok, and is unused otherwise.
    int32_t status;
    int32_t fftSize;
};

class FftCreate : public ::testing::TestWithParam<CreateCase> {};

TEST_P(FftCreate, ChecksItsArgumentsBeforeAllocating)
{
    const CreateCase& c = GetParam();
    // Counts every allocation made while it lives, so a refusal can be shown to allocate nothing.
    AllocationRecorder recorder;
    CvrlfFFT_If* fft = kUntouched;
    ASSERT_EQ(CvrlfFFTGen::create(&fft, c.blockLength, c.padFactor, c.windowType), c.status);
    if (c.status != kStatusOk) {
        EXPECT_EQ(fft, nullptr);
        EXPECT_EQ(recorder.allocations(), 0);
        return;
    }
    ASSERT_NE(fft, nullptr);
    EXPECT_EQ(fft->fftSize, c.fftSize);
    EXPECT_EQ(fft->blockLength, c.blockLength);
    EXPECT_EQ(fft->errorFlags, 0);
    EXPECT_NE(fft->window, nullptr);
    auto* gen = dynamic_cast<CvrlfFFTGen*>(fft);
    ASSERT_NE(gen, nullptr);
    EXPECT_EQ(gen->windowType, c.windowType);
    EXPECT_EQ(gen->indexTable[0], 0);  // tables not built before the first transform
    // For the portable class initKernel reports 0.
    EXPECT_EQ(gen->initKernel(), 0);
    // Object, window, index table, trig table, work buffer. The window comes
    // from the table's alloc and so takes the level's alignment; the rest 8.
    ASSERT_EQ(recorder.allocations(), 5);
    const int32_t level = currentVectorOpsLevel();
    // The expected window alignment comes from the active vector level: 32 at AVX, 16 at any level
    // from SSE2 up that is not AVX, and 8 below. This relies on the level constants being ordered.
    const int32_t windowAlignment = level == kVectorOpsAvx ? 32 : level >= kVectorOpsSse2 ? 16 : 8;
    for (size_t i = 0; i < recorder.requests().size(); ++i)
        EXPECT_EQ(recorder.requests()[i].alignment, i == 1 ? windowAlignment : 8) << "allocation " << i;
    const int32_t n = c.fftSize;
    EXPECT_EQ(recorder.requests()[1].bytes, 4u * size_t(c.blockLength));
    // Index-table size: for n = 8192, sqrt(4096) = 64, so 66 ints (264 bytes); for n = 4, sqrt(2)
    // truncates to 1, so 3 ints.
    EXPECT_EQ(recorder.requests()[2].bytes,
              4u * size_t(2 + int32_t(std::sqrt(float(n) * 0.5f))));
    // Trig-table size: for n = 4 this is 5*4/4 + 1 = 6 floats; for n = 8192 it is 10241 floats.
    EXPECT_EQ(recorder.requests()[3].bytes, 4u * size_t(5 * n / 4 + 1));
    EXPECT_EQ(recorder.requests()[4].bytes, 4u * size_t(n));
    // Destroy must both null the handle and free every block, and liveBlocks checks the second.
    EXPECT_EQ(CvrlfFFTGen::destroy(&fft), kStatusOk);
    EXPECT_EQ(fft, nullptr);
    EXPECT_EQ(recorder.liveBlocks(), 0u);
}

// Block lengths must be powers of two from 4 up (2, 12, 0 and -4 are refused). Pad factors must be
// powers of two from 1 up (0, -2 and 3 are refused). Window types 8, -1 and 100 are refused. 2^20
// times 2^9 gives 2^29 points, which is refused. The accepted fftSize is the product, for example
// 4096 * 2 = 8192.
INSTANTIATE_TEST_SUITE_P(
    Cases, FftCreate,
    ::testing::Values(
        CreateCase{"smallest", 4, 1, kWindowRectangular, kStatusOk, 4},
        CreateCase{"padded", 4096, 2, kWindowHann, kStatusOk, 8192},
        CreateCase{"zerosWindow", 8, 4, kWindowZeros, kStatusOk, 32},
        CreateCase{"blockOfTwo", 2, 1, kWindowHann, kStatusInvalidArgument, 0},
        CreateCase{"blockOfTwelve", 12, 1, kWindowHann, kStatusInvalidArgument, 0},
        CreateCase{"blockOfZero", 0, 1, kWindowHann, kStatusInvalidArgument, 0},
        CreateCase{"negativeBlock", -4, 1, kWindowHann, kStatusInvalidArgument, 0},
        CreateCase{"paddingZero", 4, 0, kWindowHann, kStatusInvalidArgument, 0},
        CreateCase{"paddingMinusTwo", 4, -2, kWindowHann, kStatusInvalidArgument, 0},
        CreateCase{"paddingThree", 4, 3, kWindowHann, kStatusInvalidArgument, 0},
        CreateCase{"beyondTableArithmetic", 1 << 20, 1 << 9, kWindowHann, kStatusInvalidArgument, 0},
        CreateCase{"windowEight", 16, 1, 8, kStatusInvalidArgument, 0},
        CreateCase{"windowMinusOne", 16, 1, -1, kStatusInvalidArgument, 0},
        CreateCase{"windowHundred", 16, 1, 100, kStatusInvalidArgument, 0}),
    testing::CaseName());

class FftCreateAllocationFailure : public ::testing::TestWithParam<int> {};

// Whichever allocation fails, the half-built object goes and nothing leaks.
TEST_P(FftCreateAllocationFailure, ThrowsAndReleasesEverything)
{
    // The recorder is given the index of the allocation to fail. The create call must throw
    // bad_alloc, null *out and leave no block alive.
    AllocationRecorder recorder(GetParam());
    CvrlfFFT_If* fft = kUntouched;
    EXPECT_THROW(CvrlfFFTGen::create(&fft, 64, 2, kWindowHann), std::bad_alloc);
    EXPECT_EQ(fft, nullptr);
    EXPECT_EQ(recorder.liveBlocks(), 0u);
}

// Indices 1 to 5 cover each of the five allocations create makes, as counted in the test above.
INSTANTIATE_TEST_SUITE_P(Allocations, FftCreateAllocationFailure, ::testing::Range(1, 6));

// ---- destroy -------------------------------------------------------------

TEST(FftDestroy, RejectsNullAndForeignObjects)
{
    CvrlfFFT_If* none = nullptr;
    // A null handle is refused through the vectorOps table entry as well, and stays null.
    EXPECT_EQ(vectorOps.fftDestroy(&none), kStatusInvalidArgument);
    EXPECT_EQ(none, nullptr);
    ForeignFft foreign;
    CvrlfFFT_If* handle = &foreign;
    // ForeignFft implements the interface without being a CvrlfFFTGen, so destroy must refuse it
    // and leave the pointer. Freeing it would free a stack object.
    EXPECT_EQ(CvrlfFFTGen::destroy(&handle), kStatusInvalidArgument);
    EXPECT_EQ(handle, &foreign);
}

// ---- forward against a direct DFT ----------------------------------------

struct SizeCase {
    int32_t blockLength, padFactor;
    const FftClass* fftClass;
};

std::ostream& operator<<(std::ostream& os, const SizeCase& c)
{
    return os << c.fftClass->name << " " << c.blockLength << "x" << c.padFactor;
}

// The kernel FFT classes with a large block each: the first size of the
// set's blocked path.
struct KernelSize {
    const FftClass* fftClass;
    int32_t largest;
};
// The largest size tested for each kernel class.
const KernelSize kKernelClasses[] = {{&kAvxFft, 1 << 20}, {&kSse4Fft, 1 << 19}, {&kSse3Fft, 1 << 18}, {&kSse2Fft, 1 << 18}};

// Every accepted pair for the portable class; for the kernel classes every
// size unpadded and a few padded ones (their padding is one code path).
std::vector<SizeCase> acceptedSizesUpTo(int32_t maxFftSize)
{
    // Portable class: every power-of-two block from 4 with every power-of-two pad keeping the
    // product within the limit. With a limit of 4096, block 4 takes pads 1 to 1024.
    std::vector<SizeCase> sizes;
    for (int32_t b = 4; b <= maxFftSize; b *= 2)
        for (int32_t p = 1; b * p <= maxFftSize; p *= 2)
            sizes.push_back({b, p, &kPortableFft});
    for (const KernelSize& k : kKernelClasses) {
        // Kernel classes step the block by four, so 4, 16, 64, 256, 1024 and 4096 are tested
        // unpadded.
        for (int32_t b = 4; b <= maxFftSize; b *= 4)
            sizes.push_back({b, 1, k.fftClass});
        for (SizeCase s : {SizeCase{4, 8, k.fftClass}, SizeCase{32, 4, k.fftClass}, SizeCase{1024, 4, k.fftClass}})
            sizes.push_back(s);
    }
    return sizes;
}

std::vector<SizeCase> largeSizes()
{
    const FftClass* c = &kPortableFft;
    std::vector<SizeCase> sizes = {SizeCase{8192, 1, c},    SizeCase{4096, 2, c},    SizeCase{16384, 1, c},
                                   SizeCase{4096, 16, c},   SizeCase{32768, 1, c},   SizeCase{65536, 1, c},
                                   SizeCase{1 << 17, 1, c}, SizeCase{1 << 18, 1, c}, SizeCase{1 << 19, 1, c},
                                   SizeCase{1 << 20, 1, c}};
    // The kernel classes: a larger plan, a padded size, the largest.
    for (const KernelSize& k : kKernelClasses)
        for (SizeCase s : {SizeCase{8192, 1, k.fftClass}, SizeCase{4096, 4, k.fftClass}, SizeCase{k.largest, 1, k.fftClass}})
            sizes.push_back(s);
    return sizes;
}

// Builds names such as "<class>Block4096pad2", so each generated case has a unique, readable name.
std::string sizeName(const ::testing::TestParamInfo<SizeCase>& info)
{
    return std::string(info.param.fftClass->name) + "Block" + std::to_string(info.param.blockLength) + "pad" +
           std::to_string(info.param.padFactor);
}

// The direct DFT up to 4096 points, the double-precision library beyond.
class FftSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FftSizes, ForwardMatchesTheReferenceAndInverseGivesFftSizeTimesTheBlock)
{
    const SizeCase c = GetParam();
    SKIP_UNLESS_AVAILABLE(*c.fftClass);
    FftHandle h(*c.fftClass, c.blockLength, c.padFactor, kWindowRectangular);
    ASSERT_EQ(h.status, kStatusOk);
    const int32_t n = h.fft->fftSize;
    // The seed depends on n, so each size gets different but reproducible data.
    const std::vector<float> block = testing::randomBlock(c.blockLength, 1000u + unsigned(n));
    std::vector<double> padded(static_cast<size_t>(n), 0.0);
    std::copy(block.begin(), block.end(), padded.begin());
    // Beyond 4096 points the O(n²) direct DFT is too slow, so the library reference is used.
    const testing::Spectrum ref =
        n <= 4096 ? testing::directDft(padded) : testing::libraryDft(padded);

    // Separate destination, pre-filled so that a missing zero fill shows.
    std::vector<float> spectrum(static_cast<size_t>(n), std::numeric_limits<float>::quiet_NaN());
    h.fft->forward(spectrum.data(), block.data());
    const testing::SpectrumError e = testing::compareSpectrum(spectrum.data(), ref, padded);
    // compareSpectrum returns both the largest error and the bound it is allowed for this size.
    EXPECT_LE(e.maxError, e.bound);

    // In place, the tail of the caller's buffer holding garbage.
    std::vector<float> inPlace(static_cast<size_t>(n), 7.0f);
    std::copy(block.begin(), block.end(), inPlace.begin());
    h.fft->forward(inPlace.data(), inPlace.data());
    // Bitwise equality with the out-of-place result shows that the 7.0 tail past the block was
    // ignored, not transformed.
    EXPECT_EQ(inPlace, spectrum);

    const std::vector<float> kept = spectrum;
    // Four trailing -3 sentinels show that inverse writes only blockLength values.
    std::vector<float> back(static_cast<size_t>(c.blockLength) + 4, -3.0f);
    h.fft->inverse(back.data(), spectrum.data());
    EXPECT_EQ(spectrum, kept);  // src is only read
    // The tolerance grows with n·log2 n. For n = 4096 it is 1e-7·12·4096 + 1e-6, about 0.0049.
    const double bound = 1e-7 * std::log2(double(n)) * n + 1e-6;
    for (int32_t i = 0; i < c.blockLength; ++i)
        ASSERT_NEAR(back[size_t(i)], double(n) * block[size_t(i)], bound) << "i=" << i;
    for (size_t i = size_t(c.blockLength); i < back.size(); ++i)
        EXPECT_EQ(back[i], -3.0f);
}

INSTANTIATE_TEST_SUITE_P(AcceptedSizes, FftSizes, ::testing::ValuesIn(acceptedSizesUpTo(4096)),
                         sizeName);

INSTANTIATE_TEST_SUITE_P(LargeSizes, FftSizes, ::testing::ValuesIn(largeSizes()), sizeName);

// ---- impulses, constants and windows -------------------------------------

// Every class gives these.
class FftForward : public ::testing::TestWithParam<const FftClass*> {};

TEST_P(FftForward, ImpulseAtOneIsAUnitPhasor)
{
    SKIP_UNLESS_AVAILABLE(*GetParam());
    FftHandle h(*GetParam(), 4096, 1, kWindowRectangular);
    ASSERT_EQ(h.status, kStatusOk);
    // For an impulse at index 1, bin k is e^(-2πik/N). a[0] is the DC value, a[1] the Nyquist
    // value (-1 here), and a[2k], a[2k+1] the real and imaginary parts of bin k.
    std::vector<float> x(4096, 0.0f), a(4096);
    x[1] = 1.0f;
    h.fft->forward(a.data(), x.data());
    EXPECT_NEAR(a[0], 1.0, 1e-6);
    EXPECT_NEAR(a[1], -1.0, 1e-6);
    EXPECT_NEAR(a[2], std::cos(2.0 * M_PI / 4096), 1e-6);
    EXPECT_NEAR(a[3], -std::sin(2.0 * M_PI / 4096), 1e-6);
    for (int k = 1; k < 2048; ++k) {
        ASSERT_NEAR(a[size_t(2 * k)], std::cos(2.0 * M_PI * k / 4096), 1e-6) << k;
        ASSERT_NEAR(a[size_t(2 * k + 1)], -std::sin(2.0 * M_PI * k / 4096), 1e-6) << k;
    }
}

TEST_P(FftForward, ConstantBlockHasOnlyADcValue)
{
    SKIP_UNLESS_AVAILABLE(*GetParam());
    FftHandle h(*GetParam(), 1024, 1, kWindowRectangular);
    ASSERT_EQ(h.status, kStatusOk);
    std::vector<float> x(1024, 1.0f), a(1024);
    h.fft->forward(a.data(), x.data());
    // DC is the exact sum of 1024 ones. Every other slot, Nyquist included, must be near 0.
    EXPECT_EQ(a[0], 1024.0f);
    for (size_t i = 1; i < a.size(); ++i)
        ASSERT_NEAR(a[i], 0.0, 1e-4) << i;
}

int mulCalls = 0;
int32_t countingMul(float* a, const float* b, int32_t n)
{
    ++mulCalls;
    for (int32_t i = 0; i < n; ++i)
        a[i] = b[i] * a[i];
    return 0;
}

// The rectangular window is skipped, not multiplied by ones. A padded block
// is windowed through the table's multiply; without padding forward forms
// the same products itself, so its spectrum is the bits of the rectangular
// transform of the products.
TEST_P(FftForward, WindowIsAppliedUnlessRectangular)
{
    SKIP_UNLESS_AVAILABLE(*GetParam());
    mulCalls = 0;
    // vectorOps is global, so the original mul is kept and restored before any expectation runs.
    auto saved = vectorOps.mul;
    vectorOps.mul = countingMul;
    const std::vector<float> x = testing::randomBlock(64, 17u);
    std::vector<float> a(128), hannSpectrum(64), productSpectrum(64);
    std::vector<float> products(64);
    {
        FftHandle rect(*GetParam(), 64, 1, kWindowRectangular);
        rect.fft->forward(a.data(), x.data());
    }
    const int afterRectangular = mulCalls;
    {
        FftHandle hann(*GetParam(), 64, 1, kWindowHann);
        FftHandle rect(*GetParam(), 64, 1, kWindowRectangular);
        hann.fft->forward(hannSpectrum.data(), x.data());
        for (size_t i = 0; i < x.size(); ++i)
            products[i] = x[i] * hann.fft->window[i];
        rect.fft->forward(productSpectrum.data(), products.data());
    }
    const int afterUnpadded = mulCalls;
    {
        FftHandle padded(*GetParam(), 64, 2, kWindowHann);
        padded.fft->forward(a.data(), x.data());
    }
    vectorOps.mul = saved;
    EXPECT_EQ(afterRectangular, 0);
    EXPECT_EQ(afterUnpadded, 0);
    // Compared bit for bit, so the unpadded Hann path must form exactly x[i]*window[i] before
    // transforming.
    EXPECT_EQ(std::memcmp(hannSpectrum.data(), productSpectrum.data(), 64 * sizeof(float)), 0);
    // Only the padded Hann transform calls mul, and only once.
    EXPECT_EQ(mulCalls, 1);
}

TEST_P(FftForward, HannWindowedBlockMatchesDirectDft)
{
    SKIP_UNLESS_AVAILABLE(*GetParam());
    FftHandle h(*GetParam(), 512, 2, kWindowHann);
    ASSERT_EQ(h.status, kStatusOk);
    const std::vector<float> block = testing::randomBlock(512, 77u);
    std::vector<double> windowed(1024, 0.0);
    for (int i = 0; i < 512; ++i)
        windowed[size_t(i)] = block[size_t(i)] * 0.5 * (1.0 - std::cos(2.0 * M_PI * (i + 1) / 513.0));
    std::vector<float> a(1024);
    h.fft->forward(a.data(), block.data());
    const testing::SpectrumError e =
        testing::compareSpectrum(a.data(), testing::directDft(windowed), windowed);
    // The extra 1e-5 absorbs the difference between the class's float window and this double one.
    EXPECT_LE(e.maxError, e.bound + 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Classes, FftForward, ::testing::Values(&kPortableFft, &kAvxFft, &kSse4Fft, &kSse3Fft, &kSse2Fft),
                         [](const ::testing::TestParamInfo<const FftClass*>& info) { return std::string(info.param->name); });

TEST(PortableFftForward, TablesAreBuiltOnceAndKept)
{
    FftHandle h(kPortableFft, 256, 1, kWindowRectangular);
    auto* gen = dynamic_cast<CvrlfFFTGen*>(h.fft);
    ASSERT_NE(gen, nullptr);
    std::vector<float> x = testing::randomBlock(256, 5u), a(256), b(256);
    h.fft->forward(a.data(), x.data());
    // After the first 256-point transform the first two index-table entries read 64. Before it,
    // entry 0 was still 0, as the create test shows.
    EXPECT_EQ(gen->indexTable[0], 64);
    EXPECT_EQ(gen->indexTable[1], 64);
    // Snapshot of the trig table. The second forward must leave it unchanged and give an identical
    // spectrum.
    const std::vector<float> tables(gen->trigTable, gen->trigTable + 128);
    h.fft->forward(b.data(), x.data());
    EXPECT_EQ(std::vector<float>(gen->trigTable, gen->trigTable + 128), tables);
    EXPECT_EQ(a, b);
}

// ---- power-of-two helpers --------------------------------------------------

struct PowerCase {
    int32_t n, log2Ceil, roundedUp;
};

std::ostream& operator<<(std::ostream& os, const PowerCase& c)
{
    return os << c.n;
}

class PowerOfTwo : public ::testing::TestWithParam<PowerCase> {};

TEST_P(PowerOfTwo, CeilingLogAndRoundingUp)
{
    // The handle exists only because log2Ceil is a member. Its size does not matter.
    FftHandle h(kPortableFft, 4, 1, kWindowRectangular);
    const PowerCase c = GetParam();
    EXPECT_EQ(h.fft->log2Ceil(c.n), c.log2Ceil);
    EXPECT_EQ(roundUpToPowerOfTwo(c.n), c.roundedUp);
}

// For example, 3 gives log2Ceil 2 and rounds up to 4, and 4097 gives 13 and 8192. 1<<30 is the
// largest int32 power of two and maps to itself.
INSTANTIATE_TEST_SUITE_P(Cases, PowerOfTwo,
                         ::testing::Values(PowerCase{1, 0, 1}, PowerCase{2, 1, 2},
                                           PowerCase{3, 2, 4}, PowerCase{12, 4, 16},
                                           PowerCase{16, 4, 16}, PowerCase{4096, 12, 4096},
                                           PowerCase{4097, 13, 8192},
                                           PowerCase{1 << 30, 30, 1 << 30}));

} // namespace
} // namespace varnel
