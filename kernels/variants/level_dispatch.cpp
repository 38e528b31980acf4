// The per-level entry tables and the four stubs that dispatch through them.
// Each stub is three instructions' worth of work and no frame: read the
// index, refuse one outside the table, jump to the slot's entry with the
// caller's arguments untouched, so the entry returns straight to the
// caller. Written as assembly so that no build (the sanitizers' included)
// adds a frame, a check or a call.

#include "kernels/variants/variants.h"

namespace SimdKernels {

int32_t kernelLevelIndex = 0;

const LevelEntryTable<ComplexBinaryEntry> addComplex3Entries = {Sse3::addComplex3, Sse3::addComplex3, Sse3::addComplex3,
                                                                Sse3::addComplex3, Sse3::addComplex3, Avx::addComplex3};
const LevelEntryTable<ComplexBinaryEntry> subComplex3Entries = {Sse3::subComplex3,    Sse3::subComplex3,
                                                                Sse3Lea::subComplex3, Sse3Lea::subComplex3,
                                                                Sse3::subComplex3,    Avx::subComplex3};
const LevelEntryTable<ComplexUnaryEntry> magnitudeEntries = {Sse3::magnitude,    Sse3::magnitude,  Sse3Lea::magnitude,
                                                             Sse3Lea::magnitude, Sse41::magnitude, Avx::magnitude};
const LevelEntryTable<ComplexUnaryEntry> phaseEntries = {Sse3::phase,    Sse3::phase,  Sse3Lea::phase,
                                                         Sse3Lea::phase, Sse41::phase, Avx::phase};

static_assert(kLevelSlots == 6 && kKernelCpuUnsupported == 36, "the stubs' constants");

// The table named by its symbol. The index is sign-extended and compared
// unsigned, so a negative one is refused too. rax and r11 carry no
// argument.
#define SIMDKERNELS_LEVEL_STUB(table)                                                                                  \
    asm("movq _ZN11SimdKernels16kernelLevelIndexE@GOTPCREL(%rip), %rax\n\t"                                            \
        "movslq (%rax), %rax\n\t"                                                                                      \
        "cmpq $5, %rax\n\t"                                                                                            \
        "ja 1f\n\t"                                                                                                    \
        "movq " table "@GOTPCREL(%rip), %r11\n\t"                                                                      \
        "jmp *(%r11,%rax,8)\n"                                                                                         \
        "1:\n\t"                                                                                                       \
        "movl $36, %eax\n\t"                                                                                           \
        "ret")

__attribute__((naked)) KernelStatus addComplexF32ByLevel(const float*, const float*, float*, int32_t) {
    SIMDKERNELS_LEVEL_STUB("_ZN11SimdKernels18addComplex3EntriesE");
}

__attribute__((naked)) KernelStatus subComplexF32ByLevel(const float*, const float*, float*, int32_t) {
    SIMDKERNELS_LEVEL_STUB("_ZN11SimdKernels18subComplex3EntriesE");
}

__attribute__((naked)) KernelStatus magnitudeByLevel(const float*, float*, int32_t) {
    SIMDKERNELS_LEVEL_STUB("_ZN11SimdKernels16magnitudeEntriesE");
}

__attribute__((naked)) KernelStatus phaseByLevel(const float*, float*, int32_t) {
    SIMDKERNELS_LEVEL_STUB("_ZN11SimdKernels12phaseEntriesE");
}

} // namespace SimdKernels
