// Logarithm variants: the table-driven double logarithm (double and float
// results, on LnReciprocalTable; the code is in ln_double.h) and the
// fixed-point logarithms of int32 and int16 data through the float core of
// ln, scaled by a power of two and converted in the current rounding mode.
// Every set.

#include "kernels/variants/ln_double.h"
#include "kernels/variants/magnitude_lanes.h"
#include "kernels/variants/variants.h"
#include "kernels/vector/ln_core.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// ---- fixed point -------------------------------------------------------------------

// The parts of ln x * M: y = P(s) (s M) + float(k) (M ln 2), clamped to
// +-2147483520 and converted in the current rounding mode.
inline __m128i scaledLn(const LnConstants& c, const LnKernelWork* w, __m128i k, __m128 s) {
    // Both vectors are read with aligned loads, so the fields of work must be 16-byte aligned.
    // prepareWork fills them once per call, and every group reuses them.
    const __m128 m = _mm_load_ps(w->multiplier), mLn2 = _mm_load_ps(w->multiplierLn2);
    // The polynomial term is scaled by M through s, and k's term uses the premultiplied M ln 2.
    // This way no lane needs a separate multiply by M at the end.
    __m128 y = _mm_add_ps(_mm_mul_ps(lnPolynomial(c, s), _mm_mul_ps(s, m)), _mm_mul_ps(_mm_cvtepi32_ps(k), mLn2));
    const __m128 bound = _mm_set1_ps(loadBits(0x4EFFFFFFu));
    // Clamping before the conversion keeps every lane inside int32, so the conversion never
    // produces its out-of-range result. A NaN y comes out as the positive bound, because minps
    // returns its second operand when either operand is NaN.
    y = _mm_max_ps(_mm_min_ps(y, bound), _mm_sub_ps(_mm_setzero_ps(), bound));
    return _mm_cvtps_epi32(y);
}

// Integer element types: loads widen to int32 lanes, stores narrow with
// saturation.
template <class T> struct FixedIo;
// int32 data needs no widening or narrowing. kMin is the value stored for every lane flagged as
// special.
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
// int16 data is widened to int32 lanes for the float core and narrowed with saturation on every
// store.
template <> struct FixedIo<int16_t> {
    static constexpr int32_t kMin = INT16_MIN;
    static __m128i load4(const int16_t* p) {
        int64_t v;
        // Reads exactly four int16 values (eight bytes).
        std::memcpy(&v, p, 8);
        const __m128i x = _mm_cvtsi64_si128(v);
        // Unpacking x with itself puts each value in both halves of a 32-bit lane, and the
        // arithmetic shift sign-extends it. For example, -3 (0xFFFD) becomes 0xFFFDFFFD, then
        // 0xFFFFFFFD = -3.
        return _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
    }
    static void load8(const int16_t* p, __m128i* a, __m128i* b) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        *a = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
        *b = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
    }
    static void store4(int16_t* p, __m128i v) {
        // packs saturates each int32 to int16, and only the low eight bytes, the four packed
        // values of v, are written.
        const int64_t w = _mm_cvtsi128_si64(_mm_packs_epi32(v, v));
        std::memcpy(p, &w, 8);
    }
    static void store8(int16_t* p, __m128i a, __m128i b) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(a, b));
    }
    // Uses the same saturation as packs, so the element-by-element path and the vector stores
    // agree: 40000 becomes 32767 and -40000 becomes -32768.
    static int32_t narrow(int32_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }
};

// Where the first pass of the main part parks k and s.
enum class Park {
    kExponentsInWork, // k in the work scratch, s in dst (int32 results)
    kExponentsInDst,  // k saturated to int16 in dst, s in the work scratch
    kWorkKThenS,      // per group of eight: eight k, then eight s, in the scratch
    kWorkSThenK,      // per group of eight: eight s, then eight k
};

// Each entry point builds one FixedLn and calls run once. scratch_ starts 32 bytes past the start
// of work and holds whatever kPark places there.
template <class In, class Out, Park kPark> class FixedLn {
  public:
    FixedLn(const In* src, Out* dst, size_t n, LnKernelWork* work)
        : src_(src), dst_(dst), n_(n), work_(work), scratch_(reinterpret_cast<char*>(work) + 32) {}

    // reference: the pointer the head aligns; main: whether the main part
    // may run.
    int64_t run(const void* reference, size_t referenceBytes, bool main) {
        int32_t code = 0;
        size_t i = 0;
        // Below 32 elements, or when the caller rules out the main part, every element goes
        // through shortPath.
        if (n_ >= 32 && main) {
            const uintptr_t low = addr(reference) & 15;
            // head counts elements up to reference's next 16-byte boundary. An int32 pointer at
            // offset 8 gives (16-8)/4 = 2, and an int16 pointer at offset 6 gives 5. head is at
            // most 7, well below the 32 required.
            const size_t head = low == 0 ? 0 : (16 - low) / referenceBytes;
            shortPath(0, head, &code);
            i = head;
            // run is a multiple of eight. With n = 37 and head 3 it is 32, which leaves two
            // elements for the final shortPath.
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
            // Unused lanes hold 1, so a short group still converts and reduces ordinary values;
            // the mask below drops any flags they raise.
            alignas(16) In in[4] = {1, 1, 1, 1};
            std::memcpy(in, src_ + i, m * sizeof(In));
            __m128i k;
            __m128 y;
            decompose(c_, _mm_cvtepi32_ps(FixedIo<In>::load4(in)), &k, &y);
            const __m128i r = scaledLn(c_, work_, k, reducedArgument(c_, y));
            // Only the first m lanes count: m = 3 gives the mask 0b111.
            const int special = outsideWindow(c_, k) & ((1 << m) - 1);
            // A full four-lane store happens only when all four lanes are real and none is
            // special. Otherwise each element is written singly, so nothing is written past `to`.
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
                // A special lane whose source is not zero is recorded as negative. The stored
                // value is kMin either way.
                noteLnProblem(code, x == 0 ? kLnProblemZero : kLnProblemNegative);
                v = static_cast<Out>(FixedIo<Out>::kMin);
            }
            std::memcpy(dst_ + i + j, &v, sizeof v);
        }
    }

    // Offsets are in bytes, and r counts elements from the start of the main part. So 4 * r gives
    // four bytes per element, while 8 * r gives 64 bytes per group of eight: 32 for its k and 32
    // for its s.
    char* kAt(size_t i, size_t r) {
        switch (kPark) {
        case Park::kExponentsInWork:
            return scratch_ + 4 * r;
        case Park::kExponentsInDst:
            // dst + i holds its group's eight k values, packed to int16 in its 16 bytes, until the
            // second pass overwrites them with results.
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
            // Eight floats fit exactly in the group's eight int32 result slots.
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

    // packs saturates k to int16, and unparkK sign-extends it back.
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
        // The whole first loop must finish before the second starts, because the second reads back
        // what the first parked for every group.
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
            // Bits 0 to 3 of special belong to ka's lanes and bits 4 to 7 to kb's, hence the split
            // below.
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
    // mLn2 is the product M ln 2 rounded once to float. Both values are broadcast with aligned
    // stores.
    const float mLn2 = multiplier * loadBits(0x3F317218u);
    _mm_store_ps(work->multiplier, _mm_set1_ps(multiplier));
    _mm_store_ps(work->multiplierLn2, _mm_set1_ps(mLn2));
}

// True when both pointers sit at the same offset within a 16-byte block, so aligning one to 16
// also aligns the other.
inline bool sameOffset(const void* a, const void* b) { return (addr(a) & 15) == (addr(b) & 15); }

} // namespace

// Defines lnF64 and lnF64ToF32, the double logarithm over LnReciprocalTable.
SIMDKERNELS_DEFINE_LN_DOUBLES(lnF64, lnF64ToF32, LnReciprocalTable)

void scaleFactorMultiplier(int32_t scaleFactor, float* out) {
    const UpperHalvesCleared clean;
    // The int32-to-int32 entries below take such a float multiplier through a pointer instead of a
    // scale factor.
    st(out, powerOfTwoFloat(scaleFactor));
}

int64_t lnI32Scaled(const int32_t* src, int32_t* dst, int64_t n, const float* multiplier, LnKernelWork* work) {
    const UpperHalvesCleared clean;
    // n <= 0 returns before work is written.
    if (n <= 0) {
        return 0;
    }
    prepareWork(work, ld(multiplier));
    // The main part needs src and dst at the same 16-byte offset and dst 4-byte aligned, and the
    // head aligns dst. s is parked in dst, and k in scratch at four bytes per main element.
    return FixedLn<int32_t, int32_t, Park::kExponentsInWork>(src, dst, static_cast<size_t>(n), work)
        .run(dst, 4, sameOffset(src, dst) && (addr(dst) & 3) == 0);
}

int64_t lnI32ScaledInPlace(int32_t* srcDst, int64_t n, const float* multiplier, LnKernelWork* work) {
    const UpperHalvesCleared clean;
    if (n <= 0) {
        return 0;
    }
    prepareWork(work, ld(multiplier));
    // k and s are both parked in scratch, eight bytes per main element. storeOneByOne rereads the
    // source in the second pass, and parking anything in srcDst would overwrite the elements it
    // checks.
    return FixedLn<int32_t, int32_t, Park::kWorkKThenS>(srcDst, srcDst, static_cast<size_t>(n), work)
        .run(srcDst, 4, (addr(srcDst) & 3) == 0);
}

int64_t lnI32ToI16Scaled(const int32_t* src, int16_t* dst, int64_t n, int32_t scaleFactor, LnKernelWork* work) {
    const UpperHalvesCleared clean;
    if (n <= 0) {
        return 0;
    }
    prepareWork(work, powerOfTwoFloat(scaleFactor));
    // The head aligns src and no shared offset is needed. k goes into the int16 output and s into
    // scratch at four bytes per element.
    return FixedLn<int32_t, int16_t, Park::kExponentsInDst>(src, dst, static_cast<size_t>(n), work)
        .run(src, 4, (addr(src) & 3) == 0);
}

int64_t lnI16Scaled(const int16_t* src, int16_t* dst, int64_t n, int32_t scaleFactor, LnKernelWork* work) {
    const UpperHalvesCleared clean;
    if (n <= 0) {
        return 0;
    }
    prepareWork(work, powerOfTwoFloat(scaleFactor));
    // The head counts 2-byte elements. The main part needs dst 2-byte aligned and at src's 16-byte
    // offset.
    return FixedLn<int16_t, int16_t, Park::kExponentsInDst>(src, dst, static_cast<size_t>(n), work)
        .run(dst, 2, sameOffset(src, dst) && (addr(dst) & 1) == 0);
}

int64_t lnI16ScaledInPlace(int16_t* srcDst, int64_t n, int32_t scaleFactor, LnKernelWork* work) {
    const UpperHalvesCleared clean;
    if (n <= 0) {
        return 0;
    }
    prepareWork(work, powerOfTwoFloat(scaleFactor));
    // The in-place int16 form parks s then k for each group in scratch, eight bytes per main
    // element, for the same reason as lnI32ScaledInPlace.
    return FixedLn<int16_t, int16_t, Park::kWorkSThenK>(srcDst, srcDst, static_cast<size_t>(n), work)
        .run(srcDst, 2, (addr(srcDst) & 1) == 0);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
