// The Sse3 members under their further names (absDouble, lnDouble,
// normL1Int16, ...): hand-checked cases called through those names, the
// result types that differ in signedness only, the search's whole-group
// reads; lnDouble and lnDoubleToFloat, functions of their own, against
// lnF64 and lnF64ToF32 bit for bit, and their table against its printed
// columns and LnReciprocalTable. That each other name is its member's
// function is the inventory's alias test; the members themselves are swept
// by the rows.

#include <gtest/gtest.h>
#include <quadmath.h>

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "kernels/variants/variants.h"
#include "tests/kernels/variants/harness.h"
#include "tests/kernels/variants/ln_double_bound.h"
#include "tests/kernels/variants/registry.h"
#include "tests/kernels/variants/values.h"

namespace varianttest {
namespace {

namespace K = SimdKernels::Sse3;

// A hand-checked case: its label becomes the test name, and check runs its expectations.
struct Case {
    const char* label;
    std::function<void()> check;
};

const std::vector<Case>& cases() {
    // Built once on the first call and held for the life of the process, so ValuesIn and the tests
    // see the same cases.
    static const std::vector<Case> all = {
        {"lnOutOfPlace: a zero before a negative, and the reverse",
         [] {
             alignas(16) int32_t work[8];
             const float x[4] = {1.0f, 2.0f, 0.0f, -1.0f};
             float y[4];
             // A zero followed by a negative returns 2, and the reverse order returns 4, so the
             // code depends on which special element comes first.
             EXPECT_EQ(K::lnOutOfPlace(x, y, 4, work), 2);
             EXPECT_EQ(y[0], 0.0f);
             // ln 1 is exactly 0, and ln 2 must round to this float.
             EXPECT_EQ(y[1], 0.6931472f);
             EXPECT_EQ(y[2], -kInff);
             // A negative input gives a NaN with exactly these bits.
             EXPECT_EQ(bits(y[3]), 0xFFC00000u);
             const float z[2] = {-1.0f, 0.0f};
             EXPECT_EQ(K::lnOutOfPlace(z, y, 2, work), 4);
         }},
        {"lnOutOfPlace: infinity, quiet and signalling NaNs, subnormals",
         [] {
             alignas(16) int32_t work[8];
             const float x[5] = {kInff, floatBits(0x7FC01234u), floatBits(0x7F800001u), 1e-40f, floatBits(1u)};
             float y[5];
             // Infinity, the NaNs and the subnormals set no code.
             EXPECT_EQ(K::lnOutOfPlace(x, y, 5, work), 0);
             EXPECT_EQ(bits(y[0]), 0x42B17218u); // 128 ln 2, about 88.72284
             EXPECT_EQ(bits(y[1]), 0x7FC01234u);
             // The signalling NaN comes back with bit 22, the quiet bit, set and its payload kept.
             EXPECT_EQ(bits(y[2]), 0x7FC00001u);
             // Subnormal inputs are only bounded, to within 4 ulp of the long double logarithm.
             EXPECT_LE(kerneltest::ulps(y[3], static_cast<float>(std::log(static_cast<long double>(1e-40f)))), 4);
             EXPECT_LE(kerneltest::ulps(y[4], static_cast<float>(std::log(static_cast<long double>(floatBits(1u))))),
                       4);
         }},
        {"lnOutOfPlace: the block path (n = 40, aligned) and the four-lane path (n = 31)",
         [] {
             // Work, input and both outputs are 16-byte aligned. Per the label, 40 elements take
             // the block path and 31 take the four-lane path.
             alignas(16) int32_t work[40];
             alignas(16) float x[40], block[40], lanes[40];
             for (int i = 0; i < 40; ++i) {
                 // Inputs run from 0.3 to 14.73 in steps of 0.37.
                 x[i] = 0.3f + 0.37f * static_cast<float>(i);
             }
             EXPECT_EQ(K::lnOutOfPlace(x, block, 40, work), 0);
             EXPECT_EQ(K::lnOutOfPlace(x, lanes, 31, work), 0);
             // The two divisions may differ in the last bits; both stay within
             // the float kernel's bound.
             for (int i = 0; i < 40; ++i) {
                 const float want = static_cast<float>(std::log(static_cast<long double>(x[i])));
                 EXPECT_LE(kerneltest::ulps(block[i], want), 5) << i;
                 // Only the first 31 outputs belong to the short call.
                 if (i < 31) {
                     EXPECT_LE(kerneltest::ulps(lanes[i], want), 5) << i;
                 }
             }
         }},
        {"lnDouble and lnDoubleToFloat: special values and codes",
         [] {
             // Infinity, a quiet NaN with a payload, a signalling NaN, two subnormals (one with a
             // zero upper 32-bit half, one without), -0.0 and 2.0.
             const double x[7] = {kInf,
                                  doubleBits(0x7FF8000000001234ull),
                                  doubleBits(0x7FF0000000000001ull),
                                  doubleBits(0x00000000FFFFFFFFull),
                                  doubleBits(0x000FFFFF00000000ull),
                                  -0.0,
                                  2.0};
             double y[7];
             EXPECT_EQ(K::lnDouble(x, y, 7), 2);
             EXPECT_EQ(y[0], kInf);
             // A positive NaN stays a NaN (not +infinity).
             EXPECT_TRUE(std::isnan(y[1]));
             EXPECT_TRUE(std::isnan(y[2]));
             // The subnormal whose upper half is zero is taken as zero, so its logarithm is
             // -infinity.
             EXPECT_EQ(y[3], -kInf);
             // A subnormal with a non-zero upper half counts as (1 + f) 2^-1023.
             const long double f = static_cast<long double>(0x000FFFFF00000000ull) / 4503599627370496.0L;
             EXPECT_TRUE(withinLnDoubleBound(y[4], x[4], std::log(1.0L + f) - 1023 * std::log(2.0L), 2.0)) << y[4];
             // -0.0 gives a NaN with the sign bit set, pinned to these bits.
             EXPECT_EQ(bits(y[5]), 0xFFF8000000000000ull);
             // 2.0 must give exactly this double; 0.5 must give the same bits negated.
             EXPECT_EQ(bits(y[6]), 0x3FE62E42FEFA39ECull);
             float z[7];
             // The float-output twin returns the same code; z[2] and z[4] are left unchecked.
             EXPECT_EQ(K::lnDoubleToFloat(x, z, 7), 2);
             EXPECT_EQ(bits(z[0]), 0x7F800000u);
             EXPECT_TRUE(std::isnan(z[1]));
             EXPECT_EQ(bits(z[3]), 0xFF800000u);
             EXPECT_EQ(bits(z[5]), 0xFFC00000u);
             EXPECT_EQ(z[6], 0.6931472f);
             const double neg[2] = {-1.0, 0.0};
             // As with the float kernel, a negative followed by a zero returns 4.
             EXPECT_EQ(K::lnDoubleToFloat(neg, z, 2), 4);
         }},
        {"lnDouble: one element writes one, in place, within the table's error near 0.9854",
         [] {
             // y[1] is a sentinel: a count of one must leave it at 1234.5.
             double y[2] = {0.0, 1234.5};
             const double one = 0.9854110363756932;
             EXPECT_EQ(K::lnDouble(&one, y, 1), 0);
             EXPECT_TRUE(withinLnDoubleBound(y[0], one, std::log(static_cast<long double>(one)), 2.0)) << y[0];
             EXPECT_EQ(y[1], 1234.5);
             double v[7] = {0.75, 1.5, 3.0, 1e300, 1e-300, 2.0, 0.5};
             const double w[7] = {0.75, 1.5, 3.0, 1e300, 1e-300, 2.0, 0.5};
             // Source and destination are the same array, and w keeps the inputs for the
             // reference.
             EXPECT_EQ(K::lnDouble(v, v, 7), 0);
             for (int i = 0; i < 7; ++i) {
                 EXPECT_TRUE(withinLnDoubleBound(v[i], w[i], std::log(static_cast<long double>(w[i])), 2.0)) << i;
             }
             // 0.5 gives the bits of 2.0's result with only the sign bit flipped.
             EXPECT_EQ(bits(v[5]), 0x3FE62E42FEFA39ECull);
             EXPECT_EQ(bits(v[6]), 0xBFE62E42FEFA39ECull);
         }},
        {"scaled logarithms: scale factors 0, -8, -16 and codes",
         [] {
             // A 16-byte aligned area of 32 + 64 bytes serves as the work struct for every scaled
             // call.
             alignas(16) uint8_t area[32 + 8 * 8];
             auto* work = reinterpret_cast<SimdKernels::LnScaledWork*>(area);
             float m;
             // The multiplier is 2^-sf: 3 gives 0.125 and -3 gives 8, and the multiplier for sf 0
             // is left in m for the next call.
             K::scaleFactorMultiplier(3, &m);
             EXPECT_EQ(m, 0.125f);
             K::scaleFactorMultiplier(-3, &m);
             EXPECT_EQ(m, 8.0f);
             K::scaleFactorMultiplier(0, &m);
             const int32_t x[4] = {1, 2, 10, 0};
             int32_t y[4];
             // The logarithms are rounded to integers: ln 2 ≈ 0.69 rounds to 1 and ln 10 ≈ 2.30
             // rounds to 2. The zero gives INT32_MIN and code 2.
             EXPECT_EQ(K::lnInt32Scaled(x, y, 4, &m, work), 2);
             EXPECT_EQ(y[0], 0);
             EXPECT_EQ(y[1], 1);
             EXPECT_EQ(y[2], 2);
             EXPECT_EQ(y[3], INT32_MIN);
             // sf = -8 multiplies by 256, and 256 ln 10 ≈ 589.46 rounds to 589.
             K::scaleFactorMultiplier(-8, &m);
             int32_t ten = 10;
             EXPECT_EQ(K::lnInt32ScaledInPlace(&ten, 1, &m, work), 0);
             EXPECT_EQ(ten, 589); // 589.46
             const int32_t big[3] = {32767, -4, 0};
             int16_t h[3];
             // 256 ln 32767 ≈ 2661.6 rounds to 2662. -4 and 0 both give -32768, and the call
             // returns 4.
             EXPECT_EQ(K::lnInt32ToInt16Scaled(big, h, 3, -8, work), 4);
             EXPECT_EQ(h[0], 2662); // 2661.6
             EXPECT_EQ(h[1], -32768);
             EXPECT_EQ(h[2], -32768);
             const int16_t s[3] = {32767, 1, 0};
             int16_t t[3] = {7, 7, 7};
             // At sf = -16, 65536 ln 32767 exceeds 32767 and saturates. ln 1 is 0, and the zero
             // gives -32768 with code 2.
             EXPECT_EQ(K::lnInt16Scaled(s, t, 3, -16, work), 2);
             EXPECT_EQ(t[0], 32767); // saturated
             EXPECT_EQ(t[1], 0);
             EXPECT_EQ(t[2], -32768);
             int16_t u[2] = {-1, 0};
             // In place, -1 gives -32768, and the pair of a negative then a zero returns 4.
             EXPECT_EQ(K::lnInt16ScaledInPlace(u, 2, 0, work), 4);
             EXPECT_EQ(u[0], -32768);
         }},
        {"absolute values and the element-wise minimum",
         [] {
             const int16_t a[4] = {-32768, -1, 0, 32767};
             int16_t b[4];
             // Absolute values saturate: -32768 gives 32767, just as INT32_MIN gives INT32_MAX
             // below.
             K::absInt16(a, b, 4);
             EXPECT_EQ(b[0], 32767);
             EXPECT_EQ(b[1], 1);
             EXPECT_EQ(b[2], 0);
             EXPECT_EQ(b[3], 32767);
             const int32_t c = INT32_MIN;
             int32_t d;
             K::absInt32(&c, &d, 1);
             EXPECT_EQ(d, INT32_MAX);
             const double e[2] = {-0.0, doubleBits(0xFFF8000000000042ull)};
             double f[2];
             // absDouble only clears the sign bit, keeping the NaN's payload and turning -0.0 into
             // +0.0.
             K::absDouble(e, f, 2);
             EXPECT_EQ(bits(f[0]), 0u);
             EXPECT_EQ(bits(f[1]), 0x7FF8000000000042ull);
             const float src[3] = {kNaNf, 1.0f, -0.0f};
             float srcDst[3] = {5.0f, kNaNf, 0.0f};
             // When either operand is NaN, and for -0.0 against +0.0, the destination keeps its
             // own value. So 5 stays against a NaN source, a NaN destination stays against 1, and
             // +0.0 stays against -0.0.
             K::minElementwise(src, srcDst, 3);
             EXPECT_EQ(srcDst[0], 5.0f);
             EXPECT_TRUE(std::isnan(srcDst[1]));
             EXPECT_EQ(bits(srcDst[2]), 0u);
         }},
        {"mulComplex: vector path and scalar tail",
         [] {
             // Five complex elements, interleaved as real and imaginary floats.
             float a[10], b[10], c[10];
             for (int k = 0; k < 5; ++k) {
                 a[2 * k] = 1.0f + 0.1f * static_cast<float>(k);
                 a[2 * k + 1] = 2.0f;
                 b[2 * k] = 3.0f;
                 b[2 * k + 1] = 4.0f - 0.3f * static_cast<float>(k);
             }
             a[0] = 1.0f;
             b[1] = 4.0f;
             K::mulComplex(a, b, c, 5);
             // Element 0 is (1 + 2i)(3 + 4i) = 3 - 8 + (4 + 6)i = -5 + 10i, which is exact in
             // float.
             EXPECT_EQ(c[0], -5.0f);
             EXPECT_EQ(c[1], 10.0f);
             // Element 4 comes from the tail: the same products as a vector lane.
             a[8] = a[2];
             b[9] = b[3];
             K::mulComplex(a, b, c, 5);
             EXPECT_EQ(bits(c[8]), bits(c[2]));
             EXPECT_EQ(bits(c[9]), bits(c[3]));
             // A count of zero is called as well, and no results are checked for it.
             K::mulComplex(a, b, c, 0);
         }},
        {"block extrema, search and double extrema with indices",
         [] {
             alignas(16) int16_t block[32];
             for (int16_t& v : block) {
                 v = 7;
             }
             block[11] = -32768;
             // The minimum over the first 16 elements finds -32768 at index 11.
             EXPECT_EQ(K::minBlockInt16(block, 16), -32768);
             for (int16_t& v : block) {
                 v = -5;
             }
             // With all 32 elements at -5, the maximum is taken over equal values.
             EXPECT_EQ(K::maxBlockInt16(block, 32), -5);
             block[3] = block[20] = 9;
             // findInt16 takes no count and returns the index of the first match: 3, then 20 once
             // index 3 is cleared.
             EXPECT_EQ(K::findInt16(block, int16_t{9}), 3);
             block[3] = -5;
             EXPECT_EQ(K::findInt16(block, int16_t{9}), 20);
             double v;
             int32_t i;
             const double a[4] = {3, 1, 2, 1};
             // On ties the first index wins: 1 for the minimum of {3, 1, 2, 1} and 1 for the
             // maximum of {2, 5, 5}. With n = 1, the single element at index 0 is the answer.
             K::minIndexDouble(a, 4, &v, &i);
             EXPECT_EQ(v, 1.0);
             EXPECT_EQ(i, 1);
             const double b[3] = {2, 5, 5};
             K::maxIndexDouble(b, 3, &v, &i);
             EXPECT_EQ(v, 5.0);
             EXPECT_EQ(i, 1);
             K::minIndexDouble(b, 1, &v, &i);
             EXPECT_EQ(v, 2.0);
             EXPECT_EQ(i, 0);
         }},
        {"norms: hand-checked values",
         [] {
             const int16_t a[2] = {-32768, 5};
             int32_t i32;
             K::normInfInt16(a, 2, &i32);
             // The infinity norm of -32768 is 32768, held in int32 without saturation.
             EXPECT_EQ(i32, 32768);
             const int16_t lo = -32768, hi = 32767;
             uint64_t u64;
             K::normDiffInfInt16(&lo, &hi, 1, &u64);
             // |-32768 - 32767| = 65535.
             EXPECT_EQ(u64, 65535u);
             const std::vector<int16_t> sixteen(16, -32768);
             K::normL2SquaredInt16(sixteen.data(), 16, &u64);
             // 16 x 32768^2 = 2^34, which is past 32 bits.
             EXPECT_EQ(u64, 17179869184u);
             const std::vector<int16_t> p(64, 1000), q(64, -1000);
             K::normDiffL1Int16(p.data(), q.data(), 64, &u64);
             EXPECT_EQ(u64, 64u * 2000u);
             int64_t i64;
             K::normDiffL2SquaredInt16(&hi, &lo, 1, &i64);
             // (32767 - (-32768))^2 = 65535^2, held in int64.
             EXPECT_EQ(i64, int64_t{65535} * 65535);
             const float f[3] = {1, -2, 3};
             float fo;
             K::normL1(f, 3, &fo);
             EXPECT_EQ(fo, 6.0f);
             // Double norms of {-7.5, 2}: L1 is 9.5 and the squared L2 is 56.25 + 4 = 60.25. The
             // differences 1 and 2 give a squared L2 of 5, an infinity norm of 2 and an L1 of 3.
             const double d[2] = {-7.5, 2};
             double dout;
             K::normInfDouble(d, 2, &dout);
             EXPECT_EQ(dout, 7.5);
             const double da[2] = {1, 2}, db[2] = {0, 4};
             K::normDiffL2SquaredDouble(da, db, 2, &dout);
             EXPECT_EQ(dout, 5.0);
             K::normL1Double(d, 2, &dout);
             EXPECT_EQ(dout, 9.5);
             K::normL2SquaredDouble(d, 2, &dout);
             EXPECT_EQ(dout, 60.25);
             K::normDiffInfDouble(da, db, 2, &dout);
             EXPECT_EQ(dout, 2.0);
             K::normDiffL1Double(da, db, 2, &dout);
             EXPECT_EQ(dout, 3.0);
         }},
        {"norms: signed and unsigned results hold the same bits",
         [] {
             // 65537 x 32768 = 2^31 + 32768: past the int32 range, kept modulo 2^32.
             const std::vector<int16_t> x(65537, -32768);
             int32_t asSigned = 0;
             uint32_t asUnsigned = 0;
             // The Int16 and I16 names differ only in the signedness of their results; the signed
             // result, reinterpreted, must equal the unsigned one.
             K::normL1Int16(x.data(), 65537, &asSigned);
             K::normL1I16(x.data(), 65537, &asUnsigned);
             EXPECT_EQ(asUnsigned, 2147516416u);
             EXPECT_EQ(static_cast<uint32_t>(asSigned), asUnsigned);
             uint64_t squares = 0;
             int64_t squaresSigned = 0;
             K::normL2SquaredInt16(x.data(), 65537, &squares);
             K::normL2SquaredI16(x.data(), 65537, &squaresSigned);
             // 65537 x 2^30 fits in 64 bits whether read as signed or unsigned.
             EXPECT_EQ(squares, uint64_t{65537} << 30);
             EXPECT_EQ(static_cast<int64_t>(squares), squaresSigned);
             // From n = 262148 unflushed 32-bit lane sums would wrap.
             const size_t n = 262148;
             const std::vector<int16_t> a(n, 32767), b(n, -32768);
             uint64_t sum = 0;
             int64_t sumSigned = 0;
             K::normDiffL1Int16(a.data(), b.data(), static_cast<uint32_t>(n), &sum);
             K::normDiffL1I16(a.data(), b.data(), static_cast<uint32_t>(n), &sumSigned);
             // 262148 x 65535 = 17179869180, just below 2^34.
             EXPECT_EQ(sum, uint64_t{n} * 65535);
             EXPECT_EQ(static_cast<int64_t>(sum), sumSigned);
         }},
    };
    return all;
}

// Lets gtest print a Case by its label rather than by its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// The row's label as a test name: its words joined, each after the first
// capitalised ("lnOutOfPlace: a zero ..." gives lnOutOfPlaceAZero...).
std::string rowName(const ::testing::TestParamInfo<Case>& info) {
    // Non-alphanumeric characters are dropped, and the next kept character is capitalised except
    // at the start, so "norms: hand-checked values" gives normsHandCheckedValues. Labels must
    // therefore differ in their letters and digits for the names to stay unique.
    std::string name;
    bool capital = false;
    for (const char* p = info.param.label; *p != '\0'; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p)) == 0) {
            capital = !name.empty();
            continue;
        }
        name += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
        capital = false;
    }
    return name;
}

class Sse3NameCases : public ::testing::TestWithParam<Case> {};

TEST_P(Sse3NameCases, HandChecked) { GetParam().check(); }

// One test per case, named by rowName.
INSTANTIATE_TEST_SUITE_P(Rows, Sse3NameCases, ::testing::ValuesIn(cases()), rowName);

// The search reads whole groups of 16 up to the group of the first match,
// and nothing after it: the array ends at a guard page right after that group.
TEST(Sse3Names, SearchReadsWholeGroupsUpToTheMatch) {
    // The end of the arena borders a guard page, and catcher.run returns false if the call faults.
    GuardedArena arena(4096);
    FaultCatcher catcher;
    for (size_t groups : {size_t{1}, size_t{2}, size_t{3}}) {
        // The array is placed so that its last group of 16 ends exactly at arena.end(), for 1, 2
        // and 3 groups.
        int16_t* p = reinterpret_cast<int16_t*>(arena.end()) - 16 * groups;
        for (size_t i = 0; i < 16 * groups; ++i) {
            // The values 0 to 47 never equal -77, so the planted value is the only match.
            p[i] = static_cast<int16_t>(i);
        }
        // The match goes at the first element, inside the last group and at its last element. Each
        // is restored afterwards so the next position is the only match.
        for (size_t at : {size_t{0}, 16 * groups - 9, 16 * groups - 1}) {
            SCOPED_TRACE("groups " + std::to_string(groups) + ", match at " + std::to_string(at));
            p[at] = -77;
            int32_t got = -1;
            // Any read past the group would hit the guard page, and ASSERT stops the loop at the
            // first fault.
            ASSERT_TRUE(catcher.run([&] { got = K::findInt16(p, int16_t{-77}); }));
            EXPECT_EQ(got, static_cast<int32_t>(at));
            p[at] = static_cast<int16_t>(at);
        }
    }
}

// r 4096, tHi and tLo of each row as printed with the table.
struct PrintedRow {
    // r scaled by 4096, so the row's r is exactly r4096 / 4096.
    int r4096;
    const char* tHi;
    const char* tLo;
};

// One entry per table row, with tHi and tLo as decimal strings parsed by strtod for bit
// comparison.
const PrintedRow kPrinted[SimdKernels::kLnReciprocalRows] = {
    {4096, "0.0", "0.0"},
    {4033, "0.0155003718459739", "1.70895308583292e-15"},
    {3972, "0.0307411415542447", "3.5824456269582e-14"},
    {3913, "0.0457065445089029", "2.83684775977142e-14"},
    {3855, "0.0606398807218511", "6.27348827758771e-14"},
    {3799, "0.0752730135316142", "1.03944838072342e-13"},
    {3745, "0.0895892707679877", "3.61324012470276e-14"},
    {3692, "0.103842571096493", "1.07961886876048e-13"},
    {3641, "0.117752518543853", "5.76658539373043e-14"},
    {3591, "0.131580172493159", "1.01975856007102e-13"},
    {3542, "0.145319348376461", "1.04097312151171e-13"},
    {3495, "0.158677512051327", "1.06451537167625e-13"},
    {3449, "0.171926553782441", "6.15458113910601e-14"},
    {3404, "0.185059677026061", "1.81053201365852e-14"},
    {3361, "0.197772338994127", "1.10556060652104e-13"},
    {3318, "0.210648695968871", "8.29880720689303e-14"},
    {3277, "0.223082518020419", "1.0988795372777e-13"},
    {3236, "0.235672888540876", "8.57578692794238e-14"},
    {3197, "0.24779801765942", "8.21538528506581e-14"},
    {3158, "0.260071971903699", "5.75176245629476e-14"},
    {3121, "0.271857424448513", "5.17086386455333e-14"},
    {3084, "0.283783432036103", "2.10369169306051e-14"},
    {3048, "0.295525249912771", "3.58605309202327e-14"},
    {3013, "0.307074627589031", "1.09989038114045e-14"},
    {2979, "0.318423214005975", "8.6587720101116e-14"},
    {2945, "0.32990207063358", "7.70630647522355e-14"},
    {2913, "0.340827409759868", "4.13049464069705e-14"},
    {2881, "0.351873431634772", "4.3424898304104e-14"},
    {2849, "0.363042832221367", "6.79575734949997e-14"},
    {2819, "0.373628675605119", "1.12576257093534e-13"},
    {2789, "0.384327779091791", "6.38155992786866e-14"},
    {2759, "0.395142592501998", "6.00594167304361e-14"},
    {2731, "0.405343045245559", "8.00626972340654e-14"},
    {2703, "0.41564862044288", "1.59060640792989e-14"},
    {2675, "0.426061507389136", "1.00949860930305e-13"},
    {2648, "0.436206249662405", "4.00404226251316e-14"},
    {2621, "0.446454963395922", "1.50942626204088e-14"},
    {2595, "0.456424371119283", "7.16767869443669e-14"},
    {2570, "0.466104988830011", "6.69508491314267e-14"},
    {2545, "0.475880237734714", "6.82203699471026e-15"},
    {2521, "0.485355239531373", "5.11706457950381e-14"},
    {2497, "0.494920876439551", "1.97552079773661e-14"},
    {2473, "0.504578899197895", "3.22826701086435e-14"},
    {2450, "0.513922863180483", "8.84077968541683e-14"},
    {2427, "0.52335496099272", "2.28342953893418e-14"},
    {2405, "0.532460984179465", "1.67449490837781e-14"},
    {2383, "0.541650689620496", "1.05139674036696e-13"},
    {2362, "0.550502169961987", "4.86787401307026e-14"},
    {2341, "0.55943269922841", "2.34004778815928e-14"},
    {2320, "0.568443702058971", "1.6861599339981e-14"},
    {2300, "0.577101764802023", "7.93004686459318e-14"},
    {2280, "0.585835444770851", "6.55918049277839e-15"},
    {2260, "0.594646074452953", "5.90070710092683e-14"},
    {2241, "0.603088692918391", "2.59812243741009e-14"},
    {2222, "0.611603196519695", "7.31062301006355e-14"},
    {2203, "0.620190819916957", "4.40189706966658e-14"},
    {2185, "0.628395059189643", "1.04080611511645e-14"},
    {2166, "0.637128739158356", "5.13536107196271e-14"},
    {2149, "0.645008270076801", "3.2527192148393e-14"},
    {2131, "0.653419534620639", "8.77319491596439e-14"},
    {2114, "0.661429000289104", "5.68730398069051e-14"},
    {2097, "0.669503135817422", "1.8299974322711e-15"},
    {2081, "0.677162340325708", "1.18708869171286e-15"},
    {2064, "0.685365040117858", "3.19898201408802e-14"},
    {2048, "0.69314718055989", "5.49792301870837e-14"},
};

// Sse3's own table: 65 rows of exactly three doubles, an object apart from
// LnReciprocalTable with its rows' r, tHi and tLo bit for bit; the doubles
// nearest the decimals above, each pair within 6e-16 of -ln r; row 64 is
// the split ln 2.
TEST(Sse3Names, DoubleTableIsThePrintedRows) {
    using Table = std::remove_reference_t<decltype(K::LnDoubleTable)>;
    using Row = std::remove_const_t<std::remove_extent_t<Table>>;
    // The row type is taken from the table's declaration, so its layout is checked as well as its
    // values: r, tHi and tLo at offsets 0, 8 and 16.
    static_assert(std::extent_v<Table> == 65, "65 rows");
    EXPECT_EQ(sizeof(Row), 3 * sizeof(double)) << "rows of r, tHi, tLo";
    EXPECT_EQ(offsetof(Row, r), 0u);
    EXPECT_EQ(offsetof(Row, tHi), 8u);
    EXPECT_EQ(offsetof(Row, tLo), 16u);
    // The two tables are compared by address to show they are distinct objects.
    EXPECT_NE(static_cast<const void*>(K::LnDoubleTable), static_cast<const void*>(K::LnReciprocalTable))
        << "a table of its own";
    const Row* t = K::LnDoubleTable;
    const SimdKernels::LnReciprocalRow* reciprocal = K::LnReciprocalTable;
    for (int k = 0; k < SimdKernels::kLnReciprocalRows; ++k) {
        SCOPED_TRACE("row " + std::to_string(k));
        // Dividing by 4096, a power of two, is exact.
        const double r = kPrinted[k].r4096 / 4096.0;
        EXPECT_EQ(t[k].r, r);
        // Each printed decimal must parse to exactly the stored double, and the two tables must
        // agree bit for bit.
        EXPECT_EQ(bits(t[k].tHi), bits(std::strtod(kPrinted[k].tHi, nullptr)));
        EXPECT_EQ(bits(t[k].tLo), bits(std::strtod(kPrinted[k].tLo, nullptr)));
        EXPECT_EQ(bits(t[k].r), bits(reciprocal[k].r));
        EXPECT_EQ(bits(t[k].tHi), bits(reciprocal[k].tHi));
        EXPECT_EQ(bits(t[k].tLo), bits(reciprocal[k].tLo));
        // A quad-precision -ln r is the reference: tHi + tLo, summed in quad, must stay within
        // 6e-16 of it.
        const __float128 target = -logq(static_cast<__float128>(r));
        const __float128 err = static_cast<__float128>(t[k].tHi) + t[k].tLo - target;
        EXPECT_LE(fabsq(err), static_cast<__float128>(6e-16));
    }
    // Rows 0, 1 and 64 are also pinned to exact bits.
    EXPECT_EQ(t[0].r, 1.0);
    EXPECT_EQ(bits(t[0].tHi), 0u);
    EXPECT_EQ(bits(t[0].tLo), 0u);
    EXPECT_EQ(t[1].r, 4033.0 / 4096.0);
    EXPECT_EQ(bits(t[1].tHi), 0x3F8FBEA8B13C0017ull);
    EXPECT_EQ(bits(t[1].tLo), 0x3CDEC927B17E4E08ull);
    EXPECT_EQ(t[64].r, 0.5);
    EXPECT_EQ(bits(t[64].tHi), 0x3FE62E42FEFA37FDull);
    EXPECT_EQ(bits(t[64].tLo), 0x3D2EF35793C7672Eull);
}

// The double logarithm's inputs: the pool, both sides of every row
// boundary 1 + (2j + 1) / 128, and mantissas over every binade.
std::vector<double> lnTwinInputs() {
    // The pool, then 128 values around the 64 boundaries 1 + 1/128 through 1 + 127/128 (each
    // boundary and the double just below it), then one mantissa for every seventh exponent.
    std::vector<double> v = lnDoublePool();
    for (int j = 0; j < 64; ++j) {
        const double edge = 1.0 + (2 * j + 1) / 128.0;
        v.push_back(std::nextafter(edge, 0.0));
        v.push_back(edge);
    }
    Noise noise(36);
    // The exponents -1074, -1067 and so on up to 1019 give 300 values, the lowest of them
    // subnormal.
    for (int e = -1074; e <= 1023; e += 7) {
        // The mantissa is 1 plus the draw shifted right by 12, divided by 2^52.
        v.push_back(std::ldexp(1.0 + static_cast<double>(noise.next() >> 12) / 4503599627370496.0, e));
    }
    return v;
}

// Bytes `offset` past a 64-byte boundary of a buffer filled with 0xA5, for
// `bytes` bytes and as many again behind them.
class Landing {
  public:
    // The storage holds 2 * bytes plus 128 bytes for alignment and offset. The start rounds up to
    // the next 64-byte boundary (at most 63 bytes) and then adds offset, so 2 * bytes still fit.
    Landing(size_t bytes, size_t offset) : storage_(2 * bytes + 128, 0xA5), bytes_(2 * bytes) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(storage_.data());
        p_ = storage_.data() + (64 - base % 64) % 64 + offset;
    }
    template <class T> T* as() { return reinterpret_cast<T*>(p_); }
    // Compares the destination and the equal span behind it, so any write past the n elements
    // breaks equality.
    bool operator==(const Landing& o) const { return bytes_ == o.bytes_ && std::memcmp(p_, o.p_, bytes_) == 0; }

  private:
    std::vector<unsigned char> storage_;
    size_t bytes_;
    unsigned char* p_;
};

// `own` against `twin` under every rounding mode, for runs of the inputs
// that start at several points (the first problem element moves), odd and
// even counts, sources and destinations on and off 16-byte boundaries, and
// in place where the kernels allow it: the same code, the same bytes in
// the destination and past it, and the same MXCSR afterwards.
template <class Out>
void expectSameBits(int64_t (*own)(const double*, Out*, int64_t), int64_t (*twin)(const double*, Out*, int64_t)) {
    const std::vector<double> all = lnTwinInputs();
    // In-place runs are allowed only for double output, since float output has a different element
    // size.
    constexpr bool kInPlace = std::is_same_v<Out, double>;
    for (uint32_t mode : {0u, 1u, 2u, 3u}) {
        for (size_t first : {size_t{0}, size_t{3}, size_t{5}}) {
            // n covers short counts and the whole remaining input, and the final -1 makes that
            // count odd or even in turn.
            for (size_t n : {size_t{1}, size_t{2}, size_t{3}, size_t{8}, size_t{9}, all.size() - first,
                             all.size() - first - 1}) {
                for (size_t srcOffset : {size_t{0}, size_t{8}, size_t{4}}) {
                    for (size_t dstOffset : {size_t{0}, size_t{8}, size_t{4}}) {
                        for (bool inPlace : {false, true}) {
                            // In-place runs happen only where the kernel writes doubles and the
                            // two offsets match; they reuse the destination as the source.
                            if (inPlace && (!kInPlace || dstOffset != srcOffset)) {
                                continue;
                            }
                            SCOPED_TRACE("mode " + std::to_string(mode) + ", from " + std::to_string(first) +
                                         ", n " + std::to_string(n) + ", src +" + std::to_string(srcOffset) +
                                         ", dst +" + std::to_string(dstOffset) + (inPlace ? ", in place" : ""));
                            const std::vector<double> in(all.begin() + first, all.begin() + first + n);
                            Landing src(n * 8, srcOffset);
                            std::memcpy(src.as<double>(), in.data(), n * 8);
                            // Each function gets its own fresh landing, with the same fill and
                            // offset.
                            Landing dst[2] = {Landing(n * 8, dstOffset), Landing(n * 8, dstOffset)};
                            int64_t code[2];
                            uint32_t csr[2];
                            for (int k = 0; k < 2; ++k) {
                                if (inPlace) {
                                    std::memcpy(dst[k].as<double>(), in.data(), n * 8);
                                }
                                const double* from = inPlace ? dst[k].as<double>() : src.as<double>();
                                const uint32_t saved = _mm_getcsr();
                                // 0x1F80 masks every floating-point exception with the flags
                                // cleared, and mode << 13 sets the rounding control: 0 nearest, 1
                                // down, 2 up, 3 toward zero.
                                _mm_setcsr(0x1F80u | mode << 13);
                                code[k] = (k == 0 ? own : twin)(from, dst[k].as<Out>(), static_cast<int64_t>(n));
                                // MXCSR is read right after the call to capture the exception
                                // flags raised, then restored so the test's own arithmetic runs
                                // under the saved mode.
                                csr[k] = _mm_getcsr();
                                _mm_setcsr(saved);
                            }
                            // The code, the flags and the bytes in and past the destination must
                            // all match.
                            ASSERT_EQ(code[0], code[1]);
                            ASSERT_EQ(csr[0], csr[1]);
                            ASSERT_TRUE(dst[0] == dst[1]);
                        }
                    }
                }
            }
        }
    }
}

TEST(Sse3Names, DoubleLogarithmsOfTheirOwnGiveLnF64sBits) {
    // The erased addresses must differ, so the two names are distinct functions.
    EXPECT_NE(erase(K::lnDouble), erase(K::lnF64)) << "a function of its own";
    EXPECT_NE(erase(K::lnDoubleToFloat), erase(K::lnF64ToF32)) << "a function of its own";
    // The bits must then match those of the lnF64 and lnF64ToF32 members under every mode and
    // placement.
    expectSameBits<double>(K::lnDouble, K::lnF64);
    expectSameBits<float>(K::lnDoubleToFloat, K::lnF64ToF32);
}

} // namespace
} // namespace varianttest
