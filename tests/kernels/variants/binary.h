#pragma once

// The two-source element-wise shape: dst[i] from a[i] and b[i] (three
// arrays, dst may be a or b), with the call's result (a status or flag)
// checked against an oracle over the whole input. Swept like the one-source
// shape: lengths, every offset of dst against offsets of a and b, dst == a
// and dst == b, arrays flush against guard pages.

#include "tests/kernels/variants/mapped.h"

namespace varianttest {

template <class T> struct BinaryCase {
    std::string label;
    // Calls the member; returns its result (0 for a kernel without one).
    std::function<int64_t(const T* a, const T* b, T* dst, int32_t n)> call;
    std::function<bool(const T& a, const T& b, const T& got, std::string* why)> check;
    // The expected result for the inputs; empty: not checked.
    std::function<int64_t(const std::vector<T>& a, const std::vector<T>& b)> result;
    std::vector<T> poolA, poolB;
};

template <class T> using BinaryCaseBuilder = std::function<std::vector<BinaryCase<T>>(const Member&)>;

struct BinaryLayout {
    size_t block = 1;
    std::vector<size_t> extraLengths = {};
};

// The mapping sweep with In = Out = T serves it, on the placements below.
template <class T> MapCase<T, T> asMapCase(const BinaryCase<T>& c) {
    const auto call = c.call;
    return MapCase<T, T>{c.label,
                         [call](const T* a, const T* b, T* d, size_t n) { return call(a, b, d, static_cast<int32_t>(n)); },
                         c.check, c.result, c.poolA, c.poolB};
}

template <class T> void runBinary(const BinaryLayout& layout, const Member& member, const BinaryCaseBuilder<T>& build) {
    using Sweep = detail::MapSweep<T, T>;
    const std::vector<size_t> lengths = sweepLengths(layout.block, layout.extraLengths);
    const size_t maxN = *std::max_element(lengths.begin(), lengths.end());
    for (const BinaryCase<T>& binary : build(member)) {
        SCOPED_TRACE(member.qualifiedName() + ", " + binary.label);
        const MapCase<T, T> c = asMapCase(binary);
        Sweep sweep(c, maxN);
        for (size_t n : lengths) {
            for (size_t dO = 0; dO < 16; ++dO) {
                const Spot d{dO};
                for (size_t ao : partnerOffsets(dO)) {
                    for (size_t bo : {dO, (dO + 4) % 16, (dO + 1) % 16}) {
                        if (!sweep.once(n, Spot{ao}, Spot{bo}, d, Sweep::Alias::kNone)) {
                            return;
                        }
                    }
                }
                const Spot other{(dO + 8) % 16};
                if (!sweep.once(n, d, other, d, Sweep::Alias::kDstIsA) ||
                    !sweep.once(n, other, d, d, Sweep::Alias::kDstIsB)) {
                    return;
                }
            }
            const Spot end{0, Fit::kFlushEnd}, start{0, Fit::kFlushStart};
            if (!sweep.once(n, end, end, end, Sweep::Alias::kNone) ||
                !sweep.once(n, start, start, start, Sweep::Alias::kNone) ||
                !sweep.once(n, end, Spot{3}, end, Sweep::Alias::kDstIsA)) {
                return;
            }
        }
        for (size_t n : {size_t{3}, layout.block + 5}) {
            for (size_t ao = 0; ao < 16; ++ao) {
                for (size_t dO = 0; dO < 16; ++dO) {
                    if (!sweep.once(n, Spot{ao}, Spot{(ao + dO) % 16}, Spot{dO}, Sweep::Alias::kNone)) {
                        return;
                    }
                }
            }
        }
    }
}

template <class T> Row binaryRow(std::string family, BinaryLayout layout, BinaryCaseBuilder<T> build) {
    return Row{family, [layout, build](const Member& m) { runBinary<T>(layout, m, build); }};
}

} // namespace varianttest
