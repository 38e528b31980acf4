#pragma once

#include <cstdint>

namespace varnel {

// In-place single-precision real FFT of n floats, n a power of two and at
// least 4: a half-length complex FFT (bit reversal, radix-4 passes) with a
// real split after it (forward) or before it (inverse).
//
// Forward (direction +1) writes the packed spectrum: a[0] = X[0],
// a[1] = X[n/2], a[2k], a[2k+1] = Re, Im X[k] with X[k] = sum x[j] e^-2pi i jk/n.
// Inverse (direction -1) of such a spectrum gives n/2 times the samples.
//
// indexTable: entry 0 the twiddle floats built, entry 1 the split floats
// built, scratch of the bit reversal from entry 2; 2 + sqrt(n/2) entries.
// Set entry 0 to 0 before the first call, which builds the trig tables (n/2
// floats) in trigTable; later calls with the same n only read them.
void portableRealFft(int32_t n, int32_t direction, float* a, int32_t* indexTable,
                     float* trigTable);

// Pair p of the nw-float twiddle table is e^(i pi rev(p) / nw), rev over
// log2(nw/2) bits; sets indexTable[0] = nw and indexTable[1] = 1.
void portableTwiddleTable(int32_t nw, int32_t* indexTable, float* w);
// c[m] = 0.5 cos(m pi / (2 nc)) for m >= 1; sets indexTable[1] = nc.
void portableSplitTable(int32_t nc, int32_t* indexTable, float* c);
// Permutes the n/2 complex values of a into bit-reversed order.
void portableBitReverse(int32_t n, int32_t* scratch, float* a);
// Complex passes over n/2 bit-reversed values: Z[k] = sum z[m] e^+2pi i mk/(n/2),
// in natural order; the backward form conjugates the last pass's outputs.
void portableComplexForward(int32_t n, float* a, const float* w);
void portableComplexBackward(int32_t n, float* a, const float* w);
// The real split after (forward) and before (backward) the complex passes.
void portableSplitForward(int32_t n, float* a, int32_t nc, const float* c);
void portableSplitBackward(int32_t n, float* a, int32_t nc, const float* c);

} // namespace varnel
