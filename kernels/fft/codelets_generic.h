#pragma once

// The butterfly networks of the codelets, written once over a complex value
// type: Cx below (one value, scalar code) or a register of two or four
// values (codelets_xmm.h, the Avx source). Every index and constant is fixed
// at compile time; the loops are unrolled completely, so each codelet is
// straight-line code. Internal linkage inside each set's namespace, so the
// copies built with different flags never meet in the link.

#include <cstdint>

#include "kernels/fft/codelets_constants.h"
#include "kernels/vector/simd.h"

#define SIMDKERNELS_UNROLL _Pragma("GCC unroll 16")
// Everything a codelet uses is inlined into it: no calls, whatever the
// optimisation level.
#define SIMDKERNELS_INLINE inline __attribute__((always_inline))

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

namespace FftK = FftCodeletConstants;

// cos and sin of 2 pi e / m, m dividing 64, from the quarter-wave table
// (zeros without a sign).
constexpr float negated(float v) { return v == 0.0f ? 0.0f : -v; }
constexpr float cosTurn(int e, int m) {
    const int j = ((e * (64 / m)) % 64 + 64) % 64;
    return j <= 16   ? FftK::kCosPi32[j]
           : j <= 32 ? negated(FftK::kCosPi32[32 - j])
           : j <= 48 ? negated(FftK::kCosPi32[j - 32])
                     : FftK::kCosPi32[64 - j];
}
constexpr float sinTurn(int e, int m) { return cosTurn(e * (64 / m) - 16, 64); }

// One complex value in scalar floats.
struct Cx {
    float re, im;
};
SIMDKERNELS_INLINE Cx add(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
SIMDKERNELS_INLINE Cx sub(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
SIMDKERNELS_INLINE Cx mulReal(Cx a, float r) { return {a.re * r, a.im * r}; }
SIMDKERNELS_INLINE float mulReal(float a, float r) { return a * r; }
// Times -i forward, +i inverse: a swap and one sign, no multiplication.
template <bool Inv>
SIMDKERNELS_INLINE Cx mulI(Cx a) {
    return Inv ? Cx{-a.im, a.re} : Cx{a.im, -a.re};
}
// Times cos - i sin forward, cos + i sin inverse, as v c + swap(v) (s, -s):
// the form the vector types use lane by lane.
template <bool Inv>
SIMDKERNELS_INLINE Cx rotate(Cx a, float c, float s) {
    const float sr = Inv ? -s : s;
    return {a.re * c + a.im * sr, a.im * c + a.re * -sr};
}

// Where a scaled twin multiplies: nowhere (plain), once per value of the
// first butterfly stage, or once per output just before its store.
enum class Scaling { None, FirstStage, Output };

template <Scaling S>
SIMDKERNELS_INLINE float atFirstStage(float v, float scale) {
    if constexpr (S == Scaling::FirstStage) {
        return v * scale;
    } else {
        return v;
    }
}
template <Scaling S, class T>
SIMDKERNELS_INLINE T atOutput(T v, float scale) {
    if constexpr (S == Scaling::Output) {
        return mulReal(v, scale);
    } else {
        return v;
    }
}

// a times W_M^e (its conjugate when Inv), W_M = e^{-2 pi i / M}: nothing for
// 1, a swap for -i, two multiplications by sqrt(1/2) for the odd eighths.
template <bool Inv, int M, class C>
SIMDKERNELS_INLINE C twiddle(C a, int e) {
    e %= M;
    if (e == 0) {
        return a;
    }
    if (4 * e == M) {
        return mulI<Inv>(a);
    }
    if (8 * e == M) {
        return mulReal(add(a, mulI<Inv>(a)), FftK::kCosPi32[8]);
    }
    if (8 * e == 3 * M) {
        return mulReal(sub(mulI<Inv>(a), a), FftK::kCosPi32[8]);
    }
    return rotate<Inv>(a, cosTurn(e, M), sinTurn(e, M));
}

// The DFT of Q values after its first stage a_m = z_m + z_{m+Q/2},
// b_m = z_m - z_{m+Q/2} (m < Q/2), in natural order into y.
template <bool Inv, int Q, class C>
SIMDKERNELS_INLINE void dftAfterFirstStage(const C* a, const C* b, C* y) {
    static_assert(Q == 2 || Q == 4 || Q == 8, "2, 4 or 8 points");
    if constexpr (Q == 2) {
        y[0] = a[0];
        y[1] = b[0];
    } else if constexpr (Q == 4) {
        const C d = mulI<Inv>(b[1]);
        y[0] = add(a[0], a[1]);
        y[2] = sub(a[0], a[1]);
        y[1] = add(b[0], d);
        y[3] = sub(b[0], d);
    } else {
        // Even outputs: the 4-point formulas on a.
        const C e0 = add(a[0], a[2]);
        const C e1 = add(a[1], a[3]);
        const C f0 = sub(a[0], a[2]);
        const C f1 = mulI<Inv>(sub(a[1], a[3]));
        y[0] = add(e0, e1);
        y[4] = sub(e0, e1);
        y[2] = add(f0, f1);
        y[6] = sub(f0, f1);
        // Odd outputs: c0 = b0 - i b2, c1 = b1 - i b3, c2 = b0 + i b2,
        // c3 = b1 + i b3 (forward), then W_8 and W_8^3.
        const C g2 = mulI<Inv>(b[2]);
        const C g3 = mulI<Inv>(b[3]);
        const C c0 = add(b[0], g2);
        const C c2 = sub(b[0], g2);
        const C w1 = twiddle<Inv, 8>(add(b[1], g3), 1);
        const C w3 = twiddle<Inv, 8>(sub(b[1], g3), 3);
        y[1] = add(c0, w1);
        y[5] = sub(c0, w1);
        y[3] = add(c2, w3);
        y[7] = sub(c2, w3);
    }
}

// In-place DFT of Q values (1 to 16), natural order. 16 points: radix 4,
// the twiddles W_16^{m k}, radix 4.
template <bool Inv, int Q, class C>
SIMDKERNELS_INLINE void dft(C* z) {
    if constexpr (Q == 16) {
        C t[4][4];
        SIMDKERNELS_UNROLL
        for (int m = 0; m < 4; ++m) {
            C u[4] = {z[m], z[m + 4], z[m + 8], z[m + 12]};
            dft<Inv, 4>(u);
            SIMDKERNELS_UNROLL
            for (int k = 0; k < 4; ++k) {
                t[k][m] = twiddle<Inv, 16>(u[k], m * k);
            }
        }
        SIMDKERNELS_UNROLL
        for (int k = 0; k < 4; ++k) {
            dft<Inv, 4>(t[k]);
            SIMDKERNELS_UNROLL
            for (int q = 0; q < 4; ++q) {
                z[k + 4 * q] = t[k][q];
            }
        }
    } else if constexpr (Q > 1) {
        C a[Q / 2], b[Q / 2];
        SIMDKERNELS_UNROLL
        for (int m = 0; m < Q / 2; ++m) {
            a[m] = add(z[m], z[m + Q / 2]);
            b[m] = sub(z[m], z[m + Q / 2]);
        }
        dftAfterFirstStage<Inv, Q>(a, b, z);
    }
}

// ---------------------------------------------------------------------------
// Real codelets, N = 1 to 32 samples, scalar code.

// Forward: x (N samples) to the PackedSpectrum out. Orders from 4 split off
// the odd bins: s_n = x_n + x_{n+N/2} gives the even bins as the transform
// of half the size, d_n = x_n - x_{n+N/2} the bins 4j + 1 as the N/4-point
// complex DFT of (d_n - i d_{n+N/4}) W_N^n. Order 3 is that split written
// out, each output by its own formula: the generic form reaches bins 1 and
// 3 through negations that can flip the sign of a zero result. S applies
// to s and d only.
template <int N, Scaling S>
SIMDKERNELS_INLINE void realForwardNetwork(const float* x, float* out, float scale) {
    if constexpr (N == 1) {
        out[0] = atFirstStage<S>(x[0], scale);
    } else if constexpr (N == 2) {
        out[0] = atFirstStage<S>(x[0] + x[1], scale);
        out[1] = atFirstStage<S>(x[0] - x[1], scale);
    } else if constexpr (N == 4) {
        const float a = atFirstStage<S>(x[0] + x[2], scale);
        const float b = atFirstStage<S>(x[1] + x[3], scale);
        const float c = atFirstStage<S>(x[0] - x[2], scale);
        const float d = atFirstStage<S>(x[3] - x[1], scale);
        out[0] = a + b;
        out[1] = a - b;
        out[2] = c;
        out[3] = d;
    } else if constexpr (N == 8) {
        const float a = atFirstStage<S>(x[0] + x[4], scale);
        const float b = atFirstStage<S>(x[0] - x[4], scale);
        const float c = atFirstStage<S>(x[2] + x[6], scale);
        const float d = atFirstStage<S>(x[2] - x[6], scale);
        const float e = atFirstStage<S>(x[1] + x[5], scale);
        const float f = atFirstStage<S>(x[1] - x[5], scale);
        const float g = atFirstStage<S>(x[3] + x[7], scale);
        const float h = atFirstStage<S>(x[3] - x[7], scale);
        const float u = (f - h) * FftK::kCosPi32[8];
        const float v = (f + h) * FftK::kCosPi32[8];
        const float ac = a + c, eg = e + g;
        out[0] = ac + eg;
        out[1] = ac - eg;
        out[2] = b + u;
        out[3] = -(d + v);
        out[4] = a - c;
        out[5] = g - e;
        out[6] = b - u;
        out[7] = d - v;
    } else {
        constexpr int H = N / 2;
        constexpr int Q = N / 4;
        float s[H], d[H], even[H];
        SIMDKERNELS_UNROLL
        for (int n = 0; n < H; ++n) {
            s[n] = atFirstStage<S>(x[n] + x[n + H], scale);
            d[n] = atFirstStage<S>(x[n] - x[n + H], scale);
        }
        realForwardNetwork<H, Scaling::None>(s, even, 1.0f);
        out[0] = even[0];
        out[1] = even[1];
        SIMDKERNELS_UNROLL
        for (int m = 1; m < Q; ++m) {
            out[4 * m] = even[2 * m];
            out[4 * m + 1] = even[2 * m + 1];
        }
        Cx p[Q];
        SIMDKERNELS_UNROLL
        for (int n = 0; n < Q; ++n) {
            p[n] = twiddle<false, N>(Cx{d[n], -d[n + Q]}, n);
        }
        dft<false, Q>(p);
        // Output j is X_{4j+1}; above N/2 the conjugate of bin N - 4j - 1.
        SIMDKERNELS_UNROLL
        for (int j = 0; j < Q; ++j) {
            const int k = 4 * j + 1;
            if (k < H) {
                out[2 * k] = p[j].re;
                out[2 * k + 1] = p[j].im;
            } else {
                out[2 * (N - k)] = p[j].re;
                out[2 * (N - k) + 1] = -p[j].im;
            }
        }
    }
}

// First stage of the inverse (N >= 4): X_0 +- X_{N/2}, 2 X_{N/4}, and for
// k = 1 .. N/4 - 1 the sums and differences of the parts of X_k, X_{N/2-k}.
template <int N>
struct InverseStage {
    float t0, t1, r2, i2;
    float sr[N / 4], dr[N / 4], si[N / 4], di[N / 4]; // entries 1 .. N/4 - 1
};

template <int N, Scaling S>
SIMDKERNELS_INLINE InverseStage<N> inverseFirstStage(const float* X, float scale) {
    InverseStage<N> st{};
    st.t0 = atFirstStage<S>(X[0] + X[1], scale);
    st.t1 = atFirstStage<S>(X[0] - X[1], scale);
    st.r2 = atFirstStage<S>(X[N / 2] + X[N / 2], scale);
    st.i2 = atFirstStage<S>(X[N / 2 + 1] + X[N / 2 + 1], scale);
    SIMDKERNELS_UNROLL
    for (int k = 1; k < N / 4; ++k) {
        st.sr[k] = atFirstStage<S>(X[2 * k] + X[N - 2 * k], scale);
        st.dr[k] = atFirstStage<S>(X[2 * k] - X[N - 2 * k], scale);
        st.si[k] = atFirstStage<S>(X[2 * k + 1] + X[N - 2 * k + 1], scale);
        st.di[k] = atFirstStage<S>(X[2 * k + 1] - X[N - 2 * k + 1], scale);
    }
    return st;
}

// The first stage of the even bins' half-size transform: a subset.
template <int N>
SIMDKERNELS_INLINE InverseStage<N / 2> evenHalf(const InverseStage<N>& st) {
    InverseStage<N / 2> e{};
    e.t0 = st.t0;
    e.t1 = st.t1;
    e.r2 = st.r2;
    e.i2 = st.i2;
    SIMDKERNELS_UNROLL
    for (int k = 1; k < N / 8; ++k) {
        e.sr[k] = st.sr[2 * k];
        e.dr[k] = st.dr[2 * k];
        e.si[k] = st.si[2 * k];
        e.di[k] = st.di[2 * k];
    }
    return e;
}

// 2 u conj(W_N^n). At 8 samples the doubling is folded into sqrt(2) for
// the rotation by sqrt(1/2) (sqrt(2) is exactly twice that constant, so
// the bits are the same either way); larger orders double after rotating.
template <int N>
SIMDKERNELS_INLINE Cx doubledInverseTwiddle(Cx u, int n) {
    if (N == 8 && n == 1) {
        return mulReal(add(u, mulI<true>(u)), FftK::kSqrt2);
    }
    const Cx q = twiddle<true, N>(u, n);
    return {q.re + q.re, q.im + q.im};
}

// Inverse from the first stage: y_n = e_n + o_n, y_{n+N/2} = e_n - o_n, e
// the half-size inverse of the even bins, o_n = 2 Re q_n and
// o_{n+N/4} = -2 Im q_n, q_n = W_N^-n times the N/4-point inverse complex DFT
// of X_1, X_5, X_9, ... (a bin above N/2 the conjugate of its mirror).
template <int N>
SIMDKERNELS_INLINE void realInverseNetwork(const InverseStage<N>& st, float* y) {
    if constexpr (N == 4) {
        y[0] = st.t0 + st.r2;
        y[2] = st.t0 - st.r2;
        y[1] = st.t1 - st.i2;
        y[3] = st.t1 + st.i2;
    } else {
        constexpr int H = N / 2;
        constexpr int Q = N / 4;
        float e[H];
        realInverseNetwork<H>(evenHalf(st), e);
        // The first stage of the complex DFT pairs X_k (k = 4m + 1) with
        // conj X_{N/2-k}: the stage sums of k, or of N/2 - k when k > N/4.
        Cx a[Q / 2], b[Q / 2], u[Q];
        SIMDKERNELS_UNROLL
        for (int m = 0; m < Q / 2; ++m) {
            const int k = 4 * m + 1;
            if (k < Q) {
                a[m] = Cx{st.sr[k], st.di[k]};
                b[m] = Cx{st.dr[k], st.si[k]};
            } else {
                a[m] = Cx{st.sr[H - k], -st.di[H - k]};
                b[m] = Cx{-st.dr[H - k], st.si[H - k]};
            }
        }
        dftAfterFirstStage<true, Q>(a, b, u);
        SIMDKERNELS_UNROLL
        for (int n = 0; n < Q; ++n) {
            const Cx o = doubledInverseTwiddle<N>(u[n], n);
            y[n] = e[n] + o.re;
            y[n + H] = e[n] - o.re;
            y[n + Q] = e[n + Q] - o.im;
            y[n + Q + H] = e[n + Q] + o.im;
        }
    }
}

// A real codelet of N samples: every input read before the first store.
template <int N>
struct RealCodelet {
    template <bool Inv, Scaling S>
    SIMDKERNELS_INLINE static void run(const float* src, float* dst, float scale) {
        float x[N], y[N];
        SIMDKERNELS_UNROLL
        for (int i = 0; i < N; ++i) {
            x[i] = src[i];
        }
        if constexpr (N <= 2 || !Inv) {
            // Orders 0 and 1 are their own inverses.
            realForwardNetwork<N, S>(x, y, scale);
        } else {
            realInverseNetwork<N>(inverseFirstStage<N, S>(x, scale), y);
        }
        SIMDKERNELS_UNROLL
        for (int i = 0; i < N; ++i) {
            dst[i] = atOutput<S>(y[i], scale);
        }
    }
};

// Complex codelets of 1 and 2 points, scalar code.
template <int P>
struct ScalarComplexCodelet {
    template <bool Inv, Scaling S>
    SIMDKERNELS_INLINE static void run(const float* src, float* dst, float scale) {
        Cx z[P];
        SIMDKERNELS_UNROLL
        for (int i = 0; i < P; ++i) {
            z[i] = Cx{src[2 * i], src[2 * i + 1]};
        }
        dft<Inv, P>(z);
        SIMDKERNELS_UNROLL
        for (int i = 0; i < P; ++i) {
            const Cx v = atOutput<S>(z[i], scale);
            dst[2 * i] = v.re;
            dst[2 * i + 1] = v.im;
        }
    }
};

// ---------------------------------------------------------------------------
// Complex codelets of M = 4 S points on registers of V::kValues values
// (V: two values in 128 bits, or four in 256 bits). Register (i, p) holds
// z_{m + iS} for the V::kValues values of m from p V::kValues. A 4-point
// layer over i, the twiddles W_M^{m k} lane by lane, a transpose of each
// square block, an S-point layer across the registers; output q of group g
// holds Y_{4q + g V::kValues ..}, so the stores run in natural order.

// v times W_M^{(m + l) k} in lane l (conjugates when Inv), as
// v C + swap(v) S; lanes whose twiddle is 1 or -i multiply by 1 and 0.
template <bool Inv, int M, class V>
SIMDKERNELS_INLINE V laneTwiddle(V v, int m, int k) {
    constexpr int L = V::kValues;
    float c[2 * L], s[2 * L];
    SIMDKERNELS_UNROLL
    for (int l = 0; l < L; ++l) {
        const int e = (m + l) * k;
        const float sn = Inv ? negated(sinTurn(e, M)) : sinTurn(e, M);
        c[2 * l] = c[2 * l + 1] = cosTurn(e, M);
        s[2 * l] = sn;
        s[2 * l + 1] = negated(sn);
    }
    return rotateLanes(v, V::fromFloats(c), V::fromFloats(s));
}

template <class V, int M, bool Inv, Scaling S, bool Aligned>
SIMDKERNELS_INLINE void radix4Network(const float* src, float* dst, float scale) {
    constexpr int L = V::kValues;
    constexpr int Sz = M / 4;
    constexpr int P = Sz / L;
    constexpr int G = 4 / L;
    V x[4][P];
    SIMDKERNELS_UNROLL
    for (int i = 0; i < 4; ++i) {
        SIMDKERNELS_UNROLL
        for (int p = 0; p < P; ++p) {
            x[i][p] = V::template load<Aligned>(src + 2 * (i * Sz + p * L));
        }
    }
    V t[Sz][G];
    SIMDKERNELS_UNROLL
    for (int p = 0; p < P; ++p) {
        V a[4] = {x[0][p], x[1][p], x[2][p], x[3][p]};
        dft<Inv, 4>(a);
        SIMDKERNELS_UNROLL
        for (int k = 1; k < 4; ++k) {
            a[k] = laneTwiddle<Inv, M>(a[k], p * L, k);
        }
        SIMDKERNELS_UNROLL
        for (int g = 0; g < G; ++g) {
            V block[L];
            SIMDKERNELS_UNROLL
            for (int j = 0; j < L; ++j) {
                block[j] = a[g * L + j];
            }
            transposeBlock(block);
            SIMDKERNELS_UNROLL
            for (int l = 0; l < L; ++l) {
                t[p * L + l][g] = block[l];
            }
        }
    }
    SIMDKERNELS_UNROLL
    for (int g = 0; g < G; ++g) {
        V col[Sz];
        SIMDKERNELS_UNROLL
        for (int m = 0; m < Sz; ++m) {
            col[m] = t[m][g];
        }
        dft<Inv, Sz>(col);
        SIMDKERNELS_UNROLL
        for (int q = 0; q < Sz; ++q) {
            V::template store<Aligned>(dst + 2 * (4 * q + g * L), atOutput<S>(col[q], scale));
        }
    }
}

// Whole-register accesses when src and dst are both aligned to the register
// size, smaller pieces otherwise; the same arithmetic on both paths.
template <class V, int M>
struct Radix4Codelet {
    template <bool Inv, Scaling S>
    SIMDKERNELS_INLINE static void run(const float* src, float* dst, float scale) {
        if (((addr(src) | addr(dst)) & (V::kBytes - 1)) == 0) {
            radix4Network<V, M, Inv, S, true>(src, dst, scale);
        } else {
            radix4Network<V, M, Inv, S, false>(src, dst, scale);
        }
    }
};

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels

// The plain and scaled members of both directions of one codelet; SCALING
// is where the scaled twins multiply.
#define SIMDKERNELS_CODELETS(CODELET, SCALING, FORWARD, FORWARD_SCALED, INVERSE, INVERSE_SCALED) \
    void FORWARD(const float* src, float* dst) {                                                 \
        CODELET::run<false, Scaling::None>(src, dst, 1.0f);                                      \
    }                                                                                            \
    void FORWARD_SCALED(const float* src, float* dst, float scale) {                             \
        CODELET::run<false, SCALING>(src, dst, scale);                                           \
    }                                                                                            \
    void INVERSE(const float* src, float* dst) { CODELET::run<true, Scaling::None>(src, dst, 1.0f); } \
    void INVERSE_SCALED(const float* src, float* dst, float scale) {                             \
        CODELET::run<true, SCALING>(src, dst, scale);                                            \
    }

// The 1- and 2-point members, real and complex, which serve both
// directions; the plain 1-point ones are Avx::fftReal1 and Avx::fftComplex1.
#define SIMDKERNELS_SMALL_CODELETS(REAL_SCALING, REAL1_SCALED, REAL2, REAL2_SCALED, COMPLEX1_SCALED, COMPLEX2, \
                                   COMPLEX2_SCALED)                                                          \
    void REAL1_SCALED(const float* src, float* dst, float scale) {                                           \
        RealCodelet<1>::run<false, REAL_SCALING>(src, dst, scale);                                           \
    }                                                                                                        \
    void REAL2(const float* src, float* dst) { RealCodelet<2>::run<false, Scaling::None>(src, dst, 1.0f); }  \
    void REAL2_SCALED(const float* src, float* dst, float scale) {                                           \
        RealCodelet<2>::run<false, REAL_SCALING>(src, dst, scale);                                           \
    }                                                                                                        \
    void COMPLEX1_SCALED(const float* src, float* dst, float scale) {                                        \
        ScalarComplexCodelet<1>::run<false, Scaling::Output>(src, dst, scale);                               \
    }                                                                                                        \
    void COMPLEX2(const float* src, float* dst) {                                                            \
        ScalarComplexCodelet<2>::run<false, Scaling::None>(src, dst, 1.0f);                                  \
    }                                                                                                        \
    void COMPLEX2_SCALED(const float* src, float* dst, float scale) {                                        \
        ScalarComplexCodelet<2>::run<false, Scaling::Output>(src, dst, scale);                               \
    }
