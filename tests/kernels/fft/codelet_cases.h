#pragma once

// Every entry of the three codelet tables as a test case, and the
// long-double direct DFTs the codelets are checked against.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernels/fft/fft_codelets.h"
#include "tests/kernels/kernel_test_support.h"

namespace codelettest {

using SimdKernels::FftPlainCodelet;
using SimdKernels::FftScaledCodelet;

enum class Kind { Real, Complex };
// Where a scaled twin multiplies: each output before its store, or each
// value of the first butterfly stage (the SSE real codelets).
enum class ScaleAt { Output, FirstStage };

struct Codelet {
    std::string set; // "Avx", "Sse41", "Sse3"
    Kind kind;
    bool inverse;
    int order; // real order, or complex order (log2 of the points)
    FftPlainCodelet plain;
    FftScaledCodelet scaled;
    // The other half's entry at the same place (round trips).
    FftPlainCodelet partner;
    ScaleAt scaleAt;

    int points() const { return 1 << order; }
    int floats() const { return kind == Kind::Real ? points() : 2 * points(); }
    std::string name() const {
        return set + (inverse ? "_inverse_" : "_forward_") + (kind == Kind::Real ? "real" : "complex") +
               std::to_string(order);
    }
};


template <int K>
void addTable(std::vector<Codelet>& out, const char* set, const SimdKernels::FftCodeletTable<K>& table,
              bool sseReal) {
    const SimdKernels::FftCodeletHalf<K>* halves[2] = {&table.forward, &table.inverse};
    for (int h = 0; h < 2; ++h) {
        const auto& half = *halves[h];
        const auto& other = *halves[1 - h];
        for (int i = 0; i < 6; ++i) {
            out.push_back({set, Kind::Real, h == 1, i, half.real[i], half.realScaled[i], other.real[i],
                           sseReal ? ScaleAt::FirstStage : ScaleAt::Output});
        }
        for (int i = 0; i < K; ++i) {
            out.push_back({set, Kind::Complex, h == 1, i, half.complex[i], half.complexScaled[i], other.complex[i],
                           ScaleAt::Output});
        }
    }
}

// 52 + 48 + 48 entries.
inline const std::vector<Codelet>& allCodelets() {
    static const std::vector<Codelet> all = [] {
        std::vector<Codelet> v;
        addTable(v, "Avx", SimdKernels::Avx::fftCodelets, false);
        addTable(v, "Sse41", SimdKernels::Sse41::fftCodelets, true);
        addTable(v, "Sse3", SimdKernels::Sse3::fftCodelets, true);
        return v;
    }();
    return all;
}

// The members of one set and kind, both halves: the unit of a test case.
struct Group {
    std::string set;
    Kind kind;
    std::string name() const { return set + (kind == Kind::Real ? "_real" : "_complex"); }
};
inline void PrintTo(const Group& g, std::ostream* os) { *os << g.name(); }
inline std::string groupName(const ::testing::TestParamInfo<Group>& info) { return info.param.name(); }

inline std::vector<Group> groups(std::initializer_list<const char*> sets) {
    std::vector<Group> v;
    for (const char* s : sets) {
        v.push_back({s, Kind::Real});
        v.push_back({s, Kind::Complex});
    }
    return v;
}

inline std::vector<Codelet> membersOf(const Group& g) {
    std::vector<Codelet> v;
    for (const Codelet& c : allCodelets()) {
        if (c.set == g.set && c.kind == g.kind) {
            v.push_back(c);
        }
    }
    return v;
}

inline const Codelet& entryAt(const std::string& set, Kind kind, bool inverse, int order) {
    for (const Codelet& c : allCodelets()) {
        if (c.set == set && c.kind == kind && c.inverse == inverse && c.order == order) {
            return c;
        }
    }
    throw std::logic_error("no codelet " + set + " order " + std::to_string(order));
}

using kerneltest::bits;
using kerneltest::fromBits;

// Uniform floats in [-1, 1), deterministic.
inline std::vector<float> randomFloats(size_t n, uint32_t seed) {
    uint32_t s = seed * 2654435761u + 0x9E3779B9u;
    std::vector<float> v(n);
    for (float& e : v) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        e = static_cast<float>(static_cast<int32_t>(s >> 8) - (1 << 23)) * 0x1p-23f;
    }
    return v;
}

using LD = long double;

// cos and sin of 2 pi j / n, the index reduced first; exact at the
// quarter turns.
inline LD cosTurns(int64_t j, int64_t n) {
    const int64_t r = ((j % n) + n) % n;
    if (4 * r == n || 4 * r == 3 * n) {
        return 0.0L;
    }
    if (2 * r == n) {
        return -1.0L;
    }
    return r == 0 ? 1.0L : cosl(8.0L * atanl(1.0L) * static_cast<LD>(r) / static_cast<LD>(n));
}
inline LD sinTurns(int64_t j, int64_t n) { return cosTurns(4 * j - n, 4 * n); }

// The PackedSpectrum of n real samples, X_k = sum x_j e^{-2 pi i jk/n}.
inline std::vector<LD> realDft(const std::vector<float>& x) {
    const int n = static_cast<int>(x.size());
    std::vector<LD> re(static_cast<size_t>(n / 2 + 1)), im(re.size());
    for (int k = 0; k <= n / 2; ++k) {
        for (int j = 0; j < n; ++j) {
            re[k] += x[j] * cosTurns(int64_t(j) * k, n);
            im[k] -= x[j] * sinTurns(int64_t(j) * k, n);
        }
    }
    std::vector<LD> packed(static_cast<size_t>(n));
    packed[0] = re[0];
    if (n >= 2) {
        packed[1] = re[n / 2];
    }
    for (int k = 1; k < n / 2; ++k) {
        packed[2 * k] = re[k];
        packed[2 * k + 1] = im[k];
    }
    return packed;
}

// The n samples y_j = sum over all k of X_k e^{+2 pi i jk/n} of the
// Hermitian spectrum a PackedSpectrum describes.
inline std::vector<LD> realInverseDft(const std::vector<float>& X) {
    const int n = static_cast<int>(X.size());
    std::vector<LD> y(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        LD v = X[0];
        if (n >= 2) {
            v += (j % 2 == 0 ? 1.0L : -1.0L) * X[1];
        }
        for (int k = 1; k < n / 2; ++k) {
            v += 2.0L * (X[2 * k] * cosTurns(int64_t(j) * k, n) - X[2 * k + 1] * sinTurns(int64_t(j) * k, n));
        }
        y[j] = v;
    }
    return y;
}

// P interleaved values to Y_j = sum z_m e^{-+2 pi i jm/P}.
inline std::vector<LD> complexDft(const std::vector<float>& z, bool inverse) {
    const int p = static_cast<int>(z.size() / 2);
    const LD sign = inverse ? 1.0L : -1.0L;
    std::vector<LD> y(z.size());
    for (int j = 0; j < p; ++j) {
        LD re = 0, im = 0;
        for (int m = 0; m < p; ++m) {
            const LD c = cosTurns(int64_t(j) * m, p), s = sign * sinTurns(int64_t(j) * m, p);
            re += z[2 * m] * c - z[2 * m + 1] * s;
            im += z[2 * m] * s + z[2 * m + 1] * c;
        }
        y[2 * j] = re;
        y[2 * j + 1] = im;
    }
    return y;
}

inline std::vector<LD> reference(const Codelet& c, const std::vector<float>& in) {
    if (c.kind == Kind::Complex) {
        return complexDft(in, c.inverse);
    }
    return c.inverse ? realInverseDft(in) : realDft(in);
}

// ||got - want||_2 / ||want||_2.
inline double relativeError(const std::vector<float>& got, const std::vector<LD>& want, LD factor = 1.0L) {
    LD err = 0, norm = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const LD w = want[i] * factor;
        err += (got[i] - w) * (got[i] - w);
        norm += w * w;
    }
    return static_cast<double>(sqrtl(err) / sqrtl(norm));
}

// A single-precision transform of P points: 2 (log2 P + 1) units of 2^-24,
// relative, in the L2 norm (the codelets reach under 2 at 64 points); one
// stage more for a scaled twin's product.
inline double errorBound(const Codelet& c, bool scaled) {
    return 2.0 * (c.order + 1 + (scaled ? 1 : 0)) * 0x1p-24;
}

inline std::vector<float> run(const Codelet& c, const std::vector<float>& in) {
    std::vector<float> out(in.size());
    c.plain(in.data(), out.data());
    return out;
}
inline std::vector<float> runScaled(const Codelet& c, const std::vector<float>& in, float scale) {
    std::vector<float> out(in.size());
    c.scaled(in.data(), out.data(), scale);
    return out;
}

inline bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * 4) == 0;
}

} // namespace codelettest
