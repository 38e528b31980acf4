#pragma once

#include <cstdint>

namespace varnel {

// What the level choice reads from the processor: cpuid leaf 1, the kernel
// probe's feature mask, and XCR0 (read only when leaf 1 reports OSXSAVE;
// 0 otherwise).
struct ProcessorRegisters {
    uint32_t leaf1Ecx;
    uint32_t leaf1Edx;
    uint64_t featureMask;
    uint64_t xcr0;
};

// The best SIMD level not above cap that these registers allow: AVX (6)
// needs the mask's AVX bits, AVX and OSXSAVE in ECX and the SSE and AVX
// state in XCR0; SSE4 (5) SSE4.2; SSE3 (4) SSE3. The SSE2 level (3) runs the
// Sse3 kernels, so it needs SSE3 as well: a processor with SSE2 alone gets
// the portable level (0), as does a cap below 3.
int32_t chooseSimdLevel(const ProcessorRegisters& registers, int32_t cap);

// This processor's registers, through the kernel library's probe.
ProcessorRegisters readProcessorRegisters();

// Step 5 of initVectorOps: chooses the level for this processor and cap and
// runs its installer over the portable table. Returns the level now in
// force (0 when no installer ran).
int32_t bindSimdLevel(int32_t cap);

// Whether rms is a SIMD level's: sqrt(the squares' sum in the kernel's
// order) / sqrt(n).
bool isKernelRms(int32_t (*rms)(const float* a, float* out, int32_t n));
// For such an rms in vectorOps.rms: whether it would be finite and not below
// level, from a bound on its sum where the bound settles it.
bool kernelRmsAtLeast(const float* a, int32_t n, float level);

// complexMagnitude(dst, src, bins) followed by mulConst(dst, c, bins) in one
// pass, to the bit, for the pair of slots one level installs (the portable
// one included); null for any other pair.
using ScaledMagnitudeOp = int32_t (*)(float* dst, float* src, float c, int32_t bins);
ScaledMagnitudeOp scaledMagnitudeFor(int32_t (*magnitude)(float* dst, float* src, int32_t bins),
                                     int32_t (*mulConst)(float* a, float c, int32_t n));

// Each overwrites slots 0 to 33, 36 and 37 of a table that installGenericOps
// has just filled and returns its level.
int32_t installAvxOps();
int32_t installSse4Ops();
int32_t installSse3Ops();
int32_t installSse2Ops();

} // namespace varnel
