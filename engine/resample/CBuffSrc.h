#pragma once

#include <cstdint>

#include "engine/ComponentStatus.h"

namespace varnel {

// Cuts planar audio, delivered in blocks of any size, into overlapping frames
// without copying each block first: a power-of-two ring per channel holds the
// samples carried over between blocks, and the current block is read in
// place through the caller's pointers. A frame is read from the ring first,
// then from the pending block; advancing consumes the ring first, then the
// block; flush moves the unconsumed rest of the block into the ring. flush
// must run before the caller's block memory goes away.
//
// Every operation takes the fill of channel 0's ring for all channels: the
// rings move together.
class CBuffSrc {
public:
    struct Ring {
        int32_t readIndex;
        int32_t writeIndex;
        int32_t size; // a power of two
        int32_t mask;
        float* data;
    };

    CBuffSrc() = default;
    virtual ~CBuffSrc();

    CBuffSrc(const CBuffSrc&) = delete;
    CBuffSrc& operator=(const CBuffSrc&) = delete;

    // (Re)creates the rings when channels or capacity change, then starts
    // every ring with prefill frames modulo its size (zeros when clear is
    // set). False, with nothing changed, for no channel or a capacity below
    // 0 or above 2^30.
    bool init(int32_t channels, int32_t capacity, int32_t prefill, bool clear);
    // Flushes the previous block, then keeps the pointers (not the samples).
    // False, with nothing changed, for a null array or when the rings cannot
    // take the rest of the previous block.
    bool setInput(float** channelPointers, int32_t frames);
    // Copies the next count frames without consuming them; false, with
    // nothing copied, when fewer are available or before init.
    bool read(float** out, int32_t count);
    // Consumes hop frames; the caller never advances past what is available.
    bool advance(int32_t hop);
    // Moves the unconsumed rest of the pending block into the rings. False,
    // with nothing changed, when the rings could not hold it: more than
    // capacity frames, or a ring's full size, which would read as empty.
    bool flush();
    void release();

protected:
    int32_t buffered() const;

    int32_t channels = 0;
    int32_t capacity = 0;
    int32_t pendingPosition = 0;
    int32_t pendingLength = 0;
    float** pendingPointers = nullptr;
    Ring** rings = nullptr;
};

// A ring of the smallest power-of-two size not below requested (at least 1).
// On std::bad_alloc nothing is left allocated and *out is null; a request
// below 0 or above 2^30 gives kStatusInvalidArgument and a null *out.
int32_t createRing(CBuffSrc::Ring** out, int32_t requested);

} // namespace varnel
