#pragma once

#include <cstddef>

#include "engine/vectorops/EngineMemory.h"

namespace varnel {

// Base of the engine objects that are allocated on their own: they come from
// the engine's allocation hooks and go back through them.
struct EngineObject {
    static void* operator new(size_t bytes) { return engineAlloc(bytes, 8); }
    static void operator delete(void* block) { engineFree(block); }
};

} // namespace varnel
