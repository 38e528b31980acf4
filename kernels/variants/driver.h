#pragma once

// Loop driver of the element-wise variant kernels. A kernel is an Op: its
// Shape (element size, block, head, load variants, tail, write-back rule)
// and the arithmetic on 16-byte registers. The driver walks the arrays:
//
//   head   single elements until the alignment pointer (dst, or the first
//          source) is 16-byte aligned, never more than n; a pointer that is
//          not a multiple of the element size never gets there and runs the
//          main loop with unaligned accesses throughout;
//   blocks whole blocks, with the load and store variant chosen once from
//          the addresses after the head, so the loop body tests nothing;
//   tail   halving pieces (or single elements) that load and store exactly
//          their own bytes.
//
// Pieces shorter than a register are loaded repeated across it (a single
// complex float fills all four lanes of a group), so an Op never sees bytes
// from outside the arrays and its lane masks only describe real elements.
// Element bytes move through memcpy: arrays need not be aligned to their
// element type.

#include <emmintrin.h>
#include <pmmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

// ---- register access ---------------------------------------------------------

enum class Access {
    kAligned,   // movdqa
    kUnaligned, // movdqu
    kSplit,     // lddqu: the SSE3 load that tolerates cache-line splits
    kStream,    // movntdq (stores only)
};

template <Access A> inline __m128i loadRegister(const char* p) {
    if constexpr (A == Access::kAligned) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    } else if constexpr (A == Access::kSplit) {
        return _mm_lddqu_si128(reinterpret_cast<const __m128i*>(p));
    } else {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
}

template <Access A> inline void storeRegister(char* p, __m128i v) {
    if constexpr (A == Access::kAligned) {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
    } else if constexpr (A == Access::kStream) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }
}

// kBytes (1, 2, 4, 8 or 16) bytes at p, repeated over the register.
template <size_t kBytes> inline __m128i loadPiece(const char* p) {
    static_assert(kBytes == 1 || kBytes == 2 || kBytes == 4 || kBytes == 8 || kBytes == 16, "piece size");
    if constexpr (kBytes == 16) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    } else if constexpr (kBytes == 8) {
        int64_t v;
        std::memcpy(&v, p, 8);
        return _mm_set1_epi64x(v);
    } else if constexpr (kBytes == 4) {
        int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_set1_epi32(v);
    } else if constexpr (kBytes == 2) {
        int16_t v;
        std::memcpy(&v, p, 2);
        return _mm_set1_epi16(v);
    } else {
        return _mm_set1_epi8(static_cast<char>(*p));
    }
}

// The low kBytes bytes of v to p.
template <size_t kBytes> inline void storePiece(char* p, __m128i v) {
    if constexpr (kBytes == 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    } else if constexpr (kBytes == 8) {
        const int64_t w = _mm_cvtsi128_si64(v);
        std::memcpy(p, &w, 8);
    } else {
        const int32_t w = _mm_cvtsi128_si32(v);
        std::memcpy(p, &w, kBytes);
    }
}

// True when the low kBytes bytes of a and b are equal.
template <size_t kBytes> inline bool sameBytes(__m128i a, __m128i b) {
    constexpr int kMask = kBytes >= 16 ? 0xFFFF : (1 << kBytes) - 1;
    return (_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) & kMask) == kMask;
}

// ---- shape ---------------------------------------------------------------------

enum class Head {
    kWhileAny, // single elements while (address & bits) != 0
    kOneIfAny, // one element when (address & bits) != 0
    kOneIfEq,  // one element when (address & bits) == match
    kNone,
};

// Source loads of the main loop when the destination is 16-byte aligned
// (a misaligned destination always takes unaligned loads and stores).
enum class Loads {
    kAlignedOrUnaligned,      // 16-aligned source: aligned; else movdqu
    kAlignedOrSplit,          // 16-aligned: aligned; else lddqu
    kAlignedUnalignedOrSplit, // 16: aligned; 8: movdqu; else lddqu
};

// When src == dst, which groups of registers (a block, or a tail piece)
// that come out unchanged are not written.
enum class Skip {
    kNever,
    kUnchanged,              // everywhere
    kUnchangedBlocks,        // main-loop blocks only
    kUnchangedAlignedBlocks, // main-loop blocks of the aligned variant only
};

struct Shape {
    size_t elementBytes = 0;
    size_t blockElements = 0;
    Head head = Head::kWhileAny;
    uintptr_t headBits = 0;
    uintptr_t headMatch = 0;
    bool headOnSource = false; // the head aligns the first source, not dst
    Loads loads = Loads::kAlignedOrUnaligned;
    bool halvingTail = true; // else single elements
    Skip skip = Skip::kNever;
    bool skipPerRegister = false;       // skip unchanged registers one by one, not whole groups
    bool lastSingleStored = false;      // a final one-element tail piece is written even when unchanged
    size_t singlesBelow = 0;            // n below this: single elements only
    bool singlesWhenMisaligned = false; // dst not element-aligned: single elements only
    bool singlesBelowHeadPlusBlock = false;
    size_t streamAbove = SIZE_MAX; // more blocks than this (aligned dst): non-temporal stores, then a store fence

    // Elements of `bytes` bytes in blocks of `block`; the head runs to 16
    // bytes, the tail halves.
    static constexpr Shape of(size_t bytes, size_t block) {
        Shape s;
        s.elementBytes = bytes;
        s.blockElements = block;
        s.headBits = 15 & ~(bytes - 1);
        return s;
    }
    constexpr Shape headWhileAny(uintptr_t bits) const {
        return with(&Shape::head, Head::kWhileAny).with(&Shape::headBits, bits);
    }
    constexpr Shape headOneIfAny(uintptr_t bits) const {
        return with(&Shape::head, Head::kOneIfAny).with(&Shape::headBits, bits);
    }
    constexpr Shape headOneIf(uintptr_t bits, uintptr_t match) const {
        return with(&Shape::head, Head::kOneIfEq).with(&Shape::headBits, bits).with(&Shape::headMatch, match);
    }
    constexpr Shape noHead() const { return with(&Shape::head, Head::kNone); }
    constexpr Shape alignSource() const { return with(&Shape::headOnSource, true); }
    constexpr Shape sourceLoads(Loads l) const { return with(&Shape::loads, l); }
    constexpr Shape singleTail() const { return with(&Shape::halvingTail, false); }
    constexpr Shape skipUnchanged(Skip k, bool lastSingle = false) const {
        return with(&Shape::skip, k).with(&Shape::lastSingleStored, lastSingle);
    }
    constexpr Shape skipRegistersApart() const { return with(&Shape::skipPerRegister, true); }
    constexpr Shape singlesUnder(size_t count) const { return with(&Shape::singlesBelow, count); }
    constexpr Shape singlesIfMisaligned() const { return with(&Shape::singlesWhenMisaligned, true); }
    constexpr Shape singlesUnlessHeadPlusBlock() const { return with(&Shape::singlesBelowHeadPlusBlock, true); }
    constexpr Shape streamAboveBlocks(size_t blocks) const { return with(&Shape::streamAbove, blocks); }

    // A copy with one field changed.
    template <class M> constexpr Shape with(M Shape::*field, M value) const {
        Shape s = *this;
        s.*field = value;
        return s;
    }
};

// ---- the walk ------------------------------------------------------------------

// An Op may tell from its input alone that a group would come out unchanged
// (kTestsUnchanged and unchanged<R>(in)); otherwise the driver compares the
// result's bytes with the input's.
template <class Op, class = void> struct TestsUnchanged : std::false_type {};
template <class Op>
struct TestsUnchanged<Op, std::void_t<decltype(Op::kTestsUnchanged)>> : std::bool_constant<Op::kTestsUnchanged> {};
template <class Op> constexpr bool opTestsUnchanged() { return TestsUnchanged<Op>::value; }

// Op: static constexpr Shape kShape; static constexpr int kSources (1 or 2);
//   template <int R> void apply(__m128i (&v)[R]) const            (one source)
//   template <int R> void apply(__m128i (&v)[R], const __m128i (&w)[R]) const
// v holds R registers of the first source and receives the result; w holds
// the second source. R is the block's register count or a tail piece's.
template <class Op> class ElementWalk {
  public:
    static constexpr Shape kS = Op::kShape;
    static constexpr size_t kElem = kS.elementBytes;
    static constexpr size_t kBlockBytes = kS.blockElements * kElem;
    static_assert(kBlockBytes % 16 == 0, "a block is whole registers");
    static constexpr int kBlockRegs = static_cast<int>(kBlockBytes / 16);

    ElementWalk(const Op& op, const void* a, const void* b, void* d)
        : op_(op), a_(static_cast<const char*>(a)), b_(static_cast<const char*>(b)), d_(static_cast<char*>(d)),
          inPlace_(a == d) {}

    void run(size_t n) {
        size_t i = 0;
        if (n < kS.singlesBelow || (kS.singlesWhenMisaligned && addr(d_) % kElem != 0)) {
            singles(0, n);
            return;
        }
        const size_t head = headElements(kS.headOnSource ? a_ : d_, n);
        if (kS.singlesBelowHeadPlusBlock && n < head + kS.blockElements) {
            singles(0, n);
            return;
        }
        singles(0, head, false);
        i = head;
        if ((addr(d_ + i * kElem) & 15) != 0) {
            rest<Access::kUnaligned, Access::kUnaligned, Access::kUnaligned>(i, n, false);
        } else {
            pickFirst(i, n);
        }
    }

  private:
    static size_t headElements(const char* p, size_t n) {
        size_t h = 0;
        switch (kS.head) {
        case Head::kWhileAny:
            while (h < n && (addr(p + h * kElem) & kS.headBits) != 0) {
                ++h;
            }
            break;
        case Head::kOneIfAny:
            h = (addr(p) & kS.headBits) != 0 ? 1 : 0;
            break;
        case Head::kOneIfEq:
            h = (addr(p) & kS.headBits) == kS.headMatch ? 1 : 0;
            break;
        case Head::kNone:
            break;
        }
        return h < n ? h : n;
    }

    static Access loadsFor(const char* p) {
        const uintptr_t low = addr(p) & 15;
        if (low == 0) {
            return Access::kAligned;
        }
        switch (kS.loads) {
        case Loads::kAlignedOrUnaligned:
            return Access::kUnaligned;
        case Loads::kAlignedOrSplit:
            return Access::kSplit;
        case Loads::kAlignedUnalignedOrSplit:
            return (low & 7) == 0 ? Access::kUnaligned : Access::kSplit;
        }
        return Access::kUnaligned;
    }

    // Calls f with the load variant for p as a compile-time constant.
    template <class F> static void withLoads(const char* p, F&& f) {
        switch (loadsFor(p)) {
        case Access::kAligned:
            f(std::integral_constant<Access, Access::kAligned>{});
            break;
        case Access::kSplit:
            f(std::integral_constant<Access, Access::kSplit>{});
            break;
        default:
            f(std::integral_constant<Access, Access::kUnaligned>{});
            break;
        }
    }

    void pickFirst(size_t i, size_t n) {
        withLoads(a_ + i * kElem, [&](auto la) {
            if constexpr (Op::kSources == 1) {
                rest<la(), la(), Access::kAligned>(i, n, true);
            } else {
                withLoads(b_ + i * kElem, [&](auto lb) { rest<la(), lb(), Access::kAligned>(i, n, true); });
            }
        });
    }

    template <Access LA, Access LB, Access S> void rest(size_t i, size_t n, bool alignedVariant) {
        const size_t blocks = (n - i) / kS.blockElements;
        const bool skip = inPlace_ && (kS.skip == Skip::kUnchanged || kS.skip == Skip::kUnchangedBlocks ||
                                       (kS.skip == Skip::kUnchangedAlignedBlocks && alignedVariant));
        if constexpr (kS.streamAbove != SIZE_MAX && S == Access::kAligned) {
            if (blocks > kS.streamAbove) {
                i = blockLoop<LA, LB, Access::kStream, false>(i, blocks);
                _mm_sfence();
                tail<LA, LB, S>(i, n);
                return;
            }
        }
        if constexpr (kS.skip != Skip::kNever) {
            if (skip) {
                i = blockLoop<LA, LB, S, true>(i, blocks);
                tail<LA, LB, S>(i, n);
                return;
            }
        }
        i = blockLoop<LA, LB, S, false>(i, blocks);
        tail<LA, LB, S>(i, n);
    }

    // The loop body tests nothing but, when kSkip, whether a block changed.
    template <Access LA, Access LB, Access S, bool kSkip> size_t blockLoop(size_t i, size_t blocks) {
        for (size_t k = 0; k < blocks; ++k, i += kS.blockElements) {
            registers<kBlockRegs, LA, LB, S>(i, kSkip);
        }
        return i;
    }

    // R whole registers at element i.
    template <int R, Access LA, Access LB, Access S> void registers(size_t i, bool skip) {
        const char* pa = a_ + i * kElem;
        char* pd = d_ + i * kElem;
        __m128i v[R], in[R];
        for (int r = 0; r < R; ++r) {
            v[r] = in[r] = loadRegister<LA>(pa + 16 * r);
        }
        if constexpr (Op::kSources == 1) {
            op_.template apply<R>(v);
        } else {
            const char* pb = b_ + i * kElem;
            __m128i w[R];
            for (int r = 0; r < R; ++r) {
                w[r] = loadRegister<LB>(pb + 16 * r);
            }
            op_.template apply<R>(v, w);
        }
        if (skip && !kS.skipPerRegister) {
            // One test for the whole group: written back whole, or not at all.
            if constexpr (opTestsUnchanged<Op>()) {
                if (op_.template unchanged<R>(in)) {
                    return;
                }
                for (int r = 0; r < R; ++r) {
                    storeRegister<S>(pd + 16 * r, v[r]);
                }
                return;
            }
            __m128i same = _mm_cmpeq_epi8(v[0], in[0]);
            for (int r = 1; r < R; ++r) {
                same = _mm_and_si128(same, _mm_cmpeq_epi8(v[r], in[r]));
            }
            if (_mm_movemask_epi8(same) == 0xFFFF) {
                return;
            }
            skip = false;
        }
        for (int r = 0; r < R; ++r) {
            if (!skip || !sameBytes<16>(v[r], in[r])) {
                storeRegister<S>(pd + 16 * r, v[r]);
            }
        }
    }

    // A piece of kBytes < 16 bytes at element i, repeated over one register.
    template <size_t kBytes> void piece(size_t i, bool skip) {
        const char* pa = a_ + i * kElem;
        __m128i v[1];
        const __m128i in = v[0] = loadPiece<kBytes>(pa);
        if constexpr (Op::kSources == 1) {
            op_.template apply<1>(v);
        } else {
            const __m128i w[1] = {loadPiece<kBytes>(b_ + i * kElem)};
            op_.template apply<1>(v, w);
        }
        if (!skip || !sameBytes<kBytes>(v[0], in)) {
            storePiece<kBytes>(d_ + i * kElem, v[0]);
        }
    }

    // One element; kElem of 16 is a whole register.
    void single(size_t i, bool skip) {
        if constexpr (kElem >= 16) {
            registers<static_cast<int>(kElem / 16), Access::kUnaligned, Access::kUnaligned, Access::kUnaligned>(i,
                                                                                                                skip);
        } else {
            piece<kElem>(i, skip);
        }
    }

    // endsArray: `to` is the end of the array, so with lastSingleStored its
    // element is written; the head never writes unchanged elements.
    void singles(size_t from, size_t to, bool endsArray = true) {
        const bool skip = inPlace_ && kS.skip == Skip::kUnchanged;
        for (size_t i = from; i < to; ++i) {
            single(i, skip && !(kS.lastSingleStored && endsArray && i + 1 == to));
        }
    }

    template <Access LA, Access LB, Access S> void tail(size_t i, size_t n) {
        if constexpr (kS.halvingTail) {
            tailPieces<kS.blockElements / 2, LA, LB, S>(i, n);
        } else {
            singles(i, n);
        }
    }

    template <size_t kElems, Access LA, Access LB, Access S> void tailPieces(size_t i, size_t n) {
        if constexpr (kElems >= 1) {
            if (n - i >= kElems) {
                const bool skip = inPlace_ && kS.skip == Skip::kUnchanged && !(kS.lastSingleStored && kElems == 1);
                constexpr size_t kBytes = kElems * kElem;
                if constexpr (kBytes >= 16) {
                    registers<static_cast<int>(kBytes / 16), LA, LB, S>(i, skip);
                } else {
                    piece<kBytes>(i, skip);
                }
                i += kElems;
            }
            tailPieces<kElems / 2, LA, LB, S>(i, n);
        }
    }

    const Op& op_;
    const char* a_;
    const char* b_;
    char* d_;
    bool inPlace_;
};

// Runs op over n elements: dst[i] from src[i] (and src2[i]). n <= 0 touches
// no memory.
template <class Op>
inline void mapElements(const Op& op, const void* src, void* dst, int32_t n, const void* src2 = nullptr) {
    if (n <= 0) {
        return;
    }
    ElementWalk<Op>(op, src, src2, dst).run(static_cast<size_t>(n));
}

// An Op whose arithmetic is one register at a time: Rule::kShape and
// __m128i Rule::operator()(__m128i) const; a Rule that can name exactly
// the lanes whose value it changes (__m128i changes(__m128i) const, all
// ones there) lets in-place calls skip unchanged groups on that test alone.
template <class Rule, class = void> struct NamesChanges : std::false_type {};
template <class Rule>
struct NamesChanges<Rule, decltype(static_cast<void>(std::declval<const Rule&>().changes(_mm_setzero_si128())))>
    : std::true_type {};

template <class Rule> struct Lanewise {
    static constexpr Shape kShape = Rule::kShape;
    static constexpr int kSources = 1;
    static constexpr bool kTestsUnchanged = NamesChanges<Rule>::value;
    Rule rule;
    template <int R> void apply(__m128i (&v)[R]) const {
        for (int r = 0; r < R; ++r) {
            v[r] = rule(v[r]);
        }
    }
    template <int R> bool unchanged(const __m128i (&v)[R]) const {
        if constexpr (kTestsUnchanged) {
            __m128i any = rule.changes(v[0]);
            for (int r = 1; r < R; ++r) {
                any = _mm_or_si128(any, rule.changes(v[r]));
            }
            return _mm_movemask_epi8(any) == 0;
        } else {
            return false;
        }
    }
};

template <class Rule> inline void mapLanes(const Rule& rule, const void* src, void* dst, int32_t n) {
    mapElements(Lanewise<Rule>{rule}, src, dst, n);
}

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
