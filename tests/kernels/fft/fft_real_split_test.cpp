// Real splits of every set: the forward split of a complex DFT gives the
// packed real spectrum, the inverse split followed by the inverse complex
// DFT gives N x (double library transforms as oracles, both table forms);
// the two-level forms against the split formula in double; the same bits at
// every data offset, in place or not; the radix kernels and the splits
// together make the real FFT; Sse41 and Sse3 alike where both use one
// level.

#include <gtest/gtest.h>

#include "tests/kernels/fft/fft_set_support.h"

namespace ffttest {
namespace {

using cd = std::complex<double>;

// Complex DFT of n points in double, from interleaved values.
std::vector<cd> complexDft(const std::vector<double>& z, bool inverse) {
    const size_t n = z.size() / 2;
    fftw_complex* in = fftw_alloc_complex(n);
    fftw_complex* out = fftw_alloc_complex(n);
    for (size_t j = 0; j < n; ++j) {
        in[j][0] = z[2 * j];
        in[j][1] = z[2 * j + 1];
    }
    fftw_plan plan = fftw_plan_dft_1d(static_cast<int>(n), in, out, inverse ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_execute(plan);
    std::vector<cd> r(n);
    for (size_t k = 0; k < n; ++k) r[k] = {out[k][0], out[k][1]};
    fftw_destroy_plan(plan);
    fftw_free(in);
    fftw_free(out);
    return r;
}

// Packed real spectrum of x in double: X[0], X[N/2], then Re, Im of bins 1 ..
// N/2 - 1.
std::vector<double> packedSpectrum(const std::vector<float>& x) {
    const size_t n = x.size();
    std::vector<double> in(x.begin(), x.end());
    std::vector<fftw_complex> out(n / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in.data(), out.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<double> p(n);
    p[0] = out[0][0];
    p[1] = out[n / 2][0];
    for (size_t k = 1; k < n / 2; ++k) {
        p[2 * k] = out[k][0];
        p[2 * k + 1] = out[k][1];
    }
    return p;
}

// ||y - ref||_2 <= 3 (L + 2) 2^-24 ||ref||_2 over floats [from, to).
void expectNear(const float* y, const std::vector<double>& ref, size_t from, size_t to, int32_t order, const char* what) {
    double e = 0, r = 0;
    for (size_t i = from; i < to; ++i) {
        e += (y[i] - ref[i]) * (y[i] - ref[i]);
        r += ref[i] * ref[i];
    }
    EXPECT_LE(std::sqrt(e), 3.0 * (order + 2) * std::ldexp(1.0, -24) * std::sqrt(r)) << what << " order " << order;
}

std::vector<float> rounded(const std::vector<double>& v) { return std::vector<float>(v.begin(), v.end()); }

class Split : public ::testing::TestWithParam<FftSet> {
protected:
    void SetUp() override { FFTTEST_REQUIRE(GetParam()); }
    // Orders checked against the library transform (the one-level form; the
    // two-level form is checked against the formula).
    static std::vector<int32_t> orders() {
        std::vector<int32_t> o;
        for (int32_t order = 5; order <= 16; ++order) o.push_back(order);
        return o;
    }
};

// Forward: the complex DFT of the sample pairs with bin 0 turned into DC
// and Nyquist, split, is the packed real spectrum.
TEST_P(Split, ForwardSplitOfTheComplexDftIsTheRealSpectrum) {
    const FftSet& set = GetParam();
    for (int32_t order : orders()) {
        const size_t n = size_t{1} << order;
        const SplitTables t(set, order);
        const std::vector<float> x = randomFloats(n, static_cast<uint32_t>(order));
        const std::vector<cd> z = complexDft(std::vector<double>(x.begin(), x.end()), false);
        Floats data(n);
        data.data()[0] = static_cast<float>(z[0].real() + z[0].imag());
        data.data()[1] = static_cast<float>(z[0].real() - z[0].imag());
        for (size_t k = 1; k < n / 2; ++k) {
            data.data()[2 * k] = static_cast<float>(z[k].real());
            data.data()[2 * k + 1] = static_cast<float>(z[k].imag());
        }
        set.splitForward(data.data(), static_cast<int32_t>(n / 2), t.forward.data());
        expectNear(data.data(), packedSpectrum(x), 0, n, order, "forward split");
    }
}

// Inverse: the split of a packed spectrum (DC and Nyquist combined first),
// transformed back by the inverse complex DFT, is N times the samples.
TEST_P(Split, InverseSplitThenInverseComplexDftIsNTimesTheSignal) {
    const FftSet& set = GetParam();
    for (int32_t order : orders()) {
        const size_t n = size_t{1} << order;
        const SplitTables t(set, order);
        const std::vector<float> x = randomFloats(n, static_cast<uint32_t>(order) + 100);
        const std::vector<float> packed = rounded(packedSpectrum(x));
        Floats dst(n);
        dst.data()[0] = packed[0] + packed[1];
        dst.data()[1] = packed[0] - packed[1];
        set.splitInverse(packed.data(), dst.data(), static_cast<int32_t>(n / 2), t.inverse.data());
        const std::vector<cd> back = complexDft(std::vector<double>(dst.data(), dst.data() + n), true);
        std::vector<float> y(n);
        std::vector<double> expected(n);
        for (size_t j = 0; j < n / 2; ++j) {
            y[2 * j] = static_cast<float>(back[j].real());
            y[2 * j + 1] = static_cast<float>(back[j].imag());
        }
        for (size_t j = 0; j < n; ++j) expected[j] = static_cast<double>(n) * x[j];
        expectNear(y.data(), expected, 0, n, order, "inverse split");
    }
}

// The two-level form (from order 19 in Avx and Sse3, 21 in Sse41) on arbitrary data against the split formula in double with
// exact weights: X[k] = (Z[k] + conj Z[m]) / 2 - i/2 W (Z[k] - conj Z[m])
// forward and Z'[k] = (X[k] + conj X[m]) + i conj W (X[k] - conj X[m])
// inverse, W = e^{-2 pi i k / N}, m = N/2 - k.
TEST_P(Split, TwoLevelFormFollowsTheFormula) {
    const FftSet& set = GetParam();
    for (int32_t order : {set.twoLevelOrder}) {
        const size_t n = size_t{1} << order, count = n / 2;
        const SplitTables t(set, order);
        const std::vector<float> z = randomFloats(n, 77);
        std::vector<double> fwd(n, 0.0), inv(n, 0.0);
        const long double pi = 3.141592653589793238462643383279502884L;
        for (size_t k = 1; k < count; ++k) {
            const size_t m = count - k;
            const cd a(z[2 * k], z[2 * k + 1]), b(z[2 * m], z[2 * m + 1]);
            const long double th = 2 * pi * static_cast<long double>(k) / static_cast<long double>(n);
            const cd w(std::cos(static_cast<double>(th)), -std::sin(static_cast<double>(th)));
            const cd i(0, 1);
            const cd f = (a + std::conj(b)) / 2.0 - i / 2.0 * w * (a - std::conj(b));
            const cd v = (a + std::conj(b)) + i * std::conj(w) * (a - std::conj(b));
            fwd[2 * k] = f.real();
            fwd[2 * k + 1] = f.imag();
            inv[2 * k] = v.real();
            inv[2 * k + 1] = v.imag();
        }
        Floats data(n), dst(n);
        std::memcpy(data.data(), z.data(), n * 4);
        set.splitForward(data.data(), static_cast<int32_t>(count), t.forward.data());
        expectNear(data.data(), fwd, 2, n, order, "forward");
        set.splitInverse(z.data(), dst.data(), static_cast<int32_t>(count), t.inverse.data());
        expectNear(dst.data(), inv, 2, n, order, "inverse");
    }
}

// Data, src and dst 0, 4, 8 or 12 bytes off 16, in place or apart: the same
// bits; bins 0 (the caller's) untouched.
TEST_P(Split, ResultsDoNotDependOnAlignmentOrPlace) {
    const FftSet& set = GetParam();
    for (int32_t order : {5, 6, 7, 12, set.twoLevelOrder}) {
        const std::vector<size_t> offsets =
            order < set.twoLevelOrder ? std::vector<size_t>{4, 8, 12} : std::vector<size_t>{12};
        const size_t n = size_t{1} << order;
        SCOPED_TRACE("order " + std::to_string(order));
        const SplitTables t(set, order);
        const std::vector<float> x = randomFloats(n, static_cast<uint32_t>(order) + 200);
        Floats ref(n), refInv(n);
        std::memcpy(ref.data(), x.data(), n * 4);
        set.splitForward(ref.data(), static_cast<int32_t>(n / 2), t.forward.data());
        set.splitInverse(x.data(), refInv.data(), static_cast<int32_t>(n / 2), t.inverse.data());
        ASSERT_EQ(bits(ref.data()[0]), bits(x[0]));
        ASSERT_EQ(bits(ref.data()[1]), bits(x[1]));
        OffsetArray data(n), src(n), dst(n);
        for (size_t off : offsets) {
            set.splitForward(data.place(off, x), static_cast<int32_t>(n / 2), t.forward.data());
            ASSERT_TRUE(sameBits(data.read().data(), ref.data(), n)) << "forward at " << off;
            ASSERT_TRUE(data.canariesIntact());
            for (size_t dof : {off, (off + 4) % 16}) {
                set.splitInverse(src.place(off, x), dst.place(dof, std::vector<float>(n, 0.0f)),
                                 static_cast<int32_t>(n / 2), t.inverse.data());
                ASSERT_EQ(firstDifference(dst.read().data() + 2, refInv.data() + 2, n - 2), n - 2)
                    << "inverse src " << off << " dst " << dof;
                ASSERT_TRUE(sameBits(src.read().data(), x.data(), n));
                ASSERT_TRUE(src.canariesIntact() && dst.canariesIntact());
            }
            float* both = data.place(off, x);
            set.splitInverse(both, both, static_cast<int32_t>(n / 2), t.inverse.data());
            ASSERT_EQ(firstDifference(data.read().data() + 2, refInv.data() + 2, n - 2), n - 2) << "inverse in place at " << off;
        }
    }
}

// The radix kernel, the DC and Nyquist butterfly and the split make the
// real FFT; back the other way it returns N x.
TEST_P(Split, WithTheRadixKernelsTheyMakeTheRealTransform) {
    const FftSet& set = GetParam();
    for (int32_t order : {7, 12, set.maxNaturalOrder}) {
        const size_t n = size_t{1} << order;
        const RadixTables r(set, order - 1);
        const SplitTables t(set, order);
        const std::vector<float> x = randomFloats(n, static_cast<uint32_t>(order) + 300);
        Floats dst(n), work(n);
        set.radixForward(x.data(), dst.data(), static_cast<int64_t>(n / 2), r.twiddles.data(), r.bitReverse.data(),
                         nullptr);
        const float re = dst.data()[0], im = dst.data()[1];
        dst.data()[0] = re + im;
        dst.data()[1] = re - im;
        set.splitForward(dst.data(), static_cast<int32_t>(n / 2), t.forward.data());
        expectNear(dst.data(), packedSpectrum(x), 0, n, order, "real forward");

        const std::vector<float> packed(dst.data(), dst.data() + n);
        dst.data()[0] = packed[0] + packed[1];
        dst.data()[1] = packed[0] - packed[1];
        set.splitInverse(packed.data(), dst.data(), static_cast<int32_t>(n / 2), t.inverse.data());
        set.radixInverse(dst.data(), dst.data(), static_cast<int64_t>(n / 2), r.twiddles.data(), r.bitReverse.data(),
                         work.data());
        std::vector<double> expected(n);
        for (size_t j = 0; j < n; ++j) expected[j] = static_cast<double>(n) * x[j];
        expectNear(dst.data(), expected, 0, n, order, "real round trip");
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, Split, ::testing::ValuesIn(fftSets()), fftSetName);

// Pair order with the SSE3 complex products and quad order with SSE2 give
// the same bits wherever both sets use the one-level table.
TEST(SplitAcrossSets, Sse41AndSse3AgreeAtEveryOneLevelOrder) {
    FFTTEST_REQUIRE(sse41());
    for (int32_t order = 5; order < sse3().twoLevelOrder; ++order) {
        const size_t n = size_t{1} << order;
        SCOPED_TRACE("order " + std::to_string(order));
        const SplitTables a(sse41(), order), b(sse3(), order);
        const std::vector<float> x = randomFloats(n, static_cast<uint32_t>(order) + 400);
        Floats fa(n), fb(n), ia(n), ib(n);
        std::memcpy(fa.data(), x.data(), n * 4);
        std::memcpy(fb.data(), x.data(), n * 4);
        sse41().splitForward(fa.data(), static_cast<int32_t>(n / 2), a.forward.data());
        sse3().splitForward(fb.data(), static_cast<int32_t>(n / 2), b.forward.data());
        ASSERT_EQ(firstDifference(fa.data(), fb.data(), n), n);
        sse41().splitInverse(x.data(), ia.data(), static_cast<int32_t>(n / 2), a.inverse.data());
        sse3().splitInverse(x.data(), ib.data(), static_cast<int32_t>(n / 2), b.inverse.data());
        ASSERT_EQ(firstDifference(ia.data(), ib.data(), n), n);
    }
}

} // namespace
} // namespace ffttest
