#pragma once

// The core of the variant kernel tests, independent of element types and
// signatures: arrays placed at any byte offset in memory fenced by
// inaccessible pages, canary bytes around them, read-only placements for
// "no store" cases, faults turned into test failures, and the check that a
// call neither changes the SSE control bits nor clears a status flag.

#include <sys/mman.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace varianttest {

constexpr unsigned char kCanary = 0xA5;
constexpr unsigned char kPoison = 0x5A; // a destination's bytes before the call
constexpr size_t kCanaryBytes = 64;

// Where an array starts: `offset` (below 64) bytes past a 64-byte
// boundary, ending less than 64 bytes before the guard page after it
// (kNearEnd); ending right at that page whatever its offset (kFlushEnd); or
// `offset` bytes after the guard page before it (kFlushStart).
enum class Fit { kNearEnd, kFlushEnd, kFlushStart };

struct Spot {
    size_t offset = 0;
    Fit fit = Fit::kNearEnd;
    std::string describe() const;
};

// Readable and writable pages with an inaccessible page on each side.
class GuardedArena {
  public:
    explicit GuardedArena(size_t capacity);
    ~GuardedArena();
    GuardedArena(const GuardedArena&) = delete;
    GuardedArena& operator=(const GuardedArena&) = delete;

    char* begin() const { return begin_; }
    char* end() const { return begin_ + usable_; }
    size_t capacity() const { return usable_; }
    void setReadOnly(bool readOnly);

  private:
    char* base_ = nullptr;
    char* begin_ = nullptr;
    size_t usable_ = 0;
    size_t total_ = 0;
};

// One array argument in its own arena; canaries fill the bytes around it.
class PlacedArray {
  public:
    explicit PlacedArray(size_t capacityBytes) : arena_(capacityBytes + 2 * kCanaryBytes + 32) {}

    // Places `bytes` bytes at `spot`; the array holds poison, the bytes
    // around it canaries.
    char* place(size_t bytes, Spot spot);
    char* data() const { return data_; }
    size_t bytes() const { return bytes_; }
    bool canariesIntact() const;
    void setReadOnly(bool readOnly) { arena_.setReadOnly(readOnly); }
    const Spot& spot() const { return spot_; }

  private:
    GuardedArena arena_;
    char* data_ = nullptr;
    size_t bytes_ = 0;
    Spot spot_;
    char* before_ = nullptr;
    char* after_ = nullptr;
};

// MXCSR with the default control bits and all six status flags set, for
// the duration of a call; intact() tells whether the call left it exactly
// so (changed no control bit, cleared no flag).
class ArmedFlags {
  public:
    static constexpr uint32_t kArmed = 0x1F80u | 0x3Fu;
    ArmedFlags() : saved_(_mm_getcsr()) { _mm_setcsr(kArmed); }
    ~ArmedFlags() { _mm_setcsr(saved_); }
    ArmedFlags(const ArmedFlags&) = delete;
    ArmedFlags& operator=(const ArmedFlags&) = delete;
    uint32_t now() const { return _mm_getcsr(); }
    bool intact() const { return now() == kArmed; }

  private:
    uint32_t saved_;
};

// Runs `call` and reports a segmentation fault or bus error (a guard page
// or a read-only page touched) instead of dying.
class FaultCatcher {
  public:
    FaultCatcher();
    ~FaultCatcher();
    FaultCatcher(const FaultCatcher&) = delete;
    FaultCatcher& operator=(const FaultCatcher&) = delete;
    // False when the call faulted.
    bool run(const std::function<void()>& call);

  private:
    struct sigaction oldSegv_ {};
    struct sigaction oldBus_ {};
};

// Runs `call` through `catcher` with the flags armed; false, after adding a
// test failure that names `where`, when the call faulted or left MXCSR
// other than it found it.
bool runArmedAndGuarded(FaultCatcher& catcher, const std::function<void()>& call, const std::string& where);

// n = 1 to 40 and, per block size, the counts around a few whole blocks.
std::vector<size_t> sweepLengths(size_t block, std::vector<size_t> extra = {});

// Byte offsets of a second pointer to try against each offset of the
// alignment pointer in the long sweeps: the same offset, and 1, 4, 8 bytes
// beside it (every load variant of the main loop).
std::vector<size_t> partnerOffsets(size_t alignOffset);

// Text of bytes in hex, for failure messages.
std::string hexBytes(const void* p, size_t bytes);

} // namespace varianttest
