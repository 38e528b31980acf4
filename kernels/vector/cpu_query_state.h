#pragma once

namespace SimdKernels {
// Forgets the cached cache-size result (part of resetCpuQueryCaches).
void resetCacheSizeState();
} // namespace SimdKernels
