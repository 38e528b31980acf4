/*
 * Reads and writes the calling thread's SSE MXCSR and x87 control and status words, each with one
 * asm instruction, and translates the x87 words to and from the portable layout declared in the
 * header. MXCSR writes built from caller bits pass through loadMxcsrChecked, which ANDs them with
 * the processor's FXSAVE mask. The read-modify-write functions read the old word, merge the new
 * bits under a mask, load the result and return the old word; controlX87Portable returns the
 * merged portable word instead. Some x87 entry points run fwait before reading, while
 * clearX87Portable and getAndClearX87StatusWord do not.
 */
#include "kernels/variants/fp_env.h"

#include <cstring>

// Built with -frounding-math. Every register access is an asm volatile with
// a memory clobber, so no load or store moves across it.

namespace SimdKernels {

namespace {

uint32_t storeMxcsr() {
    uint32_t v;
    // stmxcsr can only store to memory, so v is bound as a memory output.
    __asm__ volatile("stmxcsr %0" : "=m"(v) : : "memory");
    return v;
}

void loadMxcsr(uint32_t v) { __asm__ volatile("ldmxcsr %0" : : "m"(v) : "memory"); }

// The MXCSR bits ldmxcsr accepts. Processors that report no mask (zero; the
// image is zeroed first because old ones leave the field unwritten) accept
// 0xFFBF; others report theirs, which may hold more than the 16 low bits.
uint32_t fxsaveMxcsrMask() {
    struct alignas(16) Image {
        unsigned char bytes[512];
    } image = {};
    // The operand is "+m" rather than "=m" so that the zeroing stores count as inputs and are kept
    // ahead of fxsave.
    __asm__ volatile("fxsave %0" : "+m"(image) : : "memory");
    uint32_t mask;
    // MXCSR_MASK sits at byte offset 28 of the 512-byte FXSAVE image; memcpy reads it without
    // alignment or aliasing concerns.
    std::memcpy(&mask, image.bytes + 28, sizeof mask);
    return mask;
}

uint32_t loadableMxcsrBits() {
    const uint32_t mask = fxsaveMxcsrMask();
    return mask != 0 ? mask : 0xFFBFu;
}

// Each checked load runs fxsave again to get the mask; nothing is cached.
void loadMxcsrChecked(uint32_t v) { loadMxcsr(v & loadableMxcsrBits()); }

uint32_t storeControlWord() {
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw) : : "memory");
    return cw;
}

void loadControlWord(uint32_t cw) {
    // fldcw takes 16 bits, so anything above the low 16 bits of cw is dropped.
    const uint16_t word = static_cast<uint16_t>(cw);
    __asm__ volatile("fldcw %0" : : "m"(word) : "memory");
}

uint32_t storeStatusWord() {
    uint16_t sw;
    __asm__ volatile("fnstsw %0" : "=m"(sw) : : "memory");
    return sw;
}

void waitX87() { __asm__ volatile("fwait" : : : "memory"); }

void clearX87Exceptions() { __asm__ volatile("fnclex" : : : "memory"); }

// The six exceptions: x87 control-mask and status-flag bit, portable bit.
constexpr uint32_t kExceptionBits[6][2] = {
    {0x20, kPortableInexact},    {0x10, kPortableUnderflow}, {0x08, kPortableOverflow},
    {0x04, kPortableZeroDivide}, {0x01, kPortableInvalid},   {0x02, kPortableDenormal},
};

uint32_t exceptionsToPortable(uint32_t x87) {
    uint32_t p = 0;
    for (const auto& e : kExceptionBits) {
        if (x87 & e[0]) p |= e[1];
    }
    return p;
}

uint32_t exceptionsFromPortable(uint32_t p) {
    uint32_t x87 = 0;
    for (const auto& e : kExceptionBits) {
        if (p & e[1]) x87 |= e[0];
    }
    return x87;
}

uint32_t controlToPortable(uint32_t cw) {
    // Rounding control sits in x87 bits 10-11 and portable bits 8-9: for example 0xC00 (toward
    // zero) shifted right by 2 gives 0x300.
    uint32_t p = exceptionsToPortable(cw) | ((cw & 0xC00u) >> 2);
    switch (cw & 0x300u) {
    case 0x200u: p |= 0x10000u; break; // 53-bit
    case 0x000u: p |= 0x20000u; break; // 24-bit
    default: break;                    // 64-bit, and the reserved 0x100
    }
    if (cw & 0x1000u) p |= kPortableAffine;
    return p;
}

uint32_t controlFromPortable(uint32_t p) {
    // The reverse shift maps portable 0x100 (down) to x87 0x400.
    uint32_t cw = exceptionsFromPortable(p) | ((p & kPortableRounding) << 2);
    switch (p & kPortablePrecision) {
    case 0x00000u: cw |= 0x300u; break;
    case 0x10000u: cw |= 0x200u; break;
    default: break; // 24-bit, also for 0x30000
    }
    if (p & kPortableAffine) cw |= 0x1000u;
    return cw;
}

uint64_t bitsOf(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

constexpr uint64_t kExponentField = 0x7FF0000000000000ull;
constexpr uint64_t kFractionField = 0x000FFFFFFFFFFFFFull;

} // namespace

uint32_t getMxcsr() { return storeMxcsr(); }

void setMxcsr(uint32_t value) { loadMxcsrChecked(value); }

uint32_t resetMxcsr() {
    const uint32_t old = storeMxcsr();
    loadMxcsr(kMxcsrDefault);
    return old;
}

uint32_t updateMxcsr(uint32_t value, uint32_t mask) {
    const uint32_t old = storeMxcsr();
    loadMxcsrChecked((old & ~mask) | (value & mask));
    return old;
}

uint32_t setMxcsrRounding(uint32_t roundingBits) {
    const uint32_t old = storeMxcsr();
    if ((old & kMxcsrRounding) != roundingBits) {
        loadMxcsrChecked((old & ~kMxcsrRounding) | roundingBits);
    }
    return old;
}

uint32_t getX87ControlWord() { return storeControlWord(); }

void setX87ControlWord(uint32_t value) { loadControlWord(value & 0xFFFFu); }

uint32_t updateX87ControlWord(uint32_t value, uint32_t mask) {
    const uint32_t old = storeControlWord();
    loadControlWord((old & ~mask) | (value & mask));
    return old;
}

uint32_t setX87ControlField(uint32_t value, uint32_t mask) {
    // fwait lets any pending unmasked x87 exception be delivered before the masks can change.
    waitX87();
    const uint32_t old = storeControlWord();
    if ((old & mask) != value) {
        loadControlWord((old & ~mask) | value);
    }
    return old;
}

uint32_t getX87StatusWord() { return storeStatusWord(); }

uint32_t getAndClearX87StatusWord() {
    const uint32_t sw = storeStatusWord();
    // fnclex does not wait, so the returned word is the one read before the flags were cleared.
    clearX87Exceptions();
    return sw;
}

uint32_t controlX87Portable(uint32_t value, uint32_t mask) {
    waitX87();
    const uint32_t current = controlToPortable(storeControlWord());
    // For example, mask kPortableRounding with value 0x300 changes only the rounding to toward
    // zero and keeps every other field as read.
    const uint32_t merged = (value & mask) | (current & ~mask);
    loadControlWord(controlFromPortable(merged));
    return merged;
}

uint32_t statusX87Portable() {
    waitX87();
    return exceptionsToPortable(storeStatusWord());
}

uint32_t clearX87Portable() {
    const uint32_t p = exceptionsToPortable(storeStatusWord());
    clearX87Exceptions();
    return p;
}

int32_t isNanDouble(double x) {
    const uint64_t b = bitsOf(x);
    // An infinity has an all-ones exponent but a zero fraction, so it gives 0 here.
    return (b & kExponentField) == kExponentField && (b & kFractionField) != 0 ? 1 : 0;
}

// An all-ones exponent covers both infinities and NaNs, so both give 0.
int32_t isFiniteDouble(double x) { return (bitsOf(x) & kExponentField) == kExponentField ? 0 : 1; }

int32_t cpuSupportsDaz() {
    const uint32_t mask = fxsaveMxcsrMask();
    // The fallback mask 0xFFBF used when the field reads 0 has bit 6 clear, which agrees with
    // reporting no DAZ for a zero mask.
    return mask != 0 && (mask & 0x40u) != 0 ? 1 : 0;
}

} // namespace SimdKernels
