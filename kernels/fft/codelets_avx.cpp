// The Avx codelets and table. The 16-, 32- and 64-point complex members run
// on four complex values per 256-bit register; Avx::fftReal1 and
// Avx::fftComplex1, which the SSE tables hold too, are in codelets_shared.cpp.

#include "kernels/fft/codelets_xmm.h"
#include "kernels/fft/fft_codelets.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// Four complex values per 256-bit register, interleaved as re, im pairs. kBytes is the alignment
// that Radix4Codelet requires of both src and dst before it takes the aligned path.
struct C4 {
    __m256 v;
    static constexpr int kValues = 4;
    static constexpr uintptr_t kBytes = 32;
    // _mm256_setr_ps keeps the given order, so f[2l] and f[2l + 1] become the real and imaginary
    // parts of value l. laneTwiddle builds its c and s tables to match this layout.
    SIMDKERNELS_INLINE static C4 fromFloats(const float* f) { return {_mm256_setr_ps(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7])}; }
    // Aligned: 32-byte accesses; otherwise 16-byte pieces.
    template <bool Aligned>
    SIMDKERNELS_INLINE static C4 load(const float* p) {
        if constexpr (Aligned) {
            return {_mm256_load_ps(p)};
        } else {
            // Two 16-byte loads: values 0 and 1 from p go to the low half, and values 2 and 3 from
            // p + 4 go to the high half.
            return {_mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(p)), _mm_loadu_ps(p + 4), 1)};
        }
    }
    template <bool Aligned>
    SIMDKERNELS_INLINE static void store(float* p, C4 a) {
        if constexpr (Aligned) {
            _mm256_store_ps(p, a.v);
        } else {
            // This mirrors the unaligned load, storing the low half at p and the high half at p +
            // 4.
            _mm_storeu_ps(p, _mm256_castps256_ps128(a.v));
            _mm_storeu_ps(p + 4, _mm256_extractf128_ps(a.v, 1));
        }
    }
};

// XOR with this mask flips the sign of only the lanes that hold -0.0 (real lanes for even,
// imaginary lanes for odd). Zeros get a signed result this way, as in scalar negation.
SIMDKERNELS_INLINE __m256 signLanes8(bool even, bool odd) {
    const float e = even ? -0.0f : 0.0f;
    const float o = odd ? -0.0f : 0.0f;
    return _mm256_setr_ps(e, o, e, o, e, o, e, o);
}
// 0xB1 selects lanes 1, 0, 3, 2 within each 128-bit half, which swaps the real and imaginary parts
// of every value.
SIMDKERNELS_INLINE __m256 swapParts(__m256 v) { return _mm256_permute_ps(v, 0xB1); }

SIMDKERNELS_INLINE C4 add(C4 a, C4 b) { return {_mm256_add_ps(a.v, b.v)}; }
SIMDKERNELS_INLINE C4 sub(C4 a, C4 b) { return {_mm256_sub_ps(a.v, b.v)}; }
SIMDKERNELS_INLINE C4 mulReal(C4 a, float r) { return {_mm256_mul_ps(a.v, _mm256_set1_ps(r))}; }
template <bool Inv>
SIMDKERNELS_INLINE C4 mulI(C4 a) {
    // Forward flips the odd lanes, giving (im, -re), which is times -i. Inverse flips the even
    // lanes, giving (-im, re), which is times +i. Both match the scalar mulI.
    return {_mm256_xor_ps(swapParts(a.v), signLanes8(Inv, !Inv))};
}
// Per value, re' = re c + im s_even and im' = im c + re s_odd. With s laid out as (sr, -sr), this
// is multiplication by c - i sr.
SIMDKERNELS_INLINE C4 rotateLanes(C4 a, C4 c, C4 s) {
    return {_mm256_add_ps(_mm256_mul_ps(a.v, c.v), _mm256_mul_ps(swapParts(a.v), s.v))};
}
template <bool Inv>
SIMDKERNELS_INLINE C4 rotate(C4 a, float c, float s) {
    // Example: forward with c = 0 and s = 1 gives (im, -re), that is times -i. Inverse negates s
    // and so multiplies by the conjugate.
    const float sr = Inv ? -s : s;
    return rotateLanes(a, C4{_mm256_set1_ps(c)}, C4{_mm256_setr_ps(sr, -sr, sr, -sr, sr, -sr, sr, -sr)});
}
// Four registers of four values each: value j of register i to value i of
// register j.
SIMDKERNELS_INLINE void transposeBlock(C4 (&b)[4]) {
    // A complex value is 64 bits, so viewing each register as four doubles moves whole values
    // without splitting real from imaginary parts. The unpacks work within 128-bit halves, so t0
    // is (r0[0], r1[0], r0[2], r1[2]).
    const __m256d r0 = _mm256_castps_pd(b[0].v), r1 = _mm256_castps_pd(b[1].v);
    const __m256d r2 = _mm256_castps_pd(b[2].v), r3 = _mm256_castps_pd(b[3].v);
    const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
    const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
    // 0x20 joins the low halves of its operands, giving values (r0[0], r1[0], r2[0], r3[0]). 0x31
    // below joins the high halves, giving the rows for values 2 and 3.
    b[0].v = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x20));
    b[1].v = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x20));
    b[2].v = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x31));
    b[3].v = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x31));
}

// The 256-bit members leave the upper register halves clean for SSE code.
template <int M>
struct WideCodelet {
    template <bool Inv, Scaling S>
    SIMDKERNELS_INLINE static void run(const float* src, float* dst, float scale) {
        // The guard is declared before the network runs, so its lifetime spans every 256-bit
        // operation of the call.
        const UpperHalvesCleared clean;
        // With four values per register, radix4Network has one group and M/16 registers per row.
        // For example, M = 32 gives two registers per row and an 8-point second layer.
        Radix4Codelet<C4, M>::template run<Inv, S>(src, dst, scale);
    }
};

} // namespace

// Every scaled member in this file uses Scaling::Output and multiplies each result just before its
// store. The plain members pass a scale of 1.0f that is never applied.
SIMDKERNELS_SMALL_CODELETS(Scaling::Output, fftReal1Scaled, fftReal2, fftReal2Scaled, fftComplex1Scaled, fftComplex2,
                           fftComplex2Scaled)
SIMDKERNELS_CODELETS(RealCodelet<4>, Scaling::Output, fftReal4Forward, fftReal4ForwardScaled, fftReal4Inverse,
                     fftReal4InverseScaled)
SIMDKERNELS_CODELETS(RealCodelet<8>, Scaling::Output, fftReal8Forward, fftReal8ForwardScaled, fftReal8Inverse,
                     fftReal8InverseScaled)
SIMDKERNELS_CODELETS(RealCodelet<16>, Scaling::Output, fftReal16Forward, fftReal16ForwardScaled, fftReal16Inverse,
                     fftReal16InverseScaled)
SIMDKERNELS_CODELETS(RealCodelet<32>, Scaling::Output, fftReal32Forward, fftReal32ForwardScaled, fftReal32Inverse,
                     fftReal32InverseScaled)
SIMDKERNELS_CODELETS(Complex4Codelet, Scaling::Output, fftComplex4Forward, fftComplex4ForwardScaled,
                     fftComplex4Inverse, fftComplex4InverseScaled)
SIMDKERNELS_CODELETS(Complex8Codelet, Scaling::Output, fftComplex8Forward, fftComplex8ForwardScaled,
                     fftComplex8Inverse, fftComplex8InverseScaled)
SIMDKERNELS_CODELETS(WideCodelet<16>, Scaling::Output, fftComplex16Forward, fftComplex16ForwardScaled,
                     fftComplex16Inverse, fftComplex16InverseScaled)
SIMDKERNELS_CODELETS(WideCodelet<32>, Scaling::Output, fftComplex32Forward, fftComplex32ForwardScaled,
                     fftComplex32Inverse, fftComplex32InverseScaled)
SIMDKERNELS_CODELETS(WideCodelet<64>, Scaling::Output, fftComplex64Forward, fftComplex64ForwardScaled,
                     fftComplex64Inverse, fftComplex64InverseScaled)

const AvxFftCodeletTable fftCodelets = {
    {{fftReal1, fftReal2, fftReal4Forward, fftReal8Forward, fftReal16Forward, fftReal32Forward},
     {fftReal1Scaled, fftReal2Scaled, fftReal4ForwardScaled, fftReal8ForwardScaled, fftReal16ForwardScaled,
      fftReal32ForwardScaled},
     {fftComplex1, fftComplex2, fftComplex4Forward, fftComplex8Forward, fftComplex16Forward, fftComplex32Forward,
      fftComplex64Forward},
     {fftComplex1Scaled, fftComplex2Scaled, fftComplex4ForwardScaled, fftComplex8ForwardScaled,
      fftComplex16ForwardScaled, fftComplex32ForwardScaled, fftComplex64ForwardScaled}},
    {{fftReal1, fftReal2, fftReal4Inverse, fftReal8Inverse, fftReal16Inverse, fftReal32Inverse},
     {fftReal1Scaled, fftReal2Scaled, fftReal4InverseScaled, fftReal8InverseScaled, fftReal16InverseScaled,
      fftReal32InverseScaled},
     {fftComplex1, fftComplex2, fftComplex4Inverse, fftComplex8Inverse, fftComplex16Inverse, fftComplex32Inverse,
      fftComplex64Inverse},
     {fftComplex1Scaled, fftComplex2Scaled, fftComplex4InverseScaled, fftComplex8InverseScaled,
      fftComplex16InverseScaled, fftComplex32InverseScaled, fftComplex64InverseScaled}}};

} // namespace KERNEL_SET
} // namespace SimdKernels
