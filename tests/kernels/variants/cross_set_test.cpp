// What holds for every division and square-root member at once: members
// of one family give the same bits in both sets on arbitrary bit patterns
// (divInt16Scaled, different code, except at exact ties; sqrtComplex, whose
// members differ, is left out), and a count of zero or below touches no
// memory at all (every pointer into an inaccessible page).

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/exact.h"
#include "tests/kernels/variants/harness.h"
#include "tests/kernels/variants/registry.h"

namespace varianttest {
namespace {

using SimdKernels::ComplexF32;
using SimdKernels::ComplexF64;
using SimdKernels::ComplexI16;

// A member called with raw arrays: a and b are the sources (b unused by
// one-source kernels), k a scale factor or, for kernels with a constant,
// the constant's seed.
struct Caller {
    // Byte size of one element of a, b and dst; bBytes is 0 for one-source kernels and 256 for
    // tableLookupUint8, whose b is the whole table.
    size_t aBytes, bBytes, dstBytes;
    // Casts f to the member's real signature and calls it; it returns the kernel's status, or 0
    // for kernels that return void.
    std::function<int64_t(VoidFn f, const char* a, const char* b, char* d, int32_t n, int32_t k)> call;
};

// Calling through the result is only defined when Fn is the member's actual type, so each table
// entry must spell the signature exactly.
template <class Fn>
Fn as(VoidFn f) {
    return reinterpret_cast<Fn>(f);
}

// Two sources and a destination with an int32_t status; the scale argument k is ignored.
#define VT_TWO(A, B, D)                                                                                   \
    Caller {                                                                                              \
        sizeof(A), sizeof(B), sizeof(D), [](VoidFn f, const char* a, const char* b, char* d, int32_t n,   \
                                            int32_t) -> int64_t {                                        \
            return as<int32_t (*)(const A*, const B*, D*, int32_t)>(f)(                                   \
                reinterpret_cast<const A*>(a), reinterpret_cast<const B*>(b), reinterpret_cast<D*>(d), n); \
        }                                                                                                 \
    }
// Same as VT_TWO, but k is passed on as a trailing int32_t scale factor.
#define VT_TWO_SCALED(A, B, D)                                                                            \
    Caller {                                                                                              \
        sizeof(A), sizeof(B), sizeof(D), [](VoidFn f, const char* a, const char* b, char* d, int32_t n,   \
                                            int32_t k) -> int64_t {                                      \
            return as<int32_t (*)(const A*, const B*, D*, int32_t, int32_t)>(f)(                          \
                reinterpret_cast<const A*>(a), reinterpret_cast<const B*>(b), reinterpret_cast<D*>(d), n, k); \
        }                                                                                                 \
    }

// Built once on first use and keyed by family name; the keys decide which families both tests
// below cover, and std::map order makes the parameter list alphabetical.
const std::map<std::string, Caller>& callers() {
    static const std::map<std::string, Caller> table = {
        {"divConstByVector",
         {4, 4, 4,
          [](VoidFn f, const char* a, const char* b, char* d, int32_t n, int32_t) -> int64_t {
              return as<int32_t (*)(const float*, const float*, float*, int32_t)>(f)(
                  reinterpret_cast<const float*>(a), reinterpret_cast<const float*>(b), reinterpret_cast<float*>(d), n);
          }}},
        {"divDouble", VT_TWO(double, double, double)},
        {"divComplex", VT_TWO(ComplexF32, ComplexF32, ComplexF32)},
        {"divComplexDouble", VT_TWO(ComplexF64, ComplexF64, ComplexF64)},
        {"divInt16Scaled", VT_TWO_SCALED(int16_t, int16_t, int16_t)},
        {"divInt32Scaled", VT_TWO_SCALED(int32_t, int32_t, int32_t)},
        {"divUint8Scaled", VT_TWO_SCALED(uint8_t, uint8_t, uint8_t)},
        {"divInt32ByInt16Scaled", VT_TWO_SCALED(int16_t, int32_t, int16_t)},
        {"divComplexInt16Scaled", VT_TWO_SCALED(ComplexI16, ComplexI16, ComplexI16)},
        {"divByConstComplexInt16Scaled",
         {4, 0, 4,
          [](VoidFn f, const char* a, const char*, char* d, int32_t n, int32_t k) -> int64_t {
              // The scale is k % 70, which keeps k's sign: k -2000 gives -40 and k 100000 gives
              // 40.
              const uint32_t value = static_cast<uint32_t>(k) * 2654435761u | 1u; // never 0 + 0i
              as<void (*)(const ComplexI16*, uint32_t, ComplexI16*, int32_t, int32_t)>(f)(
                  reinterpret_cast<const ComplexI16*>(a), value, reinterpret_cast<ComplexI16*>(d), n, k % 70);
              return 0;
          }}},
        {"divByConstInt16Scaled",
         {2, 0, 2,
          [](VoidFn f, const char* a, const char*, char* d, int32_t n, int32_t k) -> int64_t {
              // The low bit is forced on, so the divisor is odd and never zero after truncation to
              // 16 bits: k 0 gives 1 and k 1 gives 977.
              const int16_t value = static_cast<int16_t>(k * 977 | 1);
              as<void (*)(const int16_t*, int16_t, int16_t*, int32_t, int32_t)>(f)(
                  reinterpret_cast<const int16_t*>(a), value, reinterpret_cast<int16_t*>(d), n, k % 70);
              return 0;
          }}},
        {"divByConstUint8Scaled",
         {1, 0, 1,
          [](VoidFn f, const char* a, const char*, char* d, int32_t n, int32_t k) -> int64_t {
              // Forced odd and so nonzero in 8 bits: k -1 gives -37, which truncates to 219.
              const uint8_t value = static_cast<uint8_t>(k * 37 | 1);
              as<void (*)(const uint8_t*, uint8_t, uint8_t*, int32_t, int32_t)>(f)(
                  reinterpret_cast<const uint8_t*>(a), value, reinterpret_cast<uint8_t*>(d), n, k % 70);
              return 0;
          }}},
        {"divConstByVectorUint16",
         {2, 0, 2,
          [](VoidFn f, const char* a, const char*, char* d, int32_t n, int32_t k) -> int64_t {
              // The constant is the top 16 bits of the 32-bit unsigned product of k and the
              // multiplier; k 0 gives 0.
              return as<int32_t (*)(const uint16_t*, uint16_t, uint16_t*, int32_t)>(f)(
                  reinterpret_cast<const uint16_t*>(a), static_cast<uint16_t>(k * 2654435761u >> 16),
                  reinterpret_cast<uint16_t*>(d), n);
          }}},
        {"sqrtDouble",
         {8, 0, 8,
          [](VoidFn f, const char* a, const char*, char* d, int32_t n, int32_t) -> int64_t {
              // One-source kernels ignore both b and k.
              return as<int32_t (*)(const double*, double*, int32_t)>(f)(reinterpret_cast<const double*>(a),
                                                                         reinterpret_cast<double*>(d), n);
          }}},
        {"sqrtComplexDouble",
         {16, 0, 16,
          [](VoidFn f, const char* a, const char*, char* d, int32_t n, int32_t) -> int64_t {
              as<void (*)(const ComplexF64*, ComplexF64*, int32_t)>(f)(reinterpret_cast<const ComplexF64*>(a),
                                                                       reinterpret_cast<ComplexF64*>(d), n);
              return 0;
          }}},
        {"sqrtComplex",
         {8, 0, 8,
          [](VoidFn f, const char* a, const char*, char* d, int32_t n, int32_t) -> int64_t {
              as<void (*)(const ComplexF32*, ComplexF32*, int32_t)>(f)(reinterpret_cast<const ComplexF32*>(a),
                                                                       reinterpret_cast<ComplexF32*>(d), n);
              return 0;
          }}},
        {"sqrtInt16Scaled",
         {2, 0, 2,
          [](VoidFn f, const char* a, const char*, char* d, int32_t n, int32_t k) -> int64_t {
              return as<int32_t (*)(const int16_t*, int16_t*, int32_t, int32_t)>(f)(reinterpret_cast<const int16_t*>(a),
                                                                                   reinterpret_cast<int16_t*>(d), n, k);
          }}},
        {"sqrtUint16Scaled",
         {2, 0, 2,
          [](VoidFn f, const char* a, const char*, char* d, int32_t n, int32_t k) -> int64_t {
              as<void (*)(const uint16_t*, uint16_t*, int32_t, int32_t)>(f)(reinterpret_cast<const uint16_t*>(a),
                                                                            reinterpret_cast<uint16_t*>(d), n, k);
              return 0;
          }}},
        {"tableLookupUint8",
         {1, 256, 1,
          [](VoidFn f, const char* a, const char* b, char* d, int32_t n, int32_t) -> int64_t {
              // The table comes last in this signature, and b supplies its 256 bytes.
              as<void (*)(const uint8_t*, uint8_t*, int32_t, const uint8_t*)>(f)(
                  reinterpret_cast<const uint8_t*>(a), reinterpret_cast<uint8_t*>(d), n,
                  reinterpret_cast<const uint8_t*>(b));
              return 0;
          }}},
        {"sqrtInt32ToInt16Scaled",
         {4, 0, 2,
          [](VoidFn f, const char* a, const char*, char* d, int32_t n, int32_t k) -> int64_t {
              // Reads 4-byte sources and writes 2-byte results, matching aBytes 4 and dstBytes 2.
              return as<int32_t (*)(const int32_t*, int16_t*, int32_t, int32_t)>(f)(reinterpret_cast<const int32_t*>(a),
                                                                                   reinterpret_cast<int16_t*>(d), n, k);
          }}},
        {"sqrtInt64ToInt16Scaled",
         {8, 0, 2,
          [](VoidFn f, const char* a, const char*, char* d, int32_t n, int32_t k) -> int64_t {
              return as<int32_t (*)(const int64_t*, int16_t*, int32_t, int32_t)>(f)(reinterpret_cast<const int64_t*>(a),
                                                                                   reinterpret_cast<int16_t*>(d), n, k);
          }}},
        {"sqrtComplexInt16",
         {4, 0, 4,
          [](VoidFn f, const char* a, const char*, char* d, int32_t n, int32_t) -> int64_t {
              as<void (*)(const ComplexI16*, ComplexI16*, int32_t)>(f)(reinterpret_cast<const ComplexI16*>(a),
                                                                       reinterpret_cast<ComplexI16*>(d), n);
              return 0;
          }}},
        {"sqrtComplexInt16Scaled",
         {4, 0, 4,
          [](VoidFn f, const char* a, const char*, char* d, int32_t n, int32_t k) -> int64_t {
              as<void (*)(const ComplexI16*, ComplexI16*, int32_t, int32_t)>(f)(
                  reinterpret_cast<const ComplexI16*>(a), reinterpret_cast<ComplexI16*>(d), n, k);
              return 0;
          }}},
        {"sqrtComplexInt16ScaledQuotient",
         {4, 0, 4,
          [](VoidFn f, const char* a, const char*, char* d, int32_t n, int32_t k) -> int64_t {
              as<void (*)(const ComplexI16*, ComplexI16*, int32_t, int32_t)>(f)(
                  reinterpret_cast<const ComplexI16*>(a), reinterpret_cast<ComplexI16*>(d), n, k);
              return 0;
          }}},
    };
    return table;
}

const bool crossSetTestCovered = coverFamilies({"sqrtComplex"}); // its rows are per member; here only the count test

// Xorshift step with shifts 13, 7 and 17; a zero state stays zero forever, which is why the seed
// below gets its low bit set.
uint64_t nextRandom(uint64_t* s) {
    *s ^= *s << 13;
    *s ^= *s >> 7;
    *s ^= *s << 17;
    return *s;
}

// The scale factors tried: the documented ranges, their edges and far
// beyond.
const int32_t kScales[] = {-2000, -127, -64, -30, -23, -16, -15, -9, -8, -6, -5, -4, -3, -1, 0,
                           1,     2,    5,   8,   9,   15,  16,  17,  25, 32, 33, 64, 126, 1022, 100000};

// One instance per family from sameResultFamilies, named after the family.
class SameBitsInEverySet : public ::testing::TestWithParam<std::string> {};

TEST_P(SameBitsInEverySet, OnArbitraryPatterns) {
    const std::string& family = GetParam();
    const Caller& c = callers().at(family);
    // Index 0 must be the Sse41 member; index 1 is taken as the other set without a check, so
    // membersOf must list at least two.
    const Member sse41 = membersOf(family).at(0), sse3 = membersOf(family).at(1);
    ASSERT_EQ(sse41.set, "Sse41");
    constexpr size_t kMax = 301;
    // The 16 spare bytes cover the random start offsets 0 to 15; b gets at least one byte per
    // element plus 256 more.
    std::vector<char> a(kMax * c.aBytes + 16), b(kMax * std::max<size_t>(c.bBytes, 1) + 256 + 16);
    std::vector<char> d1(kMax * c.dstBytes + 16), d3(kMax * c.dstBytes + 16);
    // Seeded from the family name so each family draws its own input stream, and | 1 keeps the
    // state nonzero.
    uint64_t seed = std::hash<std::string>()(family) | 1;
    for (int32_t k : kScales) {
        // 30 scale factors times 6 rounds gives 180 comparisons per family.
        for (size_t round = 0; round < 6; ++round) {
            // n runs from 1 to kMax, that is 301.
            const size_t n = 1 + nextRandom(&seed) % kMax;
            // One destination offset serves both sets, and both calls get the same pa and pb, so
            // the two members see identical alignments.
            const size_t offset = nextRandom(&seed) % 16;
            // Every byte of a and b is redrawn each round, so the kernels see arbitrary bit
            // patterns rather than chosen values.
            for (char& x : a) {
                x = static_cast<char>(nextRandom(&seed));
            }
            for (char& x : b) {
                x = static_cast<char>(nextRandom(&seed));
            }
            char* pa = a.data() + nextRandom(&seed) % 16;
            char* pb = b.data() + nextRandom(&seed) % 16;
            const int64_t r1 = c.call(sse41.address, pa, pb, d1.data() + offset, static_cast<int32_t>(n), k);
            const int64_t r3 = c.call(sse3.address, pa, pb, d3.data() + offset, static_cast<int32_t>(n), k);
            // Only whether the status is nonzero must agree, not its value.
            EXPECT_EQ(r1 != 0, r3 != 0) << family << ", k " << k;
            // Elements are compared bytewise, so two results that are equal as numbers but differ
            // in bits still count as a mismatch.
            for (size_t i = 0; i < n; ++i) {
                const char* e1 = d1.data() + offset + i * c.dstBytes;
                const char* e3 = d3.data() + offset + i * c.dstBytes;
                if (std::memcmp(e1, e3, c.dstBytes) == 0) {
                    continue;
                }
                if (family == "divInt16Scaled") { // different code: ties may differ
                    int16_t dv, xv;
                    std::memcpy(&dv, pa + 2 * i, 2);
                    std::memcpy(&xv, pb + 2 * i, 2);
                    // The tie allowance needs a nonzero element of a and k from -5 to 16; outside
                    // that, any difference fails. The element of b is passed to scaledQuotient
                    // first and the element of a second.
                    if (dv != 0 && k >= -5 && k <= 16) {
                        const Fraction f = scaledQuotient(xv, dv, k);
                        if (isTie(f.num, f.den)) {
                            continue;
                        }
                    }
                }
                // Stops at the first difference, so a family reports at most one failure.
                ADD_FAILURE() << family << ", k " << k << ", n " << n << ": element " << i << " differs between sets";
                return;
            }
        }
    }
}

// Every table family except sqrtComplex, in the table's alphabetical order.
std::vector<std::string> sameResultFamilies() {
    std::vector<std::string> out;
    for (const auto& [family, c] : callers()) {
        if (family != "sqrtComplex") {
            out.push_back(family);
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Families, SameBitsInEverySet, ::testing::ValuesIn(sameResultFamilies()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Every argument pointer into one inaccessible page.
TEST(DivisionAndRootCounts, ZeroAndNegativeTouchNothing) {
    // One page with no access rights: any read or write through it faults, and catcher.run then
    // reports false.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    // Eight bytes in gives a non-null, 8-byte-aligned pointer inside the page; every pointer
    // argument, the table included, is this one.
    char* none = static_cast<char*>(p) + 8;
    FaultCatcher catcher;
    for (const auto& [family, c] : callers()) {
        for (const Member& m : membersOf(family)) {
            // Every member of every family is called with zero, -1 and INT32_MIN.
            for (int32_t n : {0, -1, INT32_MIN}) {
                // Starts at 1, so a call that faults before assigning also fails the status check;
                // void kernels report 0 through their lambda.
                int64_t result = 1;
                // k 3 picks the scale, or the constant's seed and the scale for the by-constant
                // families.
                const bool ok = catcher.run([&] { result = c.call(m.address, none, none, none, n, 3); });
                EXPECT_TRUE(ok) << m.qualifiedName() << " touched memory for n = " << n;
                EXPECT_EQ(result, 0) << m.qualifiedName();
            }
        }
    }
    // Unmapped once every family has been tried.
    munmap(p, page);
}

} // namespace
} // namespace varianttest
