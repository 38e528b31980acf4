/*
 * Computes the maximum, the sample standard deviation, sums and dot products with plain loops.
 * Integer inputs are accumulated in int64_t and converted to double only at the end. Complex data
 * is interleaved as re, im, so n complex values span 2n elements. The anonymous templates hold the
 * loops, and the public wrappers choose the accumulator type S either by an explicit template
 * argument or by deduction from the type of their out pointer.
 */
#include "bench/kernels/variants/reduction_loops.h"

#include <cmath>

namespace variantbench {

// x[0] is read before the loop, so n must be at least 1; with n == 1 the result is x[0].
double loopMaxDouble(const double* x, int64_t n) {
    double m = x[0];
    for (int64_t i = 1; i < n; ++i) {
        m = m > x[i] ? m : x[i];
    }
    return m;
}

int16_t loopMaxInt16(const int16_t* x, int64_t n) {
    int16_t m = x[0];
    for (int64_t i = 1; i < n; ++i) {
        m = m > x[i] ? m : x[i];
    }
    return m;
}

namespace {
// The sample form (n sxx - sx^2) / (n (n - 1)): for x = {1, 3}, sx = 4, sxx = 10, d = 20 - 16 = 4,
// and sqrt(4 / 2) is about 1.414. With n <= 1, d is 0, so 0.0 is returned and n - 1 never becomes
// a divisor; a d pushed below zero by rounding also gives 0.0.
double deviationOf(double sx, double sxx, int64_t n) {
    const double dn = static_cast<double>(n);
    const double d = sxx * dn - sx * sx;
    return d > 0 ? std::sqrt(d / (dn * (dn - 1))) : 0.0;
}
} // namespace

double loopStdDevDouble(const double* x, int64_t n) {
    double sx = 0, sxx = 0;
    for (int64_t i = 0; i < n; ++i) {
        sx += x[i];
        sxx += x[i] * x[i];
    }
    return deviationOf(sx, sxx, n);
}

double loopStdDevInt16(const int16_t* x, int64_t n) {
    int64_t sx = 0, sxx = 0;
    for (int64_t i = 0; i < n; ++i) {
        sx += x[i];
        // The square is formed in int32_t, which holds the largest one, 32768^2 = 2^30, before it
        // is added to the int64_t sum.
        sxx += int32_t{x[i]} * x[i];
    }
    return deviationOf(static_cast<double>(sx), static_cast<double>(sxx), n);
}

double loopSumDouble(const double* x, int64_t n) {
    double s = 0;
    for (int64_t i = 0; i < n; ++i) {
        s += x[i];
    }
    return s;
}

double loopSumInt16(const int16_t* x, int64_t n) {
    int64_t s = 0;
    for (int64_t i = 0; i < n; ++i) {
        s += x[i];
    }
    return static_cast<double>(s);
}

namespace {

// Sums and dot products of interleaved complex data in an accumulator of
// type S (the plain forms of the kernels' quantities).
template <class S, class T>
void sumComplex(const T* x, int64_t n, S* out) {
    // The loop reads x[0] to x[2n - 1], with even indices going to re and odd ones to im.
    S re = 0, im = 0;
    for (int64_t i = 0; i < n; ++i) {
        re += x[2 * i];
        im += x[2 * i + 1];
    }
    out[0] = re;
    out[1] = im;
}

// Each operand is converted to S before the multiply, so the product is formed in S and not in the
// input types.
template <class S, class TA, class TB>
S dotReal(const TA* a, const TB* b, int64_t n) {
    S s = 0;
    for (int64_t i = 0; i < n; ++i) {
        s += static_cast<S>(a[i]) * static_cast<S>(b[i]);
    }
    return s;
}

// a is real with n elements while b is interleaved complex, so a[i] scales both b[2i] and b[2i +
// 1].
template <class S, class TA, class TB>
void dotRealComplex(const TA* a, const TB* b, int64_t n, S* out) {
    S re = 0, im = 0;
    for (int64_t i = 0; i < n; ++i) {
        re += static_cast<S>(a[i]) * static_cast<S>(b[2 * i]);
        im += static_cast<S>(a[i]) * static_cast<S>(b[2 * i + 1]);
    }
    out[0] = re;
    out[1] = im;
}

template <class S, class T>
void dotComplex(const T* a, const T* b, int64_t n, S* out) {
    S re = 0, im = 0;
    for (int64_t i = 0; i < n; ++i) {
        // The full complex product with no conjugate: (1 + 2i)(3 + 4i) gives re 3 - 8 = -5 and im
        // 4 + 6 = 10.
        const S ar = a[2 * i], ai = a[2 * i + 1], br = b[2 * i], bi = b[2 * i + 1];
        re += ar * br - ai * bi;
        im += ar * bi + ai * br;
    }
    out[0] = re;
    out[1] = im;
}

// The sum is kept exact in S, and only the two totals are converted to double.
template <class S, class T>
void sumComplexAs(const T* x, int64_t n, double* out) {
    S s[2];
    sumComplex(x, n, s);
    out[0] = static_cast<double>(s[0]);
    out[1] = static_cast<double>(s[1]);
}

} // namespace

void loopSumComplexInt16(const int16_t* x, int64_t n, double* out) { sumComplexAs<int64_t>(x, n, out); }
// S is deduced from out as double, so float parts are summed in double.
void loopSumComplexFloat(const float* x, int64_t n, double* out) { sumComplex(x, n, out); }
void loopSumComplexDouble(const double* x, int64_t n, double* out) { sumComplex(x, n, out); }
// Each operand is converted to double first; for the int32 forms below, a product above 2^53 is
// therefore rounded.
double loopDotFloatToDouble(const float* a, const float* b, int64_t n) { return dotReal<double>(a, b, n); }
void loopDotRealComplexFloatToDouble(const float* a, const float* b, int64_t n, double* out) {
    dotRealComplex(a, b, n, out);
}
void loopDotComplexFloatToDouble(const float* a, const float* b, int64_t n, double* out) { dotComplex(a, b, n, out); }
// S is deduced from out as float, so the accumulation stays in float.
void loopDotRealComplexFloat(const float* a, const float* b, int64_t n, float* out) { dotRealComplex(a, b, n, out); }
void loopDotComplexFloat(const float* a, const float* b, int64_t n, float* out) { dotComplex(a, b, n, out); }
double loopDotDouble(const double* a, const double* b, int64_t n) { return dotReal<double>(a, b, n); }
void loopDotRealComplexDouble(const double* a, const double* b, int64_t n, double* out) {
    dotRealComplex(a, b, n, out);
}
void loopDotComplexDouble(const double* a, const double* b, int64_t n, double* out) { dotComplex(a, b, n, out); }
double loopDotInt32(const int32_t* a, const int32_t* b, int64_t n) { return dotReal<double>(a, b, n); }
void loopDotRealComplexInt32(const int32_t* a, const int32_t* b, int64_t n, double* out) {
    dotRealComplex(a, b, n, out);
}
void loopDotComplexInt32(const int32_t* a, const int32_t* b, int64_t n, double* out) { dotComplex(a, b, n, out); }
double loopDotInt16Int32(const int16_t* a, const int32_t* b, int64_t n) { return dotReal<double>(a, b, n); }
// An int64_t accumulator holds each int16 product exactly.
int64_t loopDotInt16(const int16_t* a, const int16_t* b, int64_t n) { return dotReal<int64_t>(a, b, n); }
void loopDotRealComplexInt16(const int16_t* a, const int16_t* b, int64_t n, int64_t* out) {
    dotRealComplex(a, b, n, out);
}
void loopDotComplexInt16(const int16_t* a, const int16_t* b, int64_t n, int64_t* out) { dotComplex(a, b, n, out); }

} // namespace variantbench
