#pragma once

// Scalar models of the documented summation orders, lane by lane, as the
// oracle of the statistics kernels. They follow the written order, not the
// kernels' code.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kerneltest {

// Arrays may start at any byte: read elements through memcpy.
inline float at(const float* p, size_t i) {
    float f;
    std::memcpy(&f, p + i, 4);
    return f;
}

inline size_t headElements(const float* p, size_t align) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return ((align - (a & (align - 1))) & (align - 1)) / 4;
}

using Term = float (*)(float);
inline float identityTerm(float x) { return x; }
inline float squareTerm(float x) { return x * x; }

// Avx blocked sum (src 4-byte aligned): head in single precision into lane 0
// of a 4-lane double total; blocks of 8192 in four 8-lane accumulators, 32
// per step, then 16, 8, 4, 2, 1 from lane 0; (a0 + a2) + (a1 + a3), both
// halves widened into the total; lanes (0 + 2) + (1 + 3).
inline double avxBlockedSum(const float* s, size_t n, Term f) {
    size_t head = headElements(s, 32);
    if (head > n) head = n;
    float h = 0.0f;
    for (size_t i = 0; i < head; ++i) h = h + f(at(s, i));
    double t[4] = {h, 0, 0, 0};
    for (size_t i = head; i < n; i += 8192) {
        const size_t count = n - i < 8192 ? n - i : 8192;
        const float* b = s + i;
        float a[4][8] = {};
        size_t j = 0;
        for (; j + 32 <= count; j += 32)
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 8; ++l) a[k][l] = a[k][l] + f(at(b, j + 8 * k + l));
        if (j + 16 <= count) {
            for (int l = 0; l < 8; ++l) a[0][l] = a[0][l] + f(at(b, j + l));
            for (int l = 0; l < 8; ++l) a[1][l] = a[1][l] + f(at(b, j + 8 + l));
            j += 16;
        }
        for (int width : {8, 4, 2, 1}) {
            if (j + width <= count) {
                for (int l = 0; l < width; ++l) a[0][l] = a[0][l] + f(at(b, j + l));
                j += width;
            }
        }
        float c[8];
        for (int l = 0; l < 8; ++l) c[l] = (a[0][l] + a[2][l]) + (a[1][l] + a[3][l]);
        for (int l = 0; l < 4; ++l) t[l] = t[l] + c[l];
        for (int l = 0; l < 4; ++l) t[l] = t[l] + c[l + 4];
    }
    return (t[0] + t[2]) + (t[1] + t[3]);
}

// Sse41/Sse3 blocked mean sum: head in double to 16 bytes; blocks of
// 32768 (at least one) in four 4-lane accumulators, 16 per step, then 4, 2,
// 1 from lane 0 into the first; combined as (a0 + a2) + (a1 + a3); lanes
// 0 + 2 and 1 + 3 widened into a 2-lane double total.
inline double sseBlockedSum(const float* s, size_t n) {
    size_t i = 0;
    double h = 0.0;
    for (; i < n && (reinterpret_cast<uintptr_t>(s + i) & 15) != 0; ++i) h += at(s, i);
    double t[2] = {h, 0.0};
    do {
        const size_t count = n - i < 32768 ? n - i : 32768;
        const float* b = s + i;
        float a[4][4] = {};
        size_t j = 0;
        for (; j + 16 <= count; j += 16)
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l) a[k][l] = a[k][l] + at(b, j + 4 * k + l);
        for (; j + 4 <= count; j += 4)
            for (int l = 0; l < 4; ++l) a[0][l] = a[0][l] + at(b, j + l);
        for (int width : {2, 1}) {
            if (j + width <= count) {
                for (int l = 0; l < width; ++l) a[0][l] = a[0][l] + at(b, j + l);
                j += width;
            }
        }
        float v[4];
        for (int l = 0; l < 4; ++l) v[l] = (a[0][l] + a[2][l]) + (a[1][l] + a[3][l]);
        t[0] = t[0] + static_cast<double>(v[0] + v[2]);
        t[1] = t[1] + static_cast<double>(v[1] + v[3]);
        i += count;
    } while (i < n);
    return t[0] + t[1];
}

// Sse41/Sse3 blocked sums for the deviation (src 4-byte aligned): head in
// double to 16 bytes; blocks of 1024 in two 4-lane single accumulators per
// sum, 8 per step, then 4, 2, 1 from lane 0; each folded by horizontal adds.
inline void sseBlockedSums(const float* s, size_t n, double* sx, double* sxx) {
    size_t i = 0;
    double hx = 0, hq = 0;
    for (; i < n && (reinterpret_cast<uintptr_t>(s + i) & 15) != 0; ++i) {
        hx += at(s, i);
        hq += static_cast<double>(at(s, i)) * at(s, i);
    }
    while (i < n) {
        const size_t count = n - i < 1024 ? n - i : 1024;
        const float* b = s + i;
        float x[2][4] = {}, q[2][4] = {};
        size_t j = 0;
        for (; j + 8 <= count; j += 8)
            for (int k = 0; k < 2; ++k)
                for (int l = 0; l < 4; ++l) {
                    x[k][l] = x[k][l] + at(b, j + 4 * k + l);
                    q[k][l] = q[k][l] + at(b, j + 4 * k + l) * at(b, j + 4 * k + l);
                }
        for (int width : {4, 2, 1}) {
            if (j + width <= count) {
                for (int l = 0; l < width; ++l) {
                    x[0][l] = x[0][l] + at(b, j + l);
                    q[0][l] = q[0][l] + at(b, j + l) * at(b, j + l);
                }
                j += width;
            }
        }
        auto fold = [](float (*a)[4]) {
            float v[4];
            for (int l = 0; l < 4; ++l) v[l] = a[0][l] + a[1][l];
            return (v[0] + v[1]) + (v[2] + v[3]);
        };
        hx = hx + static_cast<double>(fold(x));
        hq = hq + static_cast<double>(fold(q));
        i += count;
    }
    *sx = hx;
    *sxx = hq;
}

// Sum of squares in single precision in eight lanes (every set).
inline float normSquares(const float* s, size_t n) {
    float a[2][4] = {};
    size_t i = 0;
    if ((reinterpret_cast<uintptr_t>(s) & 3) == 0) {
        const size_t head = headElements(s, 16);
        if (head > 0 && n > head) {
            if (head & 2) {
                a[0][0] = a[0][0] + at(s, 0) * at(s, 0);
                a[0][1] = a[0][1] + at(s, 1) * at(s, 1);
                i = 2;
            }
            if (head & 1) {
                a[0][0] = a[0][0] + at(s, i) * at(s, i);
                ++i;
            }
        }
    }
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 2; ++k)
            for (int l = 0; l < 4; ++l) a[k][l] = a[k][l] + at(s, i + 4 * k + l) * at(s, i + 4 * k + l);
    for (int width : {4, 2, 1}) {
        if (i + width <= n) {
            for (int l = 0; l < width; ++l) a[0][l] = a[0][l] + at(s, i + l) * at(s, i + l);
            i += width;
        }
    }
    float v[4];
    for (int l = 0; l < 4; ++l) v[l] = a[0][l] + a[1][l];
    return (v[0] + v[2]) + (v[1] + v[3]);
}

inline float meanOf(double sum, size_t n) {
    return static_cast<float>(static_cast<double>(static_cast<float>(sum)) / static_cast<double>(n));
}

inline float deviationOf(double sx, double sxx, size_t n) {
    const double dn = static_cast<double>(n);
    const double v = dn * sxx - sx * sx;
    return v > 0 ? static_cast<float>(std::sqrt(v / ((dn - 1) * dn))) : 0.0f;
}

} // namespace kerneltest
