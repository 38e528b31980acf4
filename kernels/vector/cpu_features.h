#pragma once

#include <cstdint>

#include "kernels/vector/kernel_status.h"

namespace SimdKernels {

// The processor feature mask, computed once per process (bits 0 to 14).
using CpuFeatureMask = uint64_t;

constexpr CpuFeatureMask kCpuMmx = 0x1;
constexpr CpuFeatureMask kCpuSse = 0x2;
constexpr CpuFeatureMask kCpuSse2 = 0x4;
constexpr CpuFeatureMask kCpuSse3 = 0x8;
constexpr CpuFeatureMask kCpuSsse3 = 0x10;
constexpr CpuFeatureMask kCpuMovbe = 0x20;
constexpr CpuFeatureMask kCpuSse41 = 0x40;
constexpr CpuFeatureMask kCpuSse42 = 0x80;
constexpr CpuFeatureMask kCpuAvx = 0x100;
constexpr CpuFeatureMask kCpuAvxEnabled = 0x200; // AVX and the OS saves its state
constexpr CpuFeatureMask kCpuAes = 0x400;
constexpr CpuFeatureMask kCpuPclmulqdq = 0x800;
constexpr CpuFeatureMask kCpuFamilyBExtension = 0x1000;
constexpr CpuFeatureMask kCpuRdrand = 0x2000;
constexpr CpuFeatureMask kCpuF16c = 0x4000;

// "getinfoa" read as a little-endian 64-bit integer: a mask holding it on
// entry to getCpuFeatures turns the register output into a raw cpuid query
// of the caller's leaf (regs[0]) and subleaf (regs[2]).
constexpr uint64_t kCpuidQueryWord = 0x616F666E69746567ull;

// Executes cpuid with EAX = leaf, ECX = subleaf; regs = EAX, EBX, ECX, EDX.
// Any leaf may be asked, also those above the highest one reported.
void cpuidQuery(uint32_t regs[4], int32_t leaf, int32_t subleaf);
// Executes xgetbv with ECX = index (extended control register index, 0 for
// XCR0). Faults unless cpuid leaf 1 reports OSXSAVE: callers test it first.
uint64_t xgetbvQuery(uint32_t index);
// Whether cpuid may be used (always on x86-64).
int32_t isCpuidAvailable();
// EAX of leaf 0: the highest standard leaf.
uint32_t getMaxCpuidLeaf();
// 1 when leaf 1 reports OSXSAVE and AVX and XCR0 has the SSE and AVX state
// bits; xgetbv is executed only after the OSXSAVE test.
int32_t isAvxStateEnabled();
// 1 with *mask = the feature mask (cached after the first call); 0 with
// *mask untouched when cpuid cannot be used.
int32_t probeCpuFeatures(uint64_t* mask);
// Checked entry point: 36 without cpuid (tested before the pointer), -8 for
// a null mask, else the mask and, when regs is not null, leaf 1 (or the raw
// query selected by kCpuidQueryWord) in regs.
KernelStatus getCpuFeatures(uint64_t* mask, uint32_t regs[4]);

} // namespace SimdKernels
