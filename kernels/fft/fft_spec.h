#pragma once

// The records every routine of the real FFT shares: the setup record that
// fftInit builds in caller memory, the scaling flags and the codelet table
// type. Set-independent: no instruction-set code here.
//
// PackedSpectrum (N = 2^order floats): [0] X[0], [1] X[N/2], then Re X[k],
// Im X[k] for k = 1 .. N/2 - 1 at 2k, 2k + 1; X[k] = sum x[j] e^{-2 pi i jk/N}.

#include <cstddef>
#include <cstdint>

namespace SimdKernels {

// FftScaling: the flag of fftGetSizes and fftInit.
constexpr int32_t kFftScaleForward = 1; // forward / N
constexpr int32_t kFftScaleInverse = 2; // inverse / N
constexpr int32_t kFftScaleSqrt = 4;    // both / sqrt(N)
constexpr int32_t kFftScaleNone = 8;

// FftSpec::id of a record fftInit completed.
constexpr int32_t kFftSpecId = 6;

// The 136-byte header at the start of the setup memory (aligned up to 32
// inside it); the tables follow. Read-only once built.
struct FftSpec {
    int32_t id;            // kFftSpecId when complete, 0 otherwise
    int32_t order;         // log2 N, 0 to 29
    int32_t scaleForward;  // 1 when the forward transform is scaled
    int32_t scaleInverse;  // 1 when the inverse transform is scaled
    float scale;           // 1/N, 1/sqrt(N) or 0
    int32_t hint;          // stored, never read
    int32_t workBytes;     // work memory the transforms need (0: none)
    int32_t reserved0;
    uint8_t reserved1[8];
    const int32_t* bitReverse; // bit-reversal table, or the block permutation table
    const void* twiddles;      // one-pass twiddles, or the innermost ones of the blocked path
    const void* reserved2[2];
    const void* splitForward;
    const void* splitInverse;
    const void* reserved3[3];
    const void* outerTwiddles[3]; // outer-pass tables of recursion depths 0, 1, 2
};
static_assert(sizeof(FftSpec) == 136, "FftSpec header is 136 bytes");
static_assert(offsetof(FftSpec, bitReverse) == 40, "FftSpec layout");
static_assert(offsetof(FftSpec, splitForward) == 72, "FftSpec layout");
static_assert(offsetof(FftSpec, outerTwiddles) == 112, "FftSpec layout");

// Codelets: straight-line routines for one small size, direction and
// scaling. Neither form returns anything; src may equal dst.
using FftPlainCodelet = void (*)(const float* src, float* dst);
using FftScaledCodelet = void (*)(const float* src, float* dst, float scale);

// One direction of a codelet table: real lists of real orders 0 to 5,
// complex lists of complex orders 0 to kComplexOrders - 1.
template <int kComplexOrders>
struct FftCodeletHalf {
    FftPlainCodelet real[6];
    FftScaledCodelet realScaled[6];
    FftPlainCodelet complex[kComplexOrders];
    FftScaledCodelet complexScaled[kComplexOrders];
};

// The constant pointer table the entry points index by order: the forward
// half, then the inverse half. Avx: complex orders 0 to 6 (52 entries);
// Sse41 and Sse3: 0 to 5 (48 entries).
template <int kComplexOrders>
struct FftCodeletTable {
    FftCodeletHalf<kComplexOrders> forward;
    FftCodeletHalf<kComplexOrders> inverse;
};
using AvxFftCodeletTable = FftCodeletTable<7>;
using SseFftCodeletTable = FftCodeletTable<6>;
static_assert(sizeof(AvxFftCodeletTable) == 52 * sizeof(void*), "Avx codelet table has 52 entries");
static_assert(sizeof(SseFftCodeletTable) == 48 * sizeof(void*), "SSE codelet tables have 48 entries");

} // namespace SimdKernels
