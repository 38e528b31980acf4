// The four entry points of the real FFT, one source for every set: what
// differs between the sets is the data of FftSetRules (which routine serves
// which order) and the set's routines behind the entry points
// (FftSetRoutines below). Every set has its checked fftZeroFill and
// mulConst; the bit-reversal table and the sine sources are shared.

#include <xmmintrin.h>

#include "kernels/fft/address_math.h"
#include "kernels/fft/fft_blocked.h"
#include "kernels/fft/fft_codelets.h"
#include "kernels/fft/fft_kernels.h"
#include "kernels/fft/fft_rules.h"
#include "kernels/fft/fft_sse.h"
#include "kernels/fft/roles.h"
#include "kernels/kernel_sets.h"

namespace SimdKernels {
namespace KERNEL_SET {

namespace {

// The set's routines behind the entry points: the same names in every set,
// or the role's name from FftRoles. The orders above the one-pass range run
// the blocked path (the inverse in place), which scales by itself; the
// rules' bit-reversed order (Sse3's 17) an explicit bit reversal first.
struct FftSetRoutines {
    static const auto& codelets() { return fftCodelets; }
    static constexpr auto radixTwiddles = FftRoles::radixTwiddles;
    static constexpr auto splitTableForward = FftRoles::splitTableForward;
    static constexpr auto splitTableInverse = FftRoles::splitTableInverse;
    static constexpr auto radixForward = fftRadixForward;
    static constexpr auto radixForwardWindowed = fftRadixForwardWindowed;
    static constexpr auto radixInverse = fftRadixInverse;
    static constexpr auto realSplitForward = fftRealSplitForward;
    static constexpr auto realSplitInverse = fftRealSplitInverse;
    static constexpr auto blockedSetup = FftRoles::blockedSetup;

    template <bool kInverse>
    static void blockedTransform(const float* src, float* dst, const FftSpec* spec, float* work) {
        if (kInverse) {
            fftBlockedInverse(spec, dst, dst, spec->order - 1, work);
        } else {
            fftBlockedForward(spec, src, dst, spec->order - 1, work);
        }
    }

    // The input put into bit-reversed order in dst (the inverse is always in
    // place), then the kernel without its permutation, interleaved out.
    template <bool kInverse>
    static void bitReversedTransform(const float* src, float* dst, const FftSpec* spec, float* work) {
        const int64_t half = int64_t{1} << (spec->order - 1);
        if (src == dst) {
            fftBitReverseInPlace(dst, half, spec->bitReverse);
        } else {
            fftBitReverseCopy(src, dst, half, spec->bitReverse);
        }
        const float* twiddles = static_cast<const float*>(spec->twiddles);
        if (kInverse) {
            FftRoles::radixInverseBitReversed(dst, half, twiddles, work, 1);
        } else {
            FftRoles::radixForwardBitReversed(dst, half, twiddles, work, 1);
        }
    }
};

const FftSetRules& rules() { return fftSetRules(KernelSet::KERNEL_SET); }

// The work area of one transform: the caller's buffer aligned up to 32, or
// a block of the record's workBytes for the call.
class WorkArea {
public:
    WorkArea(const FftSpec* spec, uint8_t* work) {
        if (spec->workBytes <= 0) {
            return;
        }
        if (work != nullptr) {
            area_ = reinterpret_cast<float*>(alignUp32(work));
        } else {
            owned_ = fftWorkAlloc(spec->workBytes);
            area_ = reinterpret_cast<float*>(owned_);
            failed_ = owned_ == nullptr;
        }
    }
    ~WorkArea() { fftWorkFree(owned_); }
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;
    bool failed() const { return failed_; }
    float* area() const { return area_; }

private:
    uint8_t* owned_ = nullptr;
    float* area_ = nullptr;
    bool failed_ = false;
};

// Whether the transform of an order reads its input in the one-pass
// kernel's gathering first pass, which can form the windowed values there.
bool gathersInput(int32_t order) {
    if (order <= rules().lastCodeletOrder || order > rules().lastOnePassOrder) {
        return false;
    }
    return order != rules().bitReversedOrder;
}

// dst[i] = src[i] * window[i]; dst may be src.
void windowInto(const float* src, const float* window, float* dst, int64_t n) {
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        _mm_storeu_ps(dst + i, _mm_mul_ps(_mm_loadu_ps(src + i), _mm_loadu_ps(window + i)));
    }
    for (; i < n; ++i) {
        dst[i] = src[i] * window[i];
    }
}

// The half-length complex transform of H values by the set's ladder, src to
// dst (in place for the inverse), scaled when the direction asks for it.
// A window (forward only, on an order that gathersInput) multiplies each
// input float as it is read.
template <bool kInverse>
void complexTransform(const float* src, const float* window, float* dst, const FftSpec* spec, float* work) {
    const int32_t order = spec->order;
    const bool scaled = (kInverse ? spec->scaleInverse : spec->scaleForward) != 0;
    const int64_t half = int64_t{1} << (order - 1);
    if (order <= rules().lastCodeletOrder) {
        const auto& codelets =
            kInverse ? FftSetRoutines::codelets().inverse : FftSetRoutines::codelets().forward;
        if (scaled) {
            codelets.complexScaled[order - 1](src, dst, spec->scale);
        } else {
            codelets.complex[order - 1](src, dst);
        }
        return;
    }
    if (order <= rules().lastOnePassOrder) {
        if (order == rules().bitReversedOrder) {
            FftSetRoutines::bitReversedTransform<kInverse>(src, dst, spec, work);
        } else {
            const float* twiddles = static_cast<const float*>(spec->twiddles);
            if (kInverse) {
                FftSetRoutines::radixInverse(src, dst, half, twiddles, spec->bitReverse, work);
            } else if (window != nullptr) {
                FftSetRoutines::radixForwardWindowed(src, window, dst, half, twiddles, spec->bitReverse, work);
            } else {
                FftSetRoutines::radixForward(src, dst, half, twiddles, spec->bitReverse, work);
            }
        }
        if (scaled) {
            mulConst(spec->scale, dst, static_cast<int32_t>(2 * half));
        }
        return;
    }
    FftSetRoutines::blockedTransform<kInverse>(src, dst, spec, work);
}

// kWindowed (forward only): the input is src[i] * window[i].
template <bool kInverse, bool kWindowed = false>
KernelStatus transform(const float* src, const float* window, float* dst, const FftSpec* spec, uint8_t* work) {
    static_assert(!(kInverse && kWindowed), "a window only before a forward transform");
    if (spec == nullptr) {
        return kKernelNullPointer;
    }
    if (spec->id != kFftSpecId) {
        return kKernelBadFftSpec;
    }
    if (src == nullptr || dst == nullptr || (kWindowed && window == nullptr)) {
        return kKernelNullPointer;
    }
    const int32_t order = spec->order;
    if (kWindowed && !gathersInput(order)) {
        // dst takes the products and the transform runs there in place; the
        // work area comes first, so a failure leaves dst untouched.
        const WorkArea area(spec, work);
        if (area.failed()) {
            return kKernelNoMemory;
        }
        windowInto(src, window, dst, int64_t{1} << order);
        return transform<kInverse>(dst, nullptr, dst, spec, reinterpret_cast<uint8_t*>(area.area()));
    }
    if (order <= 4) {
        const auto& codelets =
            kInverse ? FftSetRoutines::codelets().inverse : FftSetRoutines::codelets().forward;
        if ((kInverse ? spec->scaleInverse : spec->scaleForward) != 0) {
            codelets.realScaled[order](src, dst, spec->scale);
        } else {
            codelets.real[order](src, dst);
        }
        return kKernelOk;
    }
    const WorkArea area(spec, work);
    if (area.failed()) {
        return kKernelNoMemory;
    }
    const int32_t half = int32_t{1} << (order - 1);
    if (!kInverse) {
        complexTransform<false>(src, kWindowed ? window : nullptr, dst, spec, area.area());
        const float re = dst[0], im = dst[1];
        dst[0] = re + im;
        dst[1] = re - im;
        FftSetRoutines::realSplitForward(dst, half, static_cast<const float*>(spec->splitForward));
    } else {
        // Both read before either is written: src may be dst.
        const float dc = src[0], nyquist = src[1];
        dst[0] = dc + nyquist;
        dst[1] = dc - nyquist;
        FftSetRoutines::realSplitInverse(src, dst, half, static_cast<const float*>(spec->splitInverse));
        complexTransform<true>(dst, nullptr, dst, spec, area.area());
    }
    return kKernelOk;
}

// The scaling of a flag: false for a flag that is none of 1, 2, 4, 8.
bool setScaling(FftSpec* spec, int32_t flag) {
    const float n = static_cast<float>(int64_t{1} << spec->order);
    switch (flag) {
    case kFftScaleNone:
        return true;
    case kFftScaleSqrt: {
        // The estimate refined by one Newton step.
        const float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(n)));
        spec->scaleForward = 1;
        spec->scaleInverse = 1;
        spec->scale = r * (n * r * r - 3.0f) * -0.5f;
        return true;
    }
    case kFftScaleForward:
        spec->scaleForward = 1;
        spec->scale = 1.0f / n;
        return true;
    case kFftScaleInverse:
        spec->scaleInverse = 1;
        spec->scale = 1.0f / n;
        return true;
    default:
        return false;
    }
}

bool isFlag(int32_t flag) {
    return flag == kFftScaleForward || flag == kFftScaleInverse || flag == kFftScaleSqrt || flag == kFftScaleNone;
}

} // namespace

KernelStatus fftGetSizes(int32_t order, int32_t flag, int32_t, int32_t* specBytes, int32_t* initBytes,
                         int32_t* workBytes) {
    if (order < 0 || order > 30) {
        return kKernelBadFftOrder;
    }
    if (specBytes == nullptr || initBytes == nullptr || workBytes == nullptr) {
        return kKernelNullPointer;
    }
    if (!isFlag(flag)) {
        return kKernelBadFftFlag;
    }
    if (order == 30) {
        return kKernelBadFftOrder;
    }
    const FftSetupSizes sizes = fftSetupSizes(rules(), order);
    *specBytes = sizes.specBytes;
    *initBytes = sizes.initBytes;
    *workBytes = sizes.workBytes;
    return kKernelOk;
}

KernelStatus fftInit(FftSpec** out, int32_t order, int32_t flag, int32_t hint, uint8_t* specMemory,
                     uint8_t* initBuffer) {
    if (out == nullptr) {
        return kKernelNullPointer;
    }
    if (order < 0 || order > 29) {
        return kKernelBadFftOrder;
    }
    if (specMemory == nullptr) {
        return kKernelNullPointer;
    }
    FftSpec* spec = reinterpret_cast<FftSpec*>(alignUp32(specMemory));
    fftZeroFill(spec, sizeof(FftSpec));
    spec->order = order;
    spec->hint = hint;
    if (!setScaling(spec, flag)) {
        return kKernelBadFftFlag;
    }
    if (order > 4) {
        // Orders up to 10 read the static quarter-wave table (as order 10);
        // larger ones a sine table of their own order in the init buffer.
        const float* source = QuarterSineTable;
        int32_t sourceOrder = 10;
        if (order > 10) {
            if (initBuffer == nullptr) {
                return kKernelNullPointer;
            }
            source = reinterpret_cast<const float*>(alignUp32(initBuffer));
            sourceOrder = order;
            fftSineTable(order, reinterpret_cast<float*>(alignUp32(initBuffer)));
        }
        const int32_t h = order - 1;
        uint8_t* p = reinterpret_cast<uint8_t*>(spec) + sizeof(FftSpec);
        if (order <= rules().lastCodeletOrder) {
            p = alignUp32(p);
        } else if (order <= rules().lastOnePassOrder) {
            spec->bitReverse = reinterpret_cast<int32_t*>(p);
            p = reinterpret_cast<uint8_t*>(fftBitReverseTable(h, reinterpret_cast<int32_t*>(p)));
            spec->twiddles = p;
            p = static_cast<uint8_t*>(FftSetRoutines::radixTwiddles(h, source, sourceOrder, p));
            spec->workBytes = static_cast<int32_t>(((int64_t{8} << h) + 31) & ~int64_t{31});
        } else {
            spec->bitReverse = reinterpret_cast<int32_t*>(p);
            p = static_cast<uint8_t*>(FftSetRoutines::blockedSetup(spec, h, source, sourceOrder, p));
        }
        spec->splitForward = p;
        p = static_cast<uint8_t*>(FftSetRoutines::splitTableForward(order, source, sourceOrder, p));
        spec->splitInverse = p;
        FftSetRoutines::splitTableInverse(order, source, sourceOrder, p);
    }
    // Last: only a complete record carries the id.
    spec->id = kFftSpecId;
    *out = spec;
    return kKernelOk;
}

KernelStatus fftForward(const float* src, float* dst, const FftSpec* spec, uint8_t* work) {
    return transform<false>(src, nullptr, dst, spec, work);
}

KernelStatus fftForwardWindowed(const float* src, const float* window, float* dst, const FftSpec* spec,
                                uint8_t* work) {
    return transform<false, true>(src, window, dst, spec, work);
}

KernelStatus fftInverse(const float* src, float* dst, const FftSpec* spec, uint8_t* work) {
    return transform<true>(src, nullptr, dst, spec, work);
}

} // namespace KERNEL_SET
} // namespace SimdKernels
