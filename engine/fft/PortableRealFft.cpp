#include "engine/fft/PortableRealFft.h"

#include <cmath>
#include <utility>

namespace varnel {

namespace {

struct Twiddle {
    float re;
    float im;
};

int32_t log2Exact(int32_t n)
{
    int32_t bits = 0;
    while ((int32_t(1) << (bits + 1)) <= n)
        ++bits;
    return bits;
}

// y = w * (re, im), stored at a[j], a[j + 1].
void storeProduct(float* a, int32_t j, Twiddle w, float re, float im)
{
    a[j] = w.re * re - w.im * im;
    a[j + 1] = w.re * im + w.im * re;
}

// The sums and differences of the four complex values of a radix-4 butterfly.
struct Radix4 {
    float x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i;
};

Radix4 radix4Inputs(const float* a, int32_t j, int32_t l)
{
    const int32_t j1 = j + l, j2 = j1 + l, j3 = j2 + l;
    return {a[j] + a[j1],   a[j + 1] + a[j1 + 1], a[j] - a[j1],   a[j + 1] - a[j1 + 1],
            a[j2] + a[j3], a[j2 + 1] + a[j3 + 1], a[j2] - a[j3], a[j2 + 1] - a[j3 + 1]};
}

void butterfly(float* a, int32_t j, int32_t l, Twiddle w1, Twiddle w2, Twiddle w3)
{
    const Radix4 x = radix4Inputs(a, j, l);
    a[j] = x.x0r + x.x2r;
    a[j + 1] = x.x0i + x.x2i;
    storeProduct(a, j + 2 * l, w2, x.x0r - x.x2r, x.x0i - x.x2i);
    storeProduct(a, j + l, w1, x.x1r - x.x3i, x.x1i + x.x3r);      // x1 + i x3
    storeProduct(a, j + 3 * l, w3, x.x1r + x.x3i, x.x1i - x.x3r);  // x1 - i x3
}

// The last radix-4 pass has no twiddles; the backward transform stores the
// conjugates of its outputs.
void lastButterfly(float* a, int32_t j, int32_t l, float imSign)
{
    const Radix4 x = radix4Inputs(a, j, l);
    const int32_t j1 = j + l, j2 = j1 + l, j3 = j2 + l;
    a[j] = x.x0r + x.x2r;
    a[j + 1] = imSign * (x.x0i + x.x2i);
    a[j2] = x.x0r - x.x2r;
    a[j2 + 1] = imSign * (x.x0i - x.x2i);
    a[j1] = x.x1r - x.x3i;
    a[j1 + 1] = imSign * (x.x1i + x.x3r);
    a[j3] = x.x1r + x.x3i;
    a[j3 + 1] = imSign * (x.x1i - x.x3r);
}

void lastRadix2(float* a, int32_t j, int32_t l, float imSign)
{
    const float xr = a[j] - a[j + l], xi = a[j + 1] - a[j + l + 1];
    a[j] = a[j] + a[j + l];
    a[j + 1] = imSign * (a[j + 1] + a[j + l + 1]);
    a[j + l] = xr;
    a[j + l + 1] = imSign * xi;
}

// Twiddled radix-4 pass with distance l floats over blocks of 4l floats.
// Block b takes w1 = pair b, w2 = pair b/2 (times i for odd b), w3 = w1 w2.
void twiddledPass(int32_t n, int32_t l, float* a, const float* w)
{
    const int32_t m = 4 * l;
    for (int32_t b = 0; b * m < n; ++b) {
        const int32_t g = b / 2;
        const Twiddle pairG = {w[2 * g], w[2 * g + 1]};
        const Twiddle w1 = {w[2 * b], w[2 * b + 1]};
        const Twiddle w2 = (b % 2 == 0) ? pairG : Twiddle{-pairG.im, pairG.re};
        const float t = 2.0f * w2.im;
        const Twiddle w3 = {w1.re - t * w1.im, t * w1.re - w1.im};
        for (int32_t j = b * m; j < b * m + l; j += 2)
            butterfly(a, j, l, w1, w2, w3);
    }
}

void portableFirstPass(int32_t n, float* a, const float* w)
{
    twiddledPass(n, 2, a, w);
}

void portableMiddlePass(int32_t n, int32_t l, float* a, const float* w)
{
    twiddledPass(n, l, a, w);
}

void complexPasses(int32_t n, float* a, const float* w, float imSign)
{
    int32_t l = 2;
    if (n > 8) {
        portableFirstPass(n, a, w);
        l = 8;
        while (4 * l < n) {
            portableMiddlePass(n, l, a, w);
            l = 4 * l;
        }
    }
    if (4 * l == n) {
        for (int32_t j = 0; j < l; j += 2)
            lastButterfly(a, j, l, imSign);
    } else {
        for (int32_t j = 0; j < l; j += 2)
            lastRadix2(a, j, l, imSign);
    }
}

float quarterPi()
{
    return atanf(1.0f);
}

// Bins j/2 and (n - j)/2 of the real split, for j = 2, 4, ... below n/2, with
// the weights wr = 0.5 - c[nc - kk], wi = c[kk]: hands yr = wr xr - wi xi and
// wr xi + wi xr to the direction's update.
template <typename Update>
void forEachSplitPair(int32_t n, float* a, int32_t nc, const float* c, Update update)
{
    const int32_t ks = 2 * nc / (n / 2);
    int32_t kk = 0;
    for (int32_t j = 2; j < n / 2; j += 2) {
        const int32_t k = n - j;
        kk += ks;
        const float wr = 0.5f - c[nc - kk];
        const float wi = c[kk];
        const float xr = a[j] - a[k];
        const float xi = a[j + 1] + a[k + 1];
        update(a, j, k, wr * xr - wi * xi, wr * xi + wi * xr);
    }
}

} // namespace

void portableBitReverse(int32_t n, int32_t* scratch, float* a)
{
    // Index i of b bits = (high << lo) | low; its reversal is
    // (rev(low) << hi) | rev(high). scratch holds rev over lo bits, 2^lo <=
    // sqrt(n/2) entries; rev over hi = lo + 1 bits is derived from it.
    const int32_t bits = log2Exact(n / 2);
    const int32_t lo = bits / 2;
    const int32_t hi = bits - lo;
    const int32_t lowCount = int32_t(1) << lo;
    scratch[0] = 0;
    for (int32_t m = 1, add = lowCount >> 1; m < lowCount; m <<= 1, add >>= 1) {
        for (int32_t j = 0; j < m; ++j)
            scratch[m + j] = scratch[j] + add;
    }
    const int32_t highCount = int32_t(1) << hi;
    for (int32_t high = 0; high < highCount; ++high) {
        const int32_t revHigh =
            hi == lo ? scratch[high] : (((high & 1) << lo) | scratch[high >> 1]);
        for (int32_t low = 0; low < lowCount; ++low) {
            const int32_t i = (high << lo) | low;
            const int32_t r = (scratch[low] << hi) | revHigh;
            if (i < r) {
                std::swap(a[2 * i], a[2 * r]);
                std::swap(a[2 * i + 1], a[2 * r + 1]);
            }
        }
    }
}

void portableTwiddleTable(int32_t nw, int32_t* indexTable, float* w)
{
    indexTable[0] = nw;
    indexTable[1] = 1;
    if (nw <= 2)
        return;
    const int32_t h = nw / 2;
    const float delta = quarterPi() / static_cast<float>(h);
    w[0] = 1.0f;
    w[1] = 0.0f;
    w[h] = cosf(delta * static_cast<float>(h));
    w[h + 1] = w[h];
    if (h > 2) {
        for (int32_t j = 2; j < h; j += 2) {
            const float x = cosf(delta * static_cast<float>(j));
            const float y = sinf(delta * static_cast<float>(j));
            w[j] = x;
            w[j + 1] = y;
            w[nw - j] = y;
            w[nw - j + 1] = x;
        }
        portableBitReverse(nw, indexTable + 2, w);
    }
}

void portableSplitTable(int32_t nc, int32_t* indexTable, float* c)
{
    indexTable[1] = nc;
    if (nc <= 1)
        return;
    const int32_t h = nc / 2;
    const float delta = quarterPi() / static_cast<float>(h);
    c[0] = cosf(delta * static_cast<float>(h));
    c[h] = 0.5f * c[0];
    for (int32_t j = 1; j < h; ++j) {
        c[j] = 0.5f * cosf(delta * static_cast<float>(j));
        c[nc - j] = 0.5f * sinf(delta * static_cast<float>(j));
    }
}

void portableComplexForward(int32_t n, float* a, const float* w)
{
    complexPasses(n, a, w, 1.0f);
}

void portableComplexBackward(int32_t n, float* a, const float* w)
{
    complexPasses(n, a, w, -1.0f);
}

void portableSplitForward(int32_t n, float* a, int32_t nc, const float* c)
{
    forEachSplitPair(n, a, nc, c, [](float* a, int32_t j, int32_t k, float yr, float yi) {
        a[j] = a[j] - yr;
        a[j + 1] = yi - a[j + 1];
        a[k] = a[k] + yr;
        a[k + 1] = yi - a[k + 1];
    });
}

void portableSplitBackward(int32_t n, float* a, int32_t nc, const float* c)
{
    a[1] = -a[1];
    forEachSplitPair(n, a, nc, c, [](float* a, int32_t j, int32_t k, float yr, float p) {
        const float yi = -p;
        a[j] = a[j] - yr;
        a[j + 1] = a[j + 1] + yi;
        a[k] = a[k] + yr;
        a[k + 1] = a[k + 1] + yi;
    });
    a[n / 2 + 1] = -a[n / 2 + 1];
}

void portableRealFft(int32_t n, int32_t direction, float* a, int32_t* indexTable,
                     float* trigTable)
{
    if (direction < 0)
        a[n / 2 + 1] = -a[n / 2 + 1];
    int32_t nw = indexTable[0];
    if (n > 4 * nw) {
        nw = n / 4;
        portableTwiddleTable(nw, indexTable, trigTable);
    }
    int32_t nc = indexTable[1];
    if (n > 4 * nc) {
        nc = n / 4;
        portableSplitTable(nc, indexTable, trigTable + nw);
    }
    if (direction >= 0) {
        if (n > 4) {
            portableBitReverse(n, indexTable + 2, a);
            portableComplexForward(n, a, trigTable);
            portableSplitForward(n, a, nc, trigTable + nw);
        } else {
            portableComplexForward(4, a, trigTable);
        }
        const float sum = a[0] + a[1];
        a[1] = a[0] - a[1];
        a[0] = sum;
        // The split leaves the sign of Im X[n/4] to here.
        if (direction > 0)
            a[n / 2 + 1] = -a[n / 2 + 1];
    } else {
        a[1] = 0.5f * (a[0] - a[1]);
        a[0] = a[0] - a[1];
        if (n > 4) {
            portableSplitBackward(n, a, nc, trigTable + nw);
            portableBitReverse(n, indexTable + 2, a);
            portableComplexBackward(n, a, trigTable);
        } else {
            portableComplexForward(4, a, trigTable);
        }
    }
}

} // namespace varnel
