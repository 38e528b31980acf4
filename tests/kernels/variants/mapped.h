#pragma once

// The mapping shape of the harness for kernels whose source and destination
// types differ: one or two source arrays of In (split parts, or a source
// pair), a destination of Out, and the call's own result (a problem code,
// or 0) checked against an oracle over the whole input. Swept over n = 1 to
// 40 and a few longer counts, every byte offset of the first source against
// offsets of the others, arrays flush against the guard pages; with the
// usual canary, source-unchanged and MXCSR checks. Where In and Out agree
// the destination may also be one of the sources (the two-source shape).

#include "tests/kernels/variants/elementwise.h"

namespace varianttest {

template <class In, class Out> struct MapCase {
    std::string label;
    // Calls the member on n elements; b is null for one-source kernels.
    std::function<int64_t(const In* a, const In* b, Out* dst, size_t n)> call;
    // Element i: a[i] (and b[i]) gave got.
    std::function<bool(const In& a, const In& b, const Out& got, std::string* why)> check;
    // The expected call result; empty: not checked.
    std::function<int64_t(const std::vector<In>& a, const std::vector<In>& b)> result;
    std::vector<In> poolA, poolB; // poolB empty: one source
};

template <class In, class Out> using MapCaseBuilder = std::function<std::vector<MapCase<In, Out>>(const Member&)>;

struct MapLayout {
    std::vector<size_t> extraLengths = {};
    bool elementAligned = false; // arrays only at multiples of their element size
};

namespace detail {

template <class In, class Out> class MapSweep {
  public:
    MapSweep(const MapCase<In, Out>& c, size_t maxN)
        : case_(c), a_(maxN * sizeof(In)), b_(maxN * sizeof(In)), d_(maxN * sizeof(Out)) {}

    // Which source the destination is (only where In and Out agree).
    enum class Alias { kNone, kDstIsA, kDstIsB };

    bool once(size_t n, Spot as, Spot bs, Spot ds, Alias alias = Alias::kNone) {
        const bool two = !case_.poolB.empty();
        std::vector<In> in[2];
        for (int k = 0; k < (two ? 2 : 1); ++k) {
            const std::vector<In>& pool = k == 0 ? case_.poolA : case_.poolB;
            in[k].resize(n);
            for (size_t i = 0; i < n; ++i) {
                in[k][i] = pool[mix(i, n, 2 * calls_ + static_cast<size_t>(k)) % pool.size()];
            }
        }
        if (!two) {
            in[1] = in[0];
        }
        ++calls_;
        const size_t bytes = n * sizeof(In);
        Out* d = reinterpret_cast<Out*>(d_.place(n * sizeof(Out), ds));
        In* const inPlace = reinterpret_cast<In*>(d);
        In* a = alias == Alias::kDstIsA ? inPlace : reinterpret_cast<In*>(a_.place(bytes, as));
        In* b = alias == Alias::kDstIsB ? inPlace : two ? reinterpret_cast<In*>(b_.place(bytes, bs)) : nullptr;
        std::memcpy(a, in[0].data(), bytes);
        if (two) {
            std::memcpy(b, in[1].data(), bytes);
        }
        int64_t result = 0;
        bool ok = false, intact = false;
        {
            const ArmedFlags armed;
            ok = catcher_.run([&] { result = case_.call(a, b, d, n); });
            intact = armed.intact();
        }
        const char* aliasText = alias == Alias::kDstIsA ? " (dst == a)" : alias == Alias::kDstIsB ? " (dst == b)" : "";
        const std::string where = "n=" + std::to_string(n) + ", a at " + as.describe() +
                                  (two ? ", b at " + bs.describe() : std::string()) + ", dst at " + ds.describe() +
                                  aliasText;
        if (!ok) {
            ADD_FAILURE() << "fault (a guard page was touched), " << where;
            return false;
        }
        if (!intact) {
            ADD_FAILURE() << "MXCSR changed or a flag was cleared, " << where;
            return false;
        }
        if (case_.result) {
            const int64_t want = case_.result(in[0], in[1]);
            if (want != result) {
                ADD_FAILURE() << "result " << result << ", expected " << want << "; " << where;
                return false;
            }
        }
        for (size_t i = 0; i < n; ++i) {
            Out got;
            std::memcpy(&got, reinterpret_cast<const char*>(d) + i * sizeof(Out), sizeof(Out));
            std::string why;
            if (!case_.check(in[0][i], in[1][i], got, &why)) {
                ADD_FAILURE() << "element " << i << ": " << describe(in[0][i])
                              << (two ? ", " + describe(in[1][i]) : std::string()) << " gave " << describe(got) << ", "
                              << why << "; " << where;
                return false;
            }
        }
        if ((alias != Alias::kDstIsA && std::memcmp(a, in[0].data(), bytes) != 0) ||
            (two && alias != Alias::kDstIsB && std::memcmp(b, in[1].data(), bytes) != 0)) {
            ADD_FAILURE() << "a source changed, " << where;
            return false;
        }
        if (!d_.canariesIntact() || (alias != Alias::kDstIsA && !a_.canariesIntact()) ||
            (two && alias != Alias::kDstIsB && !b_.canariesIntact())) {
            ADD_FAILURE() << "bytes outside the arrays were written, " << where;
            return false;
        }
        return true;
    }

  private:
    const MapCase<In, Out>& case_;
    PlacedArray a_, b_, d_;
    FaultCatcher catcher_;
    size_t calls_ = 0;
};

} // namespace detail

template <class In, class Out>
void runMapped(const MapLayout& layout, const Member& member, const MapCaseBuilder<In, Out>& build) {
    const std::vector<size_t> lengths = sweepLengths(8, layout.extraLengths);
    const size_t maxN = *std::max_element(lengths.begin(), lengths.end());
    const size_t step = layout.elementAligned ? std::min<size_t>(sizeof(In), sizeof(Out)) : 1;
    const auto fit = [&](size_t offset, size_t bytes) { return layout.elementAligned ? offset / bytes * bytes : offset; };
    for (const MapCase<In, Out>& c : build(member)) {
        SCOPED_TRACE(member.qualifiedName() + ", " + c.label);
        detail::MapSweep<In, Out> sweep(c, maxN);
        for (size_t n : lengths) {
            for (size_t ao = 0; ao < 16; ao += step) {
                for (size_t po : {ao, (ao + 4) % 16, (ao + 8) % 16, (ao + 2) % 16}) {
                    const Spot a{fit(ao, sizeof(In))}, b{fit(po, sizeof(In))}, d{fit(po, sizeof(Out))},
                        d2{fit((ao + 12) % 16, sizeof(Out))};
                    if (!sweep.once(n, a, b, d) || !sweep.once(n, a, a, d2)) {
                        return;
                    }
                }
            }
            const Spot end{0, Fit::kFlushEnd}, start{0, Fit::kFlushStart};
            if (!sweep.once(n, end, end, end) || !sweep.once(n, start, start, start) ||
                !sweep.once(n, end, Spot{fit(3, sizeof(In))}, start)) {
                return;
            }
        }
    }
}

template <class In, class Out> Row mappedRow(std::string family, MapLayout layout, MapCaseBuilder<In, Out> build) {
    return Row{family, [layout, build](const Member& m) { runMapped<In, Out>(layout, m, build); }};
}

// A check that names one exact result per element.
template <class In, class Out, class Rule> auto exactMap(Rule rule) {
    return [rule](const In& a, const In& b, const Out& got, std::string* why) {
        const Out e = rule(a, b);
        if (sameBits(e, got)) {
            return true;
        }
        *why = "expected " + describe(e);
        return false;
    };
}

} // namespace varianttest
