#pragma once

#include <cstddef>
#include <cstdint>

namespace SimdKernels {

// The runtime allocation functions the kernels reach; only malloc and free
// are used. Nothing changes the table.
struct KernelAllocatorTable {
    void* (*malloc)(size_t);
    void* (*calloc)(size_t, size_t);
    void* (*realloc)(void*, size_t);
    void (*free)(void*);
};
extern const KernelAllocatorTable kernelAllocatorTable;

// 32-byte aligned block of at least bytes bytes, or null for bytes <= 0 or a
// failed malloc. The runtime block's address sits in the 8 bytes below it.
void* kernelAlloc(int32_t bytes);
// Releases a kernelAlloc block; null is ignored.
void kernelFree(void* p);

} // namespace SimdKernels
