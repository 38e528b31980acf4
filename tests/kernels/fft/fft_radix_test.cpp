// One-pass radix kernels of every set: every size of each member against
// a long-double direct DFT (to 4096 points) or the double library transform;
// exact impulse and constant cases; results independent of alignment,
// buffers and first-pass walk, bit for bit (no work memory touched when the
// destination can serve); the bit-reversed members against the gathering
// ones, interleaved and in the planar layout; Sse41 and Sse3 alike wherever
// their plans agree; tables read to their end and no further. And the real
// split of the smallest size.

#include <gtest/gtest.h>
#include <sys/mman.h>

#include "tests/kernels/fft/fft_set_support.h"
#include "tests/kernels/fft/fft_test_support.h"

namespace ffttest {
namespace {

// Input x of 2^m points, and its spectra computed once when first asked for.
struct Case {
    std::vector<float> x;
    std::unique_ptr<Spectrum> spectrum[2];
    const Spectrum& reference(bool inverse) {
        if (!spectrum[inverse]) spectrum[inverse] = std::make_unique<Spectrum>(referenceDft(x.data(), x.size() / 2, inverse));
        return *spectrum[inverse];
    }
};
Case& caseOf(int32_t m) {
    static std::map<int32_t, Case> cases;
    auto it = cases.find(m);
    if (it == cases.end()) {
        Case c;
        c.x = randomFloats(size_t{2} << m, static_cast<uint32_t>(m));
        it = cases.emplace(m, std::move(c)).first;
    }
    return it->second;
}

// Sizes where the paths change: the smallest plans, the wide first pass
// from 1024 points, the engine's 2048, the Avx block walk and its
// bit-reversed members from 4096 (beyond, only passes are added).
const int32_t kPathSizes[] = {6, 7, 9, 10, 11, 12, 13};

// x with the value of index bitrev_m(j) at position j.
std::vector<float> bitReversed(const std::vector<float>& x, int32_t m) {
    std::vector<float> out(x.size());
    for (size_t j = 0; j < x.size() / 2; ++j) {
        const size_t r = reverseBits(j, m);
        out[2 * j] = x[2 * r];
        out[2 * j + 1] = x[2 * r + 1];
    }
    return out;
}

// The members' result on x with aligned distinct buffers and no work.
std::vector<float> naturalResult(const FftSet& set, const RadixTables& t, const std::vector<float>& x, bool inverse) {
    const size_t n = x.size() / 2;
    Floats src(2 * n), dst(2 * n);
    std::memcpy(src.data(), x.data(), x.size() * 4);
    (inverse ? set.radixInverse : set.radixForward)(src.data(), dst.data(), static_cast<int64_t>(n),
                                                    t.twiddles.data(), t.bitReverse.data(), nullptr);
    return std::vector<float>(dst.data(), dst.data() + 2 * n);
}

std::vector<float> bitReversedResult(const FftSet& set, const RadixTables& t, const std::vector<float>& x,
                                     int32_t m, bool inverse, int32_t outInterleaved) {
    const size_t n = x.size() / 2;
    Floats data(2 * n);
    const std::vector<float> xr = bitReversed(x, m);
    std::memcpy(data.data(), xr.data(), xr.size() * 4);
    (inverse ? set.inverseBitReversed : set.forwardBitReversed)(data.data(), static_cast<int64_t>(n),
                                                                t.twiddles.data(), nullptr, outInterleaved);
    return std::vector<float>(data.data(), data.data() + 2 * n);
}

void expectClose(const std::vector<float>& y, const Spectrum& ref, int32_t m, const char* what) {
    const ErrorNorm e = errorNorm(y.data(), ref, static_cast<size_t>(m));
    EXPECT_LE(e.error, e.bound) << what << " n=" << (size_t{1} << m);
}

class Radix : public ::testing::TestWithParam<FftSet> {
protected:
    void SetUp() override { FFTTEST_REQUIRE(GetParam()); }
};

// Also at every size: an unaligned destination (through work) and the
// transform in place give the same bits.
TEST_P(Radix, GatheringMembersMatchTheReferenceAtEverySize) {
    const FftSet& set = GetParam();
    for (int32_t m = 6; m < set.maxNaturalOrder; ++m) {
        const size_t n = size_t{1} << m;
        const RadixTables t(set, m);
        Case& c = caseOf(m);
        Floats work(2 * n);
        OffsetArray dst(2 * n);
        for (bool inverse : {false, true}) {
            SCOPED_TRACE(std::string(inverse ? "inverse" : "forward") + " n=" + std::to_string(n));
            const std::vector<float> y = naturalResult(set, t, c.x, inverse);
            expectClose(y, c.reference(inverse), m, "aligned");
            auto run = inverse ? set.radixInverse : set.radixForward;
            run(c.x.data(), dst.place(4, c.x), static_cast<int64_t>(n), t.twiddles.data(), t.bitReverse.data(),
                work.data());
            ASSERT_TRUE(sameBits(dst.read().data(), y.data(), 2 * n)) << "unaligned";
            float* both = dst.place(12, c.x);
            run(both, both, static_cast<int64_t>(n), t.twiddles.data(), t.bitReverse.data(), work.data());
            ASSERT_TRUE(sameBits(dst.read().data(), y.data(), 2 * n)) << "in place";
            ASSERT_TRUE(dst.canariesIntact());
        }
    }
}

TEST_P(Radix, BitReversedMembersMatchTheReferenceAtEverySize) {
    const FftSet& set = GetParam();
    for (int32_t m = set.minBitReversedHalfOrder; m < set.maxBitReversedOrder; ++m) {
        const RadixTables t(set, m);
        Case& c = caseOf(m);
        expectClose(bitReversedResult(set, t, c.x, m, false, 1), c.reference(false), m, "forward");
        expectClose(bitReversedResult(set, t, c.x, m, true, 1), c.reference(true), m, "inverse");
    }
}

// Exact cases: an impulse at 0 gives ones, a constant gives n at 0 and
// zeros; an impulse at 1 gives the roots of unity (e^-i forward, e^+i
// inverse) to the float's reach; inverse after forward gives n x within the
// bound.
TEST_P(Radix, ImpulsesConstantAndRoundTrip) {
    const FftSet& set = GetParam();
    for (int32_t m = 6; m < set.maxNaturalOrder; ++m) {
        const size_t n = size_t{1} << m;
        const RadixTables t(set, m);
        for (bool inverse : {false, true}) {
            std::vector<float> impulse(2 * n, 0.0f), ones(2 * n, 0.0f), impulse1(2 * n, 0.0f);
            impulse[0] = 1.0f;
            impulse1[2] = 1.0f;
            for (size_t j = 0; j < n; ++j) ones[2 * j] = 1.0f;
            const std::vector<float> a = naturalResult(set, t, impulse, inverse);
            const std::vector<float> b = naturalResult(set, t, ones, inverse);
            const std::vector<float> r = naturalResult(set, t, impulse1, inverse);
            for (size_t k = 0; k < n; ++k) {
                ASSERT_EQ(a[2 * k], 1.0f) << "n=" << n << " k=" << k;
                ASSERT_EQ(a[2 * k + 1], 0.0f) << "n=" << n << " k=" << k;
                ASSERT_EQ(b[2 * k], k == 0 ? static_cast<float>(n) : 0.0f) << "n=" << n << " k=" << k;
                ASSERT_EQ(b[2 * k + 1], 0.0f) << "n=" << n << " k=" << k;
                const long double angle = twoPi() * static_cast<long double>(k) / static_cast<long double>(n);
                ASSERT_NEAR(r[2 * k], static_cast<double>(cosl(angle)), 2e-7) << "n=" << n << " k=" << k;
                ASSERT_NEAR(r[2 * k + 1], static_cast<double>(inverse ? sinl(angle) : -sinl(angle)), 2e-7)
                    << "n=" << n << " k=" << k;
            }
        }
        const Case& c = caseOf(m);
        const std::vector<float> back = naturalResult(set, t, naturalResult(set, t, c.x, false), true);
        Spectrum scaled(n);
        for (size_t j = 0; j < n; ++j) scaled[j] = {double(n) * c.x[2 * j], double(n) * c.x[2 * j + 1]};
        expectClose(back, scaled, m, "round trip");
    }
}

// src, dst and data 0, 4, 8, 12 and 20 bytes off a 64-byte boundary, in
// place and out of place, aligned and unaligned first-pass loads: one
// result. Work is passed only where the members may need it (an aligned
// destination apart from the source, or aligned bit-reversed data, must
// not touch it).
TEST_P(Radix, ResultsDoNotDependOnAlignmentOrBuffers) {
    const FftSet& set = GetParam();
    const size_t offsets[] = {0, 4, 8, 12, 20};
    for (int32_t m : kPathSizes) {
        const size_t n = size_t{1} << m;
        const RadixTables t(set, m);
        const Case& c = caseOf(m);
        Floats work(2 * n);
        OffsetArray src(2 * n), dst(2 * n);
        for (bool inverse : {false, true}) {
            SCOPED_TRACE(std::string(inverse ? "inverse" : "forward") + " n=" + std::to_string(n));
            if (m < set.maxNaturalOrder) {
                const std::vector<float> ref = naturalResult(set, t, c.x, inverse);
                auto run = inverse ? set.radixInverse : set.radixForward;
                for (size_t so : offsets) {
                    for (size_t dof : offsets) {
                        const float* in = src.place(so, c.x);
                        run(in, dst.place(dof, c.x), static_cast<int64_t>(n), t.twiddles.data(), t.bitReverse.data(),
                            dof == 0 ? nullptr : work.data());
                        ASSERT_EQ(firstDifference(dst.read().data(), ref.data(), 2 * n), 2 * n) << "src " << so << " dst " << dof;
                        ASSERT_TRUE(sameBits(src.read().data(), c.x.data(), 2 * n)) << "src written";
                        ASSERT_TRUE(src.canariesIntact() && dst.canariesIntact());
                    }
                    float* both = dst.place(so, c.x);
                    run(both, both, static_cast<int64_t>(n), t.twiddles.data(), t.bitReverse.data(), work.data());
                    ASSERT_EQ(firstDifference(dst.read().data(), ref.data(), 2 * n), 2 * n) << "in place at " << so;
                    ASSERT_TRUE(dst.canariesIntact());
                }
            }
            if (m < set.minBitReversedHalfOrder) continue;
            const std::vector<float> xr = bitReversed(c.x, m);
            for (int32_t interleaved : {1, 0}) {
                const std::vector<float> ref = bitReversedResult(set, t, c.x, m, inverse, interleaved);
                for (size_t off : offsets) {
                    (inverse ? set.inverseBitReversed : set.forwardBitReversed)(
                        dst.place(off, xr), static_cast<int64_t>(n), t.twiddles.data(), off == 0 ? nullptr : work.data(),
                        interleaved);
                    ASSERT_EQ(firstDifference(dst.read().data(), ref.data(), 2 * n), 2 * n)
                        << "bit-reversed at " << off << " interleaved " << interleaved;
                    ASSERT_TRUE(dst.canariesIntact());
                }
            }
        }
    }
}

// Bit-reversed input with interleaved output gives the gathering member's
// bits, aligned or not; any other outInterleaved the same values in the
// set's planar layout (per unit of `lanes` values their real parts, then
// their imaginary parts).
TEST_P(Radix, BitReversedMembersGiveTheGatheringResultInterleavedAndPlanar) {
    const FftSet& set = GetParam();
    const size_t lanes = static_cast<size_t>(set.lanes);
    for (int32_t m = set.minBitReversedHalfOrder; m < set.maxNaturalOrder; ++m) {
        const size_t n = size_t{1} << m;
        const RadixTables t(set, m);
        const Case& c = caseOf(m);
        for (bool inverse : {false, true}) {
            SCOPED_TRACE(std::string(inverse ? "inverse" : "forward") + " n=" + std::to_string(n));
            const std::vector<float> natural = naturalResult(set, t, c.x, inverse);
            const std::vector<float> interleaved = bitReversedResult(set, t, c.x, m, inverse, 1);
            ASSERT_EQ(firstDifference(interleaved.data(), natural.data(), 2 * n), 2 * n);
            {
                Floats work(2 * n);
                OffsetArray data(2 * n);
                (inverse ? set.inverseBitReversed : set.forwardBitReversed)(
                    data.place(20, bitReversed(c.x, m)), static_cast<int64_t>(n), t.twiddles.data(), work.data(), 1);
                ASSERT_EQ(firstDifference(data.read().data(), natural.data(), 2 * n), 2 * n) << "unaligned";
                ASSERT_TRUE(data.canariesIntact());
            }
            for (int32_t layout : {0, 2, -1}) {
                if (m > std::max(11, set.minBitReversedHalfOrder) && layout != 0) continue;
                const std::vector<float> planar = bitReversedResult(set, t, c.x, m, inverse, layout);
                for (size_t u = 0; u < n / lanes; ++u) {
                    for (size_t l = 0; l < lanes; ++l) {
                        ASSERT_EQ(bits(planar[2 * lanes * u + l]), bits(natural[2 * (lanes * u + l)])) << "unit " << u;
                        ASSERT_EQ(bits(planar[2 * lanes * u + lanes + l]), bits(natural[2 * (lanes * u + l) + 1]))
                            << "unit " << u;
                    }
                }
            }
        }
    }
}

// Read-only pages of floats ending at an inaccessible page.
class ReadOnlyAtGuard {
public:
    explicit ReadOnlyAtGuard(const std::vector<float>& v) : region_(v.size() * 4) {
        p_ = reinterpret_cast<float*>(region_.endingAtGuard(v.size() * 4));
        std::memcpy(p_, v.data(), v.size() * 4);
        mprotect(region_.base(), region_.size(), PROT_READ);
    }
    ~ReadOnlyAtGuard() { mprotect(region_.base(), region_.size(), PROT_READ | PROT_WRITE); }
    const float* data() const { return p_; }

private:
    GuardedRegion region_;
    float* p_;
};

// The twiddle table of 8n - 32 bytes and the bit-reversal table of n/4 + 1
// entries end at a guard page, src is read-only, work is null: the results
// are those of ordinary buffers (a read past either table would fault).
TEST_P(Radix, TablesAreReadToTheirEndAndNoFurther) {
    const FftSet& set = GetParam();
    for (int32_t m = 6; m < std::max(set.maxNaturalOrder, set.maxBitReversedOrder); ++m) {
        const size_t n = size_t{1} << m;
        const RadixTables t(set, m);
        const Case& c = caseOf(m);
        GuardedRegion twRegion(8 * n), brRegion(t.bitReverse.size() * 4);
        float* tw = reinterpret_cast<float*>(twRegion.endingAtGuard(8 * n - 32));
        std::memcpy(tw, t.twiddles.data(), 8 * n - 32);
        int32_t* br = reinterpret_cast<int32_t*>(brRegion.endingAtGuard(t.bitReverse.size() * 4));
        std::memcpy(br, t.bitReverse.data(), t.bitReverse.size() * 4);
        const ReadOnlyAtGuard src(c.x);
        for (bool inverse : {false, true}) {
            SCOPED_TRACE(std::string(inverse ? "inverse" : "forward") + " n=" + std::to_string(n));
            if (m < set.maxNaturalOrder) {
                Floats dst(2 * n);
                (inverse ? set.radixInverse : set.radixForward)(src.data(), dst.data(), static_cast<int64_t>(n), tw,
                                                                br, nullptr);
                const std::vector<float> ref = naturalResult(set, t, c.x, inverse);
                ASSERT_TRUE(sameBits(dst.data(), ref.data(), 2 * n));
            }
            if (m < set.minBitReversedHalfOrder || m >= set.maxBitReversedOrder) continue;
            const std::vector<float> ref = bitReversedResult(set, t, c.x, m, inverse, 1);
            const std::vector<float> xr = bitReversed(c.x, m);
            Floats data(2 * n);
            std::memcpy(data.data(), xr.data(), 8 * n);
            (inverse ? set.inverseBitReversed : set.forwardBitReversed)(data.data(), static_cast<int64_t>(n), tw,
                                                                        nullptr, 1);
            ASSERT_TRUE(sameBits(data.data(), ref.data(), 2 * n));
        }
    }
}

// H = 16: one step, bin 8 its own partner; the forward split of Z_k = i
// gives (cos, -sin) of 2 pi k / 32, the inverse split undoes the forward one
// up to the factor 2.
TEST_P(Radix, RealSplitOfTheSmallestSize) {
    const FftSet& set = GetParam();
    const SplitTables tables(set, 5);
    std::vector<float> z(32, 0.0f);
    for (int k = 1; k < 16; ++k)
        z[static_cast<size_t>(2 * k + 1)] = 1.0f;
    set.splitForward(z.data(), 16, tables.forward.data());
    for (int k = 1; k < 16; ++k) {
        ASSERT_NEAR(z[static_cast<size_t>(2 * k)], (double)cosl(twoPi() * k / 32.0L), 1e-7) << k;
        ASSERT_NEAR(z[static_cast<size_t>(2 * k + 1)], (double)-sinl(twoPi() * k / 32.0L), 1e-7) << k;
    }
    std::vector<float> back(32, 0.0f);
    set.splitInverse(z.data(), back.data(), 16, tables.inverse.data());
    for (int k = 1; k < 16; ++k) {
        ASSERT_NEAR(back[static_cast<size_t>(2 * k)], 0.0, 1e-6) << k;
        ASSERT_NEAR(back[static_cast<size_t>(2 * k + 1)], 2.0, 1e-6) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, Radix, ::testing::ValuesIn(fftSets()), fftSetName);

// Where the two sets build byte-identical twiddle tables their plans agree,
// and then the kernels agree bit for bit. Derived over every order both
// serve; the plans meet at orders 7, 12, 15 and 17.
TEST(RadixAcrossSets, Sse41AndSse3AgreeWhereTheirPlansAgree) {
    FFTTEST_REQUIRE(sse41());
    std::vector<int32_t> agreeing;
    for (int32_t order = 7; order <= sse3().maxBitReversedOrder; ++order) {
        const int32_t m = order - 1;
        const size_t n = size_t{1} << m;
        const RadixTables a(sse41(), m), b(sse3(), m);
        if (!sameBits(a.twiddles.data(), b.twiddles.data(), 2 * n - 8)) {
            continue;
        }
        agreeing.push_back(order);
        const Case& c = caseOf(m);
        for (bool inverse : {false, true}) {
            SCOPED_TRACE(std::string(inverse ? "inverse" : "forward") + " order " + std::to_string(order));
            const std::vector<float> y41 = naturalResult(sse41(), a, c.x, inverse);
            const std::vector<float> y3 = order <= sse3().maxNaturalOrder
                                              ? naturalResult(sse3(), b, c.x, inverse)
                                              : bitReversedResult(sse3(), b, c.x, m, inverse, 1);
            ASSERT_EQ(firstDifference(y41.data(), y3.data(), 2 * n), 2 * n);
        }
    }
    EXPECT_EQ(agreeing, (std::vector<int32_t>{7, 12, 15, 17}));
}

} // namespace
} // namespace ffttest
