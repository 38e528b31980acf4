#pragma once

// Shared pieces of the split-complex FFT tests: the pass plans of the three
// sets as their rules state them, a scalar executor of the butterfly
// arithmetic that reads a set's twiddle table by its layout, the tables of
// a size, and arrays that end at a guard page behind NaN sentinels.

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kernels/fft/fft_kernels.h"
#include "tests/kernels/fft/fft_test_support.h"
#include "tests/kernels/kernel_test_support.h"

namespace splittest {

using ffttest::Packed;

// ---- the plans ------------------------------------------------------------

// Radices of the passes of 2^h values, the untwiddled first radix 4 first.
using Plan = std::vector<int32_t>;

// The Avx plan: for up to 2048 values the span-4 pass, then by the number R
// of sub-transforms left; above, the passes inside 2048-value blocks (a
// radix 8 straight after the span-4 pass for odd h), then radix 4 over the
// whole array.
inline Plan avxPlan(int32_t h) {
    Plan plan = {4, 4};
    const int64_t n = int64_t{1} << h;
    if (n <= 2048) {
        int64_t r = n / 16;
        if (n == 64) {
            plan.push_back(4);
        } else if (n == 128) {
            plan.push_back(8);
        } else if (n == 256) {
            plan.insert(plan.end(), {4, 4});
        } else {
            plan.push_back(8);
            r /= 8;
            while (r > 16) {
                plan.push_back(8);
                r /= 8;
            }
            if (r == 8) {
                plan.push_back(8);
            } else {
                for (; r > 1; r /= 4) {
                    plan.push_back(4);
                }
            }
        }
        return plan;
    }
    int64_t span = 16;
    while (2048 / span >= 4) {
        const int32_t radix = (h % 2 == 1 && span == 16) ? 8 : 4;
        plan.push_back(radix);
        span *= radix;
    }
    for (; span < n; span *= 4) {
        plan.push_back(4);
    }
    return plan;
}

// Sse41: after the first pass, radix 4 while the bits left are not a
// multiple of 3, then radix 8.
inline Plan sse41Plan(int32_t h) {
    Plan plan = {4};
    const int32_t fours = h % 3 == 2 ? 0 : h % 3 == 1 ? 1 : 2;
    int32_t done = 2;
    for (int32_t k = 0; k < fours && done < h; ++k, done += 2) {
        plan.push_back(4);
    }
    for (; done < h; done += 3) {
        plan.push_back(8);
    }
    return plan;
}

// Sse3: the steps of its rule with R the number of sub-transforms left.
inline Plan sse3Plan(int32_t h) {
    const int64_t n = int64_t{1} << h;
    if (n == 16) {
        return {4, 4};
    }
    if (n == 32) {
        return {4, 8};
    }
    Plan plan = {4};
    int64_t r = n / 4;
    int step = 3;
    const bool noSecondFour = n == 128 || n == 1024 || n == 2048 || n == 8192 || n == 16384;
    if (!noSecondFour) {
        plan.push_back(4);
        r /= 4;
        if (n == 64) {
            plan.push_back(4);
            return plan;
        }
        step = n == 256 ? 4 : 3;
    }
    for (;;) {
        if (step == 3) {
            plan.push_back(8);
            r /= 8;
            if (r == 4) {
                plan.push_back(4);
                return plan;
            }
            if (r == 8) {
                plan.push_back(8);
                return plan;
            }
            step = r > 16 ? 3 : 4;
        } else {
            plan.push_back(4);
            r /= 4;
            if (r <= 4) {
                plan.push_back(4);
                return plan;
            }
        }
    }
}

// ---- the executor ---------------------------------------------------------

struct Cf {
    float re, im;
};
inline Cf operator+(Cf a, Cf b) { return {a.re + b.re, a.im + b.im}; }
inline Cf operator-(Cf a, Cf b) { return {a.re - b.re, a.im - b.im}; }
// z - i w and z + i w.
inline Cf minusI(Cf z, Cf w) { return {z.re + w.im, z.im - w.re}; }
inline Cf plusI(Cf z, Cf w) { return {z.re - w.im, z.im + w.re}; }
// (a, b) by the twiddle (c, s), or by its conjugate.
inline Cf product(Cf x, float c, float s, bool inverse) {
    if (!inverse) {
        return {c * x.re - s * x.im, c * x.im + s * x.re};
    }
    return {c * x.re + s * x.im, c * x.im - s * x.re};
}

inline float k8() { return kerneltest::fromBits(0x3F3504F4u); }

// Radix 4 on the values of residues 0, 1, 2, 3; out in natural order.
inline void radix4(Cf u0, Cf u1, Cf u2, Cf u3, bool inverse, Cf out[4]) {
    const Cf s = u0 + u2, d = u0 - u2, p = u1 + u3, q = u1 - u3;
    out[0] = s + p;
    out[2] = s - p;
    out[1] = inverse ? plusI(d, q) : minusI(d, q);
    out[3] = inverse ? minusI(d, q) : plusI(d, q);
}

// Radix 8 on y0..y7 holding residues 0, 4, 2, 6, 1, 5, 3, 7; out natural.
inline void radix8(const Cf y[8], bool inverse, Cf out[8]) {
    const float k = k8();
    const Cf a = y[0] + y[1], b = y[0] - y[1], A = y[2] + y[3], B = y[2] - y[3];
    const Cf C = y[4] + y[5], D = y[4] - y[5], E = y[6] + y[7], F = y[6] - y[7];
    const Cf G = minusI(b, B), H = plusI(b, B);
    out[0] = (a + A) + (C + E);
    out[4] = (a + A) - (C + E);
    Cf t, t2;
    if (!inverse) {
        out[2] = minusI(a - A, C - E);
        out[6] = plusI(a - A, C - E);
        const Cf u = minusI(D, F), v = plusI(D, F);
        t = {k * u.re + k * u.im, k * u.im - k * u.re};
        t2 = {-(k * v.re) + k * v.im, -(k * v.im) - k * v.re};
        out[1] = G + t;
        out[5] = G - t;
        out[3] = H + t2;
        out[7] = H - t2;
    } else {
        out[2] = plusI(a - A, C - E);
        out[6] = minusI(a - A, C - E);
        const Cf u = plusI(D, F), v = minusI(D, F);
        t = {k * u.re - k * u.im, k * u.im + k * u.re};
        t2 = {-(k * v.re) - k * v.im, k * v.re - k * v.im};
        out[1] = H + t;
        out[5] = H - t;
        out[3] = G + t2;
        out[7] = G - t2;
    }
}

inline uint32_t reversed(uint64_t v, int32_t bitCount) {
    uint32_t r = 0;
    for (int32_t b = 0; b < bitCount; ++b) {
        r |= static_cast<uint32_t>((v >> b) & 1u) << (bitCount - 1 - b);
    }
    return r;
}

using kerneltest::log2Of;

// How a set lays out a pass's twiddles: groups of min(width, L) positions,
// per multiple m = 1 .. r - 1 their cosines, then their negated sines.
struct TwiddleReader {
    const float* stage;
    int64_t span;
    int32_t radix;
    int32_t width;
    void at(int32_t m, int64_t j, float* c, float* s) const {
        const int64_t w = span < width ? span : width;
        const float* g = stage + (j / w) * (radix - 1) * 2 * w + (m - 1) * 2 * w;
        *c = g[j % w];
        *s = g[w + j % w];
    }
    int64_t floats() const { return 2 * span * (radix - 1); }
};

// The transform of x (natural order) by the plan, decimation in time over
// bit-reversed positions, reading the twiddles of the table in pass order.
inline std::vector<Cf> execute(const std::vector<Cf>& x, const Plan& plan, int32_t width, const float* twiddles,
                               bool inverse) {
    const int64_t n = int64_t(x.size());
    const int32_t h = log2Of(n);
    std::vector<Cf> w(static_cast<size_t>(n));
    for (int64_t t = 0; t < n / 4; ++t) {
        const int64_t c = reversed(uint64_t(t), h - 2);
        Cf out[4];
        radix4(x[size_t(c)], x[size_t(c + n / 4)], x[size_t(c + n / 2)], x[size_t(c + 3 * n / 4)], inverse, out);
        for (int k = 0; k < 4; ++k) {
            w[size_t(4 * t + k)] = out[k];
        }
    }
    const float* stage = twiddles;
    int64_t span = 4;
    for (size_t pass = 1; pass < plan.size(); ++pass) {
        const int32_t r = plan[pass];
        const int32_t bits = r == 8 ? 3 : 2;
        const TwiddleReader tw{stage, span, r, width};
        for (int64_t base = 0; base < n; base += r * span) {
            for (int64_t j = 0; j < span; ++j) {
                Cf y[8];
                for (int32_t p = 0; p < r; ++p) {
                    y[p] = w[size_t(base + p * span + j)];
                    if (p > 0) {
                        float c, s;
                        tw.at(int32_t(reversed(uint64_t(p), bits)), j, &c, &s);
                        y[p] = product(y[p], c, s, inverse);
                    }
                }
                Cf out[8];
                if (r == 4) {
                    radix4(y[0], y[2], y[1], y[3], inverse, out);
                } else {
                    radix8(y, inverse, out);
                }
                for (int32_t k = 0; k < r; ++k) {
                    w[size_t(base + k * span + j)] = out[k];
                }
            }
        }
        stage += tw.floats();
        span *= r;
    }
    return w;
}

// The radix-8 combine of eight rows of m values (row s: the m-point
// transform of the values 8t + s) by a last-pass twiddle section (per four
// columns, per s = 1 .. 7, four cosines then four negated sines): value
// k + q m of the result.
inline std::vector<Cf> execute8Rows(const std::vector<Cf>& rows, int64_t m, const float* section, bool inverse) {
    std::vector<Cf> out(rows.size());
    const TwiddleReader tw{section, m, 8, 4};
    constexpr int32_t kRowAt[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int64_t k = 0; k < m; ++k) {
        Cf y[8];
        for (int32_t p = 0; p < 8; ++p) {
            const int32_t s = kRowAt[p];
            y[p] = rows[size_t(s * m + k)];
            if (s > 0) {
                float c, sn;
                tw.at(s, k, &c, &sn);
                y[p] = product(y[p], c, sn, inverse);
            }
        }
        Cf o[8];
        radix8(y, inverse, o);
        for (int32_t q = 0; q < 8; ++q) {
            out[size_t(q * m + k)] = o[q];
        }
    }
    return out;
}

// The straight-line 8-point step of the SSE sets: two radix-4 halves, the
// odd one times e^(-+2 pi i k / 8) as constant twiddles, then sum and
// difference.
inline std::vector<Cf> executeEight(const std::vector<Cf>& x, bool inverse) {
    const float k = k8();
    const float c[4] = {1.0f, k, 0.0f, -k}, s[4] = {0.0f, -k, -1.0f, -k};
    Cf sum[4], dif[4];
    for (int j = 0; j < 4; ++j) {
        sum[j] = x[size_t(j)] + x[size_t(j + 4)];
        dif[j] = x[size_t(j)] - x[size_t(j + 4)];
    }
    auto rot = [&](Cf a, Cf b, bool minus) { return (minus != inverse) ? minusI(a, b) : plusI(a, b); };
    const Cf ev[4] = {sum[0] + sum[2], rot(dif[0], dif[2], true), sum[0] - sum[2], rot(dif[0], dif[2], false)};
    const Cf od[4] = {sum[1] + sum[3], rot(dif[1], dif[3], true), sum[1] - sum[3], rot(dif[1], dif[3], false)};
    std::vector<Cf> out(8);
    for (int j = 0; j < 4; ++j) {
        const Cf o = product(od[j], c[j], s[j], inverse);
        out[size_t(j)] = ev[j] + o;
        out[size_t(j + 4)] = ev[j] - o;
    }
    return out;
}

// ---- data -----------------------------------------------------------------

inline std::vector<Cf> randomComplex(int64_t n, uint32_t seed) {
    const std::vector<float> v = ffttest::randomSignal(2 * n, seed);
    std::vector<Cf> x(static_cast<size_t>(n));
    for (int64_t k = 0; k < n; ++k) {
        x[size_t(k)] = {v[size_t(2 * k)], v[size_t(2 * k + 1)]};
    }
    return x;
}

// n zeros: seed 0 all -0, seed 1 all +0, other seeds signs of a linear
// congruential sequence.
inline std::vector<Cf> signedZeros(int64_t n, uint32_t seed) {
    std::vector<Cf> x(static_cast<size_t>(n));
    uint32_t state = seed;
    for (Cf& v : x) {
        state = state * 1664525u + 1013904223u;
        const bool negRe = seed == 0 || (seed > 1 && (state >> 31) != 0);
        const bool negIm = seed == 0 || (seed > 1 && ((state >> 30) & 1u) != 0);
        v = {negRe ? -0.0f : 0.0f, negIm ? -0.0f : 0.0f};
    }
    return x;
}

inline std::vector<float> interleaved(const std::vector<Cf>& x) {
    std::vector<float> v(2 * x.size());
    for (size_t k = 0; k < x.size(); ++k) {
        v[2 * k] = x[k].re;
        v[2 * k + 1] = x[k].im;
    }
    return v;
}

inline std::vector<Cf> bitReversedOrder(const std::vector<Cf>& x) {
    const int32_t h = log2Of(int64_t(x.size()));
    std::vector<Cf> z(x.size());
    for (size_t p = 0; p < x.size(); ++p) {
        z[p] = x[reversed(p, h)];
    }
    return z;
}

// Equal as numbers (+0 = -0), position by position.
inline ::testing::AssertionResult sameValues(const std::vector<Cf>& got, const std::vector<Cf>& want) {
    for (size_t k = 0; k < want.size(); ++k) {
        if (!(got[k].re == want[k].re && got[k].im == want[k].im)) {
            return ::testing::AssertionFailure() << "value " << k << ": (" << got[k].re << ", " << got[k].im
                                                 << ") against (" << want[k].re << ", " << want[k].im << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

inline bool sameBits(const std::vector<Cf>& a, const std::vector<Cf>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Cf)) == 0);
}

// The same bits position by position (the sign of a zero included), or the
// first position that differs.
inline ::testing::AssertionResult bitForBit(const std::vector<Cf>& got, const std::vector<Cf>& want) {
    if (got.size() != want.size()) {
        return ::testing::AssertionFailure() << got.size() << " values against " << want.size();
    }
    for (size_t k = 0; k < want.size(); ++k) {
        if (std::memcmp(&got[k], &want[k], sizeof(Cf)) != 0) {
            return ::testing::AssertionFailure() << "value " << k << ": (" << got[k].re << ", " << got[k].im
                                                 << ") against (" << want[k].re << ", " << want[k].im << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// The same 4-byte words (an empty table included).
template <class T>
bool sameWords(const void* got, const std::vector<T>& want) {
    return want.empty() || std::memcmp(got, want.data(), want.size() * sizeof(T)) == 0;
}

// ---- memory ---------------------------------------------------------------

constexpr uint32_t kSentinelBits = 0x7FC0DEADu;

// `count` elements of 4 bytes, starting `offset` elements past a 32-byte
// boundary, followed by NaN sentinels up to a guard page (32 - 4 offset
// bytes of them) and preceded by 16 more.
class Guarded {
public:
    Guarded(size_t count, size_t offset)
        : count_(count), after_(8 - offset % 8), region_(count * 4 + 128) {
        uint32_t* all = reinterpret_cast<uint32_t*>(region_.base());
        for (size_t k = 0; k < region_.size() / 4; ++k) {
            all[k] = kSentinelBits;
        }
        p_ = reinterpret_cast<float*>(region_.endingAtGuard(count * 4, after_ * 4));
    }
    // Exactly `count` elements ending at the guard page, 32-byte aligned
    // when count is a multiple of 8.
    struct AtGuard {};
    Guarded(size_t count, AtGuard) : count_(count), after_(0), region_(count * 4 + 128) {
        uint32_t* all = reinterpret_cast<uint32_t*>(region_.base());
        for (size_t k = 0; k < region_.size() / 4; ++k) {
            all[k] = kSentinelBits;
        }
        p_ = reinterpret_cast<float*>(region_.endingAtGuard(count * 4, 0));
    }
    float* data() { return p_; }
    int32_t* ints() { return reinterpret_cast<int32_t*>(p_); }
    void load(const void* from) {
        if (count_ > 0) {
            std::memcpy(p_, from, count_ * 4);
        }
    }
    // Any write now faults.
    void protect() { mprotect(region_.base(), region_.size(), PROT_READ); }
    bool sentinelsIntact() const {
        uint32_t b;
        for (size_t k = 1; k <= 16; ++k) {
            std::memcpy(&b, p_ - k, 4);
            if (b != kSentinelBits) {
                return false;
            }
        }
        for (size_t k = 0; k < after_; ++k) {
            std::memcpy(&b, p_ + count_ + k, 4);
            if (b != kSentinelBits) {
                return false;
            }
        }
        return true;
    }
    std::vector<float> read() const { return std::vector<float>(p_, p_ + count_); }

private:
    size_t count_;
    size_t after_;
    kerneltest::GuardedRegion region_;
    float* p_ = nullptr;
};

// Two split arrays as complex values, and back.
inline std::vector<Cf> joined(const float* re, const float* im, int64_t n) {
    std::vector<Cf> x(static_cast<size_t>(n));
    for (int64_t k = 0; k < n; ++k) {
        x[size_t(k)] = {re[k], im[k]};
    }
    return x;
}
inline void splitInto(const std::vector<Cf>& x, float* re, float* im) {
    for (size_t k = 0; k < x.size(); ++k) {
        re[k] = x[k].re;
        im[k] = x[k].im;
    }
}

// ---- tables ---------------------------------------------------------------

using TwiddleBuilder = void* (*)(int32_t h, const float* source, int32_t sourceOrder, void* out);

// The twiddles and bit-reversal table of 2^h values as the setup of a real
// order h + 1 makes them (its sine source: the quarter table up to order
// 10, else the computed one), extended to any h.
struct Tables {
    std::vector<float> twiddles; // 2 (2^h - 4) floats, the table's content
    std::vector<int32_t> bitReverse; // 2^(h-2) + 1 entries
    Tables(int32_t h, TwiddleBuilder build) {
        const int64_t n = int64_t{1} << h;
        const int32_t order = h + 1;
        std::vector<float> sine;
        const float* source = SimdKernels::QuarterSineTable;
        int32_t sourceOrder = 10;
        if (order > 10) {
            sine.resize(static_cast<size_t>((int64_t{1} << order) / 4 + 16));
            source = ffttest::align32(sine.data());
            SimdKernels::fftSineTable(order, const_cast<float*>(source));
            sourceOrder = order;
        }
        std::vector<float> storage(static_cast<size_t>(2 * n + 16));
        float* out = ffttest::align32(storage.data());
        if (n > 8) {
            build(h, source, sourceOrder, out);
            twiddles.assign(out, out + 2 * (n - 4));
        }
        std::vector<int32_t> bits(static_cast<size_t>(n / 4 + 16));
        SimdKernels::fftBitReverseTable(h, bits.data());
        bitReverse.assign(bits.begin(), bits.begin() + n / 4 + 1);
    }
};

// The tables against guard pages, read-only.
struct GuardedTables {
    Guarded twiddles, bitReverse;
    explicit GuardedTables(const Tables& t)
        : twiddles(t.twiddles.size(), Guarded::AtGuard{}), bitReverse(t.bitReverse.size(), Guarded::AtGuard{}) {
        twiddles.load(t.twiddles.data());
        bitReverse.load(t.bitReverse.data());
        twiddles.protect();
        bitReverse.protect();
    }
};

} // namespace splittest
