#pragma once

#include <cstddef>

namespace SimdKernels {

// Test seam for the kernels' own memory: while set, kernelAlloc takes its
// runtime block from this function instead of the allocator table's malloc
// (kernelFree still releases it with the table's free, so the hook returns
// null or a malloc block). Returns the previous hook; null restores the
// table. Not thread-safe; tests only.
using KernelMallocHook = void* (*)(size_t bytes);
KernelMallocHook setKernelMallocHook(KernelMallocHook hook);

} // namespace SimdKernels
