#pragma once

// The calling thread's floating-point environment: the SSE control and
// status register (MXCSR), the x87 control and status words and their
// processor-independent layout, the denormals-are-zero probe, and two
// classification tests for doubles that look only at the bit pattern.

#include <cstdint>

#include "kernels/vector/mxcsr.h"

namespace SimdKernels {

// MXCSR: all exceptions masked, round to nearest, no flag.
constexpr uint32_t kMxcsrDefault = 0x1F80;

// PortableFpControl: exception masks (PortableFpStatus holds the flags of
// the same exceptions at the same positions), rounding and precision fields
// and the affine infinity bit.
constexpr uint32_t kPortableInexact = 0x1;
constexpr uint32_t kPortableUnderflow = 0x2;
constexpr uint32_t kPortableOverflow = 0x4;
constexpr uint32_t kPortableZeroDivide = 0x8;
constexpr uint32_t kPortableInvalid = 0x10;
constexpr uint32_t kPortableDenormal = 0x80000;
constexpr uint32_t kPortableRounding = 0x300;   // 0 nearest, 0x100 down, 0x200 up, 0x300 toward zero
constexpr uint32_t kPortablePrecision = 0x30000; // 0 64-bit, 0x10000 53-bit, 0x20000 24-bit
constexpr uint32_t kPortableAffine = 0x40000;

// MXCSR. Every value loaded is first reduced to the bits the processor
// accepts (the FXSAVE MXCSR mask, 0xFFBF when it reads 0): ldmxcsr faults
// on any other bit.
uint32_t getMxcsr();
void setMxcsr(uint32_t value);
// Loads kMxcsrDefault; returns the previous MXCSR.
uint32_t resetMxcsr();
// Loads (old & ~mask) | (value & mask); returns old.
uint32_t updateMxcsr(uint32_t value, uint32_t mask);
// roundingBits already in place (bits outside the field are OR-ed in too);
// loads only when (old & kMxcsrRounding) != roundingBits; returns old.
uint32_t setMxcsrRounding(uint32_t roundingBits);

// x87 words, zero-extended to 32 bits.
uint32_t getX87ControlWord();
// Loads the low 16 bits of value.
void setX87ControlWord(uint32_t value);
// Loads (old & ~mask) | (value & mask); returns old.
uint32_t updateX87ControlWord(uint32_t value, uint32_t mask);
// Waits for pending x87 exceptions; loads (old & ~mask) | value when
// (old & mask) != value (value already in place); returns old.
uint32_t setX87ControlField(uint32_t value, uint32_t mask);
uint32_t getX87StatusWord();
// The status word, then the exception flags cleared.
uint32_t getAndClearX87StatusWord();

// Waits for pending x87 exceptions, merges (value & mask) into the control
// word read in the portable layout, loads the merge translated back (a
// reserved x87 precision reads as 64-bit; bits outside the layout are
// dropped) and returns the merged portable word.
uint32_t controlX87Portable(uint32_t value, uint32_t mask);
// Waits for pending x87 exceptions; the status word as PortableFpStatus.
uint32_t statusX87Portable();
// The status word as PortableFpStatus, then the exception flags cleared.
uint32_t clearX87Portable();

// Bit-pattern tests; no floating-point operation, so no flag is raised.
int32_t isNanDouble(double x);
int32_t isFiniteDouble(double x);

// 1 when the FXSAVE MXCSR mask is nonzero and has bit 6 (denormals-are-zero).
int32_t cpuSupportsDaz();

} // namespace SimdKernels
