/*
 * Runs the per-channel rings behind CBuffSrc. Every index is kept below the ring size by masking
 * with size - 1, which works because createRing rounds every size up to a power of two. init
 * creates the rings and sets their read and write indices. setInput flushes the old block before
 * taking new pointers. read and advance take frames from the ring first and then from the pending
 * block. release returns everything and zeroes the counts, so the next init builds new rings.
 */
#include "engine/resample/CBuffSrc.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/vectorops/EngineMemory.h"
#include "engine/vectorops/VectorOps.h"

namespace varnel {

namespace {

// Copies n floats out of a ring from start on, wrapping to its beginning.
void copyFromRing(const CBuffSrc::Ring& ring, int32_t start, float* out, int32_t n)
{
    // For example, with size 8, start 6 and n 5, the first copy takes slots 6 and 7 and the second
    // takes slots 0 to 2. This needs start below size and n at most size.
    const int32_t first = std::min(n, ring.size - start);
    std::memcpy(out, ring.data + start, sizeof(float) * first);
    if (n > first)
        std::memcpy(out + first, ring.data, sizeof(float) * (n - first));
}

void copyIntoRing(CBuffSrc::Ring& ring, int32_t start, const float* in, int32_t n)
{
    const int32_t first = std::min(n, ring.size - start);
    std::memcpy(ring.data + start, in, sizeof(float) * first);
    if (n > first)
        std::memcpy(ring.data, in + first, sizeof(float) * (n - first));
}

// Sizes up to 2^30 are powers of two in int32.
constexpr int32_t kLargestRing = int32_t{1} << 30;

} // namespace

int32_t createRing(CBuffSrc::Ring** out, int32_t requested)
{
    *out = nullptr;
    if (requested < 0 || requested > kLargestRing)
        return kStatusInvalidArgument;
    auto* ring = static_cast<CBuffSrc::Ring*>(engineAlloc(sizeof(CBuffSrc::Ring), 8));

    // bits counts the significant bits of requested: 5 gives 3, and 0 gives 0.
    int32_t bits = 0;
    for (uint32_t v = static_cast<uint32_t>(requested); v != 0; v >>= 1)
        ++bits;
    const int32_t lower = bits > 0 ? int32_t{1} << (bits - 1) : 0;
    // requested lies below 2 * lower, so it divides evenly only when it is a power of two. For
    // example, 5 gives size 8, 8 stays 8, and 0 gives size 1.
    ring->size = (lower != 0 && requested % lower == 0) ? lower : int32_t{1} << bits;
    // Because size is a power of two, & mask acts as modulo size for every index update in this
    // file.
    ring->mask = ring->size - 1;
    ring->readIndex = 0;
    ring->writeIndex = 0;
    ring->data = nullptr;
    *out = ring;
    try {
        ring->data = static_cast<float*>(engineAlloc(sizeof(float) * ring->size, 8));
    } catch (const std::bad_alloc&) {
        engineFree(ring);
        *out = nullptr;
        throw;
    }
    return 0;
}

CBuffSrc::~CBuffSrc()
{
    release();
}

int32_t CBuffSrc::buffered() const
{
    if (rings == nullptr)
        return 0;
    const Ring& ring = *rings[0];
    // A write index that has wrapped behind the read index gives a negative difference. For
    // example, read 6 and write 2 in a ring of 8 gives 4. Equal indices count as empty.
    const int32_t n = ring.writeIndex - ring.readIndex;
    return n < 0 ? n + ring.size : n;
}

bool CBuffSrc::init(int32_t channelCount, int32_t ringCapacity, int32_t prefill, bool clear)
{
    if (channelCount < 1 || ringCapacity < 0 || ringCapacity > kLargestRing)
        return false;
    // With the same channels and capacity the rings are kept, and so is their content unless clear
    // is set.
    if (channelCount != channels || ringCapacity != capacity) {
        release();
        channels = channelCount;
        capacity = ringCapacity;
        try {
            pendingPointers =
                static_cast<float**>(engineAlloc(sizeof(float*) * channelCount, 8));
            rings = static_cast<Ring**>(engineAlloc(sizeof(Ring*) * channelCount, 8));
            // The null entries let release skip rings that were never made when a createRing
            // partway through throws.
            std::fill(rings, rings + channelCount, nullptr);
            std::fill(pendingPointers, pendingPointers + channelCount, nullptr);
            for (int32_t c = 0; c < channelCount; ++c)
                createRing(&rings[c], ringCapacity);
        } catch (const std::bad_alloc&) {
            // Half-made rings would pass for complete ones at the next init.
            release();
            throw;
        }
    }
    for (int32_t c = 0; c < channels; ++c) {
        Ring& ring = *rings[c];
        if (clear)
            vectorOps.setZero(ring.data, ring.size);
        // size & mask is always 0, so reading restarts at slot 0.
        ring.readIndex = ring.size & ring.mask;
        // Modulo the size, whatever the prefill.
        ring.writeIndex = static_cast<int32_t>(
            (static_cast<uint32_t>(prefill) + static_cast<uint32_t>(ring.size)) &
            static_cast<uint32_t>(ring.mask));
    }
    return true;
}

bool CBuffSrc::setInput(float** channelPointers, int32_t frames)
{
    if (channelPointers == nullptr)
        return false;
    // Taking the new block would lose what the rings cannot hold.
    if (!flush())
        return false;
    for (int32_t c = 0; c < channels; ++c)
        pendingPointers[c] = channelPointers[c];
    pendingPosition = 0;
    pendingLength = frames;
    return true;
}

bool CBuffSrc::read(float** out, int32_t count)
{
    if (rings == nullptr)
        return false;
    // For example, with 3 frames buffered, 10 left in the block and a count of 8, 3 frames come
    // from the ring and 5 from the block.
    const int32_t fromRing = std::min(count, buffered());
    const int32_t fromBlock = std::min(pendingLength - pendingPosition, count - fromRing);
    if (fromRing + fromBlock != count)
        return false;
    if (fromRing > 0) {
        for (int32_t c = 0; c < channels; ++c) {
            const Ring& ring = *rings[c];
            copyFromRing(ring, (ring.readIndex + ring.size) & ring.mask, out[c], fromRing);
        }
    }
    if (fromBlock > 0) {
        for (int32_t c = 0; c < channels; ++c)
            std::memmove(out[c] + fromRing, pendingPointers[c] + pendingPosition,
                         sizeof(float) * fromBlock);
    }
    return true;
}

bool CBuffSrc::advance(int32_t hop)
{
    const int32_t b = buffered();
    // With 3 frames buffered and a hop of 5, the ring is emptied (read moves up to write) and
    // pendingPosition moves on by 2.
    if (b < hop) {
        for (int32_t c = 0; c < channels; ++c) {
            Ring& ring = *rings[c];
            ring.readIndex = (ring.size + ring.readIndex + b) & ring.mask;
        }
        pendingPosition += hop - b;
    } else {
        for (int32_t c = 0; c < channels; ++c) {
            Ring& ring = *rings[c];
            ring.readIndex = (hop + ring.size + ring.readIndex) & ring.mask;
        }
    }
    return true;
}

bool CBuffSrc::flush()
{
    if (pendingLength == 0) {
        for (int32_t c = 0; c < channels; ++c)
            pendingPointers[c] = nullptr;
        return true;
    }
    if (rings == nullptr)
        return false;
    const int32_t rest = pendingLength - pendingPosition;
    const int32_t total = rest + buffered();
    // A ring holding its full size would read as empty.
    if (capacity < total || total >= rings[0]->size)
        return false;
    if (rest > 0) {
        for (int32_t c = 0; c < channels; ++c) {
            Ring& ring = *rings[c];
            const int32_t start = ring.writeIndex;
            // start is saved first so that the copy begins at the old write index.
            ring.writeIndex = (start + rest) & ring.mask;
            copyIntoRing(ring, start, pendingPointers[c] + pendingPosition, rest);
        }
    }
    for (int32_t c = 0; c < channels; ++c)
        pendingPointers[c] = nullptr;
    pendingPosition = 0;
    pendingLength = 0;
    return true;
}

void CBuffSrc::release()
{
    if (rings != nullptr && pendingPointers != nullptr)
        flush();
    if (rings != nullptr) {
        for (int32_t c = 0; c < channels; ++c) {
            // Rings left null by a failed init are skipped.
            if (rings[c] != nullptr) {
                engineFree(rings[c]->data);
                engineFree(rings[c]);
            }
        }
    }
    engineFree(pendingPointers);
    engineFree(rings);
    pendingPointers = nullptr;
    rings = nullptr;
    pendingPosition = 0;
    pendingLength = 0;
    // A zero channel count differs from any count init accepts, so the next init always recreates
    // the rings.
    channels = 0;
    capacity = 0;
}

} // namespace varnel
