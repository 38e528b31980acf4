// Floating-point environment routines: register values, the portable x87
// layout, and the effects on arithmetic. One process runs every test, so a
// guard puts MXCSR and the x87 control word back after each.

#include <gtest/gtest.h>

#include <signal.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>

#include "kernels/variants/fp_env.h"

namespace kerneltest {
namespace {

using namespace SimdKernels;

// The test's own access to the registers, independent of the code under test.
uint32_t rawControlWord() {
    // fnstcw stores the x87 control word without first waiting for a pending exception, and the
    // 16-bit value is zero-extended into the return, so this reads the register even while an
    // unmasked flag is pending.
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw) : : "memory");
    return cw;
}
void rawLoadControlWord(uint32_t cw) {
    // fldcw loads 16 bits, so any higher bits of cw are dropped: 0x1234027F loads as 0x027F.
    const uint16_t w = static_cast<uint16_t>(cw);
    __asm__ volatile("fldcw %0" : : "m"(w) : "memory");
}
uint32_t rawStatusFlags() {
    uint16_t sw;
    __asm__ volatile("fnstsw %0" : "=m"(sw) : : "memory");
    // The low six status-word bits are the exception flags (invalid, denormal, zero-divide,
    // overflow, underflow, precision); the mask drops the stack-top, busy and other bits so that
    // only flags are compared.
    return sw & 0x3Fu;
}
// Clears the x87 exception flags without waiting, so an unmasked pending flag is discarded rather
// than delivered.
void rawClearX87() { __asm__ volatile("fnclex" : : : "memory"); }
// ldmxcsr raises a fault on any bit the processor rejects; the death test below relies on this to
// see SIGSEGV.
void rawLdmxcsr(uint32_t v) { __asm__ volatile("ldmxcsr %0" : : "m"(v) : "memory"); }
// The MXCSR bits this processor accepts, from its own FXSAVE image.
uint32_t loadableMxcsrBits() {
    // FXSAVE needs a 512-byte area aligned to 16 bytes; the "+m" operand tells the compiler the
    // whole image is written.
    alignas(16) unsigned char image[512] = {};
    __asm__ volatile("fxsave %0" : "+m"(image) : : "memory");
    uint32_t mask;
    // Bytes 28 to 31 of the FXSAVE image hold the MXCSR_MASK field, the set of bits ldmxcsr
    // accepts.
    std::memcpy(&mask, image + 28, sizeof mask);
    // A zero field means the processor reports no mask, and then 0xFFBF applies: every bit from 0
    // to 15 except bit 6 (DAZ).
    return mask ? mask : 0xFFBFu;
}

constexpr uint32_t kZeroDivideMask = 0x200, kDaz = 0x40, kFtz = 0x8000;

// Each test may leave either register in any state; SetUp records both and TearDown restores them,
// so one test's rounding or unmasked exceptions cannot leak into the next.
class FpEnv : public ::testing::Test {
protected:
    void SetUp() override {
        mxcsr_ = _mm_getcsr();
        cw_ = rawControlWord();
    }
    void TearDown() override {
        rawClearX87(); // nothing pending when the saved word unmasks less
        rawLoadControlWord(cw_);
        _mm_setcsr(mxcsr_);
    }

private:
    uint32_t mxcsr_ = 0, cw_ = 0;
};

// In a death test the sanitizers would catch the signal and exit instead.
void defaultAction(int sig) {
    // Only the handler for sig is reset to the default, which terminates the process, and no extra
    // signals are blocked, so KilledBySignal sees the signal itself.
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

// --- MXCSR values ---

// A register loaded with start, one call, what it returned and left.
struct RawRegister {
    // Function pointers let a single parameterized test drive either MXCSR or the x87 control word
    // with the test's own raw access.
    void (*load)(uint32_t);
    uint32_t (*read)();
};
// _mm_setcsr is wrapped in a lambda to match the uint32_t signature; both registers are loaded and
// read here without the routines under test.
const RawRegister kCsr = {[](uint32_t v) { _mm_setcsr(v); }, [] { return _mm_getcsr(); }};
const RawRegister kCw = {rawLoadControlWord, rawControlWord};

// start is loaded before op runs, returned is what op must return, and after is what the register
// must then hold.
struct RegisterCase {
    const RawRegister* reg;
    const char* note;
    uint32_t start;
    uint32_t (*op)();
    uint32_t returned, after;
};
// gtest prints a parameter through this overload, so a failing case is named by its note.
void PrintTo(const RegisterCase& c, std::ostream* os) { *os << c.note; }

// Example, "rounding 0x2000 from toward zero": start 0x7F80 holds rounding field 0x6000, the call
// returns the old 0x7F80 and loads (0x7F80 & ~0x6000) | 0x2000 = 0x3F80; the case with 0x2020
// shows the argument is not masked to the field, since 0x1F80 | 0x2020 = 0x3FA0.
const RegisterCase kMxcsrCases[] = {
    {&kCsr, "reset after setMxcsr(0x7f80)", 0x1F80, [] { setMxcsr(0x7F80); return resetMxcsr(); }, 0x7F80, 0x1F80},
    {&kCsr, "reset clears flags, rounding and FTZ", 0xFFBF, [] { return resetMxcsr(); }, 0xFFBF, 0x1F80},
    {&kCsr, "rounding 0x6000 when already toward zero", 0x7F80, [] { return setMxcsrRounding(0x6000); }, 0x7F80, 0x7F80},
    {&kCsr, "rounding 0x2000 from toward zero", 0x7F80, [] { return setMxcsrRounding(0x2000); }, 0x7F80, 0x3F80},
    {&kCsr, "rounding 0x4000 keeps flags", 0x1F81, [] { return setMxcsrRounding(0x4000); }, 0x1F81, 0x5F81},
    {&kCsr, "rounding 0 from up", 0x5F80, [] { return setMxcsrRounding(0); }, 0x5F80, 0x1F80},
    {&kCsr, "rounding bits outside the field are OR-ed in", 0x1F80, [] { return setMxcsrRounding(0x2020); }, 0x1F80, 0x3FA0},
    {&kCsr, "update FTZ on", 0x1F80, [] { return updateMxcsr(0x8000, 0x8000); }, 0x1F80, 0x9F80},
    {&kCsr, "update FTZ on keeps every other bit", 0x3FA5, [] { return updateMxcsr(0xFFFF, 0x8000); }, 0x3FA5, 0xBFA5},
    {&kCsr, "update clears the flags", 0x1FBF, [] { return updateMxcsr(0, 0x3F); }, 0x1FBF, 0x1F80},
    {&kCsr, "update with mask 0 loads the old value", 0x5F84, [] { return updateMxcsr(0xFFFF, 0); }, 0x5F84, 0x5F84},
    {&kCsr, "get reads the register", 0x7FA1, [] { return getMxcsr(); }, 0x7FA1, 0x7FA1},
};

// The fixture's restore combined with a parameter; it is instantiated for both the MXCSR and the
// x87 control word tables.
class FpEnvRegister : public FpEnv, public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(FpEnvRegister, ReturnsAndLoads) {
    const RegisterCase& tc = GetParam();
    // Load and read go through the raw helpers, so the expected values do not depend on the
    // getters under test.
    tc.reg->load(tc.start);
    const uint32_t returned = tc.op();
    const uint32_t after = tc.reg->read();
    EXPECT_EQ(returned, tc.returned);
    EXPECT_EQ(after, tc.after);
}

INSTANTIATE_TEST_SUITE_P(Mxcsr, FpEnvRegister, ::testing::ValuesIn(kMxcsrCases));

// ldmxcsr faults on a bit the processor does not accept; the routines load
// only the bits it reports.
TEST_F(FpEnv, ReservedMxcsrBitFaultsUnlessMasked) {
    // The faulting load runs in a death-test child, so the fault ends only that process; bit 31 is
    // outside the accepted set and ldmxcsr faults on it.
    EXPECT_EXIT(
        {
            defaultAction(SIGSEGV);
            rawLdmxcsr(0x80001F80u);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    const uint32_t loadable = loadableMxcsrBits();
    // With every bit requested, setMxcsr must load exactly the processor's accepted set, which
    // shows it filters through that mask.
    setMxcsr(0xFFFFFFFFu);
    EXPECT_EQ(_mm_getcsr(), loadable) << "exactly the accepted bits";
    _mm_setcsr(0x1F80);
    // Each of the 32 bits is tried alone on top of 0x1F80, and the register is reset between
    // calls, so a rejected bit must be dropped by both setMxcsr and updateMxcsr (which returns the
    // old 0x1F80) rather than fault.
    for (int b = 0; b < 32; ++b) {
        const uint32_t v = 0x1F80u | (1u << b);
        setMxcsr(v);
        EXPECT_EQ(_mm_getcsr(), v & loadable) << "bit " << b;
        _mm_setcsr(0x1F80);
        EXPECT_EQ(updateMxcsr(v, 1u << b), 0x1F80u);
        EXPECT_EQ(_mm_getcsr(), v & loadable) << "bit " << b;
        _mm_setcsr(0x1F80);
    }
    // Reserved bit 31 is dropped and the rounding field is still applied: 0x1F80 with field 0x6000
    // becomes 0x7F80, and the old value is returned.
    EXPECT_EQ(setMxcsrRounding(0x80006000u), 0x1F80u);
    EXPECT_EQ(_mm_getcsr(), 0x7F80u);
}

TEST_F(FpEnv, DazFollowsTheFxsaveMask) {
    // cpuSupportsDaz returns 1 exactly when the FXSAVE mask includes the DAZ bit.
    EXPECT_EQ(cpuSupportsDaz(), (loadableMxcsrBits() & kDaz) ? 1 : 0);
}

// --- MXCSR effects on arithmetic ---

struct RoundingCase {
    const char* note;
    // The value of the MXCSR rounding field, bits 13 and 14.
    uint32_t bits;
    bool positiveDown, negativeDown; // whether |x| of +0.1, -0.1 rounds down
};
void PrintTo(const RoundingCase& c, std::ostream* os) { *os << c.note; }

const RoundingCase kRoundingCases[] = {
    {"nearest", 0x0000, false, false},
    {"down", 0x2000, true, false},
    {"up", 0x4000, false, true},
    {"toward zero", 0x6000, true, true},
};

class FpEnvRounding : public FpEnv, public ::testing::WithParamInterface<RoundingCase> {};

// 1/10 rounds up in magnitude to nearest; a directed mode gives the double
// below it where the mode points toward zero.
TEST_P(FpEnvRounding, DivisionRoundsInTheMode) {
    const double nearest = 1.0 / 10.0; // folded at compile time, to nearest
    // The adjacent double toward zero, which is what a mode pointing toward zero gives for a
    // quotient just below nearest.
    const double below = std::nextafter(nearest, 0.0);
    // volatile keeps both divisions at run time, under the mode just loaded, instead of being
    // folded at compile time.
    volatile double one = 1.0, ten = 10.0;
    // Starting from 0x1F80 makes the expected previous value known.
    _mm_setcsr(0x1F80);
    const uint32_t previous = setMxcsrRounding(GetParam().bits);
    volatile double pos = one / ten;
    volatile double neg = -one / ten;
    // Read before restoring, then restored at once, so the checks and gtest's own code run in
    // round-to-nearest.
    const uint32_t during = _mm_getcsr();
    _mm_setcsr(0x1F80);
    EXPECT_EQ(previous, 0x1F80u);
    EXPECT_EQ(during & kMxcsrRounding, GetParam().bits);
    // For +0.1, down and toward zero both give below; for -0.1, up and toward zero give -below,
    // because rounding toward +infinity shrinks a negative value's magnitude.
    EXPECT_EQ(pos, GetParam().positiveDown ? below : nearest);
    EXPECT_EQ(neg, GetParam().negativeDown ? -below : -nearest);
}

INSTANTIATE_TEST_SUITE_P(Variants, FpEnvRounding, ::testing::ValuesIn(kRoundingCases));

TEST_F(FpEnv, FlagsRaisedByArithmeticAreRead) {
    volatile double one = 1.0, zero = 0.0;
    // Clears any earlier flags, so only the flag raised by the division can show.
    resetMxcsr();
    volatile double r = one / zero;
    (void)r;
    // 0x4 is the zero-divide flag, bit 2 of MXCSR.
    EXPECT_EQ(getMxcsr() & 0x3F, 0x4u) << "zero-divide";
    // Mask 0x3F with value 0 clears the six flags and returns the old register, which still has
    // zero-divide set; afterwards the register is back to 0x1F80.
    EXPECT_EQ(updateMxcsr(0, 0x3F) & 0x3F, 0x4u);
    EXPECT_EQ(_mm_getcsr(), 0x1F80u);
}

TEST_F(FpEnv, FlushToZeroAndDenormalsAreZero) {
    // min() is the smallest normal double, so half of it is subnormal; denorm_min() is the
    // smallest subnormal.
    volatile double smallest = std::numeric_limits<double>::min(), half = 0.5, two = 2.0;
    volatile double subnormal = std::numeric_limits<double>::denorm_min();
    _mm_setcsr(0x1F80);
    // The baseline in the default mode: both products are exact subnormals, so a zero later can
    // only come from the mode.
    EXPECT_EQ(smallest * half, std::numeric_limits<double>::min() / 2);
    EXPECT_EQ(subnormal * two, 2 * std::numeric_limits<double>::denorm_min());
    updateMxcsr(kFtz, kFtz);
    volatile double flushed = smallest * half;
    _mm_setcsr(0x1F80);
    EXPECT_EQ(flushed, 0.0) << "a subnormal result is flushed";
    // Without DAZ support setMxcsr would drop the bit, so the check below could not be meaningful.
    if (!cpuSupportsDaz()) {
        GTEST_SKIP() << "no denormals-are-zero mode";
    }
    // DAZ alone, with FTZ off, so a zero result can only come from the subnormal operand being
    // read as zero.
    setMxcsr(0x1F80 | kDaz);
    volatile double doubled = subnormal * two;
    const uint32_t during = _mm_getcsr();
    _mm_setcsr(0x1F80);
    EXPECT_EQ(during & kDaz, kDaz);
    EXPECT_EQ(doubled, 0.0) << "a subnormal operand reads as zero";
}

// Runs only in the death-test child: updateMxcsr(0, kZeroDivideMask) clears the zero-divide mask
// bit, so the division raises SIGFPE immediately.
void divideByZeroUnmasked() {
    defaultAction(SIGFPE);
    volatile double one = 1.0;
    volatile double zero = 0.0;
    updateMxcsr(0, kZeroDivideMask);
    volatile double r = one / zero;
    (void)r;
}

TEST_F(FpEnv, UnmaskedSseExceptionTraps) {
    EXPECT_EXIT(divideByZeroUnmasked(), ::testing::KilledBySignal(SIGFPE), "");
}

// MXCSR and the x87 control word are per-thread state: the worker changes rounding, FTZ, x87
// precision and x87 rounding, and the main thread's values must stay as loaded.
TEST_F(FpEnv, ChangesStayInTheirThread) {
    _mm_setcsr(0x1F80);
    rawLoadControlWord(0x37F);
    uint32_t inThread = 0, cwInThread = 0;
    std::thread([&] {
        setMxcsrRounding(0x6000);
        updateMxcsr(kFtz, kFtz);
        controlX87Portable(0x20000 | 0x300, kPortablePrecision | kPortableRounding);
        inThread = _mm_getcsr();
        cwInThread = rawControlWord();
    }).join();
    // 0x1F80 | 0x6000 (toward zero) | 0x8000 (FTZ) = 0xFF80.
    EXPECT_EQ(inThread, 0xFF80u);
    // Portable 0x20000 (24-bit precision) clears control-word bits 8 and 9, and portable 0x300
    // (toward zero) sets bits 10 and 11, giving 0xC00 for the two fields together.
    EXPECT_EQ(cwInThread & 0xF00u, 0xC00u);
    EXPECT_EQ(_mm_getcsr(), 0x1F80u);
    EXPECT_EQ(rawControlWord(), 0x37Fu);
}

// --- x87 words ---

const RegisterCase kControlWordCases[] = {
    {&kCw, "get reads the word", 0x37F, [] { return getX87ControlWord(); }, 0x37F, 0x37F},
    {&kCw, "set loads the low 16 bits", 0x37F, [] { setX87ControlWord(0x1234027Fu); return getX87ControlWord(); }, 0x27F, 0x27F},
    {&kCw, "update rounding to toward zero", 0x37F, [] { return updateX87ControlWord(0xFFFF, 0xC00); }, 0x37F, 0xF7F},
    {&kCw, "update precision to 24-bit", 0x37F, [] { return updateX87ControlWord(0, 0x300); }, 0x37F, 0x07F},
    {&kCw, "update with mask 0", 0x27F, [] { return updateX87ControlWord(0xFFFF, 0); }, 0x27F, 0x27F},
    {&kCw, "field: 53-bit precision", 0x37F, [] { return setX87ControlField(0x200, 0x300); }, 0x37F, 0x27F},
    {&kCw, "field: already 64-bit", 0x37F, [] { return setX87ControlField(0x300, 0x300); }, 0x37F, 0x37F},
    {&kCw, "field: bits outside the mask OR-ed in", 0x37F, [] { return setX87ControlField(0x1C00, 0xC00); }, 0x37F, 0x1F7F},
    // Portable: the result is the merged portable word.
    {&kCw, "portable, mask 0, under 0x27F", 0x27F, [] { return controlX87Portable(0xFFFFFFFF, 0); }, 0x9001F, 0x27F},
    {&kCw, "portable, mask 0, under Linux's 0x37F", 0x37F, [] { return controlX87Portable(0, 0); }, 0x8001F, 0x37F},
    {&kCw, "portable 24-bit precision", 0x27F, [] { return controlX87Portable(0x20000, 0x30000); }, 0xA001F, 0x07F},
    {&kCw, "portable precision 0x30000 loads 24-bit", 0x27F, [] { return controlX87Portable(0x30000, 0x30000); }, 0xB001F, 0x07F},
    {&kCw, "portable rounding down", 0x37F, [] { return controlX87Portable(0x100, 0x300); }, 0x8011F, 0x77F},
    {&kCw, "portable rounding up", 0x37F, [] { return controlX87Portable(0x200, 0x300); }, 0x8021F, 0xB7F},
    {&kCw, "portable affine infinity", 0x37F, [] { return controlX87Portable(0x40000, 0x40000); }, 0xC001F, 0x137F},
    {&kCw, "portable unmask zero-divide and denormal", 0x37F, [] { return controlX87Portable(0, 0x80008); }, 0x00017, 0x379},
    {&kCw, "portable unmask inexact, underflow, overflow, invalid", 0x37F, [] { return controlX87Portable(0, 0x17); },
     0x80008, 0x346},
    {&kCw, "portable: a reserved precision reads as 64-bit", 0x17F, [] { return controlX87Portable(0, 0); }, 0x8001F, 0x37F},
    {&kCw, "portable reads rounding and precision", 0xE7F, [] { return controlX87Portable(0, 0); }, 0x9031F, 0xE7F},
    {&kCw, "portable reads the affine bit", 0x137F, [] { return controlX87Portable(0, 0); }, 0xC001F, 0x137F},
};

// The same test runs the control-word table; e.g. "portable rounding down": 0x37F reads as
// portable 0x8001F, rounding 0x100 merges to a returned 0x8011F, and the hardware rounding field
// becomes 0x400, giving 0x77F.
INSTANTIATE_TEST_SUITE_P(X87Control, FpEnvRegister, ::testing::ValuesIn(kControlWordCases));

// Loading 0xFFFF sets all 16 bits; the getter must return the same word without sign extension, so
// it stays below 0x10000.
TEST_F(FpEnv, ControlWordIsZeroExtended) {
    rawLoadControlWord(0xFFFF);
    EXPECT_EQ(getX87ControlWord(), rawControlWord());
    EXPECT_LT(getX87ControlWord(), 0x10000u);
}

struct PrecisionCase {
    const char* note;
    uint32_t portable;
    long double third; // 1/3 rounded to the precision
};
void PrintTo(const PrecisionCase& c, std::ostream* os) { *os << c.note; }

// Each third is computed in round-to-nearest at float, double or long double width and then
// widened, which equals 1/3 rounded to a 24-, 53- or 64-bit significand.
const PrecisionCase kPrecisionCases[] = {
    {"24-bit", 0x20000, static_cast<long double>(1.0f / 3.0f)},
    {"53-bit", 0x10000, static_cast<long double>(1.0 / 3.0)},
    {"64-bit", 0, 1.0L / 3.0L},
};

class FpEnvX87Precision : public FpEnv, public ::testing::WithParamInterface<PrecisionCase> {};

TEST_P(FpEnvX87Precision, DivisionRoundsToThePrecision) {
    volatile long double one = 1.0L, three = 3.0L;
    // Only the precision field changes; rounding stays at the default to-nearest.
    controlX87Portable(GetParam().portable, kPortablePrecision);
    volatile long double q = one / three;
    // Restored to the 64-bit default before the comparison, so gtest's long double code does not
    // run at reduced precision.
    rawLoadControlWord(0x37F);
    EXPECT_EQ(q, GetParam().third);
}

INSTANTIATE_TEST_SUITE_P(Variants, FpEnvX87Precision, ::testing::ValuesIn(kPrecisionCases));

TEST_F(FpEnv, X87RoundingTowardZero) {
    volatile long double two = 2.0L, three = 3.0L;
    const long double nearest = 2.0L / 3.0L; // rounds up at 64 bits
    rawLoadControlWord(0x37F);
    EXPECT_EQ(two / three, nearest);
    controlX87Portable(0x300, kPortableRounding);
    volatile long double q = two / three;
    rawLoadControlWord(0x37F);
    // Toward zero gives the long double just below the rounded-up nearest value.
    EXPECT_EQ(q, std::nextafter(nearest, 0.0L));
}

struct StatusCase {
    const char* note;
    long double (*op)();
    // x87 is the expected low six status-word bits; portable is the same flags in the portable
    // layout.
    uint32_t x87, portable;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.note; }

// volatile globals keep every operation at run time in x87 long double arithmetic, so the flags
// are actually raised.
volatile long double vZero = 0.0L, vOne = 1.0L, vThree = 3.0L;

const StatusCase kStatusCases[] = {
    {"zero-divide", [] { return vOne / vZero; }, 0x04, kPortableZeroDivide},
    {"invalid", [] { return vZero / vZero; }, 0x01, kPortableInvalid},
    {"inexact", [] { return vOne / vThree; }, 0x20, kPortableInexact},
    {"overflow and inexact",
     [] {
         // max * max overflows; masked, it gives infinity and raises overflow and inexact.
         volatile long double big = std::numeric_limits<long double>::max();
         return big * big;
     },
     0x28, kPortableOverflow | kPortableInexact},
    {"underflow and inexact",
     [] {
         // min * min is far below the subnormal range, so it rounds to zero with underflow and
         // inexact.
         volatile long double tiny = std::numeric_limits<long double>::min();
         return tiny * tiny;
     },
     0x30, kPortableUnderflow | kPortableInexact},
    {"denormal operand",
     [] {
         // A subnormal operand raises the denormal flag; multiplying by one is exact, so inexact
         // stays clear.
         volatile long double sub = std::numeric_limits<long double>::denorm_min();
         return sub * vOne;
     },
     0x02, kPortableDenormal},
    {"no exception", [] { return vOne + vOne; }, 0, 0},
};

class FpEnvX87Status : public FpEnv, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(FpEnvX87Status, FlagsInBothLayoutsAndClearing) {
    const StatusCase& tc = GetParam();
    // The default fully masked word and cleared flags, so only op's flags are present.
    rawLoadControlWord(0x37F);
    rawClearX87();
    volatile long double r = tc.op();
    (void)r;
    EXPECT_EQ(getX87StatusWord() & 0x3Fu, tc.x87);
    EXPECT_EQ(statusX87Portable(), tc.portable);
    EXPECT_EQ(getAndClearX87StatusWord() & 0x3Fu, tc.x87);
    EXPECT_EQ(rawStatusFlags(), 0u);
    // The op runs again because the previous call cleared its flags, so clearX87Portable has
    // something to return and clear.
    r = tc.op();
    EXPECT_EQ(clearX87Portable(), tc.portable);
    EXPECT_EQ(rawStatusFlags(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Variants, FpEnvX87Status, ::testing::ValuesIn(kStatusCases));

TEST_F(FpEnv, UnmaskedX87ExceptionTraps) {
    EXPECT_EXIT(
        {
            defaultAction(SIGFPE);
            rawLoadControlWord(0x37F);
            controlX87Portable(0, kPortableZeroDivide);
            volatile long double r = vOne / vZero;
            (void)r;
            statusX87Portable(); // waits: the pending exception is taken here at the latest
        },
        ::testing::KilledBySignal(SIGFPE), "");
}

// --- classification ---

struct ClassCase {
    const char* note;
    uint64_t bits;
    // The expected results of isNanDouble and isFiniteDouble, as 0 or 1.
    int32_t nan, finite;
};
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.note; }

// Infinities are neither NaN nor finite; the signalling NaN has the quiet bit clear and a nonzero
// fraction.
const ClassCase kClassCases[] = {
    {"+0", 0, 0, 1},
    {"-0", 0x8000000000000000ull, 0, 1},
    {"smallest subnormal", 1, 0, 1},
    {"largest subnormal, negative", 0x800FFFFFFFFFFFFFull, 0, 1},
    {"largest finite", 0x7FEFFFFFFFFFFFFFull, 0, 1},
    {"+inf", 0x7FF0000000000000ull, 0, 0},
    {"-inf", 0xFFF0000000000000ull, 0, 0},
    {"quiet NaN", 0x7FF8000000000000ull, 1, 0},
    {"signalling NaN", 0x7FF0000000000001ull, 1, 0},
    {"negative NaN, all fraction bits", 0xFFFFFFFFFFFFFFFFull, 1, 0},
};

class FpEnvClass : public FpEnv, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(FpEnvClass, BitPatternsRaiseNothing) {
    double x;
    // memcpy gives the exact bit pattern as a double with no conversion.
    std::memcpy(&x, &GetParam().bits, sizeof x);
    _mm_setcsr(0x1F80);
    EXPECT_EQ(isNanDouble(x), GetParam().nan);
    EXPECT_EQ(isFiniteDouble(x), GetParam().finite);
    // Classification must raise no flag at all, not even invalid for a signalling NaN.
    EXPECT_EQ(_mm_getcsr(), 0x1F80u) << "no flag, not even for a signalling NaN";
}

INSTANTIATE_TEST_SUITE_P(Variants, FpEnvClass, ::testing::ValuesIn(kClassCases));

} // namespace
} // namespace kerneltest
