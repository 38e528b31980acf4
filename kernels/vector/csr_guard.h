#pragma once

// The SSE control and status register around a kernel call, read and
// written by volatile asm with a memory clobber so that no load or store
// of the kernel moves across. Sources that change the rounding with these
// are built with -frounding-math: the compiler may then not assume round
// to nearest.

#include <cstdint>

#include "kernels/vector/mxcsr.h"

namespace SimdKernels {
namespace KERNEL_SET {
namespace {

constexpr uint32_t kCsrInvalid = 0x01;
constexpr uint32_t kCsrUnderflow = 0x10;

inline uint32_t readCsr() {
    uint32_t v;
    __asm__ volatile("stmxcsr %0" : "=m"(v) : : "memory");
    return v;
}

inline void writeCsr(uint32_t v) { __asm__ volatile("ldmxcsr %0" : : "m"(v) : "memory"); }

// Round to nearest for the scope; the caller's rounding bits come back at
// the end, the flags raised in between stay.
class NearestRounding {
  public:
    NearestRounding() : saved_(readCsr()) {
        if ((saved_ & kMxcsrRounding) != 0) {
            writeCsr(saved_ & ~kMxcsrRounding);
        }
    }
    ~NearestRounding() {
        if ((saved_ & kMxcsrRounding) != 0) {
            writeCsr((readCsr() & ~kMxcsrRounding) | (saved_ & kMxcsrRounding));
        }
    }
    NearestRounding(const NearestRounding&) = delete;
    NearestRounding& operator=(const NearestRounding&) = delete;

  private:
    uint32_t saved_;
};

// At the end of the scope, the flags of `mask` that were clear at its start
// and are set now are cleared again: what the call raised goes, what the
// caller had stays.
class RaisedFlagsCleared {
  public:
    explicit RaisedFlagsCleared(uint32_t mask) : mask_(mask), saved_(readCsr()) {}
    ~RaisedFlagsCleared() {
        const uint32_t now = readCsr();
        const uint32_t raised = now & mask_ & ~saved_;
        if (raised != 0) {
            writeCsr(now & ~raised);
        }
    }
    RaisedFlagsCleared(const RaisedFlagsCleared&) = delete;
    RaisedFlagsCleared& operator=(const RaisedFlagsCleared&) = delete;

  private:
    uint32_t mask_;
    uint32_t saved_;
};

} // namespace
} // namespace KERNEL_SET
} // namespace SimdKernels
