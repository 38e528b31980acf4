/*
 * Tests a multi-channel framer that keeps one ring buffer per channel. `init` sets the channel
 * count and the capacity (rounded up to a power of two) and starts each ring with a prefill count.
 * `setInput` offers a planar block, and `read` copies a frame from the ring followed by that
 * pending block without consuming it. `advance` drops samples from the front, and `flush` moves
 * whatever of the block is left into the rings. The tests check the frames against a zero-prefixed
 * model stream, and cover ring sizing, allocation failures and calls made before `init`, after
 * `release` or past the capacity.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "engine/resample/CBuffSrc.h"
#include "tests/engine/resample/ResampleTestSupport.h"

namespace varnel::test {
namespace {

// Re-exports the framer's protected state so the tests can inspect the rings, the channel count,
// the capacity and the buffered count directly.
struct FramerProbe : CBuffSrc {
    using CBuffSrc::buffered;
    using CBuffSrc::capacity;
    using CBuffSrc::channels;
    using CBuffSrc::rings;
};

// The engine's set-up: frames of 4096 every 512 samples, a ring of 4096 that
// starts with 2048 zeros.
constexpr int32_t kFrame = 4096;
// One frame is read every 512 samples, so frames overlap by 3584 samples.
constexpr int32_t kHop = 512;
// With 2048 zeros in the ring, the first frame is half silence and half the first samples offered.
constexpr int32_t kPrefill = 2048;

// Planar blocks with one vector per channel; channel c of frame i is a value
// no other sample has.
struct Stream {
    std::vector<std::vector<float>> channels;
    // All channels draw from one generator in turn, so no two channels repeat each other's values.
    explicit Stream(int32_t channelCount, size_t frames, uint32_t seed) : channels(channelCount)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        for (auto& ch : channels) {
            ch.resize(frames);
            for (float& v : ch)
                v = dist(random);
        }
    }
};

// Runs the engine's frame loop over one block and appends every frame read.
void feedBlock(CBuffSrc& framer, Stream& stream, size_t at, int32_t frames,
               std::vector<std::vector<std::vector<float>>>& framesOut)
{
    const size_t channels = stream.channels.size();
    std::vector<float*> pointers(channels);
    for (size_t c = 0; c < channels; ++c)
        pointers[c] = stream.channels[c].data() + at;
    // The block is only offered here; its samples reach the ring at `flush`, after the frames
    // below have been read out of it.
    ASSERT_TRUE(framer.setInput(pointers.data(), frames));
    std::vector<std::vector<float>> frame(channels, std::vector<float>(kFrame));
    std::vector<float*> out(channels);
    for (size_t c = 0; c < channels; ++c)
        out[c] = frame[c].data();
    // `read` fails once the ring and the rest of the pending block together hold fewer than 4096
    // samples, which ends the loop for this block.
    while (framer.read(out.data(), kFrame)) {
        ASSERT_TRUE(framer.advance(kHop));
        framesOut.push_back(frame);
    }
    // After the loop fewer than 4096 samples remain, so the remainder fits a ring of 4096 and the
    // next block continues from it.
    ASSERT_TRUE(framer.flush());
}

// The seed drives the block sizes, and the seed plus one drives the sample values.
struct ModelCase {
    uint32_t seed;
    int32_t channels;
    int32_t maxBlock;
};

class FramerModel : public ::testing::TestWithParam<ModelCase> {};

// Against the model: 2048 zeros, then the concatenated input, a frame every
// 512 samples, for blocks of random sizes (0 included).
TEST_P(FramerModel, FramesAreTheZeroPrefixedStreamEveryHop)
{
    const ModelCase& c = GetParam();
    std::mt19937 random(c.seed);
    // The distribution is inclusive, so empty blocks of 0 frames occur among the random sizes.
    std::uniform_int_distribution<int32_t> size(0, c.maxBlock);
    std::vector<int32_t> blocks;
    size_t total = 0;
    while (total < 120000) {
        blocks.push_back(size(random));
        total += static_cast<size_t>(blocks.back());
    }
    Stream stream(c.channels, total, c.seed + 1);

    CBuffSrc framer;
    ASSERT_TRUE(framer.init(c.channels, kFrame, kPrefill, true));
    std::vector<std::vector<std::vector<float>>> frames;
    size_t at = 0;
    for (int32_t n : blocks) {
        feedBlock(framer, stream, at, n, frames);
        at += static_cast<size_t>(n);
    }

    // For example, a total of 120000 gives 122048 model samples and (122048 - 4096) / 512 + 1 =
    // 231 frames.
    const size_t modelLength = kPrefill + total;
    ASSERT_EQ(frames.size(), (modelLength - kFrame) / kHop + 1);
    for (size_t k = 0; k < frames.size(); ++k) {
        for (int32_t ch = 0; ch < c.channels; ++ch) {
            for (size_t i = 0; i < kFrame; ++i) {
                // Sample i of frame k sits at k * 512 + i in the model, and positions below 2048
                // fall in the zero prefill.
                const size_t m = k * kHop + i;
                const float expected = m < kPrefill ? 0.0f : stream.channels[ch][m - kPrefill];
                ASSERT_EQ(frames[k][ch][i], expected) << "frame " << k << " channel " << ch << " sample " << i;
            }
        }
    }
}

// Blocks of up to 16640, four times the ring, still pass because the frame loop takes all but less
// than a frame out of each block before `flush`.
INSTANTIATE_TEST_SUITE_P(RandomBlocks, FramerModel,
                         ::testing::Values(ModelCase{1, 1, 16640}, ModelCase{2, 1, 4352},
                                           ModelCase{3, 1, 700}, ModelCase{4, 1, 40},
                                           ModelCase{5, 2, 5000}, ModelCase{6, 3, 600}),
                         [](const auto& info) {
                             return "seed" + std::to_string(info.param.seed) + "_" +
                                    std::to_string(info.param.channels) + "ch_upTo" +
                                    std::to_string(info.param.maxBlock);
                         });

TEST(CreateRing, SizeIsTheNextPowerOfTwo)
{
    // Each pair is a requested size and the ring size expected for it; for example, 4097 rounds up
    // to 8192.
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {1, 1}, {2, 2}, {3, 4}, {4096, 4096}, {4097, 8192}, {5000, 8192}, {65536, 65536}};
    for (const auto& [requested, size] : cases) {
        CBuffSrc::Ring* ring = nullptr;
        // A return of 0 means success; a fresh ring starts with both indexes at zero and a mask of
        // size - 1.
        EXPECT_EQ(createRing(&ring, requested), 0);
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->size, size) << requested;
        EXPECT_EQ(ring->mask, size - 1);
        EXPECT_EQ(ring->readIndex, 0);
        EXPECT_EQ(ring->writeIndex, 0);
        // The test owns the ring after creation and frees its data and then the ring itself.
        engineFree(ring->data);
        engineFree(ring);
    }
}

// Below 0 there is no size; above 2^30 the next power of two leaves int32.
TEST(CreateRing, RequestsWithoutAnInt32SizeAreRefused)
{
    // The value 2^30 + 1 would round up to 2^31, and INT32_MAX rounds the same way, so neither has
    // an int32 size.
    for (int32_t requested : {-1, -4096, std::numeric_limits<int32_t>::min(), (int32_t{1} << 30) + 1,
                              std::numeric_limits<int32_t>::max()}) {
        // The pointer is preset to a non-null value to show that a refusal resets it to null.
        CBuffSrc::Ring* ring = reinterpret_cast<CBuffSrc::Ring*>(0x1234);
        EXPECT_EQ(createRing(&ring, requested), kStatusInvalidArgument) << requested;
        EXPECT_EQ(ring, nullptr);
    }
    CBuffSrc::Ring* ring = nullptr;
    // A request of 0 is accepted and gives a ring of size 1.
    ASSERT_EQ(createRing(&ring, 0), 0);
    EXPECT_EQ(ring->size, 1);
    engineFree(ring->data);
    engineFree(ring);
}

TEST(CreateRing, FailedDataLeavesNothing)
{
    CBuffSrc::Ring* ring = reinterpret_cast<CBuffSrc::Ring*>(0x1234);
    FailingAllocation failing(1);
    // The `bad_alloc` leaves `createRing`, and the out pointer has still been reset to null rather
    // than keeping the preset value.
    EXPECT_THROW(createRing(&ring, 4096), std::bad_alloc);
    EXPECT_EQ(ring, nullptr);
}

TEST(CBuffSrc, FailedInitLeavesAnEmptyFramer)
{
    // For each `failAt` from 0 to 5 `init` throws, and afterwards the framer must hold no channels
    // or rings and accept a fresh `init`.
    for (int32_t failAt = 0; failAt < 6; ++failAt) {
        FramerProbe framer;
        {
            FailingAllocation failing(failAt);
            EXPECT_THROW(framer.init(2, kFrame, kPrefill, true), std::bad_alloc) << failAt;
        }
        EXPECT_EQ(framer.channels, 0);
        EXPECT_EQ(framer.rings, nullptr);
        EXPECT_TRUE(framer.init(2, kFrame, kPrefill, true));
        EXPECT_EQ(framer.buffered(), kPrefill);
    }
}

TEST(CBuffSrc, FirstFrameIsPrefillThenTheBlock)
{
    Stream stream(1, 3000, 7);
    CBuffSrc framer;
    ASSERT_TRUE(framer.init(1, kFrame, kPrefill, true));
    float* in = stream.channels[0].data();
    ASSERT_TRUE(framer.setInput(&in, 3000));
    std::vector<float> frame(kFrame, -1.0f);
    float* out = frame.data();
    // The block is read before any `flush`: 2048 prefill zeros, then the block's first 2048
    // samples straight from the pending input.
    ASSERT_TRUE(framer.read(&out, kFrame));
    for (int32_t i = 0; i < kFrame; ++i)
        ASSERT_EQ(frame[i], i < kPrefill ? 0.0f : in[i - kPrefill]) << i;
    // Reading does not consume: the same frame again.
    std::vector<float> again(kFrame);
    float* out2 = again.data();
    ASSERT_TRUE(framer.read(&out2, kFrame));
    EXPECT_EQ(again, frame);
}

TEST(CBuffSrc, ShortBlockWaitsInTheRing)
{
    Stream stream(1, 2100, 8);
    float* in = stream.channels[0].data();
    CBuffSrc framer;
    ASSERT_TRUE(framer.init(1, kFrame, kPrefill, true));
    std::vector<float> frame(kFrame, -1.0f);
    float* out = frame.data();

    ASSERT_TRUE(framer.setInput(&in, 100));
    // 2048 buffered plus 100 pending is short of a frame, so `read` fails and leaves the output
    // untouched.
    EXPECT_FALSE(framer.read(&out, kFrame));
    EXPECT_EQ(frame[0], -1.0f); // nothing copied
    ASSERT_TRUE(framer.flush());

    float* next = in + 100;
    // The ring now holds 2148 samples, so 2000 more make 4148, enough for one frame.
    ASSERT_TRUE(framer.setInput(&next, 2000));
    ASSERT_TRUE(framer.read(&out, kFrame));
    for (int32_t i = 0; i < kFrame; ++i)
        ASSERT_EQ(frame[i], i < kPrefill ? 0.0f : in[i - kPrefill]) << i;
}

TEST(CBuffSrc, SetInputWithNullArrayChangesNothing)
{
    Stream stream(1, 5000, 9);
    float* in = stream.channels[0].data();
    FramerProbe framer;
    ASSERT_TRUE(framer.init(1, kFrame, kPrefill, true));
    ASSERT_TRUE(framer.setInput(&in, 5000));
    std::vector<float> before(kFrame), after(kFrame);
    float* out = before.data();
    ASSERT_TRUE(framer.read(&out, kFrame));
    // A null channel array is refused, and the pending block, the read position and the buffered
    // count all stay as they were.
    EXPECT_FALSE(framer.setInput(nullptr, 10));
    out = after.data();
    ASSERT_TRUE(framer.read(&out, kFrame));
    EXPECT_EQ(after, before);
    EXPECT_EQ(framer.buffered(), kPrefill);
}

TEST(CBuffSrc, InitAgainWithTheSameShapeKeepsTheRings)
{
    Stream stream(1, 2100, 10);
    float* in = stream.channels[0].data();
    FramerProbe framer;
    ASSERT_TRUE(framer.init(1, kFrame, kPrefill, true));
    CBuffSrc::Ring* ring = framer.rings[0];
    float* data = ring->data;
    // Ring entries 2048 to 4047 from the first block; the second fills 4048
    // to 4095 and, wrapped, 0 to 51.
    ASSERT_TRUE(framer.setInput(&in, 2000));
    ASSERT_TRUE(framer.flush());
    ASSERT_TRUE(framer.advance(4000));
    float* second = in + 2000;
    ASSERT_TRUE(framer.setInput(&second, 100));
    ASSERT_TRUE(framer.flush());
    // The count is 2048 + 2000 - 4000 + 100 = 148.
    EXPECT_EQ(framer.buffered(), 148);

    // Re-initialising with the same shape and without clearing restarts the ring at entry 0 with
    // three entries buffered. Those entries still hold what the second block wrapped into them:
    // `second[48]` to `second[50]`.
    ASSERT_TRUE(framer.init(1, kFrame, 3, false));
    EXPECT_EQ(framer.rings[0], ring);
    EXPECT_EQ(framer.rings[0]->data, data);
    EXPECT_EQ(framer.buffered(), 3);
    std::vector<float> three(3);
    float* out = three.data();
    ASSERT_TRUE(framer.read(&out, 3));
    EXPECT_EQ(three, std::vector<float>(second + 48, second + 51));

    // With clearing, the three prefill entries are zeroed.
    ASSERT_TRUE(framer.init(1, kFrame, 3, true));
    ASSERT_TRUE(framer.read(&out, 3));
    EXPECT_EQ(three, std::vector<float>(3, 0.0f));

    // Another shape makes new rings.
    ASSERT_TRUE(framer.init(2, kFrame, 0, true));
    EXPECT_EQ(framer.channels, 2);
    EXPECT_EQ(framer.buffered(), 0);
}

// More than the capacity: refused, and the block stays pending; so does a
// new block offered on top of it.
TEST(CBuffSrc, FlushRefusesMoreThanTheCapacity)
{
    Stream stream(1, 6000, 11);
    float* in = stream.channels[0].data();
    FramerProbe framer;
    ASSERT_TRUE(framer.init(1, kFrame, kPrefill, true));
    // 2048 buffered plus 2049 pending would exceed the 4095 a ring of 4096 can hold.
    ASSERT_TRUE(framer.setInput(&in, 2049));
    EXPECT_FALSE(framer.flush());
    EXPECT_EQ(framer.buffered(), kPrefill);

    float* other = in + 3000;
    // While the refused block is pending, a new one is refused as well; the read below still sees
    // the first block.
    EXPECT_FALSE(framer.setInput(&other, 100));
    std::vector<float> frame(kFrame);
    float* out = frame.data();
    ASSERT_TRUE(framer.read(&out, kFrame));
    EXPECT_EQ(frame[kPrefill], in[0]);
    EXPECT_EQ(frame[kFrame - 1], in[kFrame - kPrefill - 1]);

    // 2047 + 2049 would fill the ring to its size; one frame less fits.
    ASSERT_TRUE(framer.advance(1));
    EXPECT_FALSE(framer.flush());
    // A second `advance` leaves 2046 buffered, and 2046 + 2049 = 4095 fits.
    ASSERT_TRUE(framer.advance(1));
    EXPECT_TRUE(framer.flush());
    EXPECT_EQ(framer.buffered(), 4095);
}

// A ring holding its full size would read as empty: refused too.
TEST(CBuffSrc, FlushRefusesAFullRing)
{
    Stream stream(1, 4096, 12);
    float* in = stream.channels[0].data();
    FramerProbe framer;
    ASSERT_TRUE(framer.init(1, kFrame, 0, true));
    // With no prefill, a block of exactly the ring's size can be read as a frame from the pending
    // input but cannot be flushed into the ring.
    ASSERT_TRUE(framer.setInput(&in, 4096));
    EXPECT_FALSE(framer.flush());
    EXPECT_EQ(framer.buffered(), 0);
    std::vector<float> frame(kFrame);
    float* out = frame.data();
    ASSERT_TRUE(framer.read(&out, kFrame));
    EXPECT_EQ(frame, stream.channels[0]);
}

// No channel, or a capacity no ring is made for: refused, and the framer
// keeps the rings it had.
TEST(CBuffSrc, InitWithoutChannelsOrRingsIsRefused)
{
    // Each pair is a channel count and a capacity: counts of 0 and -1, and capacities of -1 and
    // 2^30 + 1 that `createRing` refuses.
    const std::vector<std::pair<int32_t, int32_t>> shapes = {
        {0, kFrame}, {-1, kFrame}, {1, -1}, {1, (int32_t{1} << 30) + 1}, {0, 0}};
    for (const auto& [channels, capacity] : shapes) {
        FramerProbe empty;
        EXPECT_FALSE(empty.init(channels, capacity, kPrefill, true)) << channels << " " << capacity;
        EXPECT_EQ(empty.rings, nullptr);
        FramerProbe framer;
        ASSERT_TRUE(framer.init(1, kFrame, kPrefill, true));
        CBuffSrc::Ring* ring = framer.rings[0];
        // A refused `init` on a working framer keeps its ring, its channel count and its buffered
        // prefill.
        EXPECT_FALSE(framer.init(channels, capacity, 10, true));
        EXPECT_EQ(framer.rings[0], ring);
        EXPECT_EQ(framer.channels, 1);
        EXPECT_EQ(framer.buffered(), kPrefill);
    }
}

// Before init, and after release, there is nothing to read; advancing and
// flushing touch nothing.
TEST(CBuffSrc, ReadBeforeInitFails)
{
    Stream stream(1, 5000, 14);
    float* in = stream.channels[0].data();
    std::vector<float> frame(kFrame, -1.0f);
    float* out = frame.data();
    for (bool released : {false, true}) {
        FramerProbe framer;
        if (released) {
            ASSERT_TRUE(framer.init(1, kFrame, kPrefill, true));
            framer.release();
        }
        EXPECT_FALSE(framer.read(&out, kFrame));
        // With no rings, `advance` and an empty `flush` succeed because there is nothing to move,
        // and `setInput` accepts the block.
        EXPECT_TRUE(framer.advance(kHop));
        EXPECT_TRUE(framer.flush());
        EXPECT_TRUE(framer.setInput(&in, 5000));
        EXPECT_FALSE(framer.read(&out, kFrame));
        // Once a block is pending, `flush` fails because there is no ring to receive it.
        EXPECT_FALSE(framer.flush());
        EXPECT_EQ(frame, std::vector<float>(kFrame, -1.0f));
        // init makes it usable.
        ASSERT_TRUE(framer.init(1, kFrame, kPrefill, true));
        ASSERT_TRUE(framer.setInput(&in, 5000));
        ASSERT_TRUE(framer.read(&out, kFrame));
        EXPECT_EQ(frame[kPrefill], in[0]);
        frame.assign(kFrame, -1.0f);
    }
}

// The prefill counts modulo the ring's size, up to the largest int32.
TEST(CBuffSrc, PrefillIsTakenModuloTheRingSize)
{
    FramerProbe framer;
    for (const auto& [prefill, buffered] : std::vector<std::pair<int32_t, int32_t>>{
             {4097, 1}, {-1, 4095}, {std::numeric_limits<int32_t>::max(), 4095}}) {
        ASSERT_TRUE(framer.init(1, kFrame, prefill, true));
        EXPECT_EQ(framer.buffered(), buffered) << prefill;
    }
}

TEST(CBuffSrc, ReleaseEmptiesAndInitStartsAgain)
{
    Stream stream(1, 1000, 13);
    float* in = stream.channels[0].data();
    FramerProbe framer;
    ASSERT_TRUE(framer.init(1, kFrame, kPrefill, true));
    ASSERT_TRUE(framer.setInput(&in, 1000));
    framer.release();
    EXPECT_EQ(framer.channels, 0);
    EXPECT_EQ(framer.capacity, 0);
    EXPECT_EQ(framer.rings, nullptr);
    // `release` also drops the pending block, so this `flush` has nothing to move and succeeds.
    EXPECT_TRUE(framer.flush());
    ASSERT_TRUE(framer.init(1, kFrame, kPrefill, true));
    EXPECT_EQ(framer.buffered(), kPrefill);
}

} // namespace
} // namespace varnel::test
