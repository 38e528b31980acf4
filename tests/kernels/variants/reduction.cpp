/*
 * Runs one kernel member through a sweep of lengths and byte placements, case by case, and stops
 * at the first failure. For each case the builder returns, a ReductionSweep holds placed buffers
 * for the input arrays and the result. Its once copies the case's inputs into them and calls the
 * member under the fault catcher. It then checks that the inputs are unchanged, the canaries are
 * intact, the case's own check passes, and the result matches the Sse3 member of the same family.
 * runReduction chooses every length and placement, and withinSumBound is the error test that cases
 * can use for sums.
 */
#include "tests/kernels/variants/reduction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace varianttest {

namespace {

// The static list is built on first use, so the pointer returned into it stays valid. An Sse3
// member gets nullptr and is compared with nothing.
const Member* siblingOf(const Member& m) {
    static const std::vector<Member> all = variantMembers();
    if (m.set == "Sse3") {
        return nullptr;
    }
    for (const Member& s : all) {
        if (s.family == m.family && s.set == "Sse3") {
            return &s;
        }
    }
    return nullptr;
}

class ReductionSweep {
public:
    // One PlacedArray per element size, each big enough for maxN elements, plus one for the
    // result.
    ReductionSweep(const ReductionLayout& layout, const ReductionCase& c, const Member& m, size_t maxN)
        : layout_(layout), case_(c), member_(m), sibling_(siblingOf(m)), out_(layout.outBytes) {
        for (size_t e : layout.elementBytes) {
            arrays_.push_back(std::make_unique<PlacedArray>(maxN * e));
        }
    }

    // Returns false after reporting the first failed check. calls_ counts the calls, so the case
    // can hand out different inputs on each one.
    bool once(size_t n, const std::vector<Spot>& spots, Spot outSpot) {
        const std::vector<Bytes> in = case_.inputs(n, calls_++);
        std::vector<const void*> pointers;
        for (size_t k = 0; k < arrays_.size(); ++k) {
            char* p = arrays_[k]->place(in[k].size(), spots[k]);
            // An empty input, as at n = 0, is neither copied nor compared afterwards.
            if (!in[k].empty()) {
                std::memcpy(p, in[k].data(), in[k].size());
            }
            pointers.push_back(p);
        }
        char* out = out_.place(layout_.outBytes, outSpot);
        std::string where = "n=" + std::to_string(n);
        for (size_t k = 0; k < spots.size(); ++k) {
            where += ", array " + std::to_string(k) + " at " + spots[k].describe();
        }
        where += ", result at " + outSpot.describe();
        if (!runArmedAndGuarded(
                catcher_, [&] { case_.call(member_, pointers, static_cast<int64_t>(n), out); }, where)) {
            return false;
        }
        // The inputs must come back byte for byte as they were copied in.
        for (size_t k = 0; k < arrays_.size(); ++k) {
            if (!in[k].empty() && std::memcmp(pointers[k], in[k].data(), in[k].size()) != 0) {
                ADD_FAILURE() << "array " << k << " changed, " << where;
                return false;
            }
            if (!arrays_[k]->canariesIntact()) {
                ADD_FAILURE() << "bytes around array " << k << " were written, " << where;
                return false;
            }
        }
        if (!out_.canariesIntact()) {
            ADD_FAILURE() << "bytes beside the result were written, " << where;
            return false;
        }
        const std::string why = case_.check(in, n, out);
        if (!why.empty()) {
            ADD_FAILURE() << why << "; got " << hexBytes(out, layout_.outBytes) << ", " << where;
            return false;
        }
        if (sibling_ != nullptr) {
            // mine is copied before the sibling runs. theirs starts as kPoison, so a byte the
            // sibling leaves unwritten differs unless mine holds kPoison there too.
            std::vector<unsigned char> mine(out, out + layout_.outBytes), theirs(layout_.outBytes, kPoison);
            case_.call(*sibling_, pointers, static_cast<int64_t>(n), theirs.data());
            if (mine != theirs) {
                ADD_FAILURE() << member_.qualifiedName() << " gave " << hexBytes(mine.data(), mine.size()) << ", "
                              << sibling_->qualifiedName() << " " << hexBytes(theirs.data(), theirs.size()) << ", "
                              << where;
                return false;
            }
        }
        return true;
    }

    size_t arrays() const { return arrays_.size(); }

private:
    const ReductionLayout& layout_;
    const ReductionCase& case_;
    const Member& member_;
    const Member* sibling_;
    std::vector<std::unique_ptr<PlacedArray>> arrays_;
    PlacedArray out_;
    FaultCatcher catcher_;
    size_t calls_ = 0;
};

// The spots of every array: the first at `first`, the second at `second`.
std::vector<Spot> spotsFor(size_t arrays, Spot first, Spot second) {
    std::vector<Spot> s = {first};
    if (arrays > 1) {
        s.push_back(second);
    }
    return s;
}

} // namespace

std::string withinSumBound(double got, long double exact, long double sumAbs, size_t k, long double u) {
    // The bound is gamma(k, u) * sumAbs plus (k + 2) * 2^-63 * sumAbs. For k = 4, sumAbs = 10, the
    // second term is 60 * 2^-63. A NaN or infinite result never passes.
    const long double bound = gammaOf(k, u) * sumAbs + (k + 2) * 0x1p-63L * sumAbs;
    const long double err = std::fabs(static_cast<long double>(got) - exact);
    if (std::isfinite(got) && err <= bound) {
        return "";
    }
    char buf[160];
    std::snprintf(buf, sizeof buf, "expected %.21Lg within %.3Lg (gamma_%zu of %.6Lg), error %.3Lg", exact, bound, k,
                  sumAbs, err);
    return buf;
}

void runReduction(const ReductionLayout& layout, const Member& member, const ReductionBuilder& build) {
    // A zero length goes first when allowed. Lengths below minCount are dropped, except a zero
    // that was allowed.
    std::vector<size_t> lengths = sweepLengths(layout.block);
    if (layout.zeroCount) {
        lengths.insert(lengths.begin(), 0);
    }
    lengths.erase(std::remove_if(lengths.begin(), lengths.end(),
                                 [&](size_t n) { return n < layout.minCount && !(n == 0 && layout.zeroCount); }),
                  lengths.end());
    // maxN also covers extraLengths, so every later length fits the arrays.
    size_t maxN = *std::max_element(lengths.begin(), lengths.end());
    for (size_t n : layout.extraLengths) {
        maxN = std::max(maxN, n);
    }
    // For example, block 8 and minCount 0 give lengths 1, 3, 5, 9 and 19.
    const std::vector<size_t> grid = {std::max<size_t>(layout.minCount, 1), 3, 5, layout.block + 1,
                                      2 * layout.block + 3};
    for (const ReductionCase& c : build(member)) {
        SCOPED_TRACE(member.qualifiedName() + ", " + c.label);
        ReductionSweep sweep(layout, c, member, maxN);
        const size_t arrays = sweep.arrays();
        for (size_t n : lengths) {
            // The first array goes at each offset 0-15, and the second at each partner offset. The
            // result goes at (o * 7 + po) % 16; for example o = 3, po = 5 gives 10.
            for (size_t o = 0; o < 16; ++o) {
                const std::vector<size_t> partners = arrays > 1 ? partnerOffsets(o) : std::vector<size_t>{o};
                for (size_t po : partners) {
                    if (!sweep.once(n, spotsFor(arrays, Spot{o}, Spot{po}), Spot{(o * 7 + po) % 16})) {
                        // A failure has already been reported, so returning ends every remaining
                        // case of this member.
                        return;
                    }
                }
            }
            // Flush against the guard pages: any read past the end (or before
            // the start) faults; the result flush against its page too.
            const Spot end{0, Fit::kFlushEnd}, start{0, Fit::kFlushStart};
            if (!sweep.once(n, spotsFor(arrays, end, end), end) ||
                !sweep.once(n, spotsFor(arrays, start, start), start)) {
                return;
            }
            // One array flush against its page while the other sits at offset 0, 8 or 3.
            if (arrays > 1) {
                for (size_t po : {size_t{0}, size_t{8}, size_t{3}}) {
                    if (!sweep.once(n, spotsFor(arrays, end, Spot{po}), Spot{po}) ||
                        !sweep.once(n, spotsFor(arrays, Spot{po}, end), Spot{po})) {
                        return;
                    }
                }
            }
        }
        if (arrays > 1) {
            // Every pair of offsets, 256 in all, at each grid length.
            for (size_t n : grid) {
                for (size_t a = 0; a < 16; ++a) {
                    for (size_t b = 0; b < 16; ++b) {
                        if (!sweep.once(n, spotsFor(arrays, Spot{a}, Spot{b}), Spot{b})) {
                            return;
                        }
                    }
                }
            }
        }
        // Only cases that ask for long runs use extraLengths. The partners are o, o + 8 and o + 2,
        // mod 16; for example o = 14 gives 14, 6 and 0.
        for (size_t n : c.longRuns ? layout.extraLengths : std::vector<size_t>{}) {
            for (size_t o : {0, 1, 2, 3, 8, 9, 14}) {
                const std::vector<size_t> partners =
                    arrays > 1 ? std::vector<size_t>{o, (o + 8) % 16, (o + 2) % 16} : std::vector<size_t>{o};
                for (size_t po : partners) {
                    if (!sweep.once(n, spotsFor(arrays, Spot{o}, Spot{po}), Spot{po})) {
                        return;
                    }
                }
            }
            const Spot end{0, Fit::kFlushEnd};
            if (!sweep.once(n, spotsFor(arrays, end, end), end)) {
                return;
            }
        }
    }
}

} // namespace varianttest
