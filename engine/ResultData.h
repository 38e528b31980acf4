/*
 * Holds a result's tuning frequency and its own copy of the key candidates, allocated through the
 * engine hooks.
 */
#pragma once

#include <vector>

#include "engine/EngineObject.h"
#include "engine/vELORnIf.h"

namespace varnel {

// What a vELORnResultIf owns.
struct ResultData : EngineObject {
    ResultData(float fTuningFrequency, const std::vector<KeyCandidate>& list)
        : tuningFrequency(fTuningFrequency), candidates(list)
    {
    }

    float tuningFrequency;
    std::vector<KeyCandidate> candidates;
};

} // namespace varnel
