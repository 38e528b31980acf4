#include "engine/vectorops/GenericOps.h"

#include "engine/vectorops/EngineMemory.h"
#include "engine/vectorops/FrameLanes.h"
#include "engine/vectorops/VectorOps.h"

#include <emmintrin.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace varnel {
namespace generic {

namespace {

constexpr float kPi = 3.14159274f;
constexpr float kHalfPi = 1.57079637f;
constexpr float kTwoPi = 6.28318548f;
constexpr float kMinusInvTwoPi = -0.159154937f;
constexpr uint32_t kSignBit = 0x80000000u;

uint32_t bitsOf(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

float floatOf(uint32_t bits)
{
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

float withSignCleared(float x)
{
    return floatOf(bitsOf(x) & ~kSignBit);
}

float withSignFlipped(float x)
{
    return floatOf(bitsOf(x) ^ kSignBit);
}

float sumOf(const float* a, int32_t n)
{
    float s = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        s = s + a[i];
    return s;
}

} // namespace

float* alloc(int32_t n)
{
    // Widened with its sign first: a negative count asks for more than any
    // allocator gives and so fails with std::bad_alloc.
    const size_t bytes = static_cast<size_t>(static_cast<ptrdiff_t>(n)) * sizeof(float);
    return static_cast<float*>(engineAlloc(bytes, 8));
}

void free(float** p)
{
    if (*p != nullptr)
        engineFree(*p);
    *p = nullptr;
}

int32_t setZero(float* a, int32_t n)
{
    if (n > 0)
        std::memset(a, 0, static_cast<size_t>(n) * sizeof(float));
    return 0;
}

int32_t maxIndex(const float* a, float* outMax, int32_t* outIndex, int32_t n)
{
    *outIndex = 0;
    *outMax = -1e37f;
    for (int32_t i = 0; i < n; ++i) {
        if (a[i] > *outMax) {
            *outMax = a[i];
            *outIndex = i;
        }
    }
    return 0;
}

int32_t minIndex(const float* a, float* outMin, int32_t* outIndex, int32_t n)
{
    *outIndex = 0;
    *outMin = 1e37f;
    for (int32_t i = 0; i < n; ++i) {
        if (a[i] < *outMin) {
            *outMin = a[i];
            *outIndex = i;
        }
    }
    return 0;
}

int32_t mean(const float* a, float* out, int32_t n)
{
    *out = sumOf(a, n) / static_cast<float>(n);
    return 0;
}

int32_t stdDev(const float* a, float* out, int32_t n)
{
    const float m = sumOf(a, n) / static_cast<float>(n);
    float q = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float d = a[i] - m;
        q = q + d * d;
    }
    *out = sqrtf(q / static_cast<float>(n - 1));
    return 0;
}

int32_t rms(const float* a, float* out, int32_t n)
{
    float s = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        s = a[i] * a[i] + s;
    *out = sqrtf(s / static_cast<float>(n));
    return 0;
}

int32_t maxElementwise(float* a, const float* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        a[i] = a[i] > b[i] ? a[i] : b[i];
    return 0;
}

int32_t add(float* a, const float* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        a[i] = b[i] + a[i];
    return 0;
}

int32_t addConst(float* a, float c, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        a[i] = c + a[i];
    return 0;
}

int32_t sub(float* a, const float* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        a[i] = a[i] - b[i];
    return 0;
}

int32_t mul(float* a, const float* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        a[i] = b[i] * a[i];
    return 0;
}

int32_t mulConst(float* a, float c, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        a[i] = c * a[i];
    return 0;
}

int32_t div(float* a, const float* b, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        a[i] = a[i] / b[i];
    return 0;
}

int32_t mulAcc(float* a, const float* b, const float* c, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        a[i] = b[i] * c[i] + a[i];
    return 0;
}

int32_t abs(float* a, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        a[i] = withSignCleared(a[i]);
    return 0;
}

int32_t exp(float* a, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        a[i] = expf(a[i]);
    return 0;
}

int32_t sqrt(float* a, int32_t n)
{
    // The vector root rounds as sqrtf does (both exact to the last bit).
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(a + i, _mm_sqrt_ps(_mm_loadu_ps(a + i)));
    for (; i < n; ++i)
        a[i] = sqrtf(a[i]);
    return 0;
}

int32_t lnThresholded(float* a, float level, float value, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        float x = a[i];
        if (level > x)
            x = value;
        a[i] = logf(x);
    }
    return 0;
}

int32_t dot(const float* a, const float* b, float* out, int32_t n)
{
    float s = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        s = s + a[i] * b[i];
    *out = s;
    return 0;
}

int32_t thresholdBelow(float* a, float level, float value, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        if (level > a[i])
            a[i] = value;
    }
    return 0;
}

int32_t thresholdAbove(float* a, float level, float value, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        if (a[i] > level)
            a[i] = value;
    }
    return 0;
}

int32_t splitToPacked(float* packed, const float* re, const float* im, int32_t n)
{
    const int32_t half = n / 2;
    packed[0] = re[0];
    packed[1] = re[half];
    for (int32_t k = 1; k < half; ++k) {
        packed[2 * k] = re[k];
        packed[2 * k + 1] = im[k - 1];
    }
    return 0;
}

int32_t packedToSplit(float* re, float* im, const float* packed, int32_t n)
{
    const int32_t half = n / 2;
    for (int32_t k = 1; k < half; ++k) {
        re[k] = packed[2 * k];
        im[k - 1] = packed[2 * k + 1];
    }
    re[0] = packed[0];
    re[half] = packed[1];
    return 0;
}

int32_t complexAdd(float* a, const float* b, int32_t bins)
{
    // Through the table, so it runs on the add of whatever level is bound.
    return vectorOps.add(a, b, 2 * bins);
}

int32_t complexMul(float* a, const float* b, int32_t bins)
{
    a[0] = a[0] * b[0];
    a[1] = a[1] * b[1];
    for (int32_t k = 1; k < bins; ++k) {
        const float ar = a[2 * k], ai = a[2 * k + 1];
        const float br = b[2 * k], bi = b[2 * k + 1];
        a[2 * k] = ar * br - ai * bi;
        a[2 * k + 1] = ar * bi + br * ai;
    }
    return 0;
}

int32_t noOp()
{
    return 0;
}

int32_t complexPhase(float* dst, float* src, int32_t bins)
{
    dst[0] = kPi;
    for (int32_t k = 1; k < bins; ++k) {
        const float re = src[2 * k], im = src[2 * k + 1];
        // A NaN imaginary part counts as not 0.
        dst[k] = (re == 0.0f && im != 0.0f) ? kHalfPi : atan2f(im, re);
    }
    return 0;
}

int32_t complexMulAcc(float* a, const float* b, const float* c, int32_t bins)
{
    a[0] = a[0] + b[0] * c[0];
    a[1] = a[1] + b[1] * c[1];
    for (int32_t k = 1; k < bins; ++k) {
        const float br = b[2 * k], bi = b[2 * k + 1];
        const float cr = c[2 * k], ci = c[2 * k + 1];
        a[2 * k] = (cr * br - bi * ci) + a[2 * k];
        a[2 * k + 1] = (cr * bi + br * ci) + a[2 * k + 1];
    }
    return 0;
}

namespace {

// complexMagnitude's moduli through scale: the identity, or mulConst's c * m.
template <class Scale>
void magnitudes(float* dst, const float* src, int32_t bins, Scale scale)
{
    // src[1], the value at N/2, has no place in the result.
    dst[0] = scale.one(withSignCleared(src[0]));
    // Four bins at a time: reading src[2k..2k+7] before writing dst[k..k+3]
    // keeps dst == src working as in the scalar loop.
    int32_t k = 1;
    for (; k + 4 <= bins; k += 4) {
        const __m128 lo = _mm_loadu_ps(src + 2 * k), hi = _mm_loadu_ps(src + 2 * k + 4);
        const __m128 re = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_storeu_ps(dst + k, scale.four(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(im, im), _mm_mul_ps(re, re)))));
    }
    for (; k < bins; ++k) {
        const float re = src[2 * k], im = src[2 * k + 1];
        dst[k] = scale.one(sqrtf(im * im + re * re));
    }
}

struct Unscaled {
    float one(float m) const { return m; }
    __m128 four(__m128 m) const { return m; }
};

struct Scaled {
    float c;
    float one(float m) const { return c * m; }
    __m128 four(__m128 m) const { return _mm_mul_ps(_mm_set1_ps(c), m); }
};

} // namespace

int32_t complexMagnitude(float* dst, float* src, int32_t bins)
{
    magnitudes(dst, src, bins, Unscaled{});
    return 0;
}

int32_t complexMagnitudeScaled(float* dst, float* src, float c, int32_t bins)
{
    magnitudes(dst, src, bins, Scaled{c});
    return 0;
}

int32_t complexConjugate(float* a, int32_t n)
{
    for (int32_t k = 1; k < n / 2; ++k)
        a[2 * k + 1] = withSignFlipped(a[2 * k + 1]);
    return 0;
}

int32_t wrapPhase(float* dst, const float* src, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        const float y = src[i] + kPi;
        dst[i] = (floorf(y * kMinusInvTwoPi) * kTwoPi + y) + kPi;
    }
    return 0;
}

int32_t sinCos(float* sinOut, float* cosOut, const float* src, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        sinOut[i] = sinf(src[i]);
        cosOut[i] = cosf(src[i]);
    }
    return 0;
}

// Computed unsigned so that a count beyond the int32 range wraps instead of
// being undefined; no caller comes near it.
int32_t doubleCount(int32_t n)
{
    return static_cast<int32_t>(2u * static_cast<uint32_t>(n));
}

int32_t doubleCountPlusOne(int32_t n)
{
    return static_cast<int32_t>(2u * static_cast<uint32_t>(n) + 1u);
}

// The rms adds the same float squares t[i], all >= 0, in its order, and so
// does any other order of them: each addition is within a relative 2^-24 of
// the exact one (an addition that underflows is exact), so any such sum lies
// within a factor (1 +- g), g = (n - 1) 2^-24 / (1 - (n - 1) 2^-24), of T,
// the exact sum of the t[i]. The rms's sum is thus within about 2g of the
// one from `squares`, widened here to 4 n 2^-24; rmsOfSum is monotone in the
// sum, so rms at both ends of that interval decides wherever both ends
// agree.
bool rmsAtLeastBy(const float* a, int32_t n, float level, RmsOp rmsOp,
                  float (*rmsOfSum)(float sum, float count),
                  float (*squares)(const float* a, int32_t n))
{
    float exact = 0.0f;
    if (n > 0 && n <= (1 << 20)) {
        const float total = squares(a, n);
        // A NaN or infinite square, or a sum past the float range: the rms
        // decides.
        const double slack = 4.0 * double(n) * 0x1p-24;
        const double high = double(total) * (1.0 + slack);
        if (high < double(FLT_MAX)) {
            const float count = static_cast<float>(n);
            if (!(level > rmsOfSum(static_cast<float>(double(total) * (1.0 - slack)), count)))
                return true;
            if (level > rmsOfSum(static_cast<float>(high), count))
                return false;
        }
    }
    rmsOp(a, &exact, n);
    return !(level > exact) && std::isfinite(exact);
}

bool rmsAtLeast(const float* a, int32_t n, float level)
{
    return rmsAtLeastBy(
        a, n, level, rms, [](float sum, float count) { return sqrtf(sum / count); },
        sumOfSquaresSse2);
}

} // namespace generic
} // namespace varnel
