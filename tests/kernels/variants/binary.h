/*
 * Drives one two-source kernel member through many lengths and memory placements and checks every
 * call. runBinary asks the builder for the member's cases and, for each case, creates one
 * BinarySweep whose three PlacedArrays are sized for the longest swept length. Each once() call
 * draws fresh inputs from the pools, places and fills the arrays, and runs the kernel inside the
 * FaultCatcher while ArmedFlags watches the floating-point state. It then checks fault, flags,
 * result, each element, unchanged sources and canaries, in that order. The first failing call ends
 * runBinary for every remaining case, and binaryRow packages the run as a Row.
 */
#pragma once

// The two-source element-wise shape: dst[i] from a[i] and b[i] (three
// arrays, dst may be a or b), with the call's result (a status or flag)
// checked against an oracle over the whole input. Swept like the one-source
// shape: lengths, every offset of dst against offsets of a and b, dst == a
// and dst == b, arrays flush against guard pages.

#include "tests/kernels/variants/elementwise.h"

namespace varianttest {

template <class T> struct BinaryCase {
    std::string label;
    // Calls the member; returns its result (0 for a kernel without one).
    std::function<int64_t(const T* a, const T* b, T* dst, int32_t n)> call;
    // Judges one output element against its two inputs; on rejection it fills why, which goes into
    // the failure message.
    std::function<bool(const T& a, const T& b, const T& got, std::string* why)> check;
    // The expected result for the inputs; empty: not checked.
    std::function<int64_t(const std::vector<T>& a, const std::vector<T>& b)> result;
    // Inputs are drawn from these pools by index modulo their size, so neither may be empty.
    std::vector<T> poolA, poolB;
};

template <class T> using BinaryCaseBuilder = std::function<std::vector<BinaryCase<T>>(const Member&)>;

// block feeds sweepLengths and also sets the length block + 5 of the final offset pass;
// extraLengths goes to sweepLengths unchanged.
struct BinaryLayout {
    size_t block = 1;
    std::vector<size_t> extraLengths = {};
};

namespace detail {

template <class T> class BinarySweep {
  public:
    // Keeps only a reference to the case, so the case must outlive the sweep.
    BinarySweep(const BinaryCase<T>& c, size_t maxN)
        : case_(c), a_(maxN * sizeof(T)), b_(maxN * sizeof(T)), d_(maxN * sizeof(T)) {}

    // With kDstIsA the a pointer is d itself and a_ is not placed for that call; kDstIsB does the
    // same for b.
    enum class Alias { kNone, kDstIsA, kDstIsB };

    bool once(size_t n, Spot as, Spot bs, Spot ds, Alias alias) {
        std::vector<T> in[2];
        for (int k = 0; k < 2; ++k) {
            const std::vector<T>& pool = k == 0 ? case_.poolA : case_.poolB;
            in[k].resize(n);
            for (size_t i = 0; i < n; ++i) {
                // The third mix argument differs between a and b and between calls: with calls_ at
                // 3, a uses 6 and b uses 7.
                in[k][i] = pool[mix(i, n, 2 * calls_ + static_cast<size_t>(k)) % pool.size()];
            }
        }
        ++calls_;
        const size_t bytes = n * sizeof(T);
        T* d = reinterpret_cast<T*>(d_.place(bytes, ds));
        T* a = alias == Alias::kDstIsA ? d : reinterpret_cast<T*>(a_.place(bytes, as));
        T* b = alias == Alias::kDstIsB ? d : reinterpret_cast<T*>(b_.place(bytes, bs));
        std::memcpy(a, in[0].data(), bytes);
        std::memcpy(b, in[1].data(), bytes);
        int64_t result = 0;
        bool ok = false, intact = false;
        {
            const ArmedFlags armed;
            ok = catcher_.run([&] { result = case_.call(a, b, d, static_cast<int32_t>(n)); });
            intact = armed.intact();
        }
        const char* aliasText = alias == Alias::kDstIsA ? " (dst == a)" : alias == Alias::kDstIsB ? " (dst == b)" : "";
        const std::string where = "n=" + std::to_string(n) + ", a at " + as.describe() + ", b at " + bs.describe() +
                                  ", dst at " + ds.describe() + aliasText;
        if (!ok) {
            ADD_FAILURE() << "fault (a guard page was touched), " << where;
            return false;
        }
        if (!intact) {
            ADD_FAILURE() << "MXCSR changed or a flag was cleared, " << where;
            return false;
        }
        if (case_.result && case_.result(in[0], in[1]) != result) {
            ADD_FAILURE() << "result " << result << ", expected " << case_.result(in[0], in[1]) << "; " << where;
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            T got;
            // Read through memcpy because d may sit at a byte offset that T's alignment does not
            // allow.
            std::memcpy(&got, reinterpret_cast<const char*>(d) + i * sizeof(T), sizeof(T));
            std::string why;
            if (!case_.check(in[0][i], in[1][i], got, &why)) {
                ADD_FAILURE() << "element " << i << ": " << describe(in[0][i]) << ", " << describe(in[1][i]) << " gave "
                              << describe(got) << ", " << why << "; " << where;
                return false;
            }
        }
        // An aliased source is the output, so it is exempt here; its contents were already judged
        // element by element.
        if ((alias != Alias::kDstIsA && std::memcmp(a, in[0].data(), bytes) != 0) ||
            (alias != Alias::kDstIsB && std::memcmp(b, in[1].data(), bytes) != 0)) {
            ADD_FAILURE() << "a source changed, " << where;
            return false;
        }
        if (!d_.canariesIntact() || (alias != Alias::kDstIsA && !a_.canariesIntact()) ||
            (alias != Alias::kDstIsB && !b_.canariesIntact())) {
            ADD_FAILURE() << "bytes outside the arrays were written, " << where;
            return false;
        }
        return true;
    }

  private:
    const BinaryCase<T>& case_;
    PlacedArray a_, b_, d_;
    FaultCatcher catcher_;
    size_t calls_ = 0;
};

} // namespace detail

template <class T> void runBinary(const BinaryLayout& layout, const Member& member, const BinaryCaseBuilder<T>& build) {
    using Sweep = detail::BinarySweep<T>;
    const std::vector<size_t> lengths = sweepLengths(layout.block, layout.extraLengths);
    // max_element of an empty list would be dereferenced, so lengths must not be empty.
    const size_t maxN = *std::max_element(lengths.begin(), lengths.end());
    for (const BinaryCase<T>& c : build(member)) {
        SCOPED_TRACE(member.qualifiedName() + ", " + c.label);
        Sweep sweep(c, maxN);
        for (size_t n : lengths) {
            for (size_t dO = 0; dO < 16; ++dO) {
                const Spot d{dO};
                for (size_t ao : partnerOffsets(dO)) {
                    // b sits at dst's offset, 4 bytes on, or 1 byte on, wrapping at 16: dO 14
                    // gives 14, 2 and 15.
                    for (size_t bo : {dO, (dO + 4) % 16, (dO + 1) % 16}) {
                        if (!sweep.once(n, Spot{ao}, Spot{bo}, d, Sweep::Alias::kNone)) {
                            return;
                        }
                    }
                }
                // For the aliased calls the free source sits 8 bytes away; for example, dO 10 puts
                // it at 2.
                const Spot other{(dO + 8) % 16};
                if (!sweep.once(n, d, other, d, Sweep::Alias::kDstIsA) ||
                    !sweep.once(n, other, d, d, Sweep::Alias::kDstIsB)) {
                    return;
                }
            }
            // Arrays go flush against the end guard, then against the start, then an in-place call
            // at the end with b at offset 3.
            const Spot end{0, Fit::kFlushEnd}, start{0, Fit::kFlushStart};
            if (!sweep.once(n, end, end, end, Sweep::Alias::kNone) ||
                !sweep.once(n, start, start, start, Sweep::Alias::kNone) ||
                !sweep.once(n, end, Spot{3}, end, Sweep::Alias::kDstIsA)) {
                return;
            }
        }
        // A last pass at two lengths tries every pair of a and dst offsets with b at their sum
        // modulo 16, 256 calls per length; block 4 gives n 3 and 9.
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

// layout and build are captured by value so the Row's function stays usable after binaryRow
// returns.
template <class T> Row binaryRow(std::string family, BinaryLayout layout, BinaryCaseBuilder<T> build) {
    return Row{family, [layout, build](const Member& m) { runBinary<T>(layout, m, build); }};
}

} // namespace varianttest
