// Entry points of the arithmetic families whose code all three sets share
// (on each set's vector width), and the checked paths into the per-set
// division kernels.

#include "kernels/kernel_sets.h"
#include "kernels/vector/elementwise.h"
#include "kernels/vector/kernels_internal.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

constexpr uint32_t kMxcsrMasks = 0x1F80;

// The division kernel's own checks, repeated behind the entry point.
KernelStatus divChecked(const float* divisor, const float* dividend, float* dst, int32_t n) {
    if (divisor == nullptr || dividend == nullptr || dst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    return divKernel(divisor, dividend, dst, n) != 0 ? kKernelDivByZero : kKernelOk;
}

struct AbsOp {
    float* p;
    VF mask;
    void one(size_t i) const {
        uint32_t bits;
        std::memcpy(&bits, p + i, 4);
        bits &= 0x7FFFFFFFu;
        std::memcpy(p + i, &bits, 4);
    }
    void vec(size_t i) const { vStore(p + i, vAnd(vLoad(p + i), mask)); }
    void prefetch(size_t) const {}
};
// Avx: as the constant forms; SSE: head to 16 bytes, 16 per step, then 4s.
constexpr LoopPolicy kAbsPolicy = kLanes == 8 ? kArithPolicy : LoopPolicy{0, 16, 4, false, false};

inline int32_t negativeLanes(__m128 x) { return _mm_movemask_ps(_mm_cmplt_ps(x, _mm_setzero_ps())); }

inline float exactRoot(float x, int32_t* negative) {
    const __m128 v = _mm_set_ss(x);
    *negative |= negativeLanes(v) & 1;
    return _mm_cvtss_f32(_mm_sqrt_ss(v));
}

// Exact roots of `count` (a multiple of kLanes) elements.
inline void exactRoots(const float* s, float* d, size_t count, int32_t* negative) {
    const UpperHalvesCleared clean;
    for (size_t k = 0; k < count; k += kLanes) {
        const VF x = vLoad(s + k);
        *negative |= vMask(vLt(x, vZero()));
        vStore(d + k, vSqrt(x));
    }
}

// One Newton step on the reciprocal-square-root estimate for a group of
// 4 * kLanes elements; false (nothing stored) when any y * -0.5 has an
// all-ones exponent: zero, negative, NaN, infinite or denormal input.
inline bool estimateRoots(const float* s, float* d) {
    const UpperHalvesCleared clean;
    constexpr size_t kGroup = 4 * kLanes;
    VF out[4];
    int special = 0;
    const VF three = vSet(3.0f), minusHalf = vSet(-0.5f), expMask = vSet(loadBits(0x7F800000u));
    for (size_t k = 0; k < 4; ++k) {
        const VF x = vLoad(s + k * kLanes);
        const VF r = vRsqrt(x);
        const VF y = vMul(x, r);
        const VF t = vMul(y, minusHalf);
        special |= vMask(vEq(vAnd(t, expMask), expMask));
        out[k] = vMul(vSub(vMul(r, y), three), t);
    }
    if (special != 0) {
        return false;
    }
    for (size_t k = 0; k < kGroup / kLanes; ++k) {
        vStore(d + k * kLanes, out[k]);
    }
    return true;
}

int32_t sqrtKernel(const float* src, float* dst, int32_t count) {
    const UpperHalvesCleared clean;
    constexpr size_t kGroup = 4 * kLanes;
    size_t n = static_cast<size_t>(count), i = 0;
    int32_t negative = 0;
    for (; i < n && (addr(dst + i) & (kVecBytes - 1)) != 0; ++i) {
        st(dst + i, exactRoot(ld(src + i), &negative));
    }
    for (; i + kGroup <= n; i += kGroup) {
        if (!estimateRoots(src + i, dst + i)) {
            exactRoots(src + i, dst + i, kGroup, &negative);
        }
    }
    // Tail exactly: 2 * kLanes, kLanes, then singles.
    for (size_t piece = 2 * kLanes; piece >= kLanes; piece /= 2) {
        if (i + piece <= n) {
            exactRoots(src + i, dst + i, piece, &negative);
            i += piece;
        }
    }
    for (; i < n; ++i) {
        st(dst + i, exactRoot(ld(src + i), &negative));
    }
    return negative;
}

// Element-wise maximum, 128-bit code in every set: _mm_max_ps(s, x) is
// exactly s > x ? s : x.
void maxElementwiseKernel(const float* src, float* srcDst, int32_t count) {
    size_t n = static_cast<size_t>(count), i = 0;
    auto one = [&](size_t k) {
        const float s = ld(src + k), x = ld(srcDst + k);
        st(srcDst + k, s > x ? s : x);
    };
    if ((addr(srcDst) & 3) == 0) {
        for (; i < n && (addr(srcDst + i) & 15) != 0; ++i) {
            one(i);
        }
        for (; i + 32 <= n; i += 32) {
            for (size_t k = 0; k < 32; k += 4) {
                _mm_storeu_ps(srcDst + i + k, _mm_max_ps(_mm_loadu_ps(src + i + k), _mm_loadu_ps(srcDst + i + k)));
            }
        }
        for (; i + 4 <= n; i += 4) {
            _mm_storeu_ps(srcDst + i, _mm_max_ps(_mm_loadu_ps(src + i), _mm_loadu_ps(srcDst + i)));
        }
    }
    for (; i < n; ++i) {
        one(i);
    }
}

} // namespace

KernelStatus mulConst(float c, float* srcDst, int32_t n) {
    if (srcDst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    if (c == 1.0f) {
        return kKernelOk;
    }
    if (c == 0.0f) {
        return setZero(srcDst, n); // +0.0 everywhere, also over infinities and NaNs
    }
    mulConstKernel(c, srcDst, n);
    return kKernelOk;
}

KernelStatus div(const float* divisor, float* srcDst, int32_t n) {
    if (divisor == nullptr || srcDst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    return divChecked(divisor, srcDst, srcDst, n);
}

KernelStatus sqrt(float* srcDst, int32_t n) {
    if (srcDst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    // All exceptions masked and five flags cleared for the loop; afterwards
    // the caller's control bits and its invalid and divide-by-zero flags
    // come back, the other flags keep what the loop left.
    const uint32_t saved = _mm_getcsr();
    if ((saved & kMxcsrMasks) != kMxcsrMasks) {
        _mm_setcsr((saved | kMxcsrMasks) & 0xFFE0u);
    }
    const int32_t negative = sqrtKernel(srcDst, srcDst, n);
    const uint32_t current = _mm_getcsr();
    if (((current ^ saved) & 0xFFDFu) != 0) {
        _mm_setcsr((saved & 0xFFC5u) | (current & 0x003Au));
    }
    return negative != 0 ? kKernelSqrtOfNegative : kKernelOk;
}

KernelStatus abs(float* srcDst, int32_t n) {
    if (srcDst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    AbsOp op{srcDst, vSet(loadBits(0x7FFFFFFFu))};
    runLoop(kAbsPolicy, op, srcDst, static_cast<size_t>(n));
    return kKernelOk;
}

KernelStatus maxElementwise(const float* src, float* srcDst, int32_t n) {
    if (src == nullptr || srcDst == nullptr) {
        return kKernelNullPointer;
    }
    if (n < 1) {
        return kKernelBadLength;
    }
    maxElementwiseKernel(src, srcDst, n);
    return kKernelOk;
}

} // namespace KERNEL_SET
} // namespace SimdKernels
