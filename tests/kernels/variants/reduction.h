#pragma once

// The reduction shape of the harness: kernels that read one or two arrays
// and write one result (a few bytes) through an output pointer. A row
// describes a family once: the element size of each array, the result's
// size, its block (for the lengths around whole blocks) and, per member, a
// list of cases (inputs for a length, the call with the case's constants,
// an oracle over the whole input). The sweep places every array at each
// byte offset 0 to 15 against the partner offsets of the other, flush
// against the guard pages after and before it, the result among canaries,
// and checks that nothing faults, the sources stay unchanged, no byte
// beside the result is written and MXCSR keeps its control bits and flags.
// Members of a family are the same code in every set: each result must
// also equal, byte for byte, the Sse3 member's for the same placement.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/kernels/variants/elementwise.h"
#include "tests/kernels/variants/harness.h"
#include "tests/kernels/variants/registry.h"
#include "tests/kernels/variants/values.h"

namespace varianttest {

using Bytes = std::vector<unsigned char>;

template <class T>
Bytes bytesOf(const std::vector<T>& v) {
    Bytes b(v.size() * sizeof(T));
    if (!v.empty()) {
        std::memcpy(b.data(), v.data(), b.size());
    }
    return b;
}

template <class T>
std::vector<T> valuesOf(const Bytes& b) {
    std::vector<T> v(b.size() / sizeof(T));
    if (!v.empty()) {
        std::memcpy(v.data(), b.data(), v.size() * sizeof(T));
    }
    return v;
}

template <class T>
T resultOf(const void* out, size_t k = 0) {
    T v;
    std::memcpy(&v, static_cast<const char*>(out) + k * sizeof(T), sizeof(T));
    return v;
}

struct ReductionCase {
    std::string label;
    // The bytes of each array for n elements; salt varies the draw.
    std::function<std::vector<Bytes>(size_t n, size_t salt)> inputs;
    // Calls a member (the one under test or the Sse3 sibling) on the placed
    // arrays.
    std::function<void(const Member& m, const std::vector<const void*>& arrays, int64_t n, void* out)> call;
    // Empty when `out` is right for the inputs; else what was expected.
    std::function<std::string(const std::vector<Bytes>& in, size_t n, const void* out)> check;
    bool longRuns = true; // also over the layout's extra lengths
};

struct ReductionLayout {
    std::vector<size_t> elementBytes; // per array
    size_t outBytes = 8;
    size_t block = 8;                     // elements per main step
    std::vector<size_t> extraLengths = {}; // swept over fewer placements
    bool zeroCount = false;               // n = 0 is in the contract
    size_t minCount = 1;                  // the contract's smallest n
};

using ReductionBuilder = std::function<std::vector<ReductionCase>(const Member&)>;

void runReduction(const ReductionLayout& layout, const Member& member, const ReductionBuilder& build);

inline Row reductionRow(std::string family, ReductionLayout layout, ReductionBuilder build) {
    return Row{family, [layout, build](const Member& m) { runReduction(layout, m, build); }};
}

// ---- oracles ----------------------------------------------------------------------

// gamma_k = k u / (1 - k u): the bound of k roundings of relative size u.
inline long double gammaOf(size_t k, long double u) { return k * u / (1 - k * u); }

constexpr long double kUnitDouble = 0x1p-53L;
constexpr long double kUnitFloat = 0x1p-24L;

// |got - exact| within gamma_k * sumAbs (plus the long double reference's
// own error); an empty string when it is.
std::string withinSumBound(double got, long double exact, long double sumAbs, size_t k, long double u);

// The inputs from a pool: element i of an array of n.
template <class T>
std::vector<T> drawn(const std::vector<T>& pool, size_t n, size_t salt) {
    std::vector<T> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = pool[detail::mix(i, n, salt) % pool.size()];
    }
    return v;
}

// A case over one array of T: gen(n, salt) gives the elements, call(m,
// src, n, out) runs a member, check(elements, out) is the oracle.
template <class T>
ReductionCase unaryCase(std::string label, std::function<std::vector<T>(size_t, size_t)> gen,
                        std::function<void(const Member&, const T*, int64_t, void*)> call,
                        std::function<std::string(const std::vector<T>&, const void*)> check) {
    ReductionCase c;
    c.label = std::move(label);
    c.inputs = [gen](size_t n, size_t salt) { return std::vector<Bytes>{bytesOf(gen(n, salt))}; };
    c.call = [call](const Member& m, const std::vector<const void*>& a, int64_t n, void* out) {
        call(m, static_cast<const T*>(a[0]), n, out);
    };
    c.check = [check](const std::vector<Bytes>& in, size_t, const void* out) {
        return check(valuesOf<T>(in[0]), out);
    };
    return c;
}

// A case over two arrays (a of TA, b of TB).
template <class TA, class TB>
ReductionCase binaryCase(std::string label, std::function<std::vector<TA>(size_t, size_t)> genA,
                         std::function<std::vector<TB>(size_t, size_t)> genB,
                         std::function<void(const Member&, const TA*, const TB*, int64_t, void*)> call,
                         std::function<std::string(const std::vector<TA>&, const std::vector<TB>&, const void*)> check) {
    ReductionCase c;
    c.label = std::move(label);
    c.inputs = [genA, genB](size_t n, size_t salt) {
        return std::vector<Bytes>{bytesOf(genA(n, 2 * salt)), bytesOf(genB(n, 2 * salt + 1))};
    };
    c.call = [call](const Member& m, const std::vector<const void*>& a, int64_t n, void* out) {
        call(m, static_cast<const TA*>(a[0]), static_cast<const TB*>(a[1]), n, out);
    };
    c.check = [check](const std::vector<Bytes>& in, size_t, const void* out) {
        return check(valuesOf<TA>(in[0]), valuesOf<TB>(in[1]), out);
    };
    return c;
}

} // namespace varianttest
