#include "engine/vectorops/EngineMemory.h"

#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace varnel {

namespace {

// The Linux stand-ins for the runtime's aligned allocation: any power of two
// is a valid alignment (POSIX wants at least a pointer's size), anything else
// fails, and a request for 0 bytes still gives a block of its own.
void* alignedAllocate(size_t bytes, int32_t alignment)
{
    const size_t align = static_cast<size_t>(static_cast<ptrdiff_t>(alignment));
    if (align == 0 || (align & (align - 1)) != 0)
        return nullptr;
    void* block = nullptr;
    if (posix_memalign(&block, std::max(align, sizeof(void*)), bytes == 0 ? 1 : bytes) != 0)
        return nullptr;
    return block;
}

// No aligned realloc in POSIX: move into a new block. A null block allocates,
// 0 bytes frees and gives null; on failure the old block stays valid.
void* alignedReallocate(void* block, size_t bytes, int32_t alignment)
{
    if (block == nullptr)
        return alignedAllocate(bytes, alignment);
    if (bytes == 0) {
        ::free(block);
        return nullptr;
    }
    void* moved = alignedAllocate(bytes, alignment);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, block, std::min(malloc_usable_size(block), bytes));
    ::free(block);
    return moved;
}

void alignedFree(void* block)
{
    ::free(block);
}

} // namespace

AllocationHooks allocationHooks = {alignedAllocate, alignedReallocate, alignedFree};

void* engineAlloc(size_t bytes, int32_t alignment)
{
    void* block = allocationHooks.allocate(bytes, alignment);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void engineFree(void* block)
{
    allocationHooks.free(block);
}

} // namespace varnel
