#include "engine/features/FrameFft.h"

#include <mutex>
#include <vector>

#include "engine/ComponentStatus.h"
#include "engine/features/AlignedFloats.h"
#include "engine/fft/CvrlfFFTAVX.h"
#include "engine/fft/CvrlfFFTGen.h"
#include "engine/fft/CvrlfFFTSSE.h"
#include "engine/vectorops/EngineMemory.h"
#include "engine/fft/PortableRealFft.h"
#include "engine/vectorops/VectorOps.h"

namespace varnel {

struct FrameFft::Setup {
    using Forward = SimdKernels::KernelStatus (*)(const float*, const float*, float*,
                                                  const SimdKernels::FftSpec*, uint8_t*);
    Setup(int32_t n, int32_t specBytes) : window(static_cast<size_t>(n)), specMemory((static_cast<size_t>(specBytes) + 3) / 4) {}

    Forward forward = nullptr;
    int32_t workBytes = 0;
    int32_t workAlignment = 0;
    const SimdKernels::FftSpec* spec = nullptr;
    AlignedFloats window;
    AlignedFloats specMemory;
};

namespace {

using Create = int32_t (*)(CvrlfFFT_If**, int32_t, int32_t, int32_t);

// The set-up an object of the set's class would build for n points, Hann
// window, no padding; null where its factory would refuse.
template <class Set>
std::shared_ptr<const FrameFft::Setup> setupOf(int32_t n)
{
    int32_t size = 0;
    if (checkFftArguments(n, 1, kWindowHann, kMaxKernelFftSize, &size) != kStatusOk)
        return nullptr;
    int32_t order = 0;
    while ((int32_t(1) << order) < size)
        ++order;
    int32_t specBytes = 0, initBytes = 0, workBytes = 0;
    if (Set::getSizes(order, SimdKernels::kFftScaleNone, 1, &specBytes, &initBytes, &workBytes) != 0)
        return nullptr;
    auto setup = std::make_shared<FrameFft::Setup>(n, specBytes);
    setup->forward = Set::forwardWindowed;
    setup->workBytes = workBytes;
    setup->workAlignment = Set::alignment;
    fillWindow(setup->window.data, n, kWindowHann);
    // The init buffer is needed only while the record is built.
    AlignedFloats initBuffer((static_cast<size_t>(initBytes) + 3) / 4);
    SimdKernels::FftSpec* spec = nullptr;
    if (Set::init(&spec, order, SimdKernels::kFftScaleNone, 1,
                  reinterpret_cast<uint8_t*>(setup->specMemory.data),
                  reinterpret_cast<uint8_t*>(initBuffer.data)) != 0)
        return nullptr;
    setup->spec = spec;
    return setup;
}

struct CachedSetup {
    Create create;
    int32_t size;
    std::shared_ptr<const FrameFft::Setup> setup;
};

// The shared set-up of the level's FFT class, made once per process; null
// where the level's class runs no kernel set (or refuses the size).
std::shared_ptr<const FrameFft::Setup> sharedSetup(int32_t n)
{
    const Create create = vectorOps.fftCreate;
    std::shared_ptr<const FrameFft::Setup> (*make)(int32_t) = nullptr;
    if (create == &CvrlfFFTAVX::create)
        make = setupOf<AvxFftSet>;
    else if (create == &CvrlfFFTSSE4::create)
        make = setupOf<Sse41FftSet>;
    else if (create == &CvrlfFFTSSE3::create || create == &CvrlfFFTSSE2::create)
        make = setupOf<Sse3FftSet>;
    if (make == nullptr)
        return nullptr;
    static std::mutex lock;
    static std::vector<CachedSetup> cache;
    const std::lock_guard<std::mutex> guard(lock);
    for (const CachedSetup& c : cache)
        if (c.create == create && c.size == n)
            return c.setup;
    std::shared_ptr<const FrameFft::Setup> setup = make(n);
    if (setup != nullptr)
        cache.push_back({create, n, setup});
    return setup;
}

} // namespace

FrameFft::~FrameFft()
{
    release();
}

void FrameFft::release()
{
    if (fft != nullptr)
        vectorOps.fftDestroy(&fft);
    fft = nullptr;
    portable = nullptr;
    engineFree(work);
    work = nullptr;
    setup.reset();
    size = 0;
}

bool FrameFft::init(int32_t fftSize)
{
    release();
    std::shared_ptr<const Setup> shared = sharedSetup(fftSize);
    if (shared == nullptr) {
        // A refused FFT leaves no object.
        const bool generic = vectorOps.fftCreate == &CvrlfFFTGen::create;
        if (vectorOps.fftCreate(&fft, fftSize, 1, kWindowHann) != kStatusOk || fft == nullptr) {
            fft = nullptr;
            return false;
        }
        if (generic)
            portable = static_cast<CvrlfFFTGen*>(fft);
        size = fftSize;
        return true;
    }
    work = static_cast<uint8_t*>(engineAlloc(static_cast<size_t>(shared->workBytes), shared->workAlignment));
    setup = std::move(shared);
    size = fftSize;
    return true;
}

void FrameFft::forward(float* dst, const float* src)
{
    if (portable != nullptr) {
        // What its forward does without padding (copy, then the portable
        // multiply), the products written straight into dst.
        const float* window = portable->window;
        for (int32_t i = 0; i < size; ++i)
            dst[i] = window[i] * src[i];
        portableRealFft(size, +1, dst, portable->indexTable, portable->trigTable);
        return;
    }
    if (fft != nullptr) {
        fft->forward(dst, src);
        return;
    }
    // What the level's FFT object does with a Hann window and no padding
    // (copy, then the level's multiply), the products formed as the kernel
    // reads its input.
    setup->forward(src, setup->window.data, dst, setup->spec, work);
}

} // namespace varnel
