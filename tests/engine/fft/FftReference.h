#pragma once

#include <fftw3.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace varnel::testing {

using Spectrum = std::vector<std::complex<double>>;

// Bins 0 to n/2 of X[k] = sum x[j] e^(-2 pi i jk / n), in double precision,
// summed directly.
inline Spectrum directDft(const std::vector<double>& x)
{
    const size_t n = x.size();
    std::vector<double> c(n), s(n);
    for (size_t m = 0; m < n; ++m) {
        c[m] = std::cos(2.0 * M_PI * double(m) / double(n));
        s[m] = std::sin(2.0 * M_PI * double(m) / double(n));
    }
    Spectrum X(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k) {
        double re = 0.0, im = 0.0;
        for (size_t j = 0; j < n; ++j) {
            const size_t m = (j * k) % n;
            re += x[j] * c[m];
            im -= x[j] * s[m];
        }
        X[k] = {re, im};
    }
    return X;
}

// The same bins from the double-precision library transform.
inline Spectrum libraryDft(const std::vector<double>& x)
{
    const int n = static_cast<int>(x.size());
    std::vector<double> in(x);
    std::vector<fftw_complex> out(static_cast<size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data(), out.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    Spectrum X(static_cast<size_t>(n / 2 + 1));
    for (size_t k = 0; k < X.size(); ++k)
        X[k] = {out[k][0], out[k][1]};
    return X;
}

// Bin k of a packed spectrum: DC and Nyquist in floats 0 and 1.
inline std::complex<double> packedBin(const float* packed, int32_t n, int32_t k)
{
    if (k == 0)
        return packed[0];
    if (k == n / 2)
        return packed[1];
    return {packed[2 * k], packed[2 * k + 1]};
}

// Largest bin error, against the scale a single-precision transform of
// log2(n) stages can reach on data of this energy.
struct SpectrumError {
    double maxError;
    double bound;
};

inline SpectrumError compareSpectrum(const float* packed, const Spectrum& ref,
                                     const std::vector<double>& x)
{
    const int32_t n = static_cast<int32_t>(x.size());
    double energy = 0.0;
    for (double v : x)
        energy += v * v;
    SpectrumError e{0.0, 2e-7 * std::log2(double(n)) * std::sqrt(energy) + 1e-30};
    for (int32_t k = 0; k <= n / 2; ++k)
        e.maxError = std::max(e.maxError, std::abs(packedBin(packed, n, k) - ref[size_t(k)]));
    return e;
}

inline std::vector<float> randomBlock(int32_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(static_cast<size_t>(n));
    for (float& x : v)
        x = dist(rng);
    return v;
}

} // namespace varnel::testing
