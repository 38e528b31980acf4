#include "engine/fft/PortableRealFft.h"

#include <emmintrin.h>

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

// y = w * (re, im), stored at a[j], a[j + 1].
void storeProduct(float* a, int32_t j, Twiddle w, float re, float im)
{
    a[j] = w.re * re - w.im * im;
    a[j + 1] = w.re * im + w.im * re;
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

// Block b's w2: pair b/2, times i for odd b.
Twiddle blockW2(const float* w, int32_t b)
{
    const int32_t g = b / 2;
    const Twiddle pairG = {w[2 * g], w[2 * g + 1]};
    return (b % 2 == 0) ? pairG : Twiddle{-pairG.im, pairG.re};
}

Twiddle thirdPower(Twiddle w1, Twiddle w2)
{
    const float t = 2.0f * w2.im;
    return {w1.re - t * w1.im, t * w1.re - w1.im};
}

// Sixteen floats, one value at a time: the first pass (two blocks of one
// butterfly each) and the last radix-2 pass.
void sixteenPoints(float* a, const float* w, float imSign)
{
    for (int32_t b = 0; b < 2; ++b) {
        const Twiddle w1 = {w[2 * b], w[2 * b + 1]};
        const Twiddle w2 = blockW2(w, b);
        butterfly(a, 8 * b, 2, w1, w2, thirdPower(w1, w2));
    }
    for (int32_t j = 0; j < 8; j += 2)
        lastRadix2(a, j, 8, imSign);
}

using V = __m128;

V swapPairs(V v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
}

// Sign bits on the odd lanes.
V imagSigns()
{
    return _mm_castsi128_ps(_mm_setr_epi32(0, int32_t(0x80000000u), 0, int32_t(0x80000000u)));
}

struct TwiddlesV {
    V w1r, w1i, w2r, w2i, w3r, w3i;
};

// w3 = w1 w2 formed lane by lane as thirdPower forms it.
TwiddlesV withThirdPower(V w1r, V w1i, V w2r, V w2i)
{
    const V t = _mm_mul_ps(_mm_set1_ps(2.0f), w2i);
    return {w1r, w1i, w2r, w2i, _mm_sub_ps(w1r, _mm_mul_ps(t, w1i)),
            _mm_sub_ps(_mm_mul_ps(t, w1r), w1i)};
}

// From 32 floats on, the passes keep the complex values in units of eight
// floats: the real parts of four neighbouring values, then their imaginary
// parts. A unit starts where its first value did, so the distances stay
// those of the interleaved layout, and from the second pass on (distance a
// unit or more) the four values of four neighbouring butterflies sit in the
// same lanes of four units: four butterflies at a time, no shuffles. The
// first pass makes the units, the last pass stores interleaved values again.
struct Split {
    V re, im;
};

Split loadUnit(const float* p)
{
    return {_mm_loadu_ps(p), _mm_loadu_ps(p + 4)};
}

void storeUnit(float* p, Split v)
{
    _mm_storeu_ps(p, v.re);
    _mm_storeu_ps(p + 4, v.im);
}

// Back to (re, im) pairs, the imaginary parts times imSign.
void storeInterleaved(float* p, Split v, V imSign)
{
    const V im = _mm_mul_ps(imSign, v.im);
    _mm_storeu_ps(p, _mm_unpacklo_ps(v.re, im));
    _mm_storeu_ps(p + 4, _mm_unpackhi_ps(v.re, im));
}

Split plus(Split a, Split b)
{
    return {_mm_add_ps(a.re, b.re), _mm_add_ps(a.im, b.im)};
}

Split minus(Split a, Split b)
{
    return {_mm_sub_ps(a.re, b.re), _mm_sub_ps(a.im, b.im)};
}

// (wr re - wi im, wr im + wi re), as storeProduct.
Split times(Split y, V wr, V wi)
{
    return {_mm_sub_ps(_mm_mul_ps(wr, y.re), _mm_mul_ps(wi, y.im)),
            _mm_add_ps(_mm_mul_ps(wr, y.im), _mm_mul_ps(wi, y.re))};
}

// x1 + i x3 and x1 - i x3.
Split plusI(Split x1, Split x3)
{
    return {_mm_sub_ps(x1.re, x3.im), _mm_add_ps(x1.im, x3.re)};
}

Split minusI(Split x1, Split x3)
{
    return {_mm_add_ps(x1.re, x3.im), _mm_sub_ps(x1.im, x3.re)};
}

struct SplitRadix4 {
    Split x0, x1, x2, x3;
};

SplitRadix4 splitRadix4Inputs(Split a0, Split a1, Split a2, Split a3)
{
    return {plus(a0, a1), minus(a0, a1), plus(a2, a3), minus(a2, a3)};
}

struct SplitOutputs {
    Split o0, o1, o2, o3;
};

SplitOutputs butterflySplit(Split a0, Split a1, Split a2, Split a3, const TwiddlesV& w)
{
    const SplitRadix4 x = splitRadix4Inputs(a0, a1, a2, a3);
    return {plus(x.x0, x.x2), times(plusI(x.x1, x.x3), w.w1r, w.w1i),
            times(minus(x.x0, x.x2), w.w2r, w.w2i), times(minusI(x.x1, x.x3), w.w3r, w.w3i)};
}

// First pass over blocks b to b + 3 (b a multiple of four), one butterfly
// each, one block per lane; it leaves block b + r as unit b + r.
void firstPassUnits(float* a, int32_t b, const float* w)
{
    float* p = a + 8 * b;
    // Row r: block b + r's values 0 and 1 (v01), 2 and 3 (v23); transposed,
    // the rows are re 0, im 0, re 1, im 1 (and re 2 ... im 3) by block.
    V v01[4], v23[4];
    for (int32_t r = 0; r < 4; ++r) {
        v01[r] = _mm_loadu_ps(p + 8 * r);
        v23[r] = _mm_loadu_ps(p + 8 * r + 4);
    }
    _MM_TRANSPOSE4_PS(v01[0], v01[1], v01[2], v01[3]);
    _MM_TRANSPOSE4_PS(v23[0], v23[1], v23[2], v23[3]);
    // w1 = pairs b to b + 3; w2 = pair b/2 for b, times i for b + 1, pair
    // b/2 + 1 for b + 2, times i for b + 3.
    const V w01 = _mm_loadu_ps(w + 2 * b), w23 = _mm_loadu_ps(w + 2 * b + 4);
    const V g = _mm_loadu_ps(w + b);
    const TwiddlesV tw = withThirdPower(_mm_shuffle_ps(w01, w23, _MM_SHUFFLE(2, 0, 2, 0)),
                                        _mm_shuffle_ps(w01, w23, _MM_SHUFFLE(3, 1, 3, 1)),
                                        _mm_xor_ps(g, imagSigns()), swapPairs(g));
    SplitOutputs o = butterflySplit({v01[0], v01[1]}, {v01[2], v01[3]}, {v23[0], v23[1]},
                                    {v23[2], v23[3]}, tw);
    _MM_TRANSPOSE4_PS(o.o0.re, o.o1.re, o.o2.re, o.o3.re);
    _MM_TRANSPOSE4_PS(o.o0.im, o.o1.im, o.o2.im, o.o3.im);
    storeUnit(p, {o.o0.re, o.o0.im});
    storeUnit(p + 8, {o.o1.re, o.o1.im});
    storeUnit(p + 16, {o.o2.re, o.o2.im});
    storeUnit(p + 24, {o.o3.re, o.o3.im});
}

// Twiddled radix-4 pass with distance l floats (a multiple of eight) over
// blocks of 4l floats, on units. Block b takes w1 = pair b, w2 = pair b/2
// (times i for odd b), w3 = w1 w2.
void middlePassUnits(int32_t n, int32_t l, float* a, const float* w)
{
    const int32_t m = 4 * l;
    for (int32_t b = 0; b * m < n; ++b) {
        const Twiddle w1 = {w[2 * b], w[2 * b + 1]};
        const Twiddle w2 = blockW2(w, b);
        const Twiddle w3 = thirdPower(w1, w2);
        const TwiddlesV tw = {_mm_set1_ps(w1.re), _mm_set1_ps(w1.im), _mm_set1_ps(w2.re),
                              _mm_set1_ps(w2.im), _mm_set1_ps(w3.re), _mm_set1_ps(w3.im)};
        for (int32_t j = b * m; j < b * m + l; j += 8) {
            float* p = a + j;
            const SplitOutputs o = butterflySplit(loadUnit(p), loadUnit(p + l),
                                                  loadUnit(p + 2 * l), loadUnit(p + 3 * l), tw);
            storeUnit(p, o.o0);
            storeUnit(p + l, o.o1);
            storeUnit(p + 2 * l, o.o2);
            storeUnit(p + 3 * l, o.o3);
        }
    }
}

void lastRadix4Units(float* a, int32_t l, float imSign)
{
    const V s = _mm_set1_ps(imSign);
    for (int32_t j = 0; j < l; j += 8) {
        float* p = a + j;
        const SplitRadix4 x =
            splitRadix4Inputs(loadUnit(p), loadUnit(p + l), loadUnit(p + 2 * l), loadUnit(p + 3 * l));
        storeInterleaved(p, plus(x.x0, x.x2), s);
        storeInterleaved(p + 2 * l, minus(x.x0, x.x2), s);
        storeInterleaved(p + l, plusI(x.x1, x.x3), s);
        storeInterleaved(p + 3 * l, minusI(x.x1, x.x3), s);
    }
}

void lastRadix2Units(float* a, int32_t l, float imSign)
{
    const V s = _mm_set1_ps(imSign);
    for (int32_t j = 0; j < l; j += 8) {
        const Split x = loadUnit(a + j), y = loadUnit(a + j + l);
        storeInterleaved(a + j, plus(x, y), s);
        storeInterleaved(a + j + l, minus(x, y), s);
    }
}

// From 32 floats (four blocks) on.
void portableFirstPass(int32_t n, float* a, const float* w)
{
    for (int32_t b = 0; 8 * b < n; b += 4)
        firstPassUnits(a, b, w);
}

void portableMiddlePass(int32_t n, int32_t l, float* a, const float* w)
{
    middlePassUnits(n, l, a, w);
}

void complexPasses(int32_t n, float* a, const float* w, float imSign)
{
    // Up to sixteen floats one value at a time.
    if (n == 4) {
        lastRadix2(a, 0, 2, imSign);
        return;
    }
    if (n == 8) {
        lastButterfly(a, 0, 2, imSign);
        return;
    }
    if (n == 16) {
        sixteenPoints(a, w, imSign);
        return;
    }
    portableFirstPass(n, a, w);
    int32_t l = 8;
    while (4 * l < n) {
        portableMiddlePass(n, l, a, w);
        l = 4 * l;
    }
    if (4 * l == n)
        lastRadix4Units(a, l, imSign);
    else
        lastRadix2Units(a, l, imSign);
}

float quarterPi()
{
    return atanf(1.0f);
}

// Four neighbouring bins of the real split in lanes: j, j + 2, j + 4, j + 6
// and their partners k = n - j down to n - j - 6, real and imaginary parts
// apart.
struct SplitLanes {
    V jr, ji, kr, ki;
};

// Bins j/2 and (n - j)/2 of the real split, for j = 2, 4, ... below n/2, with
// the weights wr = 0.5 - c[nc - kk], wi = c[kk]: hands yr = wr xr - wi xi and
// wr xi + wi xr to the direction's update. When the table is the size's own
// (kk = j/2) four bins go at a time through updateLanes, which does the same
// operations per lane.
template <typename Update, typename UpdateLanes>
void forEachSplitPair(int32_t n, float* a, int32_t nc, const float* c, Update update,
                      UpdateLanes updateLanes)
{
    const int32_t ks = 2 * nc / (n / 2);
    int32_t kk = 0;
    int32_t j = 2;
    if (ks == 1) {
        const V half = _mm_set1_ps(0.5f);
        for (; j + 6 < n / 2; j += 8) {
            const int32_t q = j / 2;
            float* pj = a + j;
            float* pk = a + (n - j - 6);
            const V high = _mm_loadu_ps(c + nc - q - 3);
            const V wr = _mm_sub_ps(half, _mm_shuffle_ps(high, high, _MM_SHUFFLE(0, 1, 2, 3)));
            const V wi = _mm_loadu_ps(c + q);
            const V j0 = _mm_loadu_ps(pj), j1 = _mm_loadu_ps(pj + 4);
            const V k3k2 = _mm_loadu_ps(pk), k1k0 = _mm_loadu_ps(pk + 4);
            SplitLanes x = {_mm_shuffle_ps(j0, j1, _MM_SHUFFLE(2, 0, 2, 0)),
                            _mm_shuffle_ps(j0, j1, _MM_SHUFFLE(3, 1, 3, 1)),
                            _mm_shuffle_ps(k1k0, k3k2, _MM_SHUFFLE(0, 2, 0, 2)),
                            _mm_shuffle_ps(k1k0, k3k2, _MM_SHUFFLE(1, 3, 1, 3))};
            const V xr = _mm_sub_ps(x.jr, x.kr);
            const V xi = _mm_add_ps(x.ji, x.ki);
            updateLanes(x, _mm_sub_ps(_mm_mul_ps(wr, xr), _mm_mul_ps(wi, xi)),
                        _mm_add_ps(_mm_mul_ps(wr, xi), _mm_mul_ps(wi, xr)));
            _mm_storeu_ps(pj, _mm_unpacklo_ps(x.jr, x.ji));
            _mm_storeu_ps(pj + 4, _mm_unpackhi_ps(x.jr, x.ji));
            const V k0k1 = _mm_unpacklo_ps(x.kr, x.ki), k2k3 = _mm_unpackhi_ps(x.kr, x.ki);
            _mm_storeu_ps(pk, _mm_shuffle_ps(k2k3, k2k3, _MM_SHUFFLE(1, 0, 3, 2)));
            _mm_storeu_ps(pk + 4, _mm_shuffle_ps(k0k1, k0k1, _MM_SHUFFLE(1, 0, 3, 2)));
        }
        kk = j / 2 - 1;
    }
    for (; j < n / 2; j += 2) {
        const int32_t k = n - j;
        kk += ks;
        const float wr = 0.5f - c[nc - kk];
        const float wi = c[kk];
        const float xr = a[j] - a[k];
        const float xi = a[j + 1] + a[k + 1];
        update(a, j, k, wr * xr - wi * xi, wr * xi + wi * xr);
    }
}

V negated(V x)
{
    return _mm_xor_ps(x, _mm_set1_ps(-0.0f));
}

} // namespace

void portableBitReverse(int32_t n, int32_t* scratch, float* a)
{
    // Index i of b bits = (top << (lo + mid)) | (m << lo) | low, with lo =
    // b/2 and at most one middle bit m, which reversal leaves in place: its
    // reversal is (rev(low) << (lo + mid)) | (m << lo) | rev(top). So i < rev(i)
    // exactly when top < rev(low), and the loops visit just those pairs, with
    // no data-dependent branch. scratch holds rev over lo bits, 2^lo <=
    // sqrt(n/2) entries.
    const int32_t bits = log2Exact(n / 2);
    const int32_t lo = bits / 2;
    const int32_t mid = bits - 2 * lo;
    const int32_t lowCount = int32_t(1) << lo;
    scratch[0] = 0;
    for (int32_t m = 1, add = lowCount >> 1; m < lowCount; m <<= 1, add >>= 1) {
        for (int32_t j = 0; j < m; ++j)
            scratch[m + j] = scratch[j] + add;
    }
    if (lo == 0)
        return;
    // An even low and low + 1 together: rev(low + 1) = rev(low) + lowCount/2,
    // so while top < rev(low) the two neighbouring values i, i + 1 go to r
    // and r + half in one vector; above that only low + 1 still swaps.
    const int32_t topShift = lo + mid;
    const int32_t halfLow = lowCount >> 1;
    const int32_t half = halfLow << topShift;
    for (int32_t low = 0; low < lowCount; low += 2) {
        const int32_t revLow = scratch[low];
        for (int32_t top = 0; top < revLow; ++top) {
            for (int32_t m = 0; m <= mid; ++m) {
                float* p = a + 2 * ((top << topShift) | (m << lo) | low);
                float* q0 = a + 2 * ((revLow << topShift) | (m << lo) | scratch[top]);
                float* q1 = q0 + 2 * half;
                const V v = _mm_loadu_ps(p);
                // 8-byte loads defined for any float pointer (the FFT
                // objects' data can be only 4-byte aligned).
                const V x0 = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(q0));
                const V x1 = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(q1));
                _mm_storeu_ps(p, _mm_movelh_ps(x0, x1));
                _mm_storel_pi(reinterpret_cast<__m64*>(q0), v);
                _mm_storeh_pi(reinterpret_cast<__m64*>(q1), v);
            }
        }
        for (int32_t top = revLow; top < revLow + halfLow; ++top) {
            for (int32_t m = 0; m <= mid; ++m) {
                const int32_t i = (top << topShift) | (m << lo) | (low + 1);
                const int32_t r = ((revLow + halfLow) << topShift) | (m << lo) | scratch[top];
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
    forEachSplitPair(
        n, a, nc, c,
        [](float* a, int32_t j, int32_t k, float yr, float yi) {
            a[j] = a[j] - yr;
            a[j + 1] = yi - a[j + 1];
            a[k] = a[k] + yr;
            a[k + 1] = yi - a[k + 1];
        },
        [](SplitLanes& x, V yr, V yi) {
            x.jr = _mm_sub_ps(x.jr, yr);
            x.ji = _mm_sub_ps(yi, x.ji);
            x.kr = _mm_add_ps(x.kr, yr);
            x.ki = _mm_sub_ps(yi, x.ki);
        });
}

void portableSplitBackward(int32_t n, float* a, int32_t nc, const float* c)
{
    a[1] = -a[1];
    forEachSplitPair(
        n, a, nc, c,
        [](float* a, int32_t j, int32_t k, float yr, float p) {
            const float yi = -p;
            a[j] = a[j] - yr;
            a[j + 1] = a[j + 1] + yi;
            a[k] = a[k] + yr;
            a[k + 1] = a[k + 1] + yi;
        },
        [](SplitLanes& x, V yr, V p) {
            const V yi = negated(p);
            x.jr = _mm_sub_ps(x.jr, yr);
            x.ji = _mm_add_ps(x.ji, yi);
            x.kr = _mm_add_ps(x.kr, yr);
            x.ki = _mm_add_ps(x.ki, yi);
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
