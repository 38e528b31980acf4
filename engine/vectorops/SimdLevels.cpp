/*
 * Binds the engine's vector-operation table to one family of SIMD kernels, chosen from the
 * processor's registers. bindSimdLevel reads cpuid leaf 1, the kernel library's feature mask and
 * XCR0, picks the highest level that both the registers and the cap allow, and runs that level's
 * installer. The installer overwrites table slots with Forwarders<K> adapters, the shared
 * complexMulAcc loop and the level's FFT create and destroy. Forwarders reorder the table's
 * arguments into the kernels' order and patch the packed spectrum's second float around the phase
 * and magnitude kernels. Installing expects the portable table to be filled already, because
 * several slots keep portable operations. isKernelRms, kernelRmsAtLeast and scaledMagnitudeFor
 * later recognise an installed forwarder by its address and pick matching helpers.
 */
#include "engine/vectorops/SimdLevels.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>

#include "engine/fft/CvrlfFFTAVX.h"
#include "engine/vectorops/FrameLanes.h"
#include "engine/fft/CvrlfFFTSSE.h"
#include "engine/vectorops/EngineMemory.h"
#include "engine/vectorops/GenericOps.h"
#include "engine/vectorops/VectorOps.h"
#include "kernels/kernel_sets.h"

namespace varnel {

namespace {

// Single-precision pi, written into output 0 of complexPhase.
constexpr float kPi = 3.14159274f;

// The kernels one level binds: `Set` for most families, `Arith` for the
// five that have no Sse3 member, `Wrap` for the phase-wrap loop.
#define VARNEL_KERNEL_BINDING(Name, Set, Arith, Wrap, Alignment, Fft)         \
    struct Name {                                                              \
        static constexpr int32_t alignment = Alignment;                        \
        static constexpr auto fftCreate = Fft::create;                         \
        static constexpr auto fftDestroy = Fft::destroy;                       \
        static constexpr auto setZero = SimdKernels::Set::setZero;             \
        static constexpr auto maxIndex = SimdKernels::Set::maxIndex;           \
        static constexpr auto minIndex = SimdKernels::Set::minIndex;           \
        static constexpr auto mean = SimdKernels::Set::mean;                   \
        static constexpr auto stdDev = SimdKernels::Set::stdDev;               \
        static constexpr auto normL2 = SimdKernels::Set::normL2;               \
        static constexpr auto maxElementwise = SimdKernels::Set::maxElementwise; \
        static constexpr auto add = SimdKernels::Arith::add;                   \
        static constexpr auto addConst = SimdKernels::Arith::addConst;         \
        static constexpr auto sub = SimdKernels::Arith::sub;                   \
        static constexpr auto mul = SimdKernels::Arith::mul;                   \
        static constexpr auto mulConst = SimdKernels::Set::mulConst;           \
        static constexpr auto div = SimdKernels::Set::div;                     \
        static constexpr auto mulAcc = SimdKernels::Arith::mulAcc;             \
        static constexpr auto abs = SimdKernels::Set::abs;                     \
        static constexpr auto exp = SimdKernels::Set::exp;                     \
        static constexpr auto sqrt = SimdKernels::Set::sqrt;                   \
        static constexpr auto ln = SimdKernels::Set::ln;                       \
        static constexpr auto dot = SimdKernels::Set::dot;                     \
        static constexpr auto thresholdBelow = SimdKernels::Set::thresholdBelow; \
        static constexpr auto thresholdAbove = SimdKernels::Set::thresholdAbove; \
        static constexpr auto mulPackedSpectrum = SimdKernels::Set::mulPackedSpectrum; \
        static constexpr auto phase = SimdKernels::Set::phase;                 \
        static constexpr auto magnitude = SimdKernels::Set::magnitude;         \
        static constexpr auto magnitudeScaled = SimdKernels::Set::magnitudeScaled; \
        static constexpr auto sinCos = SimdKernels::Set::sinCos;               \
        static constexpr auto wrapPhaseLoop = SimdKernels::Wrap::wrapPhaseLoop; \
    }

// The SSE3 and SSE2 levels bind the same kernels and differ only in their
// FFT class.
VARNEL_KERNEL_BINDING(AvxKernels, Avx, Avx, Avx, 32, CvrlfFFTAVX);
// The SSE4 level takes the Sse41 kernels for every family except the phase-wrap loop, which comes
// from Sse3, as it does at the two lower levels.
VARNEL_KERNEL_BINDING(Sse4Kernels, Sse41, Sse41, Sse3, 16, CvrlfFFTSSE4);
// At the SSE3 and SSE2 levels, add, addConst, sub, mul and mulAcc still come from the Sse41 set,
// through the Arith column of the binding.
VARNEL_KERNEL_BINDING(Sse3Kernels, Sse3, Sse41, Sse3, 16, CvrlfFFTSSE3);
VARNEL_KERNEL_BINDING(Sse2Kernels, Sse3, Sse41, Sse3, 16, CvrlfFFTSSE2);
#undef VARNEL_KERNEL_BINDING

// The table's argument order over the kernels' (constants, sources,
// destination, count; reductions: source, count, outputs). The kernel's
// status is the result.
template <class K>
struct Forwarders {
    // Every level allocates through engineAlloc with its own alignment (32 bytes at AVX, 16
    // otherwise), while installKernels keeps the portable free.
    static float* alloc(int32_t n)
    {
        // Widened with its sign first, as at the portable level.
        const size_t bytes = static_cast<size_t>(static_cast<ptrdiff_t>(n)) * sizeof(float);
        return static_cast<float*>(engineAlloc(bytes, K::alignment));
    }
    static int32_t setZero(float* a, int32_t n) { return K::setZero(a, n); }
    // The kernels take the count before the output pointers; the forwarder only reorders and
    // passes the status through.
    static int32_t maxIndex(const float* a, float* outMax, int32_t* outIndex, int32_t n)
    {
        return K::maxIndex(a, n, outMax, outIndex);
    }
    static int32_t minIndex(const float* a, float* outMin, int32_t* outIndex, int32_t n)
    {
        return K::minIndex(a, n, outMin, outIndex);
    }
    static int32_t mean(const float* a, float* out, int32_t n) { return K::mean(a, n, out, 1); }
    static int32_t stdDev(const float* a, float* out, int32_t n) { return K::stdDev(a, n, out, 1); }
    // For a = {2, 2, 2, 2}, normL2 gives sqrt(16) = 4, and 4 / sqrt(4) = 2, which matches the
    // portable sqrt(16 / 4); for other inputs the last bit may differ.
    static int32_t rms(const float* a, float* out, int32_t n)
    {
        // sqrt(sum of squares) / sqrt(n): the portable sqrt(S / n) with other
        // rounding. A rejected count leaves *out unwritten.
        const int32_t status = K::normL2(a, n, out);
        if (status >= 0)
            *out = *out / sqrtf(static_cast<float>(n));
        return status;
    }
    // From here the kernels take the source before the in-place destination, so the table's a goes
    // second and receives the result.
    static int32_t maxElementwise(float* a, const float* b, int32_t n) { return K::maxElementwise(b, a, n); }
    static int32_t add(float* a, const float* b, int32_t n) { return K::add(b, a, n); }
    static int32_t addConst(float* a, float c, int32_t n) { return K::addConst(c, a, n); }
    static int32_t sub(float* a, const float* b, int32_t n) { return K::sub(b, a, n); }
    static int32_t mul(float* a, const float* b, int32_t n) { return K::mul(b, a, n); }
    static int32_t mulConst(float* a, float c, int32_t n) { return K::mulConst(c, a, n); }
    static int32_t div(float* a, const float* b, int32_t n) { return K::div(b, a, n); }
    // The kernel reads b and c and accumulates their products into its last pointer, the table's
    // a.
    static int32_t mulAcc(float* a, const float* b, const float* c, int32_t n) { return K::mulAcc(b, c, a, n); }
    static int32_t abs(float* a, int32_t n) { return K::abs(a, n); }
    static int32_t exp(float* a, int32_t n) { return K::exp(a, n); }
    static int32_t sqrt(float* a, int32_t n) { return K::sqrt(a, n); }
    // Values below level are replaced first, so ln sees only the thresholded array; the slot's
    // result is ln's status.
    static int32_t lnThresholded(float* a, float level, float value, int32_t n)
    {
        K::thresholdBelow(a, n, level, value);
        return K::ln(a, n);
    }
    static int32_t dot(const float* a, const float* b, float* out, int32_t n) { return K::dot(a, b, n, out); }
    static int32_t thresholdBelow(float* a, float level, float value, int32_t n)
    {
        return K::thresholdBelow(a, n, level, value);
    }
    static int32_t thresholdAbove(float* a, float level, float value, int32_t n)
    {
        return K::thresholdAbove(a, n, level, value);
    }
    // A packed spectrum of bins complex bins holds 2 * bins floats, the count the kernel takes: 4
    // bins are 8 floats.
    static int32_t complexMul(float* a, const float* b, int32_t bins) { return K::mulPackedSpectrum(b, a, 2 * bins); }
    // The kernel sees a pair (DC, 1) in place of (DC, value at N/2); output 0
    // then becomes pi. Bins with a zero real part and a negative imaginary
    // part give -pi/2 here (pi/2 at the portable level).
    static int32_t complexPhase(float* dst, float* src, int32_t bins)
    {
        // Saves the Nyquist real value, which shares the DC pair, so the kernel can read that pair
        // as an ordinary complex bin.
        const float kept = src[1];
        src[1] = 1.0f;
        const int32_t status = K::phase(src, dst, bins);
        dst[0] = kPi;
        // In place, src[1] now holds the phase of bin 1, so it is restored only when the output is
        // a separate array.
        if (dst != src)
            src[1] = kept;
        return status;
    }
    // (DC, 0) makes output 0 the modulus of the DC value; in place, dst[1]
    // already holds the magnitude of bin 1.
    static int32_t complexMagnitude(float* dst, float* src, int32_t bins)
    {
        const float kept = src[1];
        // A zero imaginary part makes output 0 the modulus of DC alone: for DC = -3, output 0 is
        // 3.
        src[1] = 0.0f;
        const int32_t status = K::magnitude(src, dst, bins);
        if (dst != src)
            src[1] = kept;
        return status;
    }
    // complexMagnitude then mulConst by c in one pass; mulConst's own forms
    // for c == 0 and c == 1 keep the two calls.
    static int32_t complexMagnitudeScaled(float* dst, float* src, float c, int32_t bins)
    {
        if (c == 0.0f || c == 1.0f) {
            const int32_t status = complexMagnitude(dst, src, bins);
            mulConst(dst, c, bins);
            return status;
        }
        // The same DC patch and conditional restore as complexMagnitude, around the kernel that
        // multiplies each modulus by c.
        const float kept = src[1];
        src[1] = 0.0f;
        const int32_t status = K::magnitudeScaled(src, dst, bins, c);
        if (dst != src)
            src[1] = kept;
        return status;
    }
    // The phase-wrap loop returns no status, so this slot always reports 0.
    static int32_t wrapPhase(float* dst, const float* src, int32_t n)
    {
        K::wrapPhaseLoop(src, dst, n);
        return 0;
    }
    static int32_t sinCos(float* sinOut, float* cosOut, const float* src, int32_t n)
    {
        return K::sinCos(src, sinOut, cosOut, n);
    }
};

// a += b * c over a packed spectrum, four floats (two bins) per step after
// bin 1; the products and sums of the portable operation, so the same bits.
int32_t complexMulAcc(float* a, const float* b, const float* c, int32_t bins)
{
    // DC and Nyquist are real and are multiplied directly. They are updated before the count is
    // checked, so bins of 0 or 1 still write a[0] and a[1].
    a[0] = a[0] + b[0] * c[0];
    a[1] = a[1] + b[1] * c[1];
    // One complex multiply-accumulate with the same products and sums as the vector loop, so the
    // tail and the body agree bit for bit.
    const auto bin = [a, b, c](int32_t k) {
        const float br = b[2 * k], bi = b[2 * k + 1], cr = c[2 * k], ci = c[2 * k + 1];
        a[2 * k] = (br * cr - ci * bi) + a[2 * k];
        a[2 * k + 1] = (cr * bi + ci * br) + a[2 * k + 1];
    };
    if (bins < 2)
        return 0;
    // Bin 1 is done alone so that the vector loop starts at bin 2, float 4.
    bin(1);
    // The sign bit is set in lanes 0 and 2, the real slots of the two bins. The XOR negates bi*ci
    // there and leaves br*ci in the imaginary slots.
    const __m128 negateReal = _mm_castsi128_ps(_mm_setr_epi32(static_cast<int32_t>(0x80000000u), 0,
                                                              static_cast<int32_t>(0x80000000u), 0));
    int32_t k = 2;
    // Two bins per step from bin 2. With bins = 5, bin 1 runs alone, bins 2 and 3 in the loop, and
    // bin 4 in the tail; bins = 4 leaves no tail.
    for (; k + 2 <= bins; k += 2) {
        const __m128 bv = _mm_loadu_ps(b + 2 * k), cv = _mm_loadu_ps(c + 2 * k);
        // cRe holds (cr, cr) for each bin, cIm holds (ci, ci), and bSwapped holds each bin's (bi,
        // br).
        const __m128 cRe = _mm_shuffle_ps(cv, cv, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128 cIm = _mm_shuffle_ps(cv, cv, _MM_SHUFFLE(3, 3, 1, 1));
        const __m128 bSwapped = _mm_shuffle_ps(bv, bv, _MM_SHUFFLE(2, 3, 0, 1));
        // (br cr - bi ci, bi cr + br ci) for both bins.
        const __m128 product = _mm_add_ps(_mm_mul_ps(bv, cRe), _mm_xor_ps(_mm_mul_ps(bSwapped, cIm), negateReal));
        _mm_storeu_ps(a + 2 * k, _mm_add_ps(product, _mm_loadu_ps(a + 2 * k)));
    }
    if (k < bins)
        bin(k);
    return 0;
}

// Overwrites the table slot by slot. free, splitToPacked, packedToSplit, complexAdd, noOp and
// complexConjugate stay portable, and complexMulAcc is the shared loop above at all four levels.
template <class K>
void installKernels()
{
    using F = Forwarders<K>;
    vectorOps.alloc = F::alloc;
    vectorOps.free = generic::free;
    vectorOps.setZero = F::setZero;
    vectorOps.maxIndex = F::maxIndex;
    vectorOps.minIndex = F::minIndex;
    vectorOps.mean = F::mean;
    vectorOps.stdDev = F::stdDev;
    vectorOps.rms = F::rms;
    vectorOps.maxElementwise = F::maxElementwise;
    vectorOps.add = F::add;
    vectorOps.addConst = F::addConst;
    vectorOps.sub = F::sub;
    vectorOps.mul = F::mul;
    vectorOps.mulConst = F::mulConst;
    vectorOps.div = F::div;
    vectorOps.mulAcc = F::mulAcc;
    vectorOps.abs = F::abs;
    vectorOps.exp = F::exp;
    vectorOps.sqrt = F::sqrt;
    vectorOps.lnThresholded = F::lnThresholded;
    vectorOps.dot = F::dot;
    vectorOps.thresholdBelow = F::thresholdBelow;
    vectorOps.thresholdAbove = F::thresholdAbove;
    vectorOps.splitToPacked = generic::splitToPacked;
    vectorOps.packedToSplit = generic::packedToSplit;
    vectorOps.complexAdd = generic::complexAdd; // through slot 9: the level's add
    vectorOps.complexMul = F::complexMul;
    vectorOps.noOp = generic::noOp;
    vectorOps.complexPhase = F::complexPhase;
    vectorOps.complexMulAcc = complexMulAcc;
    vectorOps.complexMagnitude = F::complexMagnitude;
    vectorOps.complexConjugate = generic::complexConjugate;
    vectorOps.wrapPhase = F::wrapPhase;
    vectorOps.sinCos = F::sinCos;
    vectorOps.fftCreate = K::fftCreate;
    vectorOps.fftDestroy = K::fftDestroy;
}

// True when bit n of reg is set.
bool bit(uint32_t reg, int n)
{
    return ((reg >> n) & 1u) != 0;
}

} // namespace

// Tries the levels from the highest down and takes the first whose features are present and whose
// number the cap allows. On a processor with AVX and SSE4.2, cap 5 gives the SSE4 level and cap 2
// gives the portable level.
int32_t chooseSimdLevel(const ProcessorRegisters& r, int32_t cap)
{
    // AVX needs at least one of the probe's two AVX bits, AVX and OSXSAVE in leaf 1, and both XCR0
    // state bits; a zero mask or a zero xcr0 rules it out.
    const bool avx = (r.featureMask & (SimdKernels::kCpuAvx | SimdKernels::kCpuAvxEnabled)) != 0 &&
                     bit(r.leaf1Ecx, 28) && bit(r.leaf1Ecx, 27) && (r.xcr0 & 6u) == 6u;
    const bool sse4 = bit(r.leaf1Ecx, 20); // SSE4.2: implies the SSE4.1 and SSSE3 the Sse41 set needs
    const bool sse3 = bit(r.leaf1Ecx, 0);
    const bool sse2 = bit(r.leaf1Edx, 26);
    if (avx && cap >= kVectorOpsAvx)
        return kVectorOpsAvx;
    if (sse4 && cap >= kVectorOpsSse4)
        return kVectorOpsSse4;
    if (sse3 && cap >= kVectorOpsSse3)
        return kVectorOpsSse3;
    if (sse2 && sse3 && cap >= kVectorOpsSse2)
        return kVectorOpsSse2;
    return kVectorOpsGeneric;
}

ProcessorRegisters readProcessorRegisters()
{
    // Value-initialised, so xcr0 stays 0 when OSXSAVE is absent, which makes chooseSimdLevel
    // reject AVX.
    ProcessorRegisters r = {};
    uint32_t leaf1[4];
    SimdKernels::cpuidQuery(leaf1, 1, 0);
    r.leaf1Ecx = leaf1[2];
    r.leaf1Edx = leaf1[3];
    uint64_t mask = 0;
    uint32_t probed[4];
    SimdKernels::getCpuFeatures(&mask, probed); // without cpuid the mask stays 0
    r.featureMask = mask;
    if (bit(r.leaf1Ecx, 27))
        r.xcr0 = SimdKernels::xgetbvQuery(0); // faults without OSXSAVE
    return r;
}

// Matches by address against the four levels' rms forwarders; the portable rms or any other
// function gives false.
bool isKernelRms(int32_t (*rms)(const float* a, float* out, int32_t n))
{
    return rms == &Forwarders<AvxKernels>::rms || rms == &Forwarders<Sse4Kernels>::rms ||
           rms == &Forwarders<Sse3Kernels>::rms || rms == &Forwarders<Sse2Kernels>::rms;
}

// Expects vectorOps.rms to be one that isKernelRms accepts. The eight-lane sum-of-squares copy is
// used only at the AVX level, because it is the copy built with -mavx.
bool kernelRmsAtLeast(const float* a, int32_t n, float level)
{
    // What the forwarders' rms makes of the kernel's sum.
    const auto rmsOfSum = [](float sum, float count) { return sqrtf(sum) / sqrtf(count); };
    return generic::rmsAtLeastBy(a, n, level, vectorOps.rms, rmsOfSum,
                                 currentVectorOpsLevel() >= kVectorOpsAvx ? sumOfSquaresAvx
                                                                          : sumOfSquaresSse2);
}

// Only a magnitude and mulConst pair from the same level matches. A mixed pair, or a slot replaced
// by any other function, returns null, for which there is no fused form.
ScaledMagnitudeOp scaledMagnitudeFor(int32_t (*magnitude)(float* dst, float* src, int32_t bins),
                                     int32_t (*mulConst)(float* a, float c, int32_t n))
{
    if (magnitude == &generic::complexMagnitude && mulConst == &generic::mulConst)
        return generic::complexMagnitudeScaled;
    if (magnitude == &Forwarders<AvxKernels>::complexMagnitude && mulConst == &Forwarders<AvxKernels>::mulConst)
        return Forwarders<AvxKernels>::complexMagnitudeScaled;
    if (magnitude == &Forwarders<Sse4Kernels>::complexMagnitude && mulConst == &Forwarders<Sse4Kernels>::mulConst)
        return Forwarders<Sse4Kernels>::complexMagnitudeScaled;
    if (magnitude == &Forwarders<Sse3Kernels>::complexMagnitude && mulConst == &Forwarders<Sse3Kernels>::mulConst)
        return Forwarders<Sse3Kernels>::complexMagnitudeScaled;
    if (magnitude == &Forwarders<Sse2Kernels>::complexMagnitude && mulConst == &Forwarders<Sse2Kernels>::mulConst)
        return Forwarders<Sse2Kernels>::complexMagnitudeScaled;
    return nullptr;
}

// Each installer fills the table for its level and returns that level's number, which
// bindSimdLevel passes on.
int32_t installAvxOps()
{
    installKernels<AvxKernels>();
    return kVectorOpsAvx;
}

int32_t installSse4Ops()
{
    installKernels<Sse4Kernels>();
    return kVectorOpsSse4;
}

int32_t installSse3Ops()
{
    installKernels<Sse3Kernels>();
    return kVectorOpsSse3;
}

int32_t installSse2Ops()
{
    installKernels<Sse2Kernels>();
    return kVectorOpsSse2;
}

// Reads the registers on every call. The default case covers the portable choice: it installs
// nothing and leaves the portable table in force.
int32_t bindSimdLevel(int32_t cap)
{
    switch (chooseSimdLevel(readProcessorRegisters(), cap)) {
    case kVectorOpsAvx:
        return installAvxOps();
    case kVectorOpsSse4:
        return installSse4Ops();
    case kVectorOpsSse3:
        return installSse3Ops();
    case kVectorOpsSse2:
        return installSse2Ops();
    default:
        return kVectorOpsGeneric;
    }
}

} // namespace varnel
