#pragma once

#include <cstddef>
#include <cstdint>

namespace varnel {

class CvrlfFFT_If;

// The instruction-set level the operation table is filled for. 1 and 2 name
// no level; kVectorOpsBest is only an argument ("no cap") and the level
// before the first fill.
enum VectorOpsLevel : int32_t {
    kVectorOpsBest = -1,
    kVectorOpsGeneric = 0,
    kVectorOpsSse2 = 3,
    kVectorOpsSse3 = 4,
    kVectorOpsSse4 = 5,
    kVectorOpsAvx = 6
};

// Every numeric loop of the engine goes through this one table, so the
// instruction set is chosen once per process. Counts are floats (n) or
// complex pairs of a packed spectrum (bins). The results of slots 2 to 33
// carry a kernel status at the SIMD levels; the portable operations return 0
// and no caller reads them.
struct VectorOps {
    float* (*alloc)(int32_t n);                                            // 0
    void (*free)(float** p);                                               // 1
    int32_t (*setZero)(float* a, int32_t n);                               // 2
    int32_t (*maxIndex)(const float* a, float* outMax, int32_t* outIndex, int32_t n); // 3
    int32_t (*minIndex)(const float* a, float* outMin, int32_t* outIndex, int32_t n); // 4
    int32_t (*mean)(const float* a, float* out, int32_t n);                // 5
    int32_t (*stdDev)(const float* a, float* out, int32_t n);              // 6
    int32_t (*rms)(const float* a, float* out, int32_t n);                 // 7
    int32_t (*maxElementwise)(float* a, const float* b, int32_t n);        // 8
    int32_t (*add)(float* a, const float* b, int32_t n);                   // 9
    int32_t (*addConst)(float* a, float c, int32_t n);                     // 10
    int32_t (*sub)(float* a, const float* b, int32_t n);                   // 11
    int32_t (*mul)(float* a, const float* b, int32_t n);                   // 12
    int32_t (*mulConst)(float* a, float c, int32_t n);                     // 13
    int32_t (*div)(float* a, const float* b, int32_t n);                   // 14
    int32_t (*mulAcc)(float* a, const float* b, const float* c, int32_t n); // 15
    int32_t (*abs)(float* a, int32_t n);                                   // 16
    int32_t (*exp)(float* a, int32_t n);                                   // 17
    int32_t (*sqrt)(float* a, int32_t n);                                  // 18
    int32_t (*lnThresholded)(float* a, float level, float value, int32_t n); // 19
    int32_t (*dot)(const float* a, const float* b, float* out, int32_t n); // 20
    int32_t (*thresholdBelow)(float* a, float level, float value, int32_t n); // 21
    int32_t (*thresholdAbove)(float* a, float level, float value, int32_t n); // 22
    int32_t (*splitToPacked)(float* packed, const float* re, const float* im, int32_t n); // 23
    int32_t (*packedToSplit)(float* re, float* im, const float* packed, int32_t n); // 24
    int32_t (*complexAdd)(float* a, const float* b, int32_t bins);         // 25
    int32_t (*complexMul)(float* a, const float* b, int32_t bins);         // 26
    int32_t (*noOp)();                                                     // 27
    // src is writable: the SIMD levels borrow src[1] during the call.
    int32_t (*complexPhase)(float* dst, float* src, int32_t bins);         // 28
    int32_t (*complexMulAcc)(float* a, const float* b, const float* c, int32_t bins); // 29
    int32_t (*complexMagnitude)(float* dst, float* src, int32_t bins);     // 30
    int32_t (*complexConjugate)(float* a, int32_t n);                      // 31
    int32_t (*wrapPhase)(float* dst, const float* src, int32_t n);         // 32
    int32_t (*sinCos)(float* sinOut, float* cosOut, const float* src, int32_t n); // 33
    int32_t (*doubleCount)(int32_t n);                                     // 34
    int32_t (*doubleCountPlusOne)(int32_t n);                              // 35
    int32_t (*fftCreate)(CvrlfFFT_If** out, int32_t blockLength, int32_t padFactor,
                         int32_t windowType);                              // 36
    int32_t (*fftDestroy)(CvrlfFFT_If** p);                                // 37
};

// Slot k sits at k pointers from the start; installers and tests index by slot.
#define VARNEL_VECTOROPS_SLOT(member, k) \
    static_assert(offsetof(VectorOps, member) == (k) * sizeof(void*), #member " is not slot " #k)
VARNEL_VECTOROPS_SLOT(alloc, 0);
VARNEL_VECTOROPS_SLOT(free, 1);
VARNEL_VECTOROPS_SLOT(setZero, 2);
VARNEL_VECTOROPS_SLOT(maxIndex, 3);
VARNEL_VECTOROPS_SLOT(minIndex, 4);
VARNEL_VECTOROPS_SLOT(mean, 5);
VARNEL_VECTOROPS_SLOT(stdDev, 6);
VARNEL_VECTOROPS_SLOT(rms, 7);
VARNEL_VECTOROPS_SLOT(maxElementwise, 8);
VARNEL_VECTOROPS_SLOT(add, 9);
VARNEL_VECTOROPS_SLOT(addConst, 10);
VARNEL_VECTOROPS_SLOT(sub, 11);
VARNEL_VECTOROPS_SLOT(mul, 12);
VARNEL_VECTOROPS_SLOT(mulConst, 13);
VARNEL_VECTOROPS_SLOT(div, 14);
VARNEL_VECTOROPS_SLOT(mulAcc, 15);
VARNEL_VECTOROPS_SLOT(abs, 16);
VARNEL_VECTOROPS_SLOT(exp, 17);
VARNEL_VECTOROPS_SLOT(sqrt, 18);
VARNEL_VECTOROPS_SLOT(lnThresholded, 19);
VARNEL_VECTOROPS_SLOT(dot, 20);
VARNEL_VECTOROPS_SLOT(thresholdBelow, 21);
VARNEL_VECTOROPS_SLOT(thresholdAbove, 22);
VARNEL_VECTOROPS_SLOT(splitToPacked, 23);
VARNEL_VECTOROPS_SLOT(packedToSplit, 24);
VARNEL_VECTOROPS_SLOT(complexAdd, 25);
VARNEL_VECTOROPS_SLOT(complexMul, 26);
VARNEL_VECTOROPS_SLOT(noOp, 27);
VARNEL_VECTOROPS_SLOT(complexPhase, 28);
VARNEL_VECTOROPS_SLOT(complexMulAcc, 29);
VARNEL_VECTOROPS_SLOT(complexMagnitude, 30);
VARNEL_VECTOROPS_SLOT(complexConjugate, 31);
VARNEL_VECTOROPS_SLOT(wrapPhase, 32);
VARNEL_VECTOROPS_SLOT(sinCos, 33);
VARNEL_VECTOROPS_SLOT(doubleCount, 34);
VARNEL_VECTOROPS_SLOT(doubleCountPlusOne, 35);
VARNEL_VECTOROPS_SLOT(fftCreate, 36);
VARNEL_VECTOROPS_SLOT(fftDestroy, 37);
#undef VARNEL_VECTOROPS_SLOT

constexpr int32_t kVectorOpsSlotCount = 38;
static_assert(sizeof(VectorOps) == kVectorOpsSlotCount * sizeof(void*), "VectorOps has 38 slots");

// The process-wide table: all null at load (constant-initialised), filled by
// the engine's first static initialiser.
extern VectorOps vectorOps;

// Fills the table for the best level not above maxLevel (-1: no cap). Returns
// at once when the table is filled and the cap does not lower the level.
// Takes no lock: the first call runs during static initialisation.
void initVectorOps(int32_t maxLevel);

// Writes slots 0 to 33, 36 and 37 with the portable operations; leaves 34, 35,
// the flag and the level alone. Returns kVectorOpsGeneric.
int32_t installGenericOps();

// The level the table is currently filled for (-1 before the first fill).
int32_t currentVectorOpsLevel();

} // namespace varnel
