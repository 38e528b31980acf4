#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// A double-precision model of the converter's filter, evaluated directly from
// its definition (no tables, no time register): output k sits at input time
// k / ratio, the history before the stream is zeros.
namespace varnel::test {

struct ResampleReference {
    int32_t quality = 6;
    double cutoff = 0.0;
    double dt = 0.0;     // input frames per output frame
    double step = 0.0;   // table entries per input frame
    double gain = 0.0;
    int32_t length = 0;  // entries of one wing

    ResampleReference(float inRate, float outRate, int32_t q = 6) : quality(q)
    {
        const float factor = outRate / inRate;
        cutoff = static_cast<float>(0.9 + q * 0.025 * 0.03125);
        dt = static_cast<double>(1.0f / factor);
        step = factor >= 1.0f ? 256.0 : std::round(static_cast<double>(factor) * 32768.0) / 128.0;
        gain = factor < 1.0f ? static_cast<double>(0.99f * factor) : static_cast<double>(0.99f);
        length = q * 256;
    }

    static double besselI0(double x)
    {
        double sum = 1.0;
        double term = 1.0;
        for (int k = 1; term >= sum * 1e-21; ++k) {
            const double a = x / 2.0 / k;
            term *= a * a;
            sum += term;
        }
        return sum;
    }

    // The wing at a (fractional) table entry e.
    double wing(double e) const
    {
        const double pi = 3.14159265358979323846;
        const double r = e / (length - 1);
        const double window = besselI0(9.0 * std::sqrt(std::fmax(0.0, 1.0 - r * r))) / besselI0(9.0);
        const double x = e / 256.0;
        const double s = x == 0.0 ? cutoff : std::sin(pi * x * cutoff) / (pi * x);
        return window * s;
    }

    // Input frames the right wing reaches past the output's frame.
    double reach() const { return (length - 1) / step + 1.0; }

    // Output k of the stream x (frames before 0 are zeros; x must reach far
    // enough: see reach()).
    double output(const std::vector<float>& x, int64_t k) const
    {
        const double t = static_cast<double>(k) * dt;
        const int64_t n0 = static_cast<int64_t>(std::floor(t));
        double sum = 0.0;
        // The left wing holds the frame under the time; its last entry is
        // held flat up to the wing's end.
        for (int64_t n = n0; n >= 0; --n) {
            const double e = (t - static_cast<double>(n)) * step;
            if (e >= length)
                break;
            sum += wing(std::fmin(e, length - 1.0)) * x[n];
        }
        for (int64_t n = n0 + 1; n < static_cast<int64_t>(x.size()); ++n) {
            const double e = (static_cast<double>(n) - t) * step;
            if (e >= length - 1)
                break;
            sum += wing(e) * x[n];
        }
        return sum * gain;
    }

    // Whether output k needs only frames below frames.
    bool covered(int64_t k, int64_t frames) const
    {
        return std::floor(static_cast<double>(k) * dt) + reach() < static_cast<double>(frames);
    }
};

} // namespace varnel::test
