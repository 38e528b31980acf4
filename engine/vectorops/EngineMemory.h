#pragma once

#include <cstddef>
#include <cstdint>

namespace varnel {

// Where the engine's objects and numeric buffers come from. Set at load to
// the platform's aligned allocation; nothing changes them afterwards and
// nothing calls reallocate.
struct AllocationHooks {
    void* (*allocate)(size_t bytes, int32_t alignment);
    void* (*reallocate)(void* block, size_t bytes, int32_t alignment);
    void (*free)(void* block);
};

extern AllocationHooks allocationHooks;

// Throws std::bad_alloc when the hook returns null.
void* engineAlloc(size_t bytes, int32_t alignment);
// A null block is passed on to the hook, which ignores it.
void engineFree(void* block);

} // namespace varnel
