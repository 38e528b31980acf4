#pragma once

// The salience iteration's harmonic sums over blocks of candidates, one
// candidate per vector lane, for any vector width: instantiated by
// engine/features/HarmonicLaneLoops.cpp for each width it is built for
// (internal linkage: the copies are never shared across flags).
//
// Each lane adds its own terms in the order of h, as the plain loop does, so
// every width gives the same bits. A lane past its own harmonics adds +0,
// which leaves its sum unchanged: a sum that starts at +0 never becomes -0.

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace varnel {

// What the iteration needs of an IterativeHSS, all of it fixed at init except
// the residual and the salience.
struct HarmonicBlocks {
    float* salience;
    const float* residual;      // followed by zeros for the lanes past the end
    const float* weights;
    const int32_t* offsets;
    const float* laneHarmonics; // harmonics of each lane of each block, as floats
    const int32_t* groupHarmonics; // fewest and most harmonics of each group of lanes
    int32_t blocks;
    int32_t firstCandidate;
    int32_t lastCandidate;
};

// Largest sum over the whole runs of lanes and its first position; ordered is
// false when some sum is NaN. The sums of a last, partial run are only
// stored (the caller searches every bin past the whole blocks itself).
struct BlockPeak {
    float peak;
    int32_t at;
    bool ordered;
};

// Lanes of a block of the set-up; a copy may run its blocks in halves. The
// groups are the smallest runs of lanes summed on their own.
constexpr int32_t kHarmonicBlock = 32;
constexpr int32_t kHarmonicHalf = kHarmonicBlock / 2;
constexpr int32_t kHarmonicGroup = 8;

BlockPeak harmonicSumsSse2(const HarmonicBlocks& b);
BlockPeak harmonicSumsAvx(const HarmonicBlocks& b);

// The sums of every group (group g: candidates firstCandidate + 8 g on),
// every lane stored, and the largest of each group into top[g]. Only for
// sums that cannot be NaN. Returns the running sum of x[0..n) in index order,
// made alongside so that its chain of additions overlaps the groups' work.
float harmonicGroupsSse2(const HarmonicBlocks& b, float* top, const float* x, int32_t n);
float harmonicGroupsAvx(const HarmonicBlocks& b, float* top, const float* x, int32_t n);

// The first bin with the largest sum, from every group's bound (n groups,
// padded with 0 to a multiple of 32) and its stale bit: stale groups holding
// the largest bound are summed again until the first group holding it is
// fresh (see IterativeHSS::process). Clears the stale bits of the groups it
// sums. Only for sums that cannot be NaN. hint: a group likely to hold the
// largest bound (the last peak's), or -1.
int32_t boundedPeakSse2(const HarmonicBlocks& b, float* top, int32_t n, uint32_t* stale,
                        int32_t hint);
int32_t boundedPeakAvx(const HarmonicBlocks& b, float* top, int32_t n, uint32_t* stale,
                       int32_t hint);

// Two such searches at once, for 32 groups each (n == 32): bins[i] is what
// boundedPeak gives for the i-th. Frames are independent, and one search is
// a chain of dependent steps: two chains side by side take less time than
// one after the other. Eight lanes only (four would spill the bounds).
void boundedPeakPairAvx(const HarmonicBlocks& b0, float* top0, uint32_t* stale0, int32_t hint0,
                        const HarmonicBlocks& b1, float* top1, uint32_t* stale1, int32_t hint1,
                        int32_t* bins);

namespace {

// The position of the lowest set bit of x (not 0). Written as bsf: the
// compiler encodes ctz as rep bsf, which newer processors decode as tzcnt, an
// instruction outside the sets these copies are built for (the two agree for
// x != 0, but the instruction audit rightly refuses the encoding).
inline int32_t lowestBit(uint32_t x)
{
    uint32_t at;
    __asm__("bsf %1, %0" : "=r"(at) : "rm"(x) : "cc");
    return static_cast<int32_t>(at);
}

// L: the vector type and its operations (kWidth lanes of float), and the
// candidates it sums side by side (kLanes, four vectors: a whole or a half
// block).
template <class L>
BlockPeak harmonicSums(const HarmonicBlocks& b)
{
    using V = typename L::V;
    // Four vectors: their running sums hide each other's latency.
    constexpr int32_t kLanes = 4 * L::kWidth;
    constexpr int32_t kGroups = kLanes / kHarmonicGroup;
    static_assert(kLanes % kHarmonicGroup == 0 && kLanes <= kHarmonicBlock, "whole groups");
    constexpr int32_t kVectors = kLanes / L::kWidth;
    float* s = b.salience;
    const float* r = b.residual;
    const float* w = b.weights;
    const int32_t* off = b.offsets;

    // Each lane keeps the first position of its largest sum: sums come in
    // increasing position per lane, and only a greater one replaces it.
    // Positions count from the first candidate: a float holds every integer
    // only up to 2^24, which bins may pass, but the set-up has buffers for far
    // fewer candidates.
    V best[kVectors], at[kVectors];
    V unordered = L::zero();
    const V minusInf = L::set1(-__builtin_huge_valf());
    float first[L::kWidth];
    for (int32_t l = 0; l < L::kWidth; ++l)
        first[l] = static_cast<float>(l);
    V position = L::load(first);
    const V vectorStep = L::set1(static_cast<float>(L::kWidth));
    for (int32_t q = 0; q < kVectors; ++q) {
        best[q] = minusInf;
        at[q] = L::zero();
    }

    const int32_t runs = b.blocks * (kHarmonicBlock / kLanes);
    for (int32_t k = 0; k < runs; ++k) {
        const int32_t j0 = b.firstCandidate + k * kLanes;
        int32_t fewest = b.groupHarmonics[2 * k * kGroups];
        int32_t most = b.groupHarmonics[2 * k * kGroups + 1];
        for (int32_t group = 1; group < kGroups; ++group) {
            fewest = std::min(fewest, b.groupHarmonics[2 * (k * kGroups + group)]);
            most = std::max(most, b.groupHarmonics[2 * (k * kGroups + group) + 1]);
        }
        V a[kVectors];
        for (int32_t q = 0; q < kVectors; ++q)
            a[q] = L::zero();
        int32_t h = 0;
        for (; h < fewest; ++h) {
            const float* rh = r + j0 + off[h];
            const V wh = L::set1(w[h]);
            for (int32_t q = 0; q < kVectors; ++q)
                a[q] = L::add(a[q], L::mul(wh, L::load(rh + L::kWidth * q)));
        }
        const float* used = b.laneHarmonics + k * kLanes;
        for (; h < most; ++h) {
            const float* rh = r + j0 + off[h];
            const V wh = L::set1(w[h]);
            const V hv = L::set1(static_cast<float>(h));
            for (int32_t q = 0; q < kVectors; ++q) {
                const V term = L::mul(wh, L::load(rh + L::kWidth * q));
                a[q] = L::add(a[q], L::keepWhere(L::greater(L::load(used + L::kWidth * q), hv), term));
            }
        }
        const int32_t valid = b.lastCandidate + 1 - j0;
        if (valid >= kLanes) {
            for (int32_t q = 0; q < kVectors; ++q) {
                L::store(s + j0 + L::kWidth * q, a[q]);
                const V greater = L::greater(a[q], best[q]);
                best[q] = L::select(greater, a[q], best[q]);
                at[q] = L::select(greater, position, at[q]);
                unordered = L::orMask(unordered, L::unordered(a[q]));
                position = L::add(position, vectorStep);
            }
        } else if (valid > 0) {
            float last[kLanes];
            for (int32_t q = 0; q < kVectors; ++q)
                L::store(last + L::kWidth * q, a[q]);
            std::memcpy(s + j0, last, sizeof(float) * static_cast<size_t>(valid));
        }
    }

    BlockPeak result = {-__builtin_huge_valf(), 0, true};
    float lanes[L::kWidth], positions[L::kWidth], nan[L::kWidth];
    L::store(nan, unordered);
    for (int32_t l = 0; l < L::kWidth; ++l) {
        uint32_t bits;
        std::memcpy(&bits, &nan[l], sizeof bits);
        if (bits != 0)
            result.ordered = false;
    }
    for (int32_t q = 0; q < kVectors; ++q) {
        L::store(lanes, best[q]);
        L::store(positions, at[q]);
        for (int32_t l = 0; l < L::kWidth; ++l) {
            const int32_t j = b.firstCandidate + static_cast<int32_t>(positions[l]);
            if (lanes[l] > result.peak || (lanes[l] == result.peak && j < result.at)) {
                result.peak = lanes[l];
                result.at = j;
            }
        }
    }
    L::finish();
    return result;
}

// The same sums for the eight lanes of each group, as harmonicSums makes
// them, a few groups side by side. Every term past a lane's own harmonics is
// masked to +0.
template <class L>
float harmonicGroups(const HarmonicBlocks& b, float* top, const float* x, int32_t n)
{
    using V = typename L::V;
    constexpr int32_t kPer = kHarmonicGroup / L::kWidth; // vectors per group
    constexpr int32_t kSide = std::max(1, 4 / kPer);     // groups side by side
    static_assert(kHarmonicGroup % L::kWidth == 0, "whole vectors");
    const float* w = b.weights;
    const int32_t* off = b.offsets;
    const int32_t groups = b.blocks * (kHarmonicBlock / kHarmonicGroup);
    const int32_t steps = std::max((groups + kSide - 1) / kSide, 1);
    // In 64 bits: near the int32 end of n they pass it.
    const int64_t share = (int64_t{n} + steps - 1) / steps;
    float total = 0.0f;
    int32_t summed = 0;
    for (int32_t g0 = 0; g0 < groups; g0 += kSide) {
        for (const int64_t end = std::min<int64_t>(summed + share, n); summed < end; ++summed)
            total = total + x[summed];
        const int32_t side = std::min(kSide, groups - g0);
        const float* r[kSide];
        const float* used[kSide];
        int32_t most = 0;
        for (int32_t i = 0; i < kSide; ++i) {
            const int32_t g = g0 + std::min(i, side - 1);
            r[i] = b.residual + b.firstCandidate + g * kHarmonicGroup;
            used[i] = b.laneHarmonics + g * kHarmonicGroup;
            most = std::max(most, b.groupHarmonics[2 * g + 1]);
        }
        V a[kSide][kPer];
        V counts[kSide][kPer];
        for (int32_t i = 0; i < kSide; ++i)
            for (int32_t q = 0; q < kPer; ++q) {
                a[i][q] = L::zero();
                counts[i][q] = L::load(used[i] + L::kWidth * q);
            }
        for (int32_t h = 0; h < most; ++h) {
            const V wh = L::set1(w[h]);
            const V hv = L::set1(static_cast<float>(h));
            for (int32_t i = 0; i < kSide; ++i)
                for (int32_t q = 0; q < kPer; ++q) {
                    const V term = L::mul(wh, L::load(r[i] + off[h] + L::kWidth * q));
                    a[i][q] = L::add(a[i][q], L::keepWhere(L::greater(counts[i][q], hv), term));
                }
        }
        for (int32_t i = 0; i < side; ++i) {
            float* s = b.salience + b.firstCandidate + (g0 + i) * kHarmonicGroup;
            V m = a[i][0];
            for (int32_t q = 0; q < kPer; ++q) {
                L::store(s + L::kWidth * q, a[i][q]);
                m = L::max(m, a[i][q]);
            }
            top[g0 + i] = L::first(L::spread(m));
        }
    }
    for (; summed < n; ++summed)
        total = total + x[summed];
    L::finish();
    return total;
}

// The first of the n values (a multiple of 32, none NaN) holding their
// largest, m; -1 when m is not above 0.
template <class L>
int32_t firstLargest(const float* v, int32_t n, float& m)
{
    using V = typename L::V;
    V acc = L::zero();
    for (int32_t i = 0; i < n; i += L::kWidth)
        acc = L::max(acc, L::load(v + i));
    const V mv = L::spread(acc);
    m = L::first(mv);
    if (!(m > 0.0f))
        return -1;
    for (int32_t i = 0; i < n; i += 32) {
        uint32_t bits = 0;
        for (int32_t q = 0; q < 32 / L::kWidth; ++q)
            bits |= static_cast<uint32_t>(L::bits(L::equal(L::load(v + i + L::kWidth * q), mv)))
                    << (L::kWidth * q);
        if (bits != 0)
            return i + lowestBit(bits);
    }
    return -1;
}

// One group's sums stored, their largest returned in every lane.
template <class L>
__attribute__((always_inline)) inline typename L::V groupSums(const HarmonicBlocks& b, int32_t g)
{
    using V = typename L::V;
    constexpr int32_t kPer = kHarmonicGroup / L::kWidth;
    const int32_t j0 = b.firstCandidate + g * kHarmonicGroup;
    const float* r = b.residual + j0;
    const float* used = b.laneHarmonics + g * kHarmonicGroup;
    const float* w = b.weights;
    const int32_t* off = b.offsets;
    const int32_t fewest = b.groupHarmonics[2 * g];
    const int32_t most = b.groupHarmonics[2 * g + 1];
    V a[kPer], counts[kPer];
    for (int32_t q = 0; q < kPer; ++q) {
        a[q] = L::zero();
        counts[q] = L::load(used + L::kWidth * q);
    }
    // Every lane has the first `fewest` harmonics: no masks there.
    int32_t h = 0;
    for (; h < fewest; ++h) {
        const V wh = L::set1(w[h]);
        for (int32_t q = 0; q < kPer; ++q)
            a[q] = L::add(a[q], L::mul(wh, L::load(r + off[h] + L::kWidth * q)));
    }
    for (; h < most; ++h) {
        const V wh = L::set1(w[h]);
        const V hv = L::set1(static_cast<float>(h));
        for (int32_t q = 0; q < kPer; ++q) {
            const V term = L::mul(wh, L::load(r + off[h] + L::kWidth * q));
            a[q] = L::add(a[q], L::keepWhere(L::greater(counts[q], hv), term));
        }
    }
    V m = a[0];
    for (int32_t q = 0; q < kPer; ++q) {
        L::store(b.salience + j0 + L::kWidth * q, a[q]);
        m = L::max(m, a[q]);
    }
    return L::spread(m);
}

// The first lane of group g holding m (there is one).
template <class L>
__attribute__((always_inline)) inline int32_t laneOf(const HarmonicBlocks& b, int32_t g, typename L::V m)
{
    const int32_t j0 = b.firstCandidate + g * kHarmonicGroup;
    uint32_t bits = 0;
    for (int32_t q = 0; q < kHarmonicGroup / L::kWidth; ++q)
        bits |= static_cast<uint32_t>(L::bits(L::equal(L::load(b.salience + j0 + L::kWidth * q), m)))
                << (L::kWidth * q);
    return j0 + lowestBit(bits);
}

// One search over 32 group bounds kept in registers (a bound written as one
// float and read back in a vector would wait for the store), run pass by
// pass so that two independent searches can share a loop. Every earlier
// group's bound, and so every sum in it, is below the first largest bound;
// when that group is fresh, its first lane with the value is the first
// position of the largest sum. Sums are >= 0, so a largest bound of 0 makes
// every sum 0 and bin 0 the first of them.
template <class L>
struct BoundedSearch {
    using V = typename L::V;
    static constexpr int32_t kVectors = 32 / L::kWidth;

    const HarmonicBlocks* b;
    uint32_t* stale;
    V t[kVectors];
    // The group to sum in the next pass, or -1 to search first. The first
    // pass may start at the hinted group: sums made early change nothing,
    // every group's sums are the same whenever they are made.
    int32_t g;
    int32_t bin = 0;

    __attribute__((always_inline)) BoundedSearch(const HarmonicBlocks& blocks, const float* top,
                                                 uint32_t* staleBits, int32_t hint)
        : b(&blocks), stale(staleBits), g(hint)
    {
        for (int32_t q = 0; q < kVectors; ++q)
            t[q] = L::load(top + L::kWidth * q);
    }

    // Group numbers of the lanes of each vector.
    static __attribute__((always_inline)) void numbers(V* number)
    {
        for (int32_t q = 0; q < kVectors; ++q) {
            float index[L::kWidth];
            for (int32_t l = 0; l < L::kWidth; ++l)
                index[l] = static_cast<float>(L::kWidth * q + l);
            number[q] = L::load(index);
        }
    }

    static __attribute__((always_inline)) V largest(const V* v)
    {
        V acc = v[0];
        for (int32_t q = 1; q < kVectors; ++q)
            acc = L::max(acc, v[q]);
        return L::spread(acc);
    }

    static __attribute__((always_inline)) int32_t firstHolding(const V* v, V mv)
    {
        uint32_t bits = 0;
        for (int32_t q = 0; q < kVectors; ++q)
            bits |= static_cast<uint32_t>(L::bits(L::equal(v[q], mv))) << (L::kWidth * q);
        return lowestBit(bits);
    }

    // One pass; true when bin holds the answer.
    __attribute__((always_inline)) bool step(const V* number)
    {
        if (g < 0) {
            const V mv = largest(t);
            if (!(L::first(mv) > 0.0f))
                return true;
            g = firstHolding(t, mv);
            if ((stale[0] & (1u << g)) == 0) {
                bin = laneOf<L>(*b, g, mv);
                return true;
            }
        }
        // The group with the next largest bound is summed beside it when
        // stale too: most searches need it next, and the two sums' chains
        // overlap.
        const V gv = L::set1(static_cast<float>(g));
        V others[kVectors];
        for (int32_t q = 0; q < kVectors; ++q)
            others[q] = L::select(L::equal(number[q], gv), L::zero(), t[q]);
        const V next = largest(others);
        const int32_t g2 = firstHolding(others, next);
        const bool both = L::first(next) > 0.0f && (stale[0] & (1u << g2)) != 0;
        const V fresh = groupSums<L>(*b, g);
        stale[0] &= ~(1u << g);
        for (int32_t q = 0; q < kVectors; ++q)
            t[q] = L::select(L::equal(number[q], gv), fresh, t[q]);
        if (both) {
            const V fresh2 = groupSums<L>(*b, g2);
            stale[0] &= ~(1u << g2);
            const V g2v = L::set1(static_cast<float>(g2));
            for (int32_t q = 0; q < kVectors; ++q)
                t[q] = L::select(L::equal(number[q], g2v), fresh2, t[q]);
        }
        g = -1;
        return false;
    }

    __attribute__((always_inline)) void finish(float* top) const
    {
        for (int32_t q = 0; q < kVectors; ++q)
            L::store(top + L::kWidth * q, t[q]);
    }
};

template <class L>
int32_t boundedPeak(const HarmonicBlocks& b, float* top, int32_t n, uint32_t* stale, int32_t hint)
{
    int32_t bin = 0;
    if (n == 32) {
        typename L::V number[BoundedSearch<L>::kVectors];
        BoundedSearch<L>::numbers(number);
        BoundedSearch<L> s(b, top, stale, hint);
        while (!s.step(number)) {
        }
        s.finish(top);
        bin = s.bin;
    } else {
        for (;;) {
            float m;
            const int32_t g = firstLargest<L>(top, n, m);
            if (g < 0)
                break;
            const uint32_t bit = 1u << (g % 32);
            if ((stale[g / 32] & bit) == 0) {
                bin = laneOf<L>(b, g, L::set1(m));
                break;
            }
            top[g] = L::first(groupSums<L>(b, g));
            stale[g / 32] &= ~bit;
        }
    }
    L::finish();
    return bin;
}

// Two independent searches of 32 groups each, their passes taken in turn so
// that the two chains of dependent work overlap; each search runs exactly as
// alone. Returns the two bins in bins[0], bins[1].
template <class L>
void boundedPeakPair(const HarmonicBlocks& b0, float* top0, uint32_t* stale0, int32_t hint0,
                     const HarmonicBlocks& b1, float* top1, uint32_t* stale1, int32_t hint1,
                     int32_t* bins)
{
    typename L::V number[BoundedSearch<L>::kVectors];
    BoundedSearch<L>::numbers(number);
    BoundedSearch<L> s0(b0, top0, stale0, hint0), s1(b1, top1, stale1, hint1);
    bool done0 = false, done1 = false;
    while (!done0 && !done1) {
        done0 = s0.step(number);
        done1 = s1.step(number);
    }
    while (!done0)
        done0 = s0.step(number);
    while (!done1)
        done1 = s1.step(number);
    s0.finish(top0);
    s1.finish(top1);
    bins[0] = s0.bin;
    bins[1] = s1.bin;
    L::finish();
}

} // namespace

} // namespace varnel
