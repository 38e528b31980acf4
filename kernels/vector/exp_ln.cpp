// Exponential and logarithm, 128-bit code in every set (VEX-encoded in
// Avx): an exact range reduction, a short rational or polynomial
// approximation on four elements at a time, and the elements the
// approximation cannot serve one by one.

#include "kernels/kernel_sets.h"
#include "kernels/vector/ln_core.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr uint32_t kQuietNaN = kLnQuietNaN;
constexpr uint32_t kExponentBits = kLnExponentBits;

inline bool isNaNBits(uint32_t b) { return (b & 0x7FFFFFFFu) > kExponentBits; }

// ---- exponential ---------------------------------------------------------

struct ExpConstants {
    __m128 log2e = _mm_set1_ps(loadBits(0x3FB8AA3Bu));
    __m128 rounding = _mm_set1_ps(loadBits(0x4B400000u)); // 1.5 * 2^23
    __m128 minusC1 = _mm_set1_ps(loadBits(0xBF318000u));  // -0.693359375
    __m128 c2 = _mm_set1_ps(loadBits(0x395E8083u));       // C1 - C2 = ln 2
    __m128 ten = _mm_set1_ps(10.0f);
    __m128 fifty = _mm_set1_ps(50.0f);
    __m128 twelve = _mm_set1_ps(12.0f);
    __m128 two = _mm_set1_ps(2.0f);
    __m128 low = _mm_set1_ps(loadBits(0xC2AEAC4Au)); // -87.3365021
    __m128i high = _mm_set1_epi32(0x42AE3333);       // 87.0999985
    __m128i one = _mm_set1_epi32(0x3F800000);
    __m128i low16 = _mm_set1_epi32(0xFFFF);
};

// e^x of four elements; *special gets the lanes that are low or high.
inline __m128 expGroup(const ExpConstants& c, __m128 x, int* special) {
    const __m128 low = _mm_cmple_ps(x, c.low); // never true for a NaN
    const __m128i high = _mm_cmpgt_epi32(_mm_castps_si128(x), c.high);
    *special = _mm_movemask_ps(_mm_or_ps(low, _mm_castsi128_ps(high)));
    const __m128 t = _mm_add_ps(_mm_mul_ps(x, c.log2e), c.rounding);
    const __m128 k = _mm_sub_ps(t, c.rounding);
    // t's low bits hold k; 2^k straight into the exponent field.
    const __m128i pow2 =
        _mm_add_epi32(_mm_slli_epi32(_mm_and_si128(_mm_castps_si128(t), c.low16), 23), c.one);
    const __m128 r = _mm_add_ps(_mm_add_ps(x, _mm_mul_ps(k, c.minusC1)), _mm_mul_ps(k, c.c2));
    const __m128 z = _mm_mul_ps(r, r);
    const __m128 z10 = _mm_add_ps(z, c.ten);
    const __m128 a = _mm_mul_ps(z10, c.twelve);
    const __m128 b = _mm_mul_ps(_mm_add_ps(z10, c.fifty), r);
    const __m128 num = _mm_add_ps(b, a);
    const __m128 den = _mm_sub_ps(a, b);
    const __m128 y0 = _mm_rcp_ps(den);
    const __m128 y1 = _mm_mul_ps(y0, _mm_sub_ps(c.two, _mm_mul_ps(den, y0)));
    return _mm_mul_ps(_mm_mul_ps(y1, num), _mm_castsi128_ps(pow2));
}

// Writes a group with low or high lanes element by element.
inline void expSpecialGroup(const float* src, float* dst, size_t m, __m128 computed, int special) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, computed);
    for (size_t j = 0; j < m; ++j) {
        const float x = ld(src + j);
        float y = lanes[j];
        if ((special >> j) & 1) {
            const uint32_t b = bitsOf(x);
            if (x <= loadBits(0xC2AEAC4Au)) {
                y = 0.0f;
            } else if (isNaNBits(b)) {
                y = loadBits(kQuietNaN); // quiet or signalling: the default NaN
            } else {
                y = loadBits(kExponentBits); // +inf
            }
        }
        st(dst + j, y);
    }
}

void expKernel(const float* src, float* dst, size_t n) {
    const ExpConstants c;
    size_t i = 0;
    for (; i < n; i += 4) {
        const size_t m = n - i < 4 ? n - i : 4;
        int special;
        const __m128 y = expGroup(c, loadGroup(src + i, m), &special);
        if (special == 0) {
            storeGroup(dst + i, m, y);
        } else {
            expSpecialGroup(src + i, dst + i, m, y, special);
        }
    }
}

} // namespace

KernelStatus exp(float* srcDst, int32_t n) {
    if (srcDst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    {
        const UpperHalvesCleared clean;
        expKernel(srcDst, srcDst, static_cast<size_t>(n));
    }
    const uint32_t csr = _mm_getcsr();
    if (csr & 0x1Fu) {
        _mm_setcsr(csr & 0xFFE0u); // invalid, denormal, divide, overflow, underflow
    }
    return kKernelOk;
}

int32_t lnBlock(float* p, int32_t count, LnScratch* scratch) {
    const UpperHalvesCleared clean;
    const LnConstants c;
    const size_t n = static_cast<size_t>(count);
    int32_t code = 0;
    size_t i = 0;
    if (n >= 32 && (addr(p) & 3) == 0) {
        const size_t head = headTo(p, 16);
        if (head != 0) {
            lnFour(c, p, p, head, &code, LnInfinity::kInfinite);
            i = head;
        }
        const size_t run = (n - i) / 8 * 8;
        lnTwoPass(c, p + i, p + i, run, scratch->exponent, scratch->reduced, &code, LnInfinity::kInfinite);
        i += run;
    }
    for (; i < n; i += 4) {
        lnFour(c, p + i, p + i, n - i < 4 ? n - i : 4, &code, LnInfinity::kInfinite);
    }
    return code;
}

KernelStatus ln(float* srcDst, int32_t n) {
    if (srcDst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    LnScratch scratch;
    KernelStatus status = kKernelOk;
    // The index in 64 bits: in int32 its last step overflows for n above
    // 2^31 - 256.
    const size_t count = static_cast<size_t>(n), blockLength = kLnBlockLength;
    for (size_t i = 0; i < count; i += blockLength) {
        const size_t block = count - i < blockLength ? count - i : blockLength;
        const int32_t code = lnBlock(srcDst + i, static_cast<int32_t>(block), &scratch);
        if (status == kKernelOk && code != 0) {
            status = code == 2 ? kKernelLnOfZero : kKernelLnOfNegative;
        }
    }
    return status;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
