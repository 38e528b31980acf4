/*
 * Drives the array-kernel harness. runSweep builds one Sweep per case, sized for the longest
 * length, and calls Sweep::once over lengths, dst offsets, source offsets, dst-as-source runs and
 * arrays flush against the guard pages, leaving a case at its first failure. Each once call fills
 * fresh inputs through the case's fills and copies them into placed arrays. It runs the call under
 * the fault catcher, hands an Observed to the case's check, then compares the sources and the
 * canaries. The counter calls_ salts every call's inputs differently, so a Sweep carries state
 * from one call to the next.
 */
#include "tests/kernels/variants/kernel_sweep.h"

#include <algorithm>
#include <memory>

namespace varianttest {

namespace {

class Sweep {
public:
    // The arrays are sized for maxN elements, so every later place() for any n of the sweep fits;
    // dst and each source get a PlacedArray of their own.
    Sweep(const SweepCase& c, size_t maxN) : case_(c), dst_(maxN * c.dstBytes) {
        for (size_t b : c.srcBytes) {
            src_.emplace_back(new PlacedArray(maxN * b));
        }
    }

    // One call; alias: -1 for separate arrays, else the source dst takes
    // the place of. False after reporting a failure.
    bool once(size_t n, Spot dstSpot, const std::vector<Spot>& srcSpots, int alias) {
        const size_t sources = case_.srcBytes.size();
        std::vector<std::vector<char>> in(sources);
        for (size_t k = 0; k < sources; ++k) {
            in[k].resize(n * case_.srcBytes[k]);
            // The salt 2 * calls_ + k seeds each source of each call differently: on the third
            // call (calls_ == 2) the sources get 4 and 5.
            case_.fills[k](in[k].data(), n, 2 * calls_ + k);
        }
        ++calls_;
        char* d = dst_.place(n * case_.dstBytes, dstSpot);
        // Two slots even for one source, so the call always gets s[1], null in that case.
        std::vector<char*> s(2, nullptr);
        for (size_t k = 0; k < sources; ++k) {
            // The aliased source is dst itself, holding the input, so the kernel reads and writes
            // the same bytes.
            s[k] = static_cast<int>(k) == alias ? d : src_[k]->place(n * case_.srcBytes[k], srcSpots[k]);
            std::memcpy(s[k], in[k].data(), in[k].size());
        }
        std::string where = "n=" + std::to_string(n) + ", dst at " + dstSpot.describe();
        for (size_t k = 0; k < sources; ++k) {
            where += static_cast<int>(k) == alias ? std::string(", dst is source ") + std::to_string(k)
                                                  : ", source " + std::to_string(k) + " at " + srcSpots[k].describe();
        }
        int64_t result = 0;
        if (!runArmedAndGuarded(
                catcher_, [&] { result = case_.call(s[0], s[1], d, static_cast<int32_t>(n)); }, where)) {
            return false;
        }
        Observed o;
        o.n = n;
        o.dstAddress = reinterpret_cast<uintptr_t>(d);
        o.out = d;
        o.result = result;
        for (size_t k = 0; k < sources; ++k) {
            // The oracle gets the copies made before the call, which stay as passed even when dst
            // overwrote an aliased source.
            o.in[k] = &in[k];
            o.srcAddress[k] = reinterpret_cast<uintptr_t>(s[k]);
        }
        const std::string fault = case_.check(o);
        if (!fault.empty()) {
            ADD_FAILURE() << fault << "; " << where;
            return false;
        }
        for (size_t k = 0; k < sources; ++k) {
            // An aliased source is dst and is meant to change, so it is not compared.
            if (static_cast<int>(k) != alias &&
                (std::memcmp(s[k], in[k].data(), in[k].size()) != 0 || !src_[k]->canariesIntact())) {
                ADD_FAILURE() << "source " << k << " or the bytes around it changed, " << where;
                return false;
            }
        }
        if (!dst_.canariesIntact()) {
            ADD_FAILURE() << "bytes outside dst were written, " << where;
            return false;
        }
        return true;
    }

private:
    const SweepCase& case_;
    PlacedArray dst_;
    std::vector<std::unique_ptr<PlacedArray>> src_;
    FaultCatcher catcher_;
    size_t calls_ = 0;
};

std::vector<size_t> lengthsOf(const SweepLayout& layout) {
    // Sorting and unique merge the layout's extra lengths without duplicates, and leave the
    // largest last for runSweep's maxN.
    std::vector<size_t> n = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33};
    n.insert(n.end(), layout.extraLengths.begin(), layout.extraLengths.end());
    std::sort(n.begin(), n.end());
    n.erase(std::unique(n.begin(), n.end()), n.end());
    return n;
}

} // namespace

void runSweep(const SweepLayout& layout, const std::vector<SweepCase>& cases) {
    const std::vector<size_t> lengths = lengthsOf(layout);
    const size_t maxN = lengths.back();
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.label);
        Sweep sweep(c, maxN);
        const size_t sources = c.srcBytes.size();
        // Offsets wrap modulo 16; a second spot is added only for two sources, so the count
        // matches srcBytes.
        auto spots = [sources](size_t a, size_t b) {
            std::vector<Spot> s = {Spot{a % 16}};
            if (sources > 1) {
                s.push_back(Spot{b % 16});
            }
            return s;
        };
        for (size_t n : lengths) {
            for (size_t dO = 0; dO < 16; ++dO) {
                const Spot d{dO};
                // Sources at the same offset, and beside it by 4, 8, 1 and 9
                // bytes (the second source by other steps).
                const size_t shifts[][2] = {{0, 0}, {4, 8}, {8, 1}, {1, 12}, {9, 3}};
                for (const auto& sh : shifts) {
                    if (!sweep.once(n, d, spots(dO + sh[0], dO + sh[1]), -1)) {
                        return;
                    }
                }
                for (size_t k = 0; k < sources; ++k) {
                    if (c.dstMayBe[k] && !sweep.once(n, d, spots(dO + 8, dO + 8), static_cast<int>(k))) {
                        return;
                    }
                }
            }
            // Flush against the guard pages after and before the arrays.
            const Spot end{0, Fit::kFlushEnd}, start{0, Fit::kFlushStart};
            const std::vector<Spot> ends(sources, end), starts(sources, start);
            if (!sweep.once(n, end, ends, -1) || !sweep.once(n, start, starts, -1)) {
                return;
            }
            // Only source 0 is tried as dst at the end flush.
            if (c.dstMayBe[0] && !sweep.once(n, end, ends, 0)) {
                return;
            }
        }
        // Every offset of the first source against every offset of dst.
        for (size_t n : {size_t{3}, size_t{33}}) {
            // For n of 3 and 33, all 256 pairs of first-source and dst offsets, with the second
            // source 3 bytes after the first.
            for (size_t so = 0; so < 16; ++so) {
                for (size_t dO = 0; dO < 16; ++dO) {
                    if (!sweep.once(n, Spot{dO}, spots(so, so + 3), -1)) {
                        return;
                    }
                }
            }
        }
    }
}

} // namespace varianttest
