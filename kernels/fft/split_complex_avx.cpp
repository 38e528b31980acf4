// The Avx complex FFTs of split data: the 8-wide pass engine with a first
// pass that reads the two arrays (through the bit-reversal table, or
// bit-reversed input block by block) and a final pass that writes them.

#include "kernels/fft/address_math.h"
#include "kernels/fft/fft_split_complex.h"
#include "kernels/fft/passes_avx.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// The four outputs of eight columns (o[q] holds output q of column l in
// lane l) as eight 32-byte groups: the group of lane l goes to at(l).
template <class At>
FFT_ALWAYS_INLINE void storeColumnGroups(const Cx (&o)[4], const At& at) {
    // After the two steps vector c holds column c in its low half and
    // column c + 4 in its high half.
    __m256 re[4], im[4];
    {
        const __m256 lo01 = _mm256_unpacklo_ps(o[0].re, o[1].re), lo23 = _mm256_unpacklo_ps(o[2].re, o[3].re);
        const __m256 hi01 = _mm256_unpackhi_ps(o[0].re, o[1].re), hi23 = _mm256_unpackhi_ps(o[2].re, o[3].re);
        re[0] = _mm256_shuffle_ps(lo01, lo23, 0x44);
        re[1] = _mm256_shuffle_ps(lo01, lo23, 0xEE);
        re[2] = _mm256_shuffle_ps(hi01, hi23, 0x44);
        re[3] = _mm256_shuffle_ps(hi01, hi23, 0xEE);
    }
    {
        const __m256 lo01 = _mm256_unpacklo_ps(o[0].im, o[1].im), lo23 = _mm256_unpacklo_ps(o[2].im, o[3].im);
        const __m256 hi01 = _mm256_unpackhi_ps(o[0].im, o[1].im), hi23 = _mm256_unpackhi_ps(o[2].im, o[3].im);
        im[0] = _mm256_shuffle_ps(lo01, lo23, 0x44);
        im[1] = _mm256_shuffle_ps(lo01, lo23, 0xEE);
        im[2] = _mm256_shuffle_ps(hi01, hi23, 0x44);
        im[3] = _mm256_shuffle_ps(hi01, hi23, 0xEE);
    }
    for (int c = 0; c < 4; ++c) {
        float* low = at(c);
        float* high = at(c + 4);
        _mm_store_ps(low, _mm256_castps256_ps128(re[c]));
        _mm_store_ps(low + 4, _mm256_castps256_ps128(im[c]));
        _mm_store_ps(high, _mm256_extractf128_ps(re[c], 1));
        _mm_store_ps(high + 4, _mm256_extractf128_ps(im[c], 1));
    }
}

FFT_ALWAYS_INLINE Cx loadSplit(const float* re, const float* im) {
    return {_mm256_loadu_ps(re), _mm256_loadu_ps(im)};
}

// Natural-order input through the bit-reversal table e, one entry in
// eight: step k takes the columns c = 4 e[8k] + l, l = 0 .. 7, of the four
// quarters; column c's transform is group bitrev(c) = k + bitrev_3(l) M/32.
template <bool kInverse>
struct SplitGatherFirstPass {
    static constexpr bool kWholeArray = true;
    const float* re;
    const float* im;
    const int32_t* bitReverse;

    struct GroupOf {
        float* w;
        int64_t k, stride;
        FFT_ALWAYS_INLINE float* operator()(int l) const {
            constexpr int64_t kReversed[8] = {0, 4, 2, 6, 1, 5, 3, 7};
            return w + 8 * (k + kReversed[l] * stride);
        }
    };

    void operator()(float* w, int64_t, int64_t m) const {
        const UpperHalvesCleared clean;
        const int64_t quarter = m / 4;
        int64_t col = 0;
        for (int64_t k = 0;;) {
            const float* r = re + col;
            const float* i = im + col;
            // Position order of the butterfly: residues 0, 2, 1, 3.
            Cx o[4] = {loadSplit(r, i), loadSplit(r + 2 * quarter, i + 2 * quarter), loadSplit(r + quarter, i + quarter),
                        loadSplit(r + 3 * quarter, i + 3 * quarter)};
            radix4<kInverse>(o[0], o[1], o[2], o[3]);
            storeColumnGroups(o, GroupOf{w, k, m / 32});
            ++k;
            const int32_t e = bitReverse[8 * k];
            if (e == 0) {
                break;
            }
            col = 4 * int64_t{e};
        }
    }
};

// Bit-reversed input, positions from .. from + count: group t's values
// z[4t] .. z[4t + 3] are residues 0, 2, 1, 3. Eight groups per step,
// transposed within each 128-bit half.
template <bool kInverse>
struct SplitBitReversedFirstPass {
    static constexpr bool kWholeArray = false;
    const float* re;
    const float* im;

    // Four vectors of two groups each ([2a | 2a + 1]) into the four
    // positions ([groups 0, 2, 4, 6 | 1, 3, 5, 7]), or back.
    static FFT_ALWAYS_INLINE void transpose(__m256 (&v)[4]) {
        const __m256 t0 = _mm256_unpacklo_ps(v[0], v[1]), t1 = _mm256_unpackhi_ps(v[0], v[1]);
        const __m256 t2 = _mm256_unpacklo_ps(v[2], v[3]), t3 = _mm256_unpackhi_ps(v[2], v[3]);
        v[0] = _mm256_shuffle_ps(t0, t2, 0x44);
        v[1] = _mm256_shuffle_ps(t0, t2, 0xEE);
        v[2] = _mm256_shuffle_ps(t1, t3, 0x44);
        v[3] = _mm256_shuffle_ps(t1, t3, 0xEE);
    }

    void operator()(float* w, int64_t from, int64_t count) const {
        const UpperHalvesCleared clean;
        for (int64_t q = from; q < from + count; q += 32) {
            const float* r = re + q;
            const float* i = im + q;
            _mm_prefetch(reinterpret_cast<const char*>(r) + 512, _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(i) + 512, _MM_HINT_T0);
            __m256 vr[4], vi[4];
            for (int a = 0; a < 4; ++a) {
                vr[a] = _mm256_loadu_ps(r + 8 * a);
                vi[a] = _mm256_loadu_ps(i + 8 * a);
            }
            transpose(vr);
            transpose(vi);
            Cx x0{vr[0], vi[0]}, x1{vr[1], vi[1]}, x2{vr[2], vi[2]}, x3{vr[3], vi[3]};
            radix4<kInverse>(x0, x1, x2, x3);
            __m256 orr[4] = {x0.re, x1.re, x2.re, x3.re}, oi[4] = {x0.im, x1.im, x2.im, x3.im};
            transpose(orr);
            transpose(oi);
            // Vector a now holds groups 2a (low half) and 2a + 1 (high half).
            float* g = w + 2 * q;
            for (int a = 0; a < 4; ++a) {
                _mm256_store_ps(g + 16 * a, _mm256_permute2f128_ps(orr[a], oi[a], 0x20));
                _mm256_store_ps(g + 16 * a + 8, _mm256_permute2f128_ps(orr[a], oi[a], 0x31));
            }
        }
    }
};

// Final stores into the two arrays: aligned 32-byte moves when both are
// 32-byte aligned, else 16-byte unaligned ones.
template <bool kAligned>
struct SplitArraysStore {
    float* re;
    float* im;
    FFT_ALWAYS_INLINE void operator()(int64_t i, Cx v) const {
        if (kAligned) {
            _mm256_store_ps(re + i, v.re);
            _mm256_store_ps(im + i, v.im);
        } else {
            _mm_storeu_ps(re + i, _mm256_castps256_ps128(v.re));
            _mm_storeu_ps(re + i + 4, _mm256_extractf128_ps(v.re, 1));
            _mm_storeu_ps(im + i, _mm256_castps256_ps128(v.im));
            _mm_storeu_ps(im + i + 4, _mm256_extractf128_ps(v.im, 1));
        }
    }
};

template <bool kInverse, class First>
void transform(const First& first, float* re, float* im, int64_t n, const float* twiddles, float* work) {
    const UpperHalvesCleared clean;
    if (((addr(re) | addr(im)) & 31) == 0) {
        runOnePass<kInverse>(work, log2Of(n), twiddles, first, SplitArraysStore<true>{re, im});
    } else {
        runOnePass<kInverse>(work, log2Of(n), twiddles, first, SplitArraysStore<false>{re, im});
    }
}

} // namespace

void fftSplitForward(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n,
                     const float* twiddles, const int32_t* bitReverse, float* work) {
    transform<false>(SplitGatherFirstPass<false>{srcRe, srcIm, bitReverse}, dstRe, dstIm, n, twiddles, work);
}

void fftSplitInverse(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int32_t n,
                     const float* twiddles, const int32_t* bitReverse, float* work) {
    transform<true>(SplitGatherFirstPass<true>{srcRe, srcIm, bitReverse}, dstRe, dstIm, n, twiddles, work);
}

void fftSplitForwardInPlace(float* re, float* im, int64_t n, const float* twiddles, float* work) {
    transform<false>(SplitBitReversedFirstPass<false>{re, im}, re, im, n, twiddles, work);
}

void fftSplitInverseInPlace(float* re, float* im, int64_t n, const float* twiddles, float* work) {
    transform<true>(SplitBitReversedFirstPass<true>{re, im}, re, im, n, twiddles, work);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
