#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "engine/resample/CResample.h"
#include "engine/vectorops/EngineMemory.h"

namespace varnel::test {

constexpr float kOutRate = 11025.0f;

// Gaussian noise, the same for a given seed.
inline std::vector<float> noise(size_t frames, uint32_t seed, float sigma = 0.3f)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> dist(0.0f, sigma);
    std::vector<float> x(frames);
    for (float& v : x)
        v = dist(random);
    return x;
}

// Block sizes from lo to hi that add up to total; a rest below lo joins the
// block before it, so every block but a lone one has at least lo frames.
inline std::vector<int32_t> randomBlocks(size_t total, int32_t lo, int32_t hi, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> dist(lo, hi);
    std::vector<int32_t> sizes;
    size_t left = total;
    while (left > 0) {
        size_t n = std::min<size_t>(static_cast<size_t>(dist(random)), left);
        const size_t rest = left - n;
        if (rest > 0 && rest < static_cast<size_t>(lo))
            n = left <= static_cast<size_t>(hi) ? left : left - lo;
        sizes.push_back(static_cast<int32_t>(n));
        left -= n;
    }
    return sizes;
}

inline std::vector<int32_t> fixedBlocks(size_t total, int32_t size)
{
    std::vector<int32_t> sizes(total / size, size);
    if (total % size != 0)
        sizes.push_back(static_cast<int32_t>(total % size));
    return sizes;
}

// Feeds x (interleaved, channels per frame) in the given blocks and returns
// every output. Checks on the way that calcOutputFrames foretells each count,
// that nothing is written past it and that maxOutputFrames bounds it.
template <typename Sample>
std::vector<Sample> runStream(CResampleBase* converter, const std::vector<Sample>& x,
                              const std::vector<int32_t>& blocks, float inRate,
                              int32_t channels = 1)
{
    const Sample sentinel = static_cast<Sample>(12345);
    std::vector<Sample> out;
    std::vector<Sample> dst;
    size_t at = 0;
    for (int32_t frames : blocks) {
        const int32_t expected = converter->calcOutputFrames(frames, inRate, kOutRate);
        dst.assign(static_cast<size_t>(expected + 8) * channels, sentinel);
        const int32_t count = resampleProcess(converter, x.data() + at * channels, dst.data(),
                                              inRate, kOutRate, channels, frames);
        EXPECT_EQ(count, expected) << "block at frame " << at;
        EXPECT_LE(count, converter->maxOutputFrames(inRate, kOutRate)) << "block at frame " << at;
        for (size_t i = static_cast<size_t>(count) * channels; i < dst.size(); ++i)
            EXPECT_EQ(dst[i], sentinel) << "written past the count at frame " << at;
        out.insert(out.end(), dst.begin(), dst.begin() + static_cast<ptrdiff_t>(count) * channels);
        at += static_cast<size_t>(frames);
    }
    return out;
}

// A converter made through the factory, destroyed at scope end.
struct Converter {
    CResampleBase* handle = nullptr;
    Converter(int32_t sampleType = kResampleFloat, int32_t maxFrames = 16384, int32_t channels = 1,
              int32_t quality = 6)
    {
        EXPECT_EQ(resampleCreate(&handle, quality, maxFrames, channels, sampleType, 1), kStatusOk);
    }
    ~Converter() { resampleDestroy(&handle); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    CResampleBase* get() const { return handle; }
};

// Makes the engine allocation with the given index (0 = the next) and every
// later one fail while in scope.
class FailingAllocation {
    using Allocate = void* (*)(size_t, int32_t);

public:
    explicit FailingAllocation(int32_t failAt) : saved(allocationHooks)
    {
        remaining() = failAt;
        original() = saved.allocate;
        allocationHooks.allocate = [](size_t bytes, int32_t alignment) -> void* {
            if (remaining()-- <= 0)
                return nullptr;
            return original()(bytes, alignment);
        };
    }
    ~FailingAllocation() { allocationHooks = saved; }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

private:
    static int32_t& remaining()
    {
        static int32_t n = 0;
        return n;
    }
    static Allocate& original()
    {
        static Allocate hook = nullptr;
        return hook;
    }
    AllocationHooks saved;
};

} // namespace varnel::test
