// Square roots of int32 and int64 elements to int16, scaled. Every element
// is first brought into a non-negative 32-bit value whose root fits the
// refined single-precision estimate (elements too large stand in as
// kRootSubstitute, whose root rounds to 32767), then one exact integer test
// rounds it. Results are exact, so partial steps (zeros in the other
// lanes) change nothing.

#include "kernels/variants/block_walk.h"
#include "kernels/variants/int_output.h"
#include "kernels/variants/lane_forms.h"
#include "kernels/variants/root_correction.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr int32_t kL = kRootSubstitute;

// trunc(((V y) c) (3 - y (V y))), V = max(float(x), floor): about
// 2c sqrt(x); the floor keeps the estimate of zero and of negative values
// finite.
inline __m128i refinedTrunc(__m128i x, float floor, float c, float limit) {
    const __m128 v = _mm_max_ps(_mm_cvtepi32_ps(x), _mm_set1_ps(floor));
    return truncClamped(refinedRoot(v, _mm_rsqrt_ps(v), _mm_set1_ps(c)), 0.0f, limit);
}

// Scale factors below 0 (n = -sf): X = x 4^n, or L where x 4^n would pass
// 2^31 - 1; non-negative x only.
inline int32_t scaledUp(int64_t x, int32_t n) {
    if (n >= 16 || x > (int64_t{INT32_MAX} >> (2 * n))) {
        return x > 0 ? kL : 0;
    }
    return static_cast<int32_t>(x << (2 * n));
}

// ---- int32 -------------------------------------------------------------------------------

// Eight int32 elements to eight int16 results; sf clamped to -16..17.
struct SqrtInt32Step {
    int32_t sf;
    int32_t* flag;

    __m128i four(__m128i x) const {
        *flag |= _mm_movemask_ps(_mm_castsi128_ps(x));
        const __m128i xp = nonNegative32(x);
        if (sf >= 17) {
            return _mm_setzero_si128();
        }
        if (sf == 0) {
            return nearestRoot(xp, refinedTrunc(x, 0.5f, 0.5f, 32767.0f));
        }
        if (sf > 0) {
            const float c = powerOfTwoF(-1 - sf);
            return tieEvenRootU32(xp, refinedTrunc(x, c, c, 32767.0f), sf);
        }
        alignas(16) int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), xp);
        for (int32_t& e : lanes) {
            e = scaledUp(e, -sf);
        }
        const __m128i big = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
        return nearestRoot(big, refinedTrunc(big, 0.5f, 0.5f, 65535.0f));
    }

    void operator()(const char* s, const char*, char* d) const {
        const __m128i lo = four(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
        const __m128i hi = four(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), packI16(lo, hi));
    }
};

// ---- int64 -------------------------------------------------------------------------------

// Eight int64 elements: limited and made non-negative in 64-bit scalar
// arithmetic, then as 32-bit values; sf clamped to -16..33. sf 1..32: the
// value is x >> 2sf (limited to 2^31 - 1) and the tie test x + (r mod 2) >
// ((2r + 1) 2^(sf-1))^2 runs in unsigned 64 bits.
struct SqrtInt64Step {
    int32_t sf;
    int32_t* flag;

    void operator()(const char* s, const char*, char* d) const {
        int64_t x[8];
        std::memcpy(x, s, sizeof x);
        alignas(16) int32_t small[8];
        uint64_t positive[8];
        bool negative = false;
        for (int k = 0; k < 8; ++k) {
            negative |= x[k] < 0;
            const int64_t xp = x[k] > 0 ? x[k] : 0;
            positive[k] = static_cast<uint64_t>(xp);
            if (sf == 0) {
                small[k] = static_cast<int32_t>(xp < kL ? xp : kL);
            } else if (sf > 0) {
                const int64_t y = 2 * sf >= 64 ? 0 : xp >> (2 * sf);
                small[k] = static_cast<int32_t>(y < INT32_MAX ? y : INT32_MAX);
            } else {
                const int32_t n = -sf;
                const int64_t limited = xp < kL ? xp : kL;
                small[k] = n <= 8 ? static_cast<int32_t>((limited < (kL >> (2 * n)) ? limited : (kL >> (2 * n))) << (2 * n))
                                  : scaledUp(limited, n);
            }
        }
        if (negative) {
            *flag = 1;
        }
        __m128i r[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(small + 4 * h));
            if (sf >= 33) {
                r[h] = _mm_setzero_si128();
            } else if (sf > 0) {
                alignas(16) int32_t t[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(t), refinedTrunc(v, 0.5f, 0.5f, 32767.0f));
                for (int k = 0; k < 4; ++k) {
                    t[k] = static_cast<int32_t>(tieEvenRootU64(positive[4 * h + k], static_cast<uint32_t>(t[k]), sf));
                }
                r[h] = _mm_load_si128(reinterpret_cast<const __m128i*>(t));
            } else {
                r[h] = nearestRoot(v, refinedTrunc(v, 0.5f, 0.5f, sf == 0 ? 32767.0f : 65535.0f));
            }
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), packI16(r[0], r[1]));
    }
};

// Partial steps up to the 16-byte alignment of dst and after the steps of
// eight, with zeros in the other lanes.
template <size_t kSrcBytes, class Step>
void rootsToInt16(const Step& step, const void* src, int16_t* dst, int32_t n) {
    if (n <= 0) {
        return;
    }
    const char* s = static_cast<const char*>(src);
    char* d = reinterpret_cast<char*>(dst);
    const size_t count = static_cast<size_t>(n);
    const auto partial = [&](size_t i, size_t c) {
        stagedStep<8, kSrcBytes, 0, 2>(step, s + kSrcBytes * i, nullptr, d + 2 * i, c, Fill::kZeros);
    };
    walkBlocks<8>(count, headElements(dst, 2, 16, count), partial,
                  [&](size_t i) { step(s + kSrcBytes * i, nullptr, d + 2 * i); }, partial);
}

} // namespace

int32_t sqrtInt32ToInt16Scaled(const int32_t* src, int16_t* dst, int32_t n, int32_t scaleFactor) {
    int32_t flag = 0;
    rootsToInt16<4>(SqrtInt32Step{clampScale(scaleFactor, -16, 17), &flag}, src, dst, n);
    return flag;
}

int32_t sqrtInt64ToInt16Scaled(const int64_t* src, int16_t* dst, int32_t n, int32_t scaleFactor) {
    int32_t flag = 0;
    rootsToInt16<8>(SqrtInt64Step{clampScale(scaleFactor, -16, 33), &flag}, src, dst, n);
    return flag;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
