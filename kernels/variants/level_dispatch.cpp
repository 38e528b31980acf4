// The per-level entry tables and the four stubs that dispatch through them.
// Each stub is a few instructions and no frame: read the index, refuse one
// outside the table or one whose set the processor cannot run, jump to the
// slot's entry with the caller's arguments untouched, so the entry returns
// straight to the caller. Written as assembly so that no build (the
// sanitizers' included) adds a frame, a check or a call. The stubs only
// read: the slot mask is filled before main, and a call made before that
// (from another static initialiser) probes the processor for itself.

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
// Reads leaf 1 itself rather than the cached feature mask: the stubs call
// this while the mask is not filled yet, maybe on several threads at once,
// so it stores nothing.
uint32_t probeLevelSlotsRunnable() {
    uint32_t slots = kLevelSlotsProbed;
    if (!isCpuidAvailable()) {
        return slots;
    }
    uint32_t regs[4];
    cpuidQuery(regs, 1, 0);
    const uint32_t ecx = regs[2];
    const bool sse3 = (ecx & 1u) != 0, ssse3 = (ecx & (1u << 9)) != 0, sse41 = (ecx & (1u << 19)) != 0;
    if (sse3) {
        slots |= 0x0Fu;
    }
    if (sse3 && ssse3 && sse41) {
        slots |= 0x10u;
    }
    // isAvxStateEnabled tests AVX and OSXSAVE before it reads XCR0.
    if (sse41 && isAvxStateEnabled() != 0) {
        slots |= 0x20u;
    }
    return slots;
}

// Dynamic initialisation of a namespace-scope variable: done before main,
// so no stub call can race a write.
uint32_t kernelLevelSlotsRunnable = probeLevelSlotsRunnable();

// The table named by its symbol. The index is sign-extended and compared
// unsigned, so a negative one is refused too, and so is one whose slot bit
// is clear. rax and r11 carry no argument. A clear bit in a mask of 0 (not
// filled yet) takes the slow path at 3: the argument registers and the
// index are saved (five pushes on the return address leave the stack
// 16-byte aligned for the call), the probe's mask replaces the loaded one
// for this call only, and the bit is tested again; a probed mask always has
// bit 31, so the second test cannot come back.
#define SIMDKERNELS_LEVEL_STUB(table)                                                                                  \
    asm("movq _ZN11SimdKernels16kernelLevelIndexE@GOTPCREL(%rip), %rax\n\t"                                            \
        "movslq (%rax), %rax\n\t"                                                                                      \
        "cmpq $5, %rax\n\t"                                                                                            \
        "ja 1f\n\t"                                                                                                    \
        "movq _ZN11SimdKernels24kernelLevelSlotsRunnableE@GOTPCREL(%rip), %r11\n\t"                                    \
        "movl (%r11), %r11d\n"                                                                                         \
        "2:\n\t"                                                                                                       \
        "btl %eax, %r11d\n\t"                                                                                          \
        "jnc 4f\n\t"                                                                                                   \
        "movq " table "@GOTPCREL(%rip), %r11\n\t"                                                                      \
        "jmp *(%r11,%rax,8)\n"                                                                                         \
        "4:\n\t"                                                                                                       \
        "testl %r11d, %r11d\n\t"                                                                                       \
        "jz 3f\n"                                                                                                      \
        "1:\n\t"                                                                                                       \
        "movl $36, %eax\n\t"                                                                                           \
        "ret\n"                                                                                                        \
        "3:\n\t"                                                                                                       \
        "pushq %rdi\n\t"                                                                                               \
        ".cfi_adjust_cfa_offset 8\n\t"                                                                                 \
        "pushq %rsi\n\t"                                                                                               \
        ".cfi_adjust_cfa_offset 8\n\t"                                                                                 \
        "pushq %rdx\n\t"                                                                                               \
        ".cfi_adjust_cfa_offset 8\n\t"                                                                                 \
        "pushq %rcx\n\t"                                                                                               \
        ".cfi_adjust_cfa_offset 8\n\t"                                                                                 \
        "pushq %rax\n\t"                                                                                               \
        ".cfi_adjust_cfa_offset 8\n\t"                                                                                 \
        "call _ZN11SimdKernels23probeLevelSlotsRunnableEv@PLT\n\t"                                                     \
        "movl %eax, %r11d\n\t"                                                                                         \
        "popq %rax\n\t"                                                                                                \
        ".cfi_adjust_cfa_offset -8\n\t"                                                                                \
        "popq %rcx\n\t"                                                                                                \
        ".cfi_adjust_cfa_offset -8\n\t"                                                                                \
        "popq %rdx\n\t"                                                                                                \
        ".cfi_adjust_cfa_offset -8\n\t"                                                                                \
        "popq %rsi\n\t"                                                                                                \
        ".cfi_adjust_cfa_offset -8\n\t"                                                                                \
        "popq %rdi\n\t"                                                                                                \
        ".cfi_adjust_cfa_offset -8\n\t"                                                                                \
        "jmp 2b")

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
