// Extrema of double and int16 vectors. Int16 and NaN-free doubles against
// the plain extremum (a zero result may carry either sign); with NaN in the
// input the result is NaN or one of the elements, and the sibling check
// makes the three sets agree bit for bit.

#include <algorithm>
#include <cmath>
#include <limits>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/reduction.h"

namespace varianttest {
namespace {

using ExtremumD = void (*)(const double*, int64_t, double*);
using ExtremumI16 = void (*)(const int16_t*, int64_t, int16_t*);

std::vector<double> finiteAndInfinite() {
    std::vector<double> v;
    // Infinities stay in, and only NaNs are removed.
    for (double x : doublePool(3.0)) {
        if (!std::isnan(x)) {
            v.push_back(x);
        }
    }
    return v;
}

// Small values with one far above (max) or below (min) them at a position
// set by the salt: every position and alignment gets its turn.
template <class T>
std::vector<T> spike(size_t n, size_t salt, T background, T peak) {
    std::vector<T> v(n);
    for (size_t i = 0; i < n; ++i) {
        // The background takes the seven values from background to background + 6, in an order set
        // by mix.
        v[i] = static_cast<T>(background + static_cast<T>(detail::mix(i, n, salt) % 7));
    }
    if (n > 0) {
        // For n = 10 and salt = 1, (7919 + 5) % 10 = 4, so the peak sits at index 4.
        v[(salt * 7919 + n / 2) % n] = peak;
    }
    return v;
}

template <bool kMax>
std::vector<ReductionCase> doubleCases(const Member&) {
    auto call = [](const Member& mm, const double* s, int64_t n, void* out) {
        mm.as<ExtremumD>()(s, n, static_cast<double*>(out));
    };
    auto plain = [](const std::vector<double>& x, const void* out) -> std::string {
        double e = x[0];
        for (double v : x) {
            e = kMax ? std::max(e, v) : std::min(e, v);
        }
        const double got = resultOf<double>(out);
        // == treats +0.0 and -0.0 as equal, which is how a zero of either sign passes.
        if (got == e && (e != 0.0 || got == 0.0)) {
            return "";
        }
        return "expected " + describe(e);
    };
    const std::vector<double> finite = finiteAndInfinite();
    std::vector<double> withNaN = doublePool(3.0);
    return {
        unaryCase<double>("values without NaN",
                          [finite](size_t n, size_t salt) { return drawn(finite, n, salt); }, call, plain),
        unaryCase<double>("one far element",
                          [](size_t n, size_t salt) { return spike<double>(n, salt, -3.0, kMax ? 1e300 : -1e300); },
                          call, plain),
        unaryCase<double>(
            "with NaN", [withNaN](size_t n, size_t salt) { return drawn(withNaN, n, salt); }, call,
            [](const std::vector<double>& x, const void* out) -> std::string {
                const double got = resultOf<double>(out);
                // sameBits requires an exact bit match with some input, so a rewritten value or a
                // zero of the wrong sign fails, while any NaN result is accepted through isnan.
                if (std::isnan(got) || std::any_of(x.begin(), x.end(), [&](double v) { return sameBits(v, got); })) {
                    return "";
                }
                return "neither NaN nor an element";
            }),
    };
}

template <bool kMax>
std::vector<ReductionCase> int16Cases(const Member&) {
    auto call = [](const Member& mm, const int16_t* s, int64_t n, void* out) {
        mm.as<ExtremumI16>()(s, n, static_cast<int16_t*>(out));
    };
    auto exact = [](const std::vector<int16_t>& x, const void* out) -> std::string {
        // Integers have no NaN or signed zero, so the result must equal the true extremum.
        const int16_t e = kMax ? *std::max_element(x.begin(), x.end()) : *std::min_element(x.begin(), x.end());
        return resultOf<int16_t>(out) == e ? "" : "expected " + std::to_string(e);
    };
    const std::vector<int16_t> pool = int16Pool(1000);
    return {
        unaryCase<int16_t>("mixed values", [pool](size_t n, size_t salt) { return drawn(pool, n, salt); }, call,
                           exact),
        unaryCase<int16_t>("one far element",
                           [](size_t n, size_t salt) {
                               // The peak is the type's extreme value, far outside the background
                               // range of -50 to -44.
                               return spike<int16_t>(n, salt, -50, kMax ? int16_t{32767} : int16_t{-32768});
                           },
                           call, exact),
        unaryCase<int16_t>("one element just beyond",
                           [](size_t n, size_t salt) {
                               // The background runs from 10 to 16, so 17 for max and 9 for min is
                               // exactly one step beyond it.
                               return spike<int16_t>(n, salt, 10, kMax ? int16_t{17} : int16_t{9});
                           },
                           call, exact),
    };
}

const ReductionLayout kDoubleLayout{{8}, 8, 8};
const ReductionLayout kInt16Layout{{2}, 2, 32, {70, 100}};

// Initializing this namespace-scope constant calls addRows during static initialization, so the
// four rows are registered before any test runs.
const bool extremaRowsRegistered = addRows({
    reductionRow("maxDouble", kDoubleLayout, doubleCases<true>),
    reductionRow("minDouble", kDoubleLayout, doubleCases<false>),
    reductionRow("maxInt16", kInt16Layout, int16Cases<true>),
    reductionRow("minInt16", kInt16Layout, int16Cases<false>),
});

} // namespace
} // namespace varianttest
