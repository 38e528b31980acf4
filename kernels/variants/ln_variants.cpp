// Logarithm variants: the table-driven double logarithm (double and float
// results) and the fixed-point logarithms of int32 and int16 data through
// the float core of ln, scaled by a power of two and converted in the
// current rounding mode. Every set.

#include "kernels/variants/magnitude_lanes.h"
#include "kernels/variants/variants.h"
#include "kernels/vector/ln_core.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// ---- double ----------------------------------------------------------------------

constexpr uint64_t kLn2HighBits = 0x3FE62E42FEFA37FDull; // = T_hi of row 64
constexpr uint64_t kLn2LowBits = 0x3D2EF35793C7672Eull;  // = T_lo of row 64

struct LnDoubleConstants {
    __m128d ln2High = _mm_set1_pd(loadBits64(kLn2HighBits));
    __m128d ln2Low = _mm_set1_pd(loadBits64(kLn2LowBits));
    __m128d p0 = _mm_set1_pd(loadBits64(0xBFE000000000001Bull));
    __m128d p1 = _mm_set1_pd(loadBits64(0x3FD55555555555A9ull));
    __m128d p2 = _mm_set1_pd(loadBits64(0xBFCFFFFFFF201E11ull));
    __m128d p3 = _mm_set1_pd(loadBits64(0x3FC9999998867A5Eull));
    __m128d p4 = _mm_set1_pd(loadBits64(0xBFC555C54DD57D7Cull));
    __m128d p5 = _mm_set1_pd(loadBits64(0x3FC24998090DC54Aull));
    __m128i fraction = _mm_set1_epi64x(0x000FFFFFFFFFFFFFll);
    __m128i one = _mm_set1_epi64x(0x3FF0000000000000ll);
    __m128i highPart = _mm_set1_epi64x(0x7FFFFFFFFFE00000ll);
};

// The upper 32 bits of two doubles in lanes 0 and 1.
inline __m128i upperHalves(__m128i x) { return _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 1, 3, 1)); }

// Lanes that the table method cannot serve: h <= 0 or h >= 0x7FF00000.
inline int doubleSpecials(__m128i x) {
    const __m128i h = upperHalves(x);
    const __m128i ordinary =
        _mm_and_si128(_mm_cmpgt_epi32(h, _mm_setzero_si128()), _mm_cmplt_epi32(h, _mm_set1_epi32(0x7FF00000)));
    return ~_mm_movemask_ps(_mm_castsi128_ps(ordinary)) & 3;
}

// ln of two positive normal (or large subnormal) doubles.
inline __m128d lnTwo(const LnDoubleConstants& c, __m128i x) {
    const __m128i h = upperHalves(x);
    const __m128d e = _mm_cvtepi32_pd(_mm_sub_epi32(_mm_srli_epi32(h, 20), _mm_set1_epi32(1023)));
    const __m128i j = _mm_srli_epi64(_mm_add_epi64(_mm_and_si128(_mm_srli_epi64(x, 41), _mm_set1_epi64x(0x7FF)),
                                                   _mm_set1_epi64x(16)),
                                     5);
    const LnReciprocalRow& r0 = LnReciprocalTable[_mm_cvtsi128_si32(j)];
    const LnReciprocalRow& r1 = LnReciprocalTable[_mm_cvtsi128_si32(_mm_unpackhi_epi64(j, j))];
    const __m128d r = _mm_set_pd(r1.r, r0.r);
    const __m128d tHi = _mm_set_pd(r1.tHi, r0.tHi);
    const __m128d tLo = _mm_set_pd(r1.tLo, r0.tLo);
    const __m128i mBits = _mm_or_si128(_mm_and_si128(x, c.fraction), c.one);
    const __m128d m = _mm_castsi128_pd(mBits);
    const __m128d mHi = _mm_castsi128_pd(_mm_and_si128(mBits, c.highPart));
    const __m128d mLo = _mm_sub_pd(m, mHi);
    const __m128d uHi = _mm_sub_pd(_mm_mul_pd(mHi, r), _mm_set1_pd(1.0)); // exact
    const __m128d uLo = _mm_mul_pd(mLo, r);
    const __m128d u = _mm_add_pd(uLo, uHi);
    const __m128d a = _mm_add_pd(tHi, _mm_mul_pd(c.ln2High, e));
    const __m128d b = _mm_add_pd(tLo, _mm_mul_pd(e, c.ln2Low));
    // Near 1 (A = 0) the small part joins the leading sum.
    const __m128d nearOne = _mm_cmpeq_pd(a, _mm_setzero_pd());
    const __m128d lead = _mm_add_pd(a, uHi);
    const __m128d s = _mm_or_pd(_mm_and_pd(nearOne, _mm_add_pd(lead, uLo)), _mm_andnot_pd(nearOne, lead));
    const __m128d l = _mm_andnot_pd(nearOne, uLo);
    const __m128d z = _mm_mul_pd(u, u);
    const __m128d odd = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(c.p5, z), c.p3), z), c.p1), u);
    const __m128d even = _mm_add_pd(_mm_mul_pd(_mm_add_pd(_mm_mul_pd(c.p4, z), c.p2), z), c.p0);
    const __m128d p = _mm_mul_pd(z, _mm_add_pd(odd, even));
    return _mm_add_pd(_mm_add_pd(_mm_add_pd(p, b), l), s);
}

// The special result of x (h <= 0 or h >= 0x7FF00000) as a double, and its
// problem code.
inline double lnDoubleSpecial(uint64_t x, int32_t* code) {
    if (x >> 63) {
        noteLnProblem(code, kLnProblemNegative);
        return loadBits64(0xFFF8000000000000ull);
    }
    if ((x >> 32) == 0) {
        noteLnProblem(code, kLnProblemZero);
        return loadBits64(0xFFF0000000000000ull);
    }
    return loadBits64(x); // +inf, or a NaN with the sign bit clear
}

// Two results (lane 1 unused when one element is left), specials replaced.
inline __m128d lnDoublePair(const LnDoubleConstants& c, __m128i x, int lanes, int32_t* code) {
    const int special = doubleSpecials(x) & lanes;
    if (special == 0) {
        return lnTwo(c, x);
    }
    const __m128i oneBits = _mm_set1_epi64x(0x3FF0000000000000ll);
    const __m128i mask = _mm_set_epi64x((special & 2) ? -1 : 0, (special & 1) ? -1 : 0);
    alignas(16) double out[2];
    alignas(16) uint64_t in[2];
    _mm_store_pd(out, lnTwo(c, _mm_or_si128(_mm_and_si128(mask, oneBits), _mm_andnot_si128(mask, x))));
    _mm_store_si128(reinterpret_cast<__m128i*>(in), x);
    for (int k = 0; k < 2; ++k) {
        if ((special >> k) & 1) {
            out[k] = lnDoubleSpecial(in[k], code);
        }
    }
    return _mm_load_pd(out);
}

// Pairs in index order; an odd last element is paired with 1.0.
template <class Store> int64_t lnDoubles(const double* src, int64_t n, Store store) {
    if (n <= 0) {
        return 0;
    }
    const LnDoubleConstants c;
    int32_t code = 0;
    const size_t count = static_cast<size_t>(n);
    size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        store(i, 2, lnDoublePair(c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), 3, &code));
    }
    if (i < count) {
        uint64_t last;
        std::memcpy(&last, src + i, 8);
        store(i, 1, lnDoublePair(c, _mm_set_epi64x(0x3FF0000000000000ll, static_cast<int64_t>(last)), 1, &code));
    }
    return code;
}

// ---- fixed point -------------------------------------------------------------------

// The parts of ln x * M: y = P(s) (s M) + float(k) (M ln 2), clamped to
// +-2147483520 and converted in the current rounding mode.
inline __m128i scaledLn(const LnConstants& c, const LnKernelWork* w, __m128i k, __m128 s) {
    const __m128 m = _mm_load_ps(w->multiplier), mLn2 = _mm_load_ps(w->multiplierLn2);
    __m128 y = _mm_add_ps(_mm_mul_ps(lnPolynomial(c, s), _mm_mul_ps(s, m)), _mm_mul_ps(_mm_cvtepi32_ps(k), mLn2));
    const __m128 bound = _mm_set1_ps(loadBits(0x4EFFFFFFu));
    y = _mm_max_ps(_mm_min_ps(y, bound), _mm_sub_ps(_mm_setzero_ps(), bound));
    return _mm_cvtps_epi32(y);
}

// Integer element types: loads widen to int32 lanes, stores narrow with
// saturation.
template <class T> struct FixedIo;
template <> struct FixedIo<int32_t> {
    static constexpr int32_t kMin = INT32_MIN;
    static __m128i load4(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void load8(const int32_t* p, __m128i* a, __m128i* b) {
        *a = load4(p);
        *b = load4(p + 4);
    }
    static void store4(int32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static void store8(int32_t* p, __m128i a, __m128i b) {
        store4(p, a);
        store4(p + 4, b);
    }
    static int32_t narrow(int32_t v) { return v; }
};
template <> struct FixedIo<int16_t> {
    static constexpr int32_t kMin = INT16_MIN;
    static __m128i load4(const int16_t* p) {
        int64_t v;
        std::memcpy(&v, p, 8);
        const __m128i x = _mm_cvtsi64_si128(v);
        return _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
    }
    static void load8(const int16_t* p, __m128i* a, __m128i* b) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        *a = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
        *b = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
    }
    static void store4(int16_t* p, __m128i v) {
        const int64_t w = _mm_cvtsi128_si64(_mm_packs_epi32(v, v));
        std::memcpy(p, &w, 8);
    }
    static void store8(int16_t* p, __m128i a, __m128i b) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(a, b));
    }
    static int32_t narrow(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }
};

// Where the first pass of the main part parks k and s.
enum class Park {
    kExponentsInWork, // k in the work scratch, s in dst (int32 results)
    kExponentsInDst,  // k saturated to int16 in dst, s in the work scratch
    kWorkKThenS,      // per group of eight: eight k, then eight s, in the scratch
    kWorkSThenK,      // per group of eight: eight s, then eight k
};

template <class In, class Out, Park kPark> class FixedLn {
  public:
    FixedLn(const In* src, Out* dst, size_t n, LnKernelWork* work)
        : src_(src), dst_(dst), n_(n), work_(work), scratch_(reinterpret_cast<char*>(work) + 32) {}

    // reference: the pointer the head aligns; main: whether the main part
    // may run.
    int64_t run(const void* reference, size_t referenceBytes, bool main) {
        int32_t code = 0;
        size_t i = 0;
        if (n_ >= 32 && main) {
            const uintptr_t low = addr(reference) & 15;
            const size_t head = low == 0 ? 0 : (16 - low) / referenceBytes;
            shortPath(0, head, &code);
            i = head;
            const size_t run = (n_ - i) / 8 * 8;
            mainPart(i, run, &code);
            i += run;
        }
        shortPath(i, n_, &code);
        return code;
    }

  private:
    // Groups of four from `from` to `to`, one division each.
    void shortPath(size_t from, size_t to, int32_t* code) {
        for (size_t i = from; i < to; i += 4) {
            const size_t m = to - i < 4 ? to - i : 4;
            alignas(16) In in[4] = {1, 1, 1, 1};
            std::memcpy(in, src_ + i, m * sizeof(In));
            __m128i k;
            __m128 y;
            decompose(c_, _mm_cvtepi32_ps(FixedIo<In>::load4(in)), &k, &y);
            const __m128i r = scaledLn(c_, work_, k, reducedArgument(c_, y));
            const int special = outsideWindow(c_, k) & ((1 << m) - 1);
            if (special == 0 && m == 4) {
                FixedIo<Out>::store4(dst_ + i, r);
            } else {
                storeOneByOne(i, m, r, special, code);
            }
        }
    }

    void storeOneByOne(size_t i, size_t m, __m128i r, int special, int32_t* code) {
        alignas(16) int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), r);
        for (size_t j = 0; j < m; ++j) {
            Out v = static_cast<Out>(FixedIo<Out>::narrow(lanes[j]));
            if ((special >> j) & 1) {
                In x;
                std::memcpy(&x, src_ + i + j, sizeof x);
                noteLnProblem(code, x == 0 ? kLnProblemZero : kLnProblemNegative);
                v = static_cast<Out>(FixedIo<Out>::kMin);
            }
            std::memcpy(dst_ + i + j, &v, sizeof v);
        }
    }

    char* kAt(size_t i, size_t r) {
        switch (kPark) {
        case Park::kExponentsInWork:
            return scratch_ + 4 * r;
        case Park::kExponentsInDst:
            return reinterpret_cast<char*>(dst_ + i);
        case Park::kWorkKThenS:
            return scratch_ + 8 * r;
        case Park::kWorkSThenK:
            return scratch_ + 8 * r + 32;
        }
        return nullptr;
    }
    char* sAt(size_t i, size_t r) {
        switch (kPark) {
        case Park::kExponentsInWork:
            return reinterpret_cast<char*>(dst_ + i);
        case Park::kExponentsInDst:
            return scratch_ + 4 * r;
        case Park::kWorkKThenS:
            return scratch_ + 8 * r + 32;
        case Park::kWorkSThenK:
            return scratch_ + 8 * r;
        }
        return nullptr;
    }

    void parkK(char* p, __m128i ka, __m128i kb) {
        if constexpr (kPark == Park::kExponentsInDst) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(ka, kb));
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), ka);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), kb);
        }
    }
    void unparkK(const char* p, __m128i* ka, __m128i* kb) {
        if constexpr (kPark == Park::kExponentsInDst) {
            const __m128i k16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            *ka = _mm_srai_epi32(_mm_unpacklo_epi16(k16, k16), 16);
            *kb = _mm_srai_epi32(_mm_unpackhi_epi16(k16, k16), 16);
        } else {
            *ka = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            *kb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        }
    }

    // All conversions, reductions and shared divisions first, then all
    // series, conversions and stores.
    void mainPart(size_t from, size_t run, int32_t* code) {
        for (size_t r = 0; r < run; r += 8) {
            __m128i xa, xb, ka, kb;
            __m128 ya, yb, sa, sb;
            FixedIo<In>::load8(src_ + from + r, &xa, &xb);
            decompose(c_, _mm_cvtepi32_ps(xa), &ka, &ya);
            decompose(c_, _mm_cvtepi32_ps(xb), &kb, &yb);
            sharedReducedArguments(c_, ya, yb, &sa, &sb);
            char* s = sAt(from + r, r);
            parkK(kAt(from + r, r), ka, kb);
            _mm_storeu_ps(reinterpret_cast<float*>(s), sa);
            _mm_storeu_ps(reinterpret_cast<float*>(s + 16), sb);
        }
        for (size_t r = 0; r < run; r += 8) {
            const size_t i = from + r;
            __m128i ka, kb;
            unparkK(kAt(i, r), &ka, &kb);
            const char* s = sAt(i, r);
            const __m128i ra = scaledLn(c_, work_, ka, _mm_loadu_ps(reinterpret_cast<const float*>(s)));
            const __m128i rb = scaledLn(c_, work_, kb, _mm_loadu_ps(reinterpret_cast<const float*>(s + 16)));
            const int special = outsideWindow16(ka, kb);
            if (special == 0) {
                FixedIo<Out>::store8(dst_ + i, ra, rb);
            } else {
                storeOneByOne(i, 4, ra, special & 0xF, code);
                storeOneByOne(i + 4, 4, rb, special >> 4, code);
            }
        }
    }

    const LnConstants c_;
    const In* src_;
    Out* dst_;
    size_t n_;
    LnKernelWork* work_;
    char* scratch_;
};

inline void prepareWork(LnKernelWork* work, float multiplier) {
    const float mLn2 = multiplier * loadBits(0x3F317218u);
    _mm_store_ps(work->multiplier, _mm_set1_ps(multiplier));
    _mm_store_ps(work->multiplierLn2, _mm_set1_ps(mLn2));
}

inline bool sameOffset(const void* a, const void* b) { return (addr(a) & 15) == (addr(b) & 15); }

} // namespace

int64_t lnF64(const double* src, double* dst, int64_t n) {
    const UpperHalvesCleared clean;
    return lnDoubles(src, n, [dst](size_t i, int count, __m128d r) {
        if (count == 2) {
            _mm_storeu_pd(dst + i, r);
        } else {
            const double v = _mm_cvtsd_f64(r);
            std::memcpy(dst + i, &v, 8);
        }
    });
}

int64_t lnF64ToF32(const double* src, float* dst, int64_t n) {
    const UpperHalvesCleared clean;
    return lnDoubles(src, n, [dst](size_t i, int count, __m128d r) {
        // Specials convert to their float counterparts (-inf, the NaN
        // 0xFFC00000, +inf, a positive NaN quieted).
        const __m128 f = _mm_cvtpd_ps(r);
        if (count == 2) {
            const double v = _mm_cvtsd_f64(_mm_castps_pd(f));
            std::memcpy(dst + i, &v, 8);
        } else {
            st(dst + i, _mm_cvtss_f32(f));
        }
    });
}

void scaleFactorMultiplier(int32_t scaleFactor, float* out) {
    const UpperHalvesCleared clean;
    st(out, powerOfTwoFloat(scaleFactor));
}

int64_t lnI32Scaled(const int32_t* src, int32_t* dst, int64_t n, const float* multiplier, LnKernelWork* work) {
    const UpperHalvesCleared clean;
    if (n <= 0) {
        return 0;
    }
    prepareWork(work, ld(multiplier));
    return FixedLn<int32_t, int32_t, Park::kExponentsInWork>(src, dst, static_cast<size_t>(n), work)
        .run(dst, 4, sameOffset(src, dst) && (addr(dst) & 3) == 0);
}

int64_t lnI32ScaledInPlace(int32_t* srcDst, int64_t n, const float* multiplier, LnKernelWork* work) {
    const UpperHalvesCleared clean;
    if (n <= 0) {
        return 0;
    }
    prepareWork(work, ld(multiplier));
    return FixedLn<int32_t, int32_t, Park::kWorkKThenS>(srcDst, srcDst, static_cast<size_t>(n), work)
        .run(srcDst, 4, (addr(srcDst) & 3) == 0);
}

int64_t lnI32ToI16Scaled(const int32_t* src, int16_t* dst, int64_t n, int32_t scaleFactor, LnKernelWork* work) {
    const UpperHalvesCleared clean;
    if (n <= 0) {
        return 0;
    }
    prepareWork(work, powerOfTwoFloat(scaleFactor));
    return FixedLn<int32_t, int16_t, Park::kExponentsInDst>(src, dst, static_cast<size_t>(n), work)
        .run(src, 4, (addr(src) & 3) == 0);
}

int64_t lnI16Scaled(const int16_t* src, int16_t* dst, int64_t n, int32_t scaleFactor, LnKernelWork* work) {
    const UpperHalvesCleared clean;
    if (n <= 0) {
        return 0;
    }
    prepareWork(work, powerOfTwoFloat(scaleFactor));
    return FixedLn<int16_t, int16_t, Park::kExponentsInDst>(src, dst, static_cast<size_t>(n), work)
        .run(dst, 2, sameOffset(src, dst) && (addr(dst) & 1) == 0);
}

int64_t lnI16ScaledInPlace(int16_t* srcDst, int64_t n, int32_t scaleFactor, LnKernelWork* work) {
    const UpperHalvesCleared clean;
    if (n <= 0) {
        return 0;
    }
    prepareWork(work, powerOfTwoFloat(scaleFactor));
    return FixedLn<int16_t, int16_t, Park::kWorkSThenK>(srcDst, srcDst, static_cast<size_t>(n), work)
        .run(srcDst, 2, (addr(srcDst) & 1) == 0);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
