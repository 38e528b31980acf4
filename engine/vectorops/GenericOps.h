#pragma once

#include <cstdint>

namespace varnel {
namespace generic {

// The portable operations behind the table at kVectorOpsGeneric. Slots 1, 23,
// 24, 25, 27 and 31 keep these at every level. Reductions accumulate in
// single precision in index order so every processor gives the same bits.
// None of them checks anything; results of the int32 ones are always 0.

float* alloc(int32_t n);
void free(float** p);
int32_t setZero(float* a, int32_t n);
int32_t maxIndex(const float* a, float* outMax, int32_t* outIndex, int32_t n);
int32_t minIndex(const float* a, float* outMin, int32_t* outIndex, int32_t n);
int32_t mean(const float* a, float* out, int32_t n);
int32_t stdDev(const float* a, float* out, int32_t n);
int32_t rms(const float* a, float* out, int32_t n);
int32_t maxElementwise(float* a, const float* b, int32_t n);
int32_t add(float* a, const float* b, int32_t n);
int32_t addConst(float* a, float c, int32_t n);
int32_t sub(float* a, const float* b, int32_t n);
int32_t mul(float* a, const float* b, int32_t n);
int32_t mulConst(float* a, float c, int32_t n);
int32_t div(float* a, const float* b, int32_t n);
int32_t mulAcc(float* a, const float* b, const float* c, int32_t n);
int32_t abs(float* a, int32_t n);
int32_t exp(float* a, int32_t n);
int32_t sqrt(float* a, int32_t n);
int32_t lnThresholded(float* a, float level, float value, int32_t n);
int32_t dot(const float* a, const float* b, float* out, int32_t n);
int32_t thresholdBelow(float* a, float level, float value, int32_t n);
int32_t thresholdAbove(float* a, float level, float value, int32_t n);
int32_t splitToPacked(float* packed, const float* re, const float* im, int32_t n);
int32_t packedToSplit(float* re, float* im, const float* packed, int32_t n);
int32_t complexAdd(float* a, const float* b, int32_t bins);
int32_t complexMul(float* a, const float* b, int32_t bins);
int32_t noOp();
int32_t complexPhase(float* dst, float* src, int32_t bins);
int32_t complexMulAcc(float* a, const float* b, const float* c, int32_t bins);
int32_t complexMagnitude(float* dst, float* src, int32_t bins);
// complexMagnitude, each modulus then times c as mulConst multiplies.
int32_t complexMagnitudeScaled(float* dst, float* src, float c, int32_t bins);
int32_t complexConjugate(float* a, int32_t n);
int32_t wrapPhase(float* dst, const float* src, int32_t n);
int32_t sinCos(float* sinOut, float* cosOut, const float* src, int32_t n);
int32_t doubleCount(int32_t n);
int32_t doubleCountPlusOne(int32_t n);

// Whether rms(a, n) would be finite and not below level: the answer of
// rms's chain of n dependent additions, from a bound on its sum where the
// bound settles it, from the chain itself otherwise (near the level or
// near overflow).
bool rmsAtLeast(const float* a, int32_t n, float level);

// The same for any rms that is rmsOfSum(s, n) of s, the float sum of the
// squares a[i] * a[i] in some order, with rmsOfSum non-decreasing in s:
// squares sums them in any order for the bound, and rms itself decides
// where the bound does not.
using RmsOp = int32_t (*)(const float* a, float* out, int32_t n);
bool rmsAtLeastBy(const float* a, int32_t n, float level, RmsOp rms,
                  float (*rmsOfSum)(float sum, float count),
                  float (*squares)(const float* a, int32_t n));

} // namespace generic
} // namespace varnel
