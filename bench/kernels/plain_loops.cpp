/*
 * Scalar versions of every kernel the benchmarks compare against, each a plain index loop over n
 * elements that the compiler is left to vectorise. Element-wise loops update a in place from the
 * other arguments. The reductions return their result, and the index searches also write the value
 * they found through out.
 */
#include "bench/kernels/plain_loops.h"

#include <cmath>

namespace kernelbench {
void loopSetZero(float* a, int32_t n) { for (int32_t i = 0; i < n; ++i) a[i] = 0.0f; }
void loopThresholdBelow(float* a, int32_t n, float level, float value) {
    // Keeps a[i] when it is at least level and otherwise stores value. With 1.2 and 1.3, 1.1
    // becomes 1.3 and 1.25 stays. A NaN fails the comparison and becomes value.
    for (int32_t i = 0; i < n; ++i) a[i] = level <= a[i] ? a[i] : value;
}
void loopThresholdAbove(float* a, int32_t n, float level, float value) {
    // Here a NaN fails the comparison and is kept.
    for (int32_t i = 0; i < n; ++i) a[i] = a[i] > level ? value : a[i];
}
void loopAddConst(float c, float* a, int32_t n) { for (int32_t i = 0; i < n; ++i) a[i] += c; }
void loopMulConst(float c, float* a, int32_t n) { for (int32_t i = 0; i < n; ++i) a[i] *= c; }
void loopAdd(const float* s, float* a, int32_t n) { for (int32_t i = 0; i < n; ++i) a[i] += s[i]; }
void loopSub(const float* s, float* a, int32_t n) { for (int32_t i = 0; i < n; ++i) a[i] -= s[i]; }
void loopMul(const float* s, float* a, int32_t n) { for (int32_t i = 0; i < n; ++i) a[i] *= s[i]; }
void loopMulAcc(const float* x, const float* y, float* a, int32_t n) {
    for (int32_t i = 0; i < n; ++i) a[i] = x[i] * y[i] + a[i];
}
void loopDiv(const float* d, float* a, int32_t n) { for (int32_t i = 0; i < n; ++i) a[i] /= d[i]; }
void loopSqrt(float* a, int32_t n) { for (int32_t i = 0; i < n; ++i) a[i] = std::sqrt(a[i]); }
void loopAbs(float* a, int32_t n) { for (int32_t i = 0; i < n; ++i) a[i] = std::fabs(a[i]); }
void loopMaxElementwise(const float* s, float* a, int32_t n) {
    for (int32_t i = 0; i < n; ++i) a[i] = s[i] > a[i] ? s[i] : a[i];
}
float loopMean(const float* a, int32_t n) {
    double s = 0;
    for (int32_t i = 0; i < n; ++i) s += a[i];
    return static_cast<float>(s / n);
}
float loopStdDev(const float* a, int32_t n) {
    double s = 0, q = 0;
    for (int32_t i = 0; i < n; ++i) {
        s += a[i];
        q += static_cast<double>(a[i]) * a[i];
    }
    // n*q - s*s is n^2 times the population variance; dividing by n(n-1) gives the sample
    // variance. For {1, 3}: s = 4, q = 10, v = 4, and the result is sqrt(4 / 2) ≈ 1.414. Equal
    // values, or rounding below zero, give 0.
    const double v = n * q - s * s;
    return v > 0 ? static_cast<float>(std::sqrt(v / (static_cast<double>(n) * (n - 1)))) : 0.0f;
}
int32_t loopMaxIndex(const float* a, int32_t n, float* out) {
    int32_t p = 0;
    // The strict comparison keeps the first index among ties.
    for (int32_t i = 1; i < n; ++i) if (a[i] > a[p]) p = i;
    *out = a[p];
    return p;
}
int32_t loopMinIndex(const float* a, int32_t n, float* out) {
    int32_t p = 0;
    for (int32_t i = 1; i < n; ++i) if (a[i] < a[p]) p = i;
    *out = a[p];
    return p;
}
float loopNormL2(const float* a, int32_t n) {
    // Accumulates in float, unlike mean and stdDev, which sum in double.
    float s = 0;
    for (int32_t i = 0; i < n; ++i) s += a[i] * a[i];
    return std::sqrt(s);
}
} // namespace kernelbench
