#pragma once

#include "engine/vectorops/EngineMemory.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace varnel::testing {

// Puts recording hooks in front of the engine's allocation hooks for the
// lifetime of the object: counts the calls, keeps their arguments, tracks
// which blocks are live, and can make the k-th allocation fail.
class AllocationRecorder {
public:
    struct Request {
        size_t bytes;
        int32_t alignment;
    };

    explicit AllocationRecorder(int failAt = 0) : saved_(allocationHooks)
    {
        active_ = this;
        failAt_ = failAt;
        allocationHooks.allocate = &AllocationRecorder::allocate;
        allocationHooks.free = &AllocationRecorder::free;
    }
    ~AllocationRecorder()
    {
        allocationHooks = saved_;
        active_ = nullptr;
    }
    AllocationRecorder(const AllocationRecorder&) = delete;
    AllocationRecorder& operator=(const AllocationRecorder&) = delete;

    // Every later request of more than that many bytes fails.
    void failAbove(size_t bytes) { failAbove_ = bytes; }

    const std::vector<Request>& requests() const { return requests_; }
    int allocations() const { return static_cast<int>(requests_.size()); }
    int frees() const { return frees_; }
    int nullFrees() const { return nullFrees_; }
    size_t liveBlocks() const { return live_.size(); }

private:
    static void* allocate(size_t bytes, int32_t alignment)
    {
        AllocationRecorder& self = *active_;
        self.requests_.push_back({bytes, alignment});
        if ((self.failAt_ != 0 && self.allocations() == self.failAt_) || bytes > self.failAbove_)
            return nullptr;
        void* block = self.saved_.allocate(bytes, alignment);
        if (block != nullptr)
            self.live_.insert(block);
        return block;
    }
    static void free(void* block)
    {
        AllocationRecorder& self = *active_;
        if (block == nullptr) {
            ++self.nullFrees_;
        } else {
            ++self.frees_;
            self.live_.erase(block);
        }
        self.saved_.free(block);
    }

    static inline AllocationRecorder* active_ = nullptr;
    AllocationHooks saved_;
    int failAt_ = 0;
    size_t failAbove_ = SIZE_MAX;
    std::vector<Request> requests_;
    int frees_ = 0;
    int nullFrees_ = 0;
    std::set<void*> live_;
};

} // namespace varnel::testing
