// The 2^32 sweeps of the scaled integer divisions and roots, beside the
// tests (which sweep all uint8 pairs, all int16 and uint16 roots and every
// int16 dividend by 64 divisors): every int16 divisor and dividend pair of
// divInt16Scaled, every int32 element of sqrtInt32ToInt16Scaled and every
// uint16 constant and divisor pair of divConstByVectorUint16, in both sets,
// against exact integer arithmetic. Run by hand:
//   sweep_variant_divisions [threads]
// Prints the mismatches found (at most a few per sweep) and exits non-zero
// on any.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "kernels/variants/variants.h"

namespace {

using Int128 = __int128;

std::mutex printLock;

void report(const char* what, long long a, long long b, int sf, long long got) {
    const std::lock_guard<std::mutex> lock(printLock);
    std::printf("  mismatch: %s %lld, %lld, sf %d gave %lld\n", what, a, b, sf, got);
}

// got is round(num / den) (ties to even, or either neighbour at a tie when
// `either`), saturated to lo..hi; den > 0.
bool roundedQuotient(Int128 num, Int128 den, int64_t got, int64_t lo, int64_t hi, bool either) {
    // got (or its saturated stand-in) must satisfy |num / den - got| <= 1/2.
    auto within = [&](int64_t q) {
        const Int128 twice = 2 * num - 2 * static_cast<Int128>(q) * den; // 2 (num - q den)
        if (twice > den || twice < -den) {
            return false;
        }
        if (twice == den || twice == -den) {
            return either || (q & 1) == 0;
        }
        return true;
    };
    if (got == hi && 2 * num >= (2 * static_cast<Int128>(hi) + 1) * den) {
        return true;
    }
    if (got == lo && 2 * num <= (2 * static_cast<Int128>(lo) - 1) * den) {
        return true;
    }
    return within(got);
}

// r is the rounded sqrt(x) 2^-s, ties to even, limited to 32767 (x >= 0).
bool roundedRoot(int64_t x, int s, int64_t r) {
    // With X = x 4^-s exact in quarters: r right when (r - 1/2)^2 <= X <=
    // (r + 1/2)^2, a boundary taken only by an even r; compare 4 x 4^-s with
    // (2r +- 1)^2 as 4 x against (2r +- 1)^2 4^s (s >= 0) or 4 x 4^n against
    // (2r +- 1)^2 (s = -n < 0).
    const Int128 lhs = s >= 0 ? Int128(4) * x : (Int128(4) * x) << (-2 * s);
    auto square = [&](int64_t m) { return s >= 0 ? (Int128(m) * m) << (2 * s) : Int128(m) * m; };
    const bool aboveLow = r == 0 || lhs > square(2 * r - 1) || (lhs == square(2 * r - 1) && (r & 1) == 0);
    if (r == 32767) {
        return aboveLow;
    }
    const bool belowHigh = lhs < square(2 * r + 1) || (lhs == square(2 * r + 1) && (r & 1) == 0);
    return aboveLow && belowHigh;
}

std::atomic<long long> mismatches{0};

void parallel(unsigned threads, uint32_t parts, const std::function<void(uint32_t)>& part) {
    std::atomic<uint32_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (uint32_t p = next++; p < parts; p = next++) {
                part(p);
            }
        });
    }
    for (std::thread& t : pool) {
        t.join();
    }
}

using Int16Division = int32_t (*)(const int16_t*, const int16_t*, int16_t*, int32_t, int32_t);

void sweepInt16Division(const char* name, Int16Division fn, unsigned threads) {
    for (int sf : {-8, -5, -3, -1, 0, 1, 4, 8, 15, 16}) {
        const long long before = mismatches;
        parallel(threads, 65536, [&](uint32_t divisorBits) {
            std::vector<int16_t> d(65536, static_cast<int16_t>(divisorBits)), x(65536), q(65536);
            for (int i = 0; i < 65536; ++i) {
                x[i] = static_cast<int16_t>(i);
            }
            fn(d.data(), x.data(), q.data(), 65536, sf);
            const int64_t dv = d[0];
            for (int i = 0; i < 65536; ++i) {
                bool ok;
                if (dv == 0) {
                    ok = q[i] == (x[i] > 0 ? 32767 : (x[i] < 0 ? -32768 : 0));
                } else {
                    Int128 num = x[i], den = dv;
                    if (sf < 0) {
                        num <<= -sf;
                    } else {
                        den *= Int128(1) << sf;
                    }
                    if (den < 0) {
                        num = -num;
                        den = -den;
                    }
                    ok = roundedQuotient(num, den, q[i], -32768, 32767, sf >= -5);
                }
                if (!ok && mismatches++ < 20) {
                    report(name, x[i], dv, sf, q[i]);
                }
            }
        });
        std::printf("%s sf %d: %lld mismatches\n", name, sf, mismatches - before);
    }
}

using WideRoot = int32_t (*)(const int32_t*, int16_t*, int32_t, int32_t);

void sweepInt32Roots(const char* name, WideRoot fn, unsigned threads) {
    for (int sf : {-8, -1, 0, 1, 8, 16}) {
        const long long before = mismatches;
        parallel(threads, 65536, [&](uint32_t high) {
            std::vector<int32_t> x(65536);
            std::vector<int16_t> r(65536);
            for (uint32_t i = 0; i < 65536; ++i) {
                x[i] = static_cast<int32_t>(high << 16 | i);
            }
            fn(x.data(), r.data(), 65536, sf);
            for (int i = 0; i < 65536; ++i) {
                const bool ok = x[i] <= 0 ? r[i] == 0 : r[i] >= 0 && roundedRoot(x[i], sf, r[i]);
                if (!ok && mismatches++ < 20) {
                    report(name, x[i], 0, sf, r[i]);
                }
            }
        });
        std::printf("%s sf %d: %lld mismatches\n", name, sf, mismatches - before);
    }
}

using ConstByUint16 = int32_t (*)(const uint16_t*, uint16_t, uint16_t*, int32_t);

void sweepConstByUint16(const char* name, ConstByUint16 fn, unsigned threads) {
    const long long before = mismatches;
    parallel(threads, 65536, [&](uint32_t value) {
        std::vector<uint16_t> d(65536), q(65536);
        for (int i = 0; i < 65536; ++i) {
            d[i] = static_cast<uint16_t>(i);
        }
        fn(d.data(), static_cast<uint16_t>(value), q.data(), 65536);
        for (int i = 0; i < 65536; ++i) {
            const bool ok = d[i] == 0 ? q[i] == 65535 : roundedQuotient(value, d[i], q[i], 0, 65535, true);
            if (!ok && mismatches++ < 20) {
                report(name, value, d[i], 0, q[i]);
            }
        }
    });
    std::printf("%s: %lld mismatches\n", name, mismatches - before);
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // progress line by line
    const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : std::thread::hardware_concurrency();
    sweepInt16Division("Sse41::divInt16Scaled", SimdKernels::Sse41::divInt16Scaled, threads);
    sweepInt16Division("Sse3::divInt16Scaled", SimdKernels::Sse3::divInt16Scaled, threads);
    sweepInt32Roots("Sse41::sqrtInt32ToInt16Scaled", SimdKernels::Sse41::sqrtInt32ToInt16Scaled, threads);
    sweepInt32Roots("Sse3::sqrtInt32ToInt16Scaled", SimdKernels::Sse3::sqrtInt32ToInt16Scaled, threads);
    sweepConstByUint16("Sse41::divConstByVectorUint16", SimdKernels::Sse41::divConstByVectorUint16, threads);
    sweepConstByUint16("Sse3::divConstByVectorUint16", SimdKernels::Sse3::divConstByVectorUint16, threads);
    std::printf("%lld mismatches in all\n", static_cast<long long>(mismatches));
    return mismatches == 0 ? 0 : 1;
}
