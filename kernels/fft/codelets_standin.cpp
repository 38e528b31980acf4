// TEMPORARY STAND-IN for the Avx codelet table, so that the entry points
// can run orders 0 to 7 end to end before the real codelets exist: plain
// scalar DFT loops in double precision, rounded to float, in the table's
// order. Neither fast nor the real routines; remove this file when the
// codelets arrive.

#include <cmath>
#include <cstring>

#include "kernels/fft/fft_codelets.h"

namespace SimdKernels {
namespace Avx {

namespace {

// e^(-+2 pi i m / n) for m = 0 .. n - 1.
struct Roots {
    double c[64], s[64];
    explicit Roots(int n) {
        for (int m = 0; m < n; ++m) {
            c[m] = std::cos(2.0 * M_PI * m / n);
            s[m] = std::sin(2.0 * M_PI * m / n);
        }
    }
};

// N real samples to the packed spectrum, or back (x[n] = sum_k X[k] e^{+i}).
template <int N, bool kInverse>
void realDft(const float* src, float* dst, float scale, bool scaled) {
    float in[N];
    std::memcpy(in, src, sizeof in);
    float out[N];
    if (N == 1) {
        out[0] = in[0];
    } else if (N == 2) {
        out[0] = in[0] + in[1];
        out[1] = in[0] - in[1];
    } else if (!kInverse) {
        const Roots r(N);
        for (int k = 0; k <= N / 2; ++k) {
            double re = 0.0, im = 0.0;
            for (int j = 0; j < N; ++j) {
                re += in[j] * r.c[(j * k) % N];
                im -= in[j] * r.s[(j * k) % N];
            }
            if (k == 0) {
                out[0] = static_cast<float>(re);
            } else if (k == N / 2) {
                out[1] = static_cast<float>(re);
            } else {
                out[2 * k] = static_cast<float>(re);
                out[2 * k + 1] = static_cast<float>(im);
            }
        }
    } else {
        const Roots r(N);
        for (int n = 0; n < N; ++n) {
            double x = double(in[0]) + ((n & 1) ? -double(in[1]) : double(in[1]));
            for (int k = 1; k < N / 2; ++k) {
                x += 2.0 * (in[2 * k] * r.c[(n * k) % N] - in[2 * k + 1] * r.s[(n * k) % N]);
            }
            out[n] = static_cast<float>(x);
        }
    }
    for (int i = 0; i < N; ++i) {
        if (scaled) {
            out[i] *= scale;
        }
    }
    std::memcpy(dst, out, sizeof out);
}

template <int P, bool kInverse>
void complexDft(const float* src, float* dst, float scale, bool scaled) {
    float in[2 * P];
    std::memcpy(in, src, sizeof in);
    float out[2 * P];
    if (P == 1) {
        out[0] = in[0];
        out[1] = in[1];
    } else {
        const Roots r(P);
        const double sign = kInverse ? 1.0 : -1.0;
        for (int k = 0; k < P; ++k) {
            double re = 0.0, im = 0.0;
            for (int j = 0; j < P; ++j) {
                const double c = r.c[(j * k) % P], s = sign * r.s[(j * k) % P];
                re += in[2 * j] * c - in[2 * j + 1] * s;
                im += in[2 * j] * s + in[2 * j + 1] * c;
            }
            out[2 * k] = static_cast<float>(re);
            out[2 * k + 1] = static_cast<float>(im);
        }
    }
    for (int i = 0; i < 2 * P; ++i) {
        if (scaled) {
            out[i] *= scale;
        }
    }
    std::memcpy(dst, out, sizeof out);
}

template <int N, bool I>
void real(const float* src, float* dst) { realDft<N, I>(src, dst, 1.0f, false); }
template <int N, bool I>
void realScaled(const float* src, float* dst, float scale) { realDft<N, I>(src, dst, scale, true); }
template <int P, bool I>
void cplx(const float* src, float* dst) { complexDft<P, I>(src, dst, 1.0f, false); }
template <int P, bool I>
void cplxScaled(const float* src, float* dst, float scale) { complexDft<P, I>(src, dst, scale, true); }

template <bool I>
constexpr FftCodeletHalf<7> half() {
    return {{real<1, I>, real<2, I>, real<4, I>, real<8, I>, real<16, I>, real<32, I>},
            {realScaled<1, I>, realScaled<2, I>, realScaled<4, I>, realScaled<8, I>, realScaled<16, I>,
             realScaled<32, I>},
            {cplx<1, I>, cplx<2, I>, cplx<4, I>, cplx<8, I>, cplx<16, I>, cplx<32, I>, cplx<64, I>},
            {cplxScaled<1, I>, cplxScaled<2, I>, cplxScaled<4, I>, cplxScaled<8, I>, cplxScaled<16, I>,
             cplxScaled<32, I>, cplxScaled<64, I>}};
}

} // namespace

const AvxFftCodeletTable fftCodelets = {half<false>(), half<true>()};

} // namespace Avx
} // namespace SimdKernels
