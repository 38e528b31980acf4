#pragma once

// The element-wise shape of the harness: kernels that map n elements of
// one source array (or one in-place array) to n elements of the same type.
// A row describes a family once: its layout (form, block, which pointer the
// head aligns, whether unchanged data is left unwritten) and, per member, a
// list of cases (constants such as level and mode bound into a call, an
// oracle per element, the values the inputs mix). runUnary then sweeps
// every case over lengths 1 to 40 and around whole blocks, every byte
// offset of the alignment pointer against the other pointer, arrays flush
// against guard pages, src == dst, and read-only arrays where nothing may
// be stored.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kernels/variants/complex_types.h"
#include "tests/kernels/variants/harness.h"
#include "tests/kernels/variants/registry.h"

namespace varianttest {

// ---- elements ----------------------------------------------------------------

template <class T> bool sameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

std::string describe(uint8_t x);
std::string describe(int16_t x);
std::string describe(int32_t x);
std::string describe(float x);
std::string describe(double x);
std::string describe(const SimdKernels::ComplexI16& x);
std::string describe(const SimdKernels::ComplexF32& x);
std::string describe(const SimdKernels::ComplexF64& x);

// An oracle that names one exact result per element.
template <class T, class Rule> auto exactly(Rule rule) {
    return [rule](const T& x, const T& got, std::string* why) {
        const T e = rule(x);
        if (sameBits(e, got)) {
            return true;
        }
        *why = "expected " + describe(e);
        return false;
    };
}

// ---- rows ----------------------------------------------------------------------

enum class Form { kOutOfPlace, kInPlace };

// What a call may leave unwritten when its data does not change (src == dst):
// the read-only cases check it.
enum class NoStore {
    kNone,
    kUnchanged,              // any length and placement
    kUnchangedAlignedBlocks, // 16-byte aligned arrays of whole blocks
};

struct UnaryLayout {
    Form form = Form::kOutOfPlace;
    size_t block = 1;          // elements per main-loop block
    bool alignsSource = false; // the head aligns src rather than dst
    NoStore noStore = NoStore::kNone;
    std::vector<size_t> extraLengths = {};
};

template <class T> struct UnaryCase {
    std::string label;
    // Calls the member with the case's constants; in-place forms get src == dst.
    std::function<void(const T* src, T* dst, int32_t n)> call;
    // True when `got` is right for the input element `x`; else *why says what
    // was expected.
    std::function<bool(const T& x, const T& got, std::string* why)> check;
    std::vector<T> pool;      // values the inputs mix
    std::vector<T> unchanged; // values no call rewrites; empty: the pool values that check(x, x) accepts
};

template <class T> using CaseBuilder = std::function<std::vector<UnaryCase<T>>(const Member&)>;

// A family's tests, run on one member.
struct Row {
    std::string family;
    std::function<void(const Member&)> run;
};

bool addRows(std::vector<Row> rows);
const Row* rowFor(const std::string& family);

// ---- the sweep -------------------------------------------------------------------

namespace detail {

inline size_t mix(size_t i, size_t n, size_t salt) {
    uint64_t h = (i + 1) * 0x9E3779B97F4A7C15ull ^ (n + 7) * 0xC2B2AE3D27D4EB4Full ^ salt * 0x165667B19E3779F9ull;
    h ^= h >> 29;
    return static_cast<size_t>(h * 0xBF58476D1CE4E5B9ull >> 33);
}

template <class T> std::vector<T> unchangedValues(const UnaryCase<T>& c) {
    if (!c.unchanged.empty()) {
        return c.unchanged;
    }
    std::vector<T> keep;
    std::string why;
    for (const T& x : c.pool) {
        if (c.check(x, x, &why)) {
            keep.push_back(x);
        }
    }
    return keep;
}

// Pattern 0 mixes the pool; pattern 1 holds unchanged values with a pool
// value now and then (blocks that need no work beside blocks that do).
template <class T>
std::vector<T> inputs(const UnaryCase<T>& c, const std::vector<T>& keep, size_t n, int pattern, size_t salt) {
    std::vector<T> v(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t h = mix(i, n, salt);
        if (pattern == 1 && !keep.empty() && h % 9 != 0) {
            v[i] = keep[h % keep.size()];
        } else {
            v[i] = c.pool[h % c.pool.size()];
        }
    }
    return v;
}

template <class T> class UnarySweep {
  public:
    UnarySweep(const UnaryLayout& layout, const UnaryCase<T>& c, size_t maxN)
        : layout_(layout), case_(c), keep_(unchangedValues(c)), src_(maxN * sizeof(T)), dst_(maxN * sizeof(T)) {}

    // One call with src at srcSpot and dst at dstSpot (aliased: both in dst's
    // arena at dstSpot). False after reporting a failure.
    bool once(size_t n, Spot srcSpot, Spot dstSpot, bool aliased, int pattern) {
        const std::vector<T> in = inputs(case_, keep_, n, pattern, calls_++);
        const size_t bytes = n * sizeof(T);
        T* d = reinterpret_cast<T*>(dst_.place(bytes, dstSpot));
        T* s = d;
        if (!aliased) {
            s = reinterpret_cast<T*>(src_.place(bytes, srcSpot));
        }
        std::memcpy(s, in.data(), bytes);
        bool ok = false;
        bool flagsIntact = false;
        uint32_t after = 0;
        {
            const ArmedFlags armed;
            ok = catcher_.run([&] { case_.call(s, d, static_cast<int32_t>(n)); });
            after = armed.now();
            flagsIntact = armed.intact();
        }
        const std::string where = "n=" + std::to_string(n) +
                                  (aliased ? ", src == dst at " + dstSpot.describe()
                                           : ", src at " + srcSpot.describe() + ", dst at " + dstSpot.describe());
        if (!ok) {
            ADD_FAILURE() << "fault (a guard page was touched), " << where;
            return false;
        }
        if (!flagsIntact) {
            ADD_FAILURE() << "MXCSR " << std::hex << ArmedFlags::kArmed << " became " << after << std::dec << ", "
                          << where;
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            T got;
            std::memcpy(&got, reinterpret_cast<const char*>(d) + i * sizeof(T), sizeof(T));
            std::string why;
            if (!case_.check(in[i], got, &why)) {
                ADD_FAILURE() << "element " << i << ": " << describe(in[i]) << " gave " << describe(got) << ", " << why
                              << "; " << where;
                return false;
            }
        }
        if (!aliased && std::memcmp(s, in.data(), bytes) != 0) {
            ADD_FAILURE() << "the source changed, " << where;
            return false;
        }
        if (!dst_.canariesIntact() || (!aliased && !src_.canariesIntact())) {
            ADD_FAILURE() << "bytes outside the arrays were written, " << where;
            return false;
        }
        return true;
    }

    // Unchanged data in a read-only array (src == dst): no store may happen.
    bool readOnly(size_t n, Spot spot) {
        if (keep_.empty()) {
            return true; // every value of this case changes
        }
        const size_t bytes = n * sizeof(T);
        T* d = reinterpret_cast<T*>(dst_.place(bytes, spot));
        std::vector<T> in(n);
        for (size_t i = 0; i < n; ++i) {
            in[i] = keep_[mix(i, n, 99) % keep_.size()];
        }
        std::memcpy(d, in.data(), bytes);
        dst_.setReadOnly(true);
        const bool ok = catcher_.run([&] { case_.call(d, d, static_cast<int32_t>(n)); });
        dst_.setReadOnly(false);
        if (!ok) {
            ADD_FAILURE() << "a store into unchanged data, n=" << n << ", " << spot.describe();
            return false;
        }
        if (std::memcmp(d, in.data(), bytes) != 0) {
            ADD_FAILURE() << "read-only data changed";
            return false;
        }
        return true;
    }

  private:
    const UnaryLayout& layout_;
    const UnaryCase<T>& case_;
    std::vector<T> keep_;
    PlacedArray src_;
    PlacedArray dst_;
    FaultCatcher catcher_;
    size_t calls_ = 0;
};

} // namespace detail

template <class T> void runUnary(const UnaryLayout& layout, const Member& member, const CaseBuilder<T>& build) {
    const std::vector<size_t> lengths = sweepLengths(layout.block, layout.extraLengths);
    const size_t b = layout.block;
    const size_t maxN = std::max(*std::max_element(lengths.begin(), lengths.end()), 40 * b);
    const std::vector<size_t> grid = {1, 3, b + 1, 3 * b + b / 2 + 3};
    const bool outOfPlace = layout.form == Form::kOutOfPlace;
    for (const UnaryCase<T>& c : build(member)) {
        SCOPED_TRACE(member.qualifiedName() + ", " + c.label);
        detail::UnarySweep<T> sweep(layout, c, maxN);
        // (src spot, dst spot) for an alignment-pointer spot and its partner.
        auto spots = [&](Spot align, Spot partner) {
            return layout.alignsSource ? std::make_pair(align, partner) : std::make_pair(partner, align);
        };
        for (size_t n : lengths) {
            for (size_t ao = 0; ao < 16; ++ao) {
                const Spot align{ao};
                // Mixed values at even offsets, mostly unchanged ones at odd.
                const int pattern = static_cast<int>((ao + n) & 1);
                if (outOfPlace) {
                    for (size_t po : partnerOffsets(ao)) {
                        const auto [s, d] = spots(align, Spot{po});
                        if (!sweep.once(n, s, d, false, pattern)) {
                            return;
                        }
                    }
                }
                if (!sweep.once(n, align, align, true, 1 - pattern)) {
                    return;
                }
            }
            // Flush against the guard pages: any read or write past the end
            // (or before the start) faults.
            const Spot end{0, Fit::kFlushEnd}, start{0, Fit::kFlushStart};
            if (!sweep.once(n, end, end, !outOfPlace, 0) || !sweep.once(n, start, start, !outOfPlace, 0) ||
                !sweep.once(n, end, end, true, 1)) {
                return;
            }
            if (outOfPlace) {
                for (size_t po : {size_t{0}, size_t{8}, size_t{3}}) {
                    const auto [s, d] = spots(end, Spot{po});
                    const auto [s2, d2] = spots(Spot{po}, end);
                    if (!sweep.once(n, s, d, false, 0) || !sweep.once(n, s2, d2, false, 0)) {
                        return;
                    }
                }
            }
        }
        // Every offset of one pointer against every offset of the other.
        if (outOfPlace) {
            for (size_t n : grid) {
                for (size_t so = 0; so < 16; ++so) {
                    for (size_t dO = 0; dO < 16; ++dO) {
                        if (!sweep.once(n, Spot{so}, Spot{dO}, false, 0)) {
                            return;
                        }
                    }
                }
            }
        }
        if (layout.noStore == NoStore::kUnchanged) {
            for (size_t n : {size_t{1}, b > 1 ? b - 1 : 1, b, 2 * b + 3, 5 * b - 1, 40 * b}) {
                for (size_t o = 0; o < 16; o += n < 40 * b ? 1 : 5) {
                    if (!sweep.readOnly(n, Spot{o})) {
                        return;
                    }
                }
                if (!sweep.readOnly(n, Spot{0, Fit::kFlushStart})) {
                    return;
                }
            }
        } else if (layout.noStore == NoStore::kUnchangedAlignedBlocks) {
            for (size_t n : {b, 2 * b, 7 * b, 40 * b}) {
                if (!sweep.readOnly(n, Spot{0}) || !sweep.readOnly(n, Spot{0, Fit::kFlushStart})) {
                    return;
                }
            }
        }
    }
}

// Calls an in-place member as fn(dst, n, args...) and an out-of-place one
// as fn(src, dst, n, args...).
template <bool kInPlace, class Fn, class T, class... Args>
void callForm(Fn fn, const T* src, T* dst, int32_t n, Args... args) {
    if constexpr (kInPlace) {
        (void)src;
        fn(dst, n, args...);
    } else {
        fn(src, dst, n, args...);
    }
}

// Cases with an exact oracle, one per set of constants K: call(fn, k, src,
// dst, n) invokes the member, rule(x, k) is the expected element,
// pool(k) the inputs, label(k) the case's name.
template <class T, class Fn, class K, class Call, class Rule, class Pool, class Label>
CaseBuilder<T> exactCases(std::vector<K> constants, Call call, Rule rule, Pool pool, Label label) {
    return [=](const Member& m) {
        const Fn fn = m.as<Fn>();
        std::vector<UnaryCase<T>> out;
        for (const K& k : constants) {
            UnaryCase<T> c;
            c.label = label(k);
            c.call = [fn, k, call](const T* s, T* d, int32_t n) { call(fn, k, s, d, n); };
            c.check = exactly<T>([k, rule](const T& x) { return rule(x, k); });
            c.pool = pool(k);
            out.push_back(std::move(c));
        }
        return out;
    };
}

// A row of the element-wise shape.
template <class T> Row unaryRow(std::string family, UnaryLayout layout, CaseBuilder<T> build) {
    return Row{family, [layout, build](const Member& m) { runUnary<T>(layout, m, build); }};
}

} // namespace varianttest
