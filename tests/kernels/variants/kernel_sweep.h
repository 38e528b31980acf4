#pragma once

// The array-kernel shape of the harness, for kernels whose arrays differ in
// element type, that return a flag, or whose results depend on where the
// arrays lie (which elements share a group): one or two sources and a
// destination of any element sizes, a call returning an int (or nothing),
// and an oracle that sees the whole call: inputs, addresses, results and
// the returned value. runSweep calls every case over lengths 1 to 3, 7 to
// 9, 15 to 17, 31 to 33 and the row's path switches, at every byte offset
// 0 to 15 of dst against offsets of the sources, with dst == a source where
// the types allow, with arrays flush against guard pages on both sides, and
// checks faults, canaries, untouched sources and the MXCSR.

#include <functional>
#include <string>
#include <vector>

#include "tests/kernels/variants/elementwise.h"

namespace varianttest {

// One call as the oracle sees it.
struct Observed {
    size_t n = 0;
    const std::vector<char>* in[2] = {nullptr, nullptr}; // the inputs as passed
    uintptr_t srcAddress[2] = {0, 0};
    uintptr_t dstAddress = 0;
    const char* out = nullptr; // the destination after the call
    int64_t result = 0;

    template <class T>
    T input(int k, size_t i) const {
        T v;
        std::memcpy(&v, in[k]->data() + i * sizeof(T), sizeof(T));
        return v;
    }
    template <class T>
    T output(size_t i) const {
        T v;
        std::memcpy(&v, out + i * sizeof(T), sizeof(T));
        return v;
    }
};

// Values of one source: n elements, from a generator seeded by salt.
using Fill = std::function<void(char* out, size_t n, uint64_t salt)>;

struct SweepCase {
    std::string label;
    size_t dstBytes = 0;
    std::vector<size_t> srcBytes;  // one or two sources
    std::vector<Fill> fills;       // one per source
    std::vector<bool> dstMayBe;    // per source: dst == that source is allowed
    std::function<int64_t(const char* a, const char* b, char* d, int32_t n)> call;
    // "" when the call is right, else a description of the first fault.
    std::function<std::string(const Observed&)> check;
};

struct SweepLayout {
    std::vector<size_t> extraLengths; // path switches beyond the standard lengths
};

void runSweep(const SweepLayout& layout, const std::vector<SweepCase>& cases);

// Values drawn from a pool (every element independently).
template <class T>
Fill poolFill(std::vector<T> pool) {
    return [pool](char* out, size_t n, uint64_t salt) {
        for (size_t i = 0; i < n; ++i) {
            const T v = pool[detail::mix(i, n, salt) % pool.size()];
            std::memcpy(out + i * sizeof(T), &v, sizeof(T));
        }
    };
}

// Mostly `common`, now and then a value of `rare` (blocks with and
// without the special element side by side).
template <class T>
Fill sprinkledFill(std::vector<T> common, std::vector<T> rare, size_t oneIn) {
    return [common, rare, oneIn](char* out, size_t n, uint64_t salt) {
        for (size_t i = 0; i < n; ++i) {
            const size_t h = detail::mix(i, n, salt);
            const T v = (h / 7) % oneIn == 0 ? rare[h % rare.size()] : common[h % common.size()];
            std::memcpy(out + i * sizeof(T), &v, sizeof(T));
        }
    };
}

// A check that walks the elements: element(o, i) returns "" or what was
// wrong; result(o) likewise for the returned value.
inline std::function<std::string(const Observed&)> eachElement(
    std::function<std::string(const Observed&, size_t)> element,
    std::function<std::string(const Observed&)> result = nullptr) {
    return [element, result](const Observed& o) -> std::string {
        if (result) {
            const std::string r = result(o);
            if (!r.empty()) {
                return r;
            }
        }
        for (size_t i = 0; i < o.n; ++i) {
            const std::string e = element(o, i);
            if (!e.empty()) {
                return "element " + std::to_string(i) + ": " + e;
            }
        }
        return "";
    };
}

// Whether the returned value is zero exactly when `expectNonZero` says no.
inline std::string flagCheck(int64_t result, bool expectNonZero) {
    if ((result != 0) == expectNonZero) {
        return "";
    }
    return "result " + std::to_string(result) + (expectNonZero ? ", expected non-zero" : ", expected 0");
}

// A row of the array-kernel shape: cases built per member.
inline Row sweepRow(std::string family, SweepLayout layout, std::function<std::vector<SweepCase>(const Member&)> build) {
    return Row{family, [layout, build](const Member& m) { runSweep(layout, build(m)); }};
}

} // namespace varianttest
