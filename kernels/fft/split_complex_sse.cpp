// The Sse41 and Sse3 complex FFTs of split data: the width-4 engine with
// the set's plan, a first pass that reads the two arrays (through the
// bit-reversal table, or bit-reversed input) and a final pass that writes
// them; 8 values in one straight-line step.

#include "kernels/fft/fft_split_complex.h"
#include "kernels/fft/passes_split_sse.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

inline __m128 signs(bool l0, bool l1, bool l2, bool l3) {
    return _mm_castsi128_ps(_mm_set_epi32(l3 ? INT32_MIN : 0, l2 ? INT32_MIN : 0, l1 ? INT32_MIN : 0,
                                          l0 ? INT32_MIN : 0));
}

// The lanes (u, v, u, v) of two values with, from w, (w, -+i w, -w, +-i w)
// added: the 4-point outputs of (u, v) = (s, d) of the even or the odd
// inputs, w = (s', d') of the other two. Negations are exact, so x + (-y)
// is x - y.
template <bool kInverse>
inline Cv evenOdd(Cv p, __m128 wRe, __m128 wIm) {
    // Lanes 0 .. 3 add s', d'.im, -s', -d'.im to the real parts (forward)
    // and s'.im, -d'.re, -s'.im, d'.re to the imaginary parts.
    const __m128 re = _mm_xor_ps(wRe, kInverse ? signs(false, true, true, false) : signs(false, false, true, true));
    const __m128 im = _mm_xor_ps(wIm, kInverse ? signs(false, false, true, true) : signs(false, true, true, false));
    return {_mm_add_ps(p.re, re), _mm_add_ps(p.im, im)};
}

// n = 8: s_k, d_k = x_k +- x_(k+4); the even outputs of s0, s2, d0, d2 and
// the odd ones of s1, s3, d1, d3, the odd ones times e^(-+2 pi i k / 8),
// then their sum and difference.
template <bool kInverse>
void eightPoints(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm) {
    const Cv lo = getSplit<false>(srcRe, srcIm), hi = getSplit<false>(srcRe + 4, srcIm + 4);
    const Cv s = lo + hi, d = lo - hi;
    const __m128 sdRe01 = _mm_unpacklo_ps(s.re, d.re), sdIm01 = _mm_unpacklo_ps(s.im, d.im); // s0 d0 s1 d1
    const __m128 sdRe23 = _mm_unpackhi_ps(s.re, d.re), sdIm23 = _mm_unpackhi_ps(s.im, d.im); // s2 d2 s3 d3
    // (re, im) of s2 d2 and of s3 d3: s2r s2i d2r d2i, s3r s3i d3r d3i.
    const __m128 w2 = _mm_unpacklo_ps(sdRe23, sdIm23), w3 = _mm_unpackhi_ps(sdRe23, sdIm23);
    const Cv ev = evenOdd<kInverse>({_mm_movelh_ps(sdRe01, sdRe01), _mm_movelh_ps(sdIm01, sdIm01)},
                                    _mm_shuffle_ps(w2, w2, _MM_SHUFFLE(3, 0, 3, 0)),
                                    _mm_shuffle_ps(w2, w2, _MM_SHUFFLE(2, 1, 2, 1)));
    const Cv od = evenOdd<kInverse>({_mm_movehl_ps(sdRe01, sdRe01), _mm_movehl_ps(sdIm01, sdIm01)},
                                    _mm_shuffle_ps(w3, w3, _MM_SHUFFLE(3, 0, 3, 0)),
                                    _mm_shuffle_ps(w3, w3, _MM_SHUFFLE(2, 1, 2, 1)));
    const float k8 = loadBits(kRadixSqrtHalf);
    const Cv rotation = {_mm_setr_ps(1.0f, k8, 0.0f, -k8), _mm_setr_ps(0.0f, -k8, -1.0f, -k8)};
    const Cv o = cmul<kInverse>(od, rotation);
    const Cv x0 = ev + o, x4 = ev - o;
    _mm_storeu_ps(dstRe, x0.re);
    _mm_storeu_ps(dstIm, x0.im);
    _mm_storeu_ps(dstRe + 4, x4.re);
    _mm_storeu_ps(dstIm + 4, x4.im);
}

// The plan's passes in work, the last one into re/im.
template <bool kInverse, class First>
void transform(const First& first, float* re, float* im, size_t n, const float* twiddles, float* work) {
    const RadixPlan plan = radixPlan(log2Of(n));
    constexpr Radix8Form kSplit = Radix8Form::kSplitComplex;
    if (aligned16(re) && aligned16(im)) {
        runRadixPlan<kInverse, kSplit>(plan, n, work, twiddles, first, SplitArraysStore<true>{re, im});
    } else {
        runRadixPlan<kInverse, kSplit>(plan, n, work, twiddles, first, SplitArraysStore<false>{re, im});
    }
}

template <bool kInverse>
void gathering(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n,
               const float* twiddles, const int32_t* bitReverse, float* work) {
    if (n == 8) {
        eightPoints<kInverse>(srcRe, srcIm, dstRe, dstIm);
        return;
    }
    transform<kInverse>(SplitGatherFirstPass<kInverse>{srcRe, srcIm, bitReverse}, dstRe, dstIm,
                        static_cast<size_t>(n), twiddles, work);
}

} // namespace

void fftSplitForward(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n,
                     const float* twiddles, const int32_t* bitReverse, float* work) {
    gathering<false>(srcRe, srcIm, dstRe, dstIm, n, twiddles, bitReverse, work);
}

void fftSplitInverse(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n,
                     const float* twiddles, const int32_t* bitReverse, float* work) {
    gathering<true>(srcRe, srcIm, dstRe, dstIm, n, twiddles, bitReverse, work);
}

void fftSplitForwardInPlace(float* re, float* im, int64_t n, const float* twiddles, float* work) {
    transform<false>(SplitBitReversedFirstPass<false>{re, im}, re, im, static_cast<size_t>(n), twiddles, work);
}

void fftSplitInverseInPlace(float* re, float* im, int64_t n, const float* twiddles, float* work) {
    transform<true>(SplitBitReversedFirstPass<true>{re, im}, re, im, static_cast<size_t>(n), twiddles, work);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
