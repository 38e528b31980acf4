// The per-level entry tables and the four stubs that dispatch through them.
// Each stub is a few instructions and no frame: read the index, refuse one
// outside the table or one whose set the processor cannot run, jump to the
// slot's entry with the caller's arguments untouched, so the entry returns
// straight to the caller. Written as assembly so that no build (the
// sanitizers' included) adds a frame, a check or a call. The stubs only
// read: the slot mask is filled before main.

#include "kernels/variants/variants.h"
#include "kernels/vector/cpu_features.h"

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

static_assert(kLevelSlots == 6 && kKernelCpuUnsupported == 36 && kLevelSlotsProbed == 0x80000000u,
              "the stubs' constants");

// An Avx or Sse41 entry on a processor without that set would fault on its
// first instruction; a processor without cpuid runs none of the slots.
uint32_t probeLevelSlotsRunnable() {
    uint64_t f = 0;
    uint32_t slots = kLevelSlotsProbed;
    if (probeCpuFeatures(&f) == 0) {
        return slots;
    }
    if ((f & kCpuSse3) != 0) {
        slots |= 0x0Fu;
    }
    if ((f & (kCpuSse3 | kCpuSsse3 | kCpuSse41)) == (kCpuSse3 | kCpuSsse3 | kCpuSse41)) {
        slots |= 0x10u;
    }
    if ((f & (kCpuSse41 | kCpuAvxEnabled)) == (kCpuSse41 | kCpuAvxEnabled)) {
        slots |= 0x20u;
    }
    return slots;
}

// Dynamic initialisation of a namespace-scope variable: done before main,
// so no stub call can race a write.
uint32_t kernelLevelSlotsRunnable = probeLevelSlotsRunnable();

// The table named by its symbol. The index is sign-extended and compared
// unsigned, so a negative one is refused too, and so is one whose slot bit
// is clear. rax and r11 carry no argument.
#define SIMDKERNELS_LEVEL_STUB(table)                                                                                  \
    asm("movq _ZN11SimdKernels16kernelLevelIndexE@GOTPCREL(%rip), %rax\n\t"                                            \
        "movslq (%rax), %rax\n\t"                                                                                      \
        "cmpq $5, %rax\n\t"                                                                                            \
        "ja 1f\n\t"                                                                                                    \
        "movq _ZN11SimdKernels24kernelLevelSlotsRunnableE@GOTPCREL(%rip), %r11\n\t"                                    \
        "movl (%r11), %r11d\n\t"                                                                                       \
        "btl %eax, %r11d\n\t"                                                                                          \
        "jnc 1f\n\t"                                                                                                   \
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
