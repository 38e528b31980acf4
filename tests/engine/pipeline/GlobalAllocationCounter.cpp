/*
 * Replaces the global operator new and delete for the whole binary so a GlobalAllocationCounter
 * counts this thread's allocations while it lives; the flags are thread_local, so other threads go
 * uncounted.
 */
#include "tests/engine/pipeline/GlobalAllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
thread_local int allocations = 0;

} // namespace

void* operator new(std::size_t bytes)
{
    if (counting)
        ++allocations;
    // Zero-byte requests take 1 byte so each call returns a non-null pointer; failure throws
    // bad_alloc.
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace varnel::testing {

GlobalAllocationCounter::GlobalAllocationCounter()
{
    allocations = 0;
    counting = true;
}

GlobalAllocationCounter::~GlobalAllocationCounter()
{
    counting = false;
}

int GlobalAllocationCounter::count() const
{
    return allocations;
}

} // namespace varnel::testing
