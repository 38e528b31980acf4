#include "engine/vectorops/VectorOps.h"

#include "engine/InitOrder.h"
#include "engine/fft/CvrlfFFTGen.h"
#include "engine/vectorops/GenericOps.h"
#include "engine/vectorops/SimdLevels.h"

namespace varnel {

// Constant-initialised: all slots null, not initialised, no level, before any
// constructor runs.
VectorOps vectorOps = {};

namespace {

bool vectorOpsInitialised = false;
int32_t vectorOpsLevel = kVectorOpsBest;

} // namespace

int32_t installGenericOps()
{
    vectorOps.alloc = generic::alloc;
    vectorOps.free = generic::free;
    vectorOps.setZero = generic::setZero;
    vectorOps.maxIndex = generic::maxIndex;
    vectorOps.minIndex = generic::minIndex;
    vectorOps.mean = generic::mean;
    vectorOps.stdDev = generic::stdDev;
    vectorOps.rms = generic::rms;
    vectorOps.maxElementwise = generic::maxElementwise;
    vectorOps.add = generic::add;
    vectorOps.addConst = generic::addConst;
    vectorOps.sub = generic::sub;
    vectorOps.mul = generic::mul;
    vectorOps.mulConst = generic::mulConst;
    vectorOps.div = generic::div;
    vectorOps.mulAcc = generic::mulAcc;
    vectorOps.abs = generic::abs;
    vectorOps.exp = generic::exp;
    vectorOps.sqrt = generic::sqrt;
    vectorOps.lnThresholded = generic::lnThresholded;
    vectorOps.dot = generic::dot;
    vectorOps.thresholdBelow = generic::thresholdBelow;
    vectorOps.thresholdAbove = generic::thresholdAbove;
    vectorOps.splitToPacked = generic::splitToPacked;
    vectorOps.packedToSplit = generic::packedToSplit;
    vectorOps.complexAdd = generic::complexAdd;
    vectorOps.complexMul = generic::complexMul;
    vectorOps.noOp = generic::noOp;
    vectorOps.complexPhase = generic::complexPhase;
    vectorOps.complexMulAcc = generic::complexMulAcc;
    vectorOps.complexMagnitude = generic::complexMagnitude;
    vectorOps.complexConjugate = generic::complexConjugate;
    vectorOps.wrapPhase = generic::wrapPhase;
    vectorOps.sinCos = generic::sinCos;
    vectorOps.fftCreate = CvrlfFFTGen::create;
    vectorOps.fftDestroy = CvrlfFFTGen::destroy;
    return kVectorOpsGeneric;
}

void initVectorOps(int32_t maxLevel)
{
    if (vectorOpsInitialised && (maxLevel == kVectorOpsBest || vectorOpsLevel <= maxLevel))
        return;
    vectorOps.doubleCount = generic::doubleCount;
    vectorOps.doubleCountPlusOne = generic::doubleCountPlusOne;
    vectorOpsInitialised = true;
    vectorOpsLevel = installGenericOps();
    // The best SIMD level the processor allows, capped at maxLevel (0 or
    // more) or at the AVX level; with none the table stays portable.
    vectorOpsLevel = bindSimdLevel(maxLevel >= 0 ? maxLevel : kVectorOpsAvx);
}

int32_t currentVectorOpsLevel()
{
    return vectorOpsLevel;
}

namespace {

// The first code of the system's own to run. It lives beside the table so
// that every user of the table links it in.
struct VectorOpsStartup {
    VectorOpsStartup() { initVectorOps(kVectorOpsBest); }
};

VectorOpsStartup vectorOpsStartup VARNEL_INIT_PRIORITY(VARNEL_VECTOROPS_INIT_PRIORITY);

} // namespace

} // namespace varnel
