#include "engine/resample/CResample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include <emmintrin.h>

#include "engine/Int32Range.h"
#include "engine/resample/ConverterLanes.h"
#include "engine/vectorops/EngineMemory.h"
#include "engine/vectorops/VectorOps.h"

namespace varnel {

namespace {

constexpr float kPi = 3.14159274f;
constexpr int32_t kFractionBits = 15;
constexpr int64_t kFractionMask = (int64_t{1} << kFractionBits) - 1;
constexpr double kTimeScale = 32768.0;

// Frames per channel before the working pointer at creation, and from it on.
int64_t reserveFrames(int32_t halfWidth)
{
    return int64_t{halfWidth} * 1000 + 1;
}

int64_t spanFrames(int32_t halfWidth, int32_t maxFrames)
{
    return int64_t{maxFrames} + 1002 * int64_t{halfWidth} + 1;
}

// The largest offset the buffers hold, in frames. Growing the offset from
// 2 * halfWidth to o takes o - 2 * halfWidth frames of the reserve, and the
// history's move reads from frame -o - 1 at the earliest (after a read time
// just behind the offset, a block whose frames do not cover the pending
// look-ahead leaves the read position one frame behind it): the reserve
// holds offsets up to 501 * halfWidth, the width at ratios just above
// 1 / 501. The span holds about twice as much: blocks are written from frame
// 2 * o + 1 at most.
int32_t largestOffset(int32_t halfWidth)
{
    return static_cast<int32_t>((reserveFrames(halfWidth) + 2 * halfWidth - 1) / 2);
}

float besselI0(float x)
{
    float sum = 1.0f;
    float term = 1.0f;
    int32_t k = 1;
    do {
        const float a = (x / 2.0f) / static_cast<float>(k);
        term = term * (a * a);
        ++k;
        sum = sum + term;
    } while (static_cast<double>(term) >= static_cast<double>(sum) * 1e-21);
    return sum;
}

// besselI0 of four values, lane by lane: the same operations, each lane's
// sum taken at the step where its own loop would stop (a lane that has
// stopped goes on alongside the others, unread).
__m128 besselI0(__m128 x)
{
    const __m128 half = _mm_div_ps(x, _mm_set1_ps(2.0f));
    __m128 sum = _mm_set1_ps(1.0f);
    __m128 term = sum;
    __m128 result = _mm_setzero_ps();
    __m128 going = _mm_castsi128_ps(_mm_set1_epi32(-1));
    const __m128d tolerance = _mm_set1_pd(1e-21);
    int32_t k = 1;
    do {
        const __m128 a = _mm_div_ps(half, _mm_set1_ps(static_cast<float>(k)));
        term = _mm_mul_ps(term, _mm_mul_ps(a, a));
        ++k;
        sum = _mm_add_ps(sum, term);
        const __m128d low = _mm_cmpge_pd(_mm_cvtps_pd(term), _mm_mul_pd(_mm_cvtps_pd(sum), tolerance));
        const __m128d high = _mm_cmpge_pd(_mm_cvtps_pd(_mm_movehl_ps(term, term)),
                                          _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(sum, sum)), tolerance));
        const __m128 more = _mm_shuffle_ps(_mm_castpd_ps(low), _mm_castpd_ps(high), _MM_SHUFFLE(2, 0, 2, 0));
        result = _mm_or_ps(result, _mm_and_ps(_mm_andnot_ps(more, going), sum));
        going = _mm_and_ps(going, more);
    } while (_mm_movemask_ps(going) != 0);
    return result;
}

// One channel's outputs. Taps supplies the wing term and the output value,
// so that the float and the Q15 variants walk the table in the same way.
// time is in input frames from x; each output advances it by dt.
template <typename Taps>
int32_t filterOutputs(const Taps& taps, const typename Taps::Sample* x,
                      typename Taps::Sample* y, int32_t stride, int32_t count, double& time,
                      double dt, int32_t step, int32_t tableLength, float g)
{
    const int64_t limit = int64_t{tableLength} * 128;
    for (int32_t k = 0; k < count; ++k) {
        const int64_t r = static_cast<int64_t>(time * kTimeScale);
        const int64_t n = r >> kFractionBits;
        const int64_t ph = r & kFractionMask;
        const int64_t phr = (-r) & kFractionMask;

        typename Taps::Sum left = 0;
        int64_t i = n;
        for (int64_t h = (ph * step) >> kFractionBits; h < limit; h += step, --i)
            left += taps.term(h, x[i * stride]);

        // The centre tap belongs to the left wing when the time is on a frame.
        typename Taps::Sum right = 0;
        i = n + 1;
        for (int64_t h = ((phr * step) >> kFractionBits) + (phr == 0 ? step : 0);
             h < limit - 128; h += step, ++i)
            right += taps.term(h, x[i * stride]);

        *y = taps.output(left, right, g);
        y += stride;
        time = time + dt;
    }
    return count;
}

struct FloatTaps {
    using Sample = float;
    using Sum = float;
    const float* table;
    const float* diff;
    const float* pairs; // table[j] and diff[j] at 2j and 2j + 1

    float coefficient(int64_t h) const
    {
        const int64_t j = h >> 7;
        return static_cast<float>(h & 127) * 0.0078125f * diff[j] + table[j];
    }
    float term(int64_t h, float sample) const { return coefficient(h) * sample; }
    float output(float left, float right, float g) const { return (right + left) * g; }
};

// The float filter, four outputs at a time. Outputs are independent, so four
// of them run in lockstep, one per vector lane, each lane summing its own
// terms in the order filterOutputs does: the results are the same bits.
using Float4 = float __attribute__((vector_size(16)));
constexpr int32_t kLanes = 4;
// Taps of one wing whose coefficients are kept when every lane starts at
// the same table position (an integer ratio, 44.1 to 11.025 kHz say).
constexpr int64_t kCachedTaps = 256;

struct WingCache {
    int64_t start = -1;
    Float4 coefficients[kCachedTaps];
};

// Terms h0, h0 + step, ... below end.
int64_t tapCount(int64_t h0, int64_t end, int64_t step)
{
    return h0 < end ? (end - h0 + step - 1) / step : 0;
}

// Samples of taps j to j + 3 of the four lanes, one vector per tap: lane l's
// tap i reads base[l][i * dx]. Over contiguous samples (dx of 1 or -1) each
// lane's four come in one load, and a transpose turns them into the taps.
inline void sampleVectors(const float* const base[kLanes], int64_t j, ptrdiff_t dx, Float4 out[4])
{
    if (dx == 1 || dx == -1) {
        // Lowest address first: taps j .. j + 3 forwards, j + 3 .. j backwards.
        const ptrdiff_t from = dx == 1 ? static_cast<ptrdiff_t>(j) : -static_cast<ptrdiff_t>(j) - 3;
        __m128 r0 = _mm_loadu_ps(base[0] + from);
        __m128 r1 = _mm_loadu_ps(base[1] + from);
        __m128 r2 = _mm_loadu_ps(base[2] + from);
        __m128 r3 = _mm_loadu_ps(base[3] + from);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        if (dx == 1) {
            out[0] = r0, out[1] = r1, out[2] = r2, out[3] = r3;
        } else {
            out[0] = r3, out[1] = r2, out[2] = r1, out[3] = r0;
        }
        return;
    }
    for (int32_t t = 0; t < 4; ++t) {
        const ptrdiff_t o = static_cast<ptrdiff_t>(j + t) * dx;
        out[t] = Float4{base[0][o], base[1][o], base[2][o], base[3][o]};
    }
}

// One wing of four outputs: lane l's tap j is at table position
// h0[l] + j * step and sample base[l][j * dx].
void wingSums(const FloatTaps& taps, const float* const base[kLanes], ptrdiff_t dx,
              const int64_t h0[kLanes], int64_t end, int64_t step, WingCache& cache,
              float sums[kLanes])
{
    // A wing starts at 0 to step, so it has as many taps as one starting at
    // 0 or one fewer: one division for the four lanes.
    const int64_t most = tapCount(0, end, step);
    int64_t counts[kLanes];
    for (int32_t l = 0; l < kLanes; ++l)
        counts[l] = most > 0 && h0[l] + (most - 1) * step >= end ? most - 1 : most;
    const int64_t common = std::min(std::min(counts[0], counts[1]), std::min(counts[2], counts[3]));

    Float4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
    const bool shared = h0[0] == h0[1] && h0[0] == h0[2] && h0[0] == h0[3];
    if (shared && common <= kCachedTaps) {
        if (cache.start != h0[0]) {
            for (int64_t j = 0; j < common; ++j) {
                const float c = taps.coefficient(h0[0] + j * step);
                cache.coefficients[j] = Float4{c, c, c, c};
            }
            cache.start = h0[0];
        }
        int64_t j = 0;
        for (; j + 4 <= common; j += 4) {
            Float4 x[4];
            sampleVectors(base, j, dx, x);
            for (int32_t t = 0; t < 4; ++t)
                sum = sum + cache.coefficients[j + t] * x[t];
        }
        for (; j < common; ++j) {
            const ptrdiff_t o = j * dx;
            const Float4 x = {base[0][o], base[1][o], base[2][o], base[3][o]};
            sum = sum + cache.coefficients[j] * x;
        }
    } else {
        // Positions stay below end + step, well inside 32 bits. Each lane's
        // table entry and difference come in one load from the pairs; the
        // positions are kept twice, as integers for the addresses and in a
        // vector for the fractions.
        int32_t h[kLanes];
        for (int32_t l = 0; l < kLanes; ++l)
            h[l] = static_cast<int32_t>(h0[l]);
        __m128i hv = _mm_setr_epi32(h[0], h[1], h[2], h[3]);
        const int32_t stepInt = static_cast<int32_t>(step);
        const __m128i stepVector = _mm_set1_epi32(stepInt);
        const __m128i fractionMask = _mm_set1_epi32(127);
        const float* pairs = taps.pairs;
        const auto pairAt = [pairs](int32_t position) {
            return reinterpret_cast<const __m64*>(pairs + 2 * (position >> 7));
        };
        const auto coefficients = [&]() {
            const __m128 none = _mm_setzero_ps();
            const __m128 p01 = _mm_loadh_pi(_mm_loadl_pi(none, pairAt(h[0])), pairAt(h[1]));
            const __m128 p23 = _mm_loadh_pi(_mm_loadl_pi(none, pairAt(h[2])), pairAt(h[3]));
            const Float4 t = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
            const Float4 d = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
            const Float4 f = _mm_cvtepi32_ps(_mm_and_si128(hv, fractionMask)) * 0.0078125f;
            hv = _mm_add_epi32(hv, stepVector);
            for (int32_t l = 0; l < kLanes; ++l)
                h[l] += stepInt;
            return f * d + t;
        };
        int64_t j = 0;
        for (; j + 4 <= common; j += 4) {
            Float4 x[4];
            sampleVectors(base, j, dx, x);
            for (int32_t t = 0; t < 4; ++t)
                sum = sum + coefficients() * x[t];
        }
        for (; j < common; ++j) {
            const ptrdiff_t o = j * dx;
            const Float4 x = {base[0][o], base[1][o], base[2][o], base[3][o]};
            sum = sum + coefficients() * x;
        }
    }

    // Lanes with more taps go on alone, still in order.
    for (int32_t l = 0; l < kLanes; ++l) {
        float s = sum[l];
        for (int64_t j = common; j < counts[l]; ++j)
            s += taps.term(h0[l] + j * step, base[l][j * dx]);
        sums[l] = s;
    }
}

} // namespace

// The coefficients of an even run's wings, kept by the converter from block
// to block: a stream at one ratio reads the same positions every block.
struct EvenCoefficients {
    int64_t step = 0, leftStart = -1, rightStart = -1;
    int32_t leftTaps = 0, rightTaps = 0;
    float left[kCachedTaps];
    float right[kCachedTaps];
};

namespace {

// Even runs: outputs whose time registers lie one and the same whole number
// of frames (at most kEvenMaxStep) apart, so all of them read the table at the
// same positions. Their phase copies live on the stack.
constexpr int32_t kEvenMaxStep = 16;
constexpr int32_t kEvenScratch = 2048;
// Shorter runs go through the four-lane groups.
constexpr int32_t kEvenMinRun = 16;

// Whether the outputs from time on form one even run: a whole time and a
// whole step of at most kEvenMaxStep frames keep every time register on a
// frame, and every sum of the steps exact (far below 2^53), so output i's
// time is time + i * dt.
bool evenRunFrom(double time, double dt, int32_t outputs)
{
    return dt >= 1.0 && dt <= kEvenMaxStep && dt == std::floor(dt) && time >= 0.0 &&
           time == std::floor(time) && time + static_cast<double>(outputs) * dt < 1e12;
}

int32_t filterFloatOutputs(const FloatTaps& taps, EvenCoefficients& even, const float* x,
                           float* y, int32_t stride, int32_t count, double& time, double dt,
                           int32_t step, int32_t tableLength, float g)
{
    if (step <= 0)
        return filterOutputs(taps, x, y, stride, count, time, dt, step, tableLength, g);
    const int64_t limit = int64_t{tableLength} * 128;
    WingCache leftCache;
    WingCache rightCache;
    float phases[kEvenScratch];
    int32_t tapPlaces[2 * kCachedTaps];
    const bool wide = currentVectorOpsLevel() >= kVectorOpsAvx;
    int32_t k = 0;
    while (count - k >= kEvenMinRun && evenRunFrom(time, dt, count - k)) {
        const int64_t r0 = static_cast<int64_t>(time * kTimeScale);
        const int64_t ph = r0 & kFractionMask;
        const int64_t phr = (-r0) & kFractionMask;
        const int64_t leftStart = (ph * step) >> kFractionBits;
        const int64_t rightStart = ((phr * step) >> kFractionBits) + (phr == 0 ? step : 0);
        const int64_t lt = tapCount(leftStart, limit, step);
        const int64_t rt = tapCount(rightStart, limit - 128, step);
        const int32_t frames = static_cast<int32_t>(dt);
        if (lt > kCachedTaps || rt > kCachedTaps)
            break;
        if (even.step != step || even.leftStart != leftStart || even.rightStart != rightStart) {
            for (int64_t j = 0; j < lt; ++j)
                even.left[j] = taps.coefficient(leftStart + j * step);
            for (int64_t j = 0; j < rt; ++j)
                even.right[j] = taps.coefficient(rightStart + j * step);
            even.step = step;
            even.leftStart = leftStart;
            even.rightStart = rightStart;
            even.leftTaps = static_cast<int32_t>(lt);
            even.rightTaps = static_cast<int32_t>(rt);
        }
        // As many outputs as the phase copies hold.
        int32_t n = count - k;
        while (n >= kEvenMinRun &&
               evenRunScratch(frames, n, even.leftTaps, even.rightTaps) > kEvenScratch)
            n = n / 2;
        if (n < kEvenMinRun)
            break;
        const EvenRun run = {x,
                             stride,
                             static_cast<int32_t>(r0 >> kFractionBits),
                             frames,
                             n,
                             even.left,
                             even.leftTaps,
                             even.right,
                             even.rightTaps,
                             g,
                             y + static_cast<ptrdiff_t>(k) * stride,
                             phases,
                             tapPlaces};
        if (wide)
            evenRunAvx(run);
        else
            evenRunSse2(run);
        time = time + static_cast<double>(n) * dt;
        k += n;
    }
    for (; count - k >= kLanes; k += kLanes) {
        const float* leftBase[kLanes];
        const float* rightBase[kLanes];
        int64_t leftStart[kLanes];
        int64_t rightStart[kLanes];
        for (int32_t l = 0; l < kLanes; ++l) {
            const int64_t r = static_cast<int64_t>(time * kTimeScale);
            const int64_t n = r >> kFractionBits;
            const int64_t ph = r & kFractionMask;
            const int64_t phr = (-r) & kFractionMask;
            leftBase[l] = x + n * stride;
            rightBase[l] = x + (n + 1) * stride;
            leftStart[l] = (ph * step) >> kFractionBits;
            rightStart[l] = ((phr * step) >> kFractionBits) + (phr == 0 ? step : 0);
            time = time + dt;
        }
        float left[kLanes];
        float right[kLanes];
        wingSums(taps, leftBase, -ptrdiff_t{stride}, leftStart, limit, step, leftCache, left);
        wingSums(taps, rightBase, stride, rightStart, limit - 128, step, rightCache, right);
        for (int32_t l = 0; l < kLanes; ++l)
            y[static_cast<ptrdiff_t>(k + l) * stride] = taps.output(left[l], right[l], g);
    }
    // The last few one at a time.
    filterOutputs(taps, x, y + static_cast<ptrdiff_t>(k) * stride, stride, count - k, time, dt,
                  step, tableLength, g);
    return count;
}

// 64-bit terms; each wing's sum is kept to 32 bits and the result to 16 bits,
// both by wrapping.
struct Q15Taps {
    using Sample = int16_t;
    using Sum = int64_t;
    const int16_t* table;
    const int16_t* diff;

    int64_t term(int64_t h, int16_t sample) const
    {
        const int64_t j = h >> 7;
        const int64_t coefficient = ((int64_t{diff[j]} * (h & 127)) >> 7) + table[j];
        return (coefficient * sample) >> 8;
    }
    int16_t output(int64_t left, int64_t right, float g) const
    {
        const int64_t sum = int64_t{static_cast<int32_t>(left)} + static_cast<int32_t>(right);
        const int64_t scaled = ((sum >> 7) * static_cast<int64_t>(g * 32768.0f)) >> 15;
        return static_cast<int16_t>(static_cast<uint16_t>(scaled & 0xFFFF));
    }
};

} // namespace

// ---- CResampleBase -------------------------------------------------------

void* CResampleBase::operator new(size_t bytes)
{
    return engineAlloc(bytes, 8);
}

void CResampleBase::operator delete(void* block)
{
    engineFree(block);
}

CResampleBase::CResampleBase(int32_t quality, int32_t maxInputFrames, int32_t channelCount,
                             int32_t bytesPerSample, bool inDouble)
    : tableLength(quality * 256),
      offset(2 * (quality + 1)),
      position(2 * (quality + 1)),
      readPosition(2 * (quality + 1)),
      outputFrames(0),
      tableStep(0),
      entriesPerCrossing(256),
      pending(0),
      halfWidth(quality + 1),
      shift(0),
      reserve(static_cast<int32_t>(channelCount * reserveFrames(quality + 1))),
      channels(0),
      span(static_cast<int32_t>(channelCount * spanFrames(quality + 1, maxInputFrames))),
      first(true),
      cutoff(static_cast<float>(0.9 + quality * 0.025 * 0.03125)),
      beta(9.0f),
      gain(0.99f),
      time(2.0 * (quality + 1)),
      buffer(nullptr),
      working(nullptr),
      maxFrames(maxInputFrames),
      maxChannels(channelCount),
      sampleBytes(bytesPerSample),
      doubleSteps(inDouble)
{
}

float CResampleBase::sinc(float x) const
{
    if (x == 0.0f)
        return 1.0f;
    return std::sin(kPi * x * cutoff) / (kPi * x);
}

float CResampleBase::kaiserWindow(int32_t i, int32_t length) const
{
    const float r = (1.0f / static_cast<float>(length - 1)) * static_cast<float>(i);
    return besselI0(beta * std::sqrt(1.0f - r * r)) * (1.0f / besselI0(beta));
}

template <typename Take>
void CResampleBase::forEachKaiserWindow(int32_t length, Take take) const
{
    // Four points at a time, the denominator once: kaiserWindow's bits.
    const float step = 1.0f / static_cast<float>(length - 1);
    const __m128 inverse = _mm_set1_ps(1.0f / besselI0(beta));
    int32_t i = 1;
    for (; i + 4 <= length; i += 4) {
        const __m128 index = _mm_cvtepi32_ps(_mm_setr_epi32(i, i + 1, i + 2, i + 3));
        const __m128 r = _mm_mul_ps(_mm_set1_ps(step), index);
        const __m128 root = _mm_sqrt_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(r, r)));
        float w[4];
        _mm_storeu_ps(w, _mm_mul_ps(besselI0(_mm_mul_ps(_mm_set1_ps(beta), root)), inverse));
        for (int32_t l = 0; l < 4; ++l)
            take(i + l, w[l]);
    }
    for (; i < length; ++i)
        take(i, kaiserWindow(i, length));
}

int32_t CResampleBase::reset()
{
    if (buffer != nullptr)
        std::memset(buffer, 0, static_cast<size_t>(reserve + span) * sampleBytes);
    working = static_cast<unsigned char*>(buffer) + static_cast<size_t>(reserve) * sampleBytes;
    shift = 0;
    pending = 0;
    offset = position = readPosition = 2 * halfWidth;
    time = 2.0 * halfWidth;
    outputFrames = 0;
    first = true;
    return 0;
}

unsigned char* CResampleBase::frameAt(int32_t frame) const
{
    return static_cast<unsigned char*>(working) +
           static_cast<ptrdiff_t>(frame) * channels * sampleBytes;
}

bool CResampleBase::buffersFit() const
{
    const int64_t before = maxChannels * reserveFrames(halfWidth);
    const int64_t from = maxChannels * spanFrames(halfWidth, maxFrames);
    return before >= 0 && from >= 0 && before + from <= INT32_MAX;
}

bool CResampleBase::fits(int32_t channelCount, int32_t frames) const
{
    return frames >= 0 && frames <= maxFrames && channelCount == maxChannels;
}

double CResampleBase::widthOf(float factor) const
{
    if (doubleSteps)
        return std::max(1.0, 1.0 / static_cast<double>(factor)) * halfWidth + 1.0;
    return std::max(1.0f, 1.0f / factor) * static_cast<float>(halfWidth) + 1.0f;
}

int32_t CResampleBase::widthFor(float factor) const
{
    return static_cast<int32_t>(widthOf(factor));
}

bool CResampleBase::holds(float factor) const
{
    // The width truncates to at most the largest offset.
    return factor > 0.0f && widthOf(factor) < static_cast<double>(largestOffset(halfWidth)) + 1.0;
}

int32_t CResampleBase::tableStepFor(float factor)
{
    const float stretched = std::min(256.0f, factor * 256.0f) * 128.0f;
    return static_cast<int32_t>(std::trunc(static_cast<double>(stretched) + 0.5));
}

int64_t CResampleBase::outputCount(int64_t inputFrames, float factor)
{
    if (factor >= 1.0f) {
        const long long n = std::llrint(static_cast<float>(inputFrames) * factor * 100.0f);
        return n <= 0 ? 0 : (n + 99) / 100;
    }
    if (inputFrames <= 0)
        return 0;
    // The first count from 1 whose time reaches the end. The time grows with
    // the count (each rounding is monotonic), so a walk from an estimate ends
    // on the count a walk from 1 ends on, in a few steps.
    const float dts = 1.0f / factor;
    const long long end = static_cast<long long>(inputFrames) * 100;
    const auto reaches = [&](int64_t count) {
        return std::llrint(static_cast<float>(count) * dts * 100.0f) >= end;
    };
    int64_t count = std::max<int64_t>(
        1, static_cast<int64_t>(static_cast<double>(inputFrames) / static_cast<double>(dts)));
    while (count > 1 && reaches(count - 1))
        --count;
    while (!reaches(count))
        ++count;
    return count;
}

int64_t CResampleBase::maxOutputFrames(float inRate, float outRate) const
{
    const float factor = outRate / inRate;
    if (!holds(factor))
        return 0;
    // The count grows with the frames, and pending adds one at most.
    const int64_t frames = int64_t{maxFrames} + 1;
    // Far past int32 (or infinite), where the count's own rounding could
    // not say so.
    if (!(static_cast<float>(frames) * factor < 0x1p32f))
        return -1;
    const int64_t count = outputCount(frames, factor);
    return fitsInt32(count) ? count : -1;
}

bool CResampleBase::beginBlock(const void* src, float inRate, float outRate,
                               int32_t channelCount, int32_t frames, Block& block)
{
    // A block larger than the buffers were made for would overrun them, and
    // so would the history of a wider filter.
    const float factor = outRate / inRate;
    if (!fits(channelCount, frames) || !holds(factor))
        return false;

    channels = channelCount;

    // A wider filter needs more history: it grows before index 0, so every
    // position already held keeps its place.
    const int32_t wanted = widthFor(factor);
    if (wanted > offset) {
        const int32_t d = wanted - offset;
        offset = wanted;
        position += d;
        readPosition += d;
        time += d;
        working = frameAt(-d);
        shift += d * channelCount;
    }

    block.factor = factor;
    block.gain = factor < 1.0f ? gain * factor : gain;

    const size_t samples = static_cast<size_t>(frames) * channelCount;
    if (samples > 0)
        std::memcpy(frameAt(position + pending), src, samples * sampleBytes);

    int32_t advance = pending + frames;
    if (first) {
        advance -= offset;
        // Until offset frames have arrived, the filter's look-ahead is not
        // there yet: keep them as history and start with the block that
        // completes it, as if all had come at once.
        if (advance < 0) {
            pending += frames;
            outputFrames = 0;
            return false;
        }
        first = false;
    }
    pending = position + pending + frames;
    block.frames = advance;
    return true;
}

int32_t CResampleBase::finishBlock(const Block& block, int32_t count)
{
    const int32_t advance = block.frames;
    readPosition += advance;
    pending = pending - advance - 2 * offset;
    time = time - advance;

    const int32_t creep = static_cast<int32_t>(time - offset);
    if (creep != 0) {
        readPosition += creep;
        time -= creep;
    }

    // Keep offset frames before the read time and everything after it. After
    // blocks of a few frames and empty ones the read position can lie behind
    // the history's start, so the source may begin before the destination.
    const int32_t tail = 3 * offset + pending + advance - readPosition;
    const int32_t kept = tail + offset;
    if (kept > 0)
        std::memmove(frameAt(-offset), frameAt(readPosition - 2 * offset),
                     static_cast<size_t>(kept) * channels * sampleBytes);

    position = 3 * offset - readPosition + advance;
    readPosition = offset;
    outputFrames = count;
    return count;
}

int32_t CResampleBase::outputFramesFor(int32_t frames, float inRate, float outRate) const
{
    // process refuses such a block.
    const float factor = outRate / inRate;
    if (frames < 0 || frames > maxFrames || !holds(factor))
        return 0;
    int32_t n = pending + frames;
    if (first)
        n -= std::max(offset, widthFor(factor));
    return static_cast<int32_t>(outputCount(n, factor));
}

void CResampleBase::preloadSamples(const void* src, int32_t channelCount, int32_t frames)
{
    // As process, a negative count or another channel layout is refused; and
    // so is more than the history before the read time holds: the rest would
    // be frames of the stream, the next block is written behind them (past
    // the buffer, were it a full one), and a later block would pass them on
    // top of its own (past maxOutputFrames). Once the filter has run, the
    // history is the stream's own: a preload would drop the look-ahead and
    // leave a deficit of up to two offsets, with which a second preload
    // writes the next block before the buffer.
    if (!first || !fits(channelCount, frames) || frames > offset)
        return;
    channels = channelCount;
    const size_t samples = static_cast<size_t>(frames) * channelCount;
    if (samples > 0)
        std::memcpy(working, src, samples * sampleBytes);
    position = frames;
}

// ---- CResampleTyped ------------------------------------------------------

template <typename Sample>
int32_t CResampleTyped<Sample>::filterChannel(const Sample* x, Sample* y, float factor, double& t,
                                              int32_t frames, float g)
{
    tableStep = tableStepFor(factor);
    const double dt = doubleSteps ? 1.0 / static_cast<double>(factor)
                               : static_cast<double>(1.0f / factor);
    const auto count = static_cast<int32_t>(outputCount(frames, factor));
    if constexpr (std::is_same_v<Sample, float>)
        return filterFloatOutputs(FloatTaps{filterTable, diffTable, pairTable}, *evenCoefficients,
                                  x, y, channels, count, t, dt, tableStep, tableLength, g);
    else
        return filterOutputs(Q15Taps{filterTable, diffTable}, x, y, channels, count, t, dt,
                             tableStep, tableLength, g);
}

template <typename Sample>
int32_t CResampleTyped<Sample>::process(const void* src, void* dst, float inRate, float outRate,
                                        int32_t channelCount, int32_t frames)
{
    return convertBlock<Sample>(src, dst, inRate, outRate, channelCount, frames,
                                [this](const Sample* x, Sample* y, const Block& block) {
                                    return filterChannel(x, y, block.factor, time, block.frames,
                                                         block.gain);
                                });
}

template <typename Sample>
void CResampleTyped<Sample>::preload(const void* src, int32_t channelCount, int32_t frames)
{
    preloadSamples(src, channelCount, frames);
}

template <typename Sample>
int32_t CResampleTyped<Sample>::calcOutputFrames(int32_t frames, float inRate, float outRate)
{
    return outputFramesFor(frames, inRate, outRate);
}

template class CResampleTyped<float>;
template class CResampleTyped<int16_t>;

// ---- CResampleFloat ------------------------------------------------------

CResampleFloat::CResampleFloat(int32_t quality, int32_t maxInputFrames, int32_t channelCount)
    : CResampleTyped<float>(quality, maxInputFrames, channelCount, sizeof(float), false)
{
}

CResampleFloat::~CResampleFloat()
{
    freeBuffers();
}

int32_t CResampleFloat::init()
{
    if (!buffersFit())
        return kStatusInvalidArgument;
    const int32_t samples = reserve + span;
    float* samplesBuffer = vectorOps.alloc(samples);
    buffer = samplesBuffer;
    vectorOps.setZero(samplesBuffer, samples);
    working = samplesBuffer + reserve;
    filterTable = static_cast<float*>(engineAlloc(sizeof(float) * tableLength, 8));
    diffTable = static_cast<float*>(engineAlloc(sizeof(float) * tableLength, 8));
    pairTable = static_cast<float*>(engineAlloc(2 * sizeof(float) * tableLength, 16));
    evenCoefficients = new (engineAlloc(sizeof(EvenCoefficients), 8)) EvenCoefficients();
    buildFilter(tableLength);
    return kStatusOk;
}

void CResampleFloat::freeBuffers()
{
    float* samplesBuffer = static_cast<float*>(buffer);
    vectorOps.free(&samplesBuffer);
    buffer = nullptr;
    working = nullptr;
    engineFree(filterTable);
    filterTable = nullptr;
    engineFree(diffTable);
    diffTable = nullptr;
    engineFree(pairTable);
    pairTable = nullptr;
    engineFree(evenCoefficients);
    evenCoefficients = nullptr;
}

int32_t CResampleFloat::buildFilter(int32_t length)
{
    float* table = filterTable;
    float* diff = diffTable;
    table[0] = cutoff;
    forEachKaiserWindow(length, [&](int32_t i, float window) {
        table[i] = window * sinc(static_cast<float>(i) / static_cast<float>(entriesPerCrossing));
        diff[i - 1] = table[i] - table[i - 1];
    });
    diff[length - 1] = 0.0f;
    for (int32_t i = 0; i < length; ++i) {
        pairTable[2 * i] = table[i];
        pairTable[2 * i + 1] = diff[i];
    }
    // Coefficients kept from the tables before are stale.
    if (evenCoefficients != nullptr)
        *evenCoefficients = EvenCoefficients();
    return 0;
}

// ---- CResampleInt --------------------------------------------------------

CResampleInt::CResampleInt(int32_t quality, int32_t maxInputFrames, int32_t channelCount)
    : CResampleTyped<int16_t>(quality, maxInputFrames, channelCount, sizeof(int16_t), true)
{
}

CResampleInt::~CResampleInt()
{
    freeBuffers();
}

int32_t CResampleInt::init()
{
    if (!buffersFit())
        return kStatusInvalidArgument;
    const size_t bytes = static_cast<size_t>(reserve + span) * sizeof(int16_t);
    buffer = engineAlloc(bytes, 8);
    std::memset(buffer, 0, bytes);
    working = static_cast<int16_t*>(buffer) + reserve;
    filterTable = static_cast<int16_t*>(engineAlloc(sizeof(int16_t) * tableLength, 8));
    diffTable = static_cast<int16_t*>(engineAlloc(sizeof(int16_t) * tableLength, 8));
    buildFilter(tableLength);
    return kStatusOk;
}

void CResampleInt::freeBuffers()
{
    engineFree(buffer);
    buffer = nullptr;
    working = nullptr;
    engineFree(filterTable);
    filterTable = nullptr;
    engineFree(diffTable);
    diffTable = nullptr;
}

int32_t CResampleInt::buildFilter(int32_t length)
{
    filterTable[0] = static_cast<int16_t>(static_cast<int32_t>(cutoff * 32767.0f));
    forEachKaiserWindow(length, [&](int32_t i, float window) {
        const float s = sinc(static_cast<float>(i) / static_cast<float>(entriesPerCrossing));
        filterTable[i] = static_cast<int16_t>(std::lrint(window * (s * 32767.0f)));
        diffTable[i - 1] = static_cast<int16_t>(filterTable[i] - filterTable[i - 1]);
    });
    diffTable[length - 1] = 0;
    return 0;
}

// ---- handle functions ----------------------------------------------------

int32_t resampleCreate(CResampleBase** handle, int32_t quality, int32_t maxInputFrames,
                       int32_t channels, int32_t sampleType, int32_t /*flag*/)
{
    if (quality < 1 || quality > 120)
        return kStatusInvalidArgument;
    initVectorOps(kVectorOpsBest);

    CResampleBase* converter = nullptr;
    switch (sampleType) {
    case kResampleFloat:
        converter = new CResampleFloat(quality, maxInputFrames, channels);
        break;
    case kResampleInt16:
        converter = new CResampleInt(quality, maxInputFrames, channels);
        break;
    default:
        *handle = nullptr;
        return kStatusInvalidArgument;
    }

    int32_t status = kStatusOk;
    try {
        status = converter->init();
    } catch (...) {
        delete converter;
        throw;
    }
    if (status != kStatusOk) {
        delete converter;
        *handle = nullptr;
        return status;
    }
    *handle = converter;
    return kStatusOk;
}

int32_t resampleProcess(CResampleBase* handle, const void* src, void* dst, float inRate,
                        float outRate, int32_t channels, int32_t frames)
{
    return handle->process(src, dst, inRate, outRate, channels, frames);
}

int32_t resampleDestroy(CResampleBase** handle)
{
    if (handle != nullptr && *handle != nullptr) {
        delete *handle;
        *handle = nullptr;
    }
    return kStatusOk;
}

} // namespace varnel
