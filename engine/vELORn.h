/*
 * Declares the engine, which holds its whole pipeline by value: a downmixer, a mono scratch block,
 * the analysis core and the key estimator. Instances are allocated through EngineObject's operator
 * new and delete.
 */
#pragma once

#include <cstdint>

#include "engine/AnalysisCore.h"
#include "engine/Downmix.h"
#include "engine/EngineObject.h"
#include "engine/Vector.h"
#include "engine/keys/KeyEstimator.h"
#include "engine/vELORnIf.h"

namespace varnel {

// The one implementation of the analysis interface.
class vELORn : public vELORnIf, public EngineObject {
public:
    using EngineObject::operator new;
    using EngineObject::operator delete;

    vELORn(float fInputSampleRate, int iNumberOfChannels);
    ~vELORn() override;

    int getMaxFramesPerBlock() const override;
    Error process(const float* const* ppfInput, int iNumberOfFrames) override;
    vELORnResultIf getResult(KeyProfileSet iKeyProfileSet) override;
    void reset() override;

    const AnalysisCore& getCore() const { return core; }

private:
    int32_t maxFramesPerBlock;
    // Declared before core, so its channel check runs before core's rate check, because members
    // are built in declaration order.
    Downmix downmix;
    Vector<float> monoBlock;
    AnalysisCore core;
    KeyEstimator keyEstimator;
};

} // namespace varnel
