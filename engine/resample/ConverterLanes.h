#pragma once

// The float converter's outputs over a run in which every output starts its
// wings one and the same number of input frames (step) after the one before,
// at one table position: every output then has the same coefficients, and the
// samples of one tap over consecutive outputs lie step frames apart. The run
// is copied into step phases (phase p: the frames p, p + step, ...), so that
// one tap of several consecutive outputs is one vector load; each output is
// one lane, summing its own terms in tap order, so every width gives the
// bits of the plain loop. Instantiated by
// engine/resample/ConverterLaneLoops.cpp for each width it is built for.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <xmmintrin.h>

namespace varnel {

struct EvenRun {
    const float* x;     // the channel: frame i at x[i * stride]
    ptrdiff_t stride;
    int32_t first;      // frame of the first output's centre (its left wing's first tap)
    int32_t step;       // frames from one output to the next, >= 1
    int32_t count;      // outputs
    const float* left;  // the left wing's coefficients in tap order (frames first, first - 1, ...)
    int32_t leftTaps;
    const float* right; // the right wing's (frames first + 1, first + 2, ...)
    int32_t rightTaps;
    float gain;
    float* y;           // output k at y[k * stride]
    float* phases;      // room for evenRunScratch floats
    int32_t* taps;      // room for leftTaps + rightTaps ints
};

// Outputs side by side in the widest copy: a run's phases are padded to them.
constexpr int32_t kEvenRunLanes = 64;

// Floats of phase scratch a run needs.
inline int32_t evenRunScratch(int32_t step, int32_t count, int32_t leftTaps, int32_t rightTaps)
{
    const int32_t frames = leftTaps + rightTaps + step * (count - 1);
    const int32_t pitch = (frames + step - 1) / step + kEvenRunLanes;
    return step * pitch;
}

void evenRunSse2(const EvenRun& run);
void evenRunAvx(const EvenRun& run);

namespace {

// Frame i of the run (frame i at from[i * stride]) to phases[(i % step) *
// pitch + i / step], the places past the run zeroed. In one channel, four
// places of four phases at a time: four loads one step apart, transposed.
inline void splitPhases(const float* from, ptrdiff_t stride, int32_t frames, int32_t step,
                        int32_t pitch, float* phases)
{
    int32_t done = 0; // places copied in every phase
    if (stride == 1 && step % 4 == 0) {
        for (; (done + 4) * step <= frames; done += 4) {
            const float* f = from + static_cast<ptrdiff_t>(done) * step;
            for (int32_t p = 0; p < step; p += 4) {
                __m128 r0 = _mm_loadu_ps(f + p);
                __m128 r1 = _mm_loadu_ps(f + p + step);
                __m128 r2 = _mm_loadu_ps(f + p + 2 * step);
                __m128 r3 = _mm_loadu_ps(f + p + 3 * step);
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                float* to = phases + static_cast<ptrdiff_t>(p) * pitch + done;
                _mm_storeu_ps(to, r0);
                _mm_storeu_ps(to + pitch, r1);
                _mm_storeu_ps(to + 2 * pitch, r2);
                _mm_storeu_ps(to + 3 * pitch, r3);
            }
        }
    } else if (stride == 1 && step == 2) {
        for (; (done + 4) * 2 <= frames; done += 4) {
            const __m128 a = _mm_loadu_ps(from + 2 * done);
            const __m128 b = _mm_loadu_ps(from + 2 * done + 4);
            _mm_storeu_ps(phases + done, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_storeu_ps(phases + pitch + done, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        }
    } else if (stride == 1 && step == 1) {
        std::memcpy(phases, from, sizeof(float) * static_cast<size_t>(frames));
        done = frames;
    }
    for (int32_t p = 0; p < step; ++p) {
        float* phase = phases + static_cast<ptrdiff_t>(p) * pitch;
        int32_t m = done;
        for (int32_t i = p + m * step; i < frames; i += step, ++m)
            phase[m] = from[static_cast<ptrdiff_t>(i) * stride];
        for (; m < pitch; ++m)
            phase[m] = 0.0f;
    }
}

// L: the vector type and its operations (kWidth lanes of float).
template <class L>
void evenRun(const EvenRun& run)
{
    using V = typename L::V;
    constexpr int32_t kVectors = 8; // running sums that hide each other's latency
    constexpr int32_t kSide = kVectors * L::kWidth;
    static_assert(kSide <= kEvenRunLanes, "phases padded for the widest copy");
    const int32_t step = run.step;
    const int32_t lt = run.leftTaps;
    const int32_t rt = run.rightTaps;
    const int32_t frames = lt + rt + step * (run.count - 1);
    const int32_t pitch = (frames + step - 1) / step + kEvenRunLanes;

    // Frame first - (lt - 1) + i goes to phase i % step, place i / step; the
    // places past the run hold 0.
    const float* from = run.x + static_cast<ptrdiff_t>(run.first - (lt - 1)) * run.stride;
    splitPhases(from, run.stride, frames, step, pitch, run.phases);
    // Where each tap of output 0 lies: left tap j at frame lt - 1 - j of the
    // run, right tap j at lt + j; output k reads k places further on.
    int32_t* at = run.taps;
    for (int32_t i = 0, p = 0, m = 0; i < lt + rt; ++i) {
        at[i < lt ? lt - 1 - i : i] = p * pitch + m;
        if (++p == step) {
            p = 0;
            ++m;
        }
    }

    const V g = L::set1(run.gain);
    for (int32_t k0 = 0; k0 < run.count; k0 += kSide) {
        const float* base = run.phases + k0;
        V left[kVectors], right[kVectors];
        for (int32_t v = 0; v < kVectors; ++v)
            left[v] = right[v] = L::zero();
        for (int32_t j = 0; j < lt; ++j) {
            const V c = L::set1(run.left[j]);
            const float* s = base + at[j];
            for (int32_t v = 0; v < kVectors; ++v)
                left[v] = L::add(left[v], L::mul(c, L::load(s + L::kWidth * v)));
        }
        for (int32_t j = 0; j < rt; ++j) {
            const V c = L::set1(run.right[j]);
            const float* s = base + at[lt + j];
            for (int32_t v = 0; v < kVectors; ++v)
                right[v] = L::add(right[v], L::mul(c, L::load(s + L::kWidth * v)));
        }
        const int32_t n = std::min(kSide, run.count - k0);
        if (run.stride == 1 && n == kSide) {
            for (int32_t v = 0; v < kVectors; ++v)
                L::store(run.y + k0 + L::kWidth * v, L::mul(L::add(right[v], left[v]), g));
            continue;
        }
        float out[kSide];
        for (int32_t v = 0; v < kVectors; ++v)
            L::store(out + L::kWidth * v, L::mul(L::add(right[v], left[v]), g));
        for (int32_t k = 0; k < n; ++k)
            run.y[static_cast<ptrdiff_t>(k0 + k) * run.stride] = out[k];
    }
    L::finish();
}

} // namespace

} // namespace varnel
