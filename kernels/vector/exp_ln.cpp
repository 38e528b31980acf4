// Exponential and logarithm, 128-bit code in every set (VEX-encoded in
// Avx): an exact range reduction, a short rational or polynomial
// approximation on four elements at a time, and the elements the
// approximation cannot serve one by one.

#include "kernels/kernel_sets.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr uint32_t kSignBit = 0x80000000u;
constexpr uint32_t kQuietNaN = 0x7FC00000u;
constexpr uint32_t kExponentBits = 0x7F800000u;

inline bool isNaNBits(uint32_t b) { return (b & 0x7FFFFFFFu) > kExponentBits; }

// Four elements of p (1 to 4 of them real); a short group repeats its own
// elements: x0 x0 x0 x0, x0 x1 x0 x1, x0 x1 x2 x2.
inline __m128 loadGroup(const float* p, size_t m) {
    switch (m) {
    case 1:
        return _mm_set1_ps(ld(p));
    case 2: {
        const __m128 x = load2(p);
        return _mm_movelh_ps(x, x);
    }
    case 3:
        return _mm_setr_ps(ld(p), ld(p + 1), ld(p + 2), ld(p + 2));
    default:
        return _mm_loadu_ps(p);
    }
}

inline void storeGroup(float* p, size_t m, __m128 v) {
    if (m == 4) {
        _mm_storeu_ps(p, v);
        return;
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    for (size_t j = 0; j < m; ++j) {
        st(p + j, lanes[j]);
    }
}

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

// ---- logarithm -----------------------------------------------------------

constexpr uint32_t kSplit = 0x3504F2; // fraction bits of sqrt 2

struct LnConstants {
    __m128 c9 = _mm_set1_ps(loadBits(0x3E7353DAu));
    __m128 c7 = _mm_set1_ps(loadBits(0x3E920CCAu));
    __m128 c5 = _mm_set1_ps(loadBits(0x3ECCCD95u));
    __m128 c3 = _mm_set1_ps(loadBits(0x3F2AAAAAu));
    __m128 two = _mm_set1_ps(2.0f);
    __m128 ln2 = _mm_set1_ps(loadBits(0x3F317218u));
    __m128 one = _mm_set1_ps(1.0f);
    __m128i fraction = _mm_set1_epi32(0x7FFFFF);
    __m128i signExponent = _mm_set1_epi32(static_cast<int32_t>(0xFF800000u));
    __m128i half = _mm_set1_epi32(0x3F000000);
    __m128i unitBit = _mm_set1_epi32(0x00800000);
    __m128i split = _mm_set1_epi32(kSplit);
    __m128i low = _mm_set1_epi32(-62);
    __m128i high = _mm_set1_epi32(63);
};

// x = 2^k * y with y in [sqrt(1/2), sqrt 2), by integer operations only.
inline void decompose(const LnConstants& c, __m128 x, __m128i* k, __m128* y) {
    const __m128i b = _mm_castps_si128(x);
    const __m128i m = _mm_and_si128(b, c.fraction);
    const __m128i below = _mm_cmplt_epi32(m, c.split); // -1 where m < split
    const __m128i e = _mm_srai_epi32(_mm_sub_epi32(_mm_and_si128(b, c.signExponent), c.half), 23);
    *k = _mm_add_epi32(e, below);
    *y = _mm_castsi128_ps(_mm_or_si128(m, _mm_or_si128(c.half, _mm_and_si128(below, c.unitBit))));
}

inline __m128 lnSeries(const LnConstants& c, __m128i k, __m128 s) {
    const __m128 z = _mm_mul_ps(s, s);
    __m128 p = _mm_add_ps(_mm_mul_ps(c.c9, z), c.c7);
    p = _mm_add_ps(_mm_mul_ps(p, z), c.c5);
    p = _mm_add_ps(_mm_mul_ps(p, z), c.c3);
    p = _mm_add_ps(_mm_mul_ps(p, z), c.two);
    return _mm_add_ps(_mm_mul_ps(p, s), _mm_mul_ps(_mm_cvtepi32_ps(k), c.ln2));
}

// Lanes whose exponent lies outside the fast window (-62 to 63).
inline int outsideWindow(const LnConstants& c, __m128i k) {
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_cmplt_epi32(k, c.low), _mm_cmpgt_epi32(k, c.high))));
}

// The series for one element from its exponent and reduced value, the same
// operations as lnSeries.
inline float lnOne(int32_t k, float y) {
    const float s = (y - 1.0f) / (y + 1.0f);
    const float z = s * s;
    float p = loadBits(0x3E7353DAu) * z + loadBits(0x3E920CCAu);
    p = p * z + loadBits(0x3ECCCD95u);
    p = p * z + loadBits(0x3F2AAAAAu);
    p = p * z + 2.0f;
    return p * s + static_cast<float>(k) * loadBits(0x3F317218u);
}

// ln of a positive subnormal from its bits, without touching the value as
// a float (no denormal flag): normalise the fraction by integer shifts.
inline float lnSubnormal(uint32_t b) {
    const int top = 31 - __builtin_clz(b); // leading bit, 0 to 22
    const uint32_t f = (b << (23 - top)) & 0x7FFFFFu;
    int32_t k = top - 149;
    uint32_t yBits = f | 0x3F800000u;
    if (f >= kSplit) {
        k += 1;
        yBits = f | 0x3F000000u;
    }
    return lnOne(k, loadBits(yBits));
}

// The element rule for a lane outside the window; code is the block's.
inline float lnFlagged(uint32_t b, float computed, int32_t* code) {
    if (b == 0) {
        if (*code == 0) {
            *code = 2;
        }
        return loadBits(0xFF800000u);
    }
    if (b & kSignBit) {
        if (*code == 0) {
            *code = 4;
        }
        return loadBits(0xFFC00000u);
    }
    if ((b & kQuietNaN) == kQuietNaN) {
        return loadBits(b);
    }
    if (b == kExponentBits) {
        return loadBits(kExponentBits);
    }
    if ((b & kExponentBits) == kExponentBits) {
        return loadBits(b | 0x00400000u); // signalling NaN, quieted
    }
    if ((b & kExponentBits) == 0) {
        return lnSubnormal(b);
    }
    return computed; // a normal number of very large or small magnitude
}

inline void lnWriteFlagged(float* p, size_t m, __m128 computed, int flagged, int32_t* code) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, computed);
    for (size_t j = 0; j < m; ++j) {
        const float x = ld(p + j);
        st(p + j, ((flagged >> j) & 1) ? lnFlagged(bitsOf(x), lanes[j], code) : lanes[j]);
    }
}

// 1 to 4 elements, one division per element.
void lnFour(const LnConstants& c, float* p, size_t m, int32_t* code) {
    __m128i k;
    __m128 y;
    decompose(c, loadGroup(p, m), &k, &y);
    const __m128 s = _mm_div_ps(_mm_sub_ps(y, c.one), _mm_add_ps(y, c.one));
    const __m128 r = lnSeries(c, k, s);
    const int flagged = outsideWindow(c, k);
    if (flagged == 0) {
        storeGroup(p, m, r);
    } else {
        lnWriteFlagged(p, m, r, flagged, code);
    }
}

// A run of whole groups of 8 (at most one block): the first pass stores k
// and s, two elements four lanes apart sharing one division; the second
// evaluates the series and classifies on 16-bit exponents.
void lnTwoPass(const LnConstants& c, float* p, size_t run, LnScratch* scratch, int32_t* code) {
    for (size_t g = 0; g < run; g += 8) {
        __m128i ka, kb;
        __m128 ya, yb;
        decompose(c, _mm_loadu_ps(p + g), &ka, &ya);
        decompose(c, _mm_loadu_ps(p + g + 4), &kb, &yb);
        const __m128 pa = _mm_add_ps(ya, c.one), pb = _mm_add_ps(yb, c.one);
        const __m128 r = _mm_div_ps(c.one, _mm_mul_ps(pa, pb));
        const __m128 sa = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(ya, c.one), pb), r);
        const __m128 sb = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(yb, c.one), pa), r);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(scratch->exponent + g), ka);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(scratch->exponent + g + 4), kb);
        _mm_storeu_ps(scratch->reduced + g, sa);
        _mm_storeu_ps(scratch->reduced + g + 4, sb);
    }
    const __m128i low16 = _mm_set1_epi16(-62), high16 = _mm_set1_epi16(63);
    for (size_t g = 0; g < run; g += 8) {
        const __m128i ka = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scratch->exponent + g));
        const __m128i kb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scratch->exponent + g + 4));
        const __m128 ra = lnSeries(c, ka, _mm_loadu_ps(scratch->reduced + g));
        const __m128 rb = lnSeries(c, kb, _mm_loadu_ps(scratch->reduced + g + 4));
        const __m128i k16 = _mm_packs_epi32(ka, kb);
        const int flagged16 =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi16(k16, low16), _mm_cmpgt_epi16(k16, high16)));
        if (flagged16 == 0) {
            _mm_storeu_ps(p + g, ra);
            _mm_storeu_ps(p + g + 4, rb);
            continue;
        }
        // Two mask bits per 16-bit lane: lane j's flag is bit 2j.
        int fa = 0, fb = 0;
        for (int j = 0; j < 4; ++j) {
            fa |= ((flagged16 >> (2 * j)) & 1) << j;
            fb |= ((flagged16 >> (2 * j + 8)) & 1) << j;
        }
        lnWriteFlagged(p + g, 4, ra, fa, code);
        lnWriteFlagged(p + g + 4, 4, rb, fb, code);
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
            lnFour(c, p, head, &code);
            i = head;
        }
        const size_t run = (n - i) / 8 * 8;
        lnTwoPass(c, p + i, run, scratch, &code);
        i += run;
    }
    for (; i < n; i += 4) {
        lnFour(c, p + i, n - i < 4 ? n - i : 4, &code);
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
    for (int32_t i = 0; i < n; i += kLnBlockLength) {
        const int32_t count = n - i < kLnBlockLength ? n - i : kLnBlockLength;
        const int32_t code = lnBlock(srcDst + i, count, &scratch);
        if (status == kKernelOk && code != 0) {
            status = code == 2 ? kKernelLnOfZero : kKernelLnOfNegative;
        }
    }
    return status;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
