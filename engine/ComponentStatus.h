#pragma once

#include <cstdint>

namespace varnel {

// Results of the engine's handle factories (sample-rate converter, FFT objects).
enum ComponentStatus : int32_t {
    kStatusOk = 0,
    kStatusOutOfMemory = 1000001,
    kStatusInvalidArgument = 5000003,
};

} // namespace varnel
