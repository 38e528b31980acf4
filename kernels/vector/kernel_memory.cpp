/*
 * Hands out 32-byte aligned blocks carved from a larger runtime block, storing the runtime address
 * in the 8 bytes just below each block so kernelFree can release it with the table's free; an
 * optional hook replaces only the malloc step.
 */
#include "kernels/vector/kernel_memory.h"
#include "kernels/vector/kernel_memory_hooks.h"

#include <cstdlib>
#include <cstring>

namespace SimdKernels {

const KernelAllocatorTable kernelAllocatorTable = {std::malloc, std::calloc, std::realloc, std::free};

namespace {
KernelMallocHook mallocHook = nullptr;
} // namespace

KernelMallocHook setKernelMallocHook(KernelMallocHook hook) {
    const KernelMallocHook previous = mallocHook;
    mallocHook = hook;
    return previous;
}

void* kernelAlloc(int32_t bytes) {
    if (bytes <= 0) {
        return nullptr;
    }
    // bytes + 40 in 64 bits: room for the 31 bytes of alignment and the
    // stored address, and no overflow near INT32_MAX.
    const size_t rawBytes = static_cast<size_t>(bytes) + 40;
    char* raw = static_cast<char*>(mallocHook != nullptr ? mallocHook(rawBytes) : kernelAllocatorTable.malloc(rawBytes));
    if (raw == nullptr) {
        return nullptr;
    }
    // Adding 39 and clearing five bits lands 8 to 39 bytes above raw: raw 0x1008 gives 0x1020.
    char* p = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + 39) & ~uintptr_t{31});
    std::memcpy(p - 8, &raw, sizeof raw);
    return p;
}

void kernelFree(void* p) {
    if (p == nullptr) {
        return;
    }
    void* raw;
    std::memcpy(&raw, static_cast<char*>(p) - 8, sizeof raw);
    kernelAllocatorTable.free(raw);
}

} // namespace SimdKernels
