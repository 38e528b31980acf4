/*
 * Builds the machinery the variant tests share. GuardedArena maps a PROT_NONE region and opens all
 * of it except the first and last page, so an access past either end faults. PlacedArray puts a
 * poisoned array at a Spot inside its arena with canary bytes on each side, and canariesIntact
 * later checks those bytes. FaultCatcher installs a SIGSEGV/SIGBUS handler that jumps back into
 * run through a thread-local buffer, so a faulting call returns false; runArmedAndGuarded joins
 * that with ArmedFlags and turns faults or MXCSR changes into test failures. The rest makes length
 * and offset lists and hex text for messages.
 */
#include "tests/kernels/variants/harness.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <gtest/gtest.h>

namespace varianttest {

namespace {

size_t pageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// The jump target of the fault handler; one call runs at a time.
thread_local sigjmp_buf* activeJump = nullptr;

// With a run active, the handler leaves by siglongjmp back into run's sigsetjmp; outside run it
// aborts, because returning would re-execute the faulting instruction.
void onFault(int) {
    if (activeJump != nullptr) {
        siglongjmp(*activeJump, 1);
    }
    std::abort();
}

} // namespace

std::string Spot::describe() const {
    switch (fit) {
    case Fit::kFlushEnd:
        return "flush against the guard page after it";
    case Fit::kFlushStart:
        return "offset " + std::to_string(offset) + " after the guard page before it";
    case Fit::kNearEnd:
        // kNearEnd falls through to the plain offset text.
        break;
    }
    return "offset " + std::to_string(offset);
}

GuardedArena::GuardedArena(size_t capacity) {
    const size_t page = pageSize();
    // Rounded up to whole pages: with 4096-byte pages, PlacedArray(70000) asks for 70000 + 128 +
    // 32 = 70160 bytes and gets 18 pages (73728 bytes), and total_ adds two guard pages.
    usable_ = (capacity + page - 1) / page * page;
    total_ = usable_ + 2 * page;
    void* p = mmap(nullptr, total_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        throw std::runtime_error("mmap failed");
    }
    base_ = static_cast<char*>(p);
    begin_ = base_ + page;
    // Only the middle is opened, so base_'s first page and the page at end() stay inaccessible.
    if (mprotect(begin_, usable_, PROT_READ | PROT_WRITE) != 0) {
        throw std::runtime_error("mprotect failed");
    }
}

GuardedArena::~GuardedArena() { munmap(base_, total_); }

void GuardedArena::setReadOnly(bool readOnly) {
    // Only the usable pages change; the guard pages stay inaccessible in both modes.
    if (mprotect(begin_, usable_, readOnly ? PROT_READ : PROT_READ | PROT_WRITE) != 0) {
        throw std::runtime_error("mprotect failed");
    }
}

char* PlacedArray::place(size_t bytes, Spot spot) {
    char* const lo = arena_.begin();
    char* const hi = arena_.end();
    char* start = nullptr;
    switch (spot.fit) {
    case Fit::kFlushEnd:
        // The array ends exactly at the guard page, so a single byte read past its end faults.
        start = hi - bytes;
        break;
    case Fit::kFlushStart:
        start = lo + spot.offset;
        break;
    case Fit::kNearEnd: {
        // The highest start at `offset` mod 64 that still fits.
        const uintptr_t last = reinterpret_cast<uintptr_t>(hi - bytes);
        // Moves down from the highest fitting start to the nearest address congruent to offset mod
        // 64; e.g. last = 0x...C4A and offset 5 gives down = (0xC4A - 5) % 64 = 5 and start
        // 0x...C45. The caller must keep bytes plus the step within capacity, because place does
        // not check it.
        const uintptr_t down = (last - spot.offset) % 64;
        start = reinterpret_cast<char*>(last - down);
        break;
    }
    }
    // The canary windows are clamped to the usable pages, so at a flush end there are fewer or no
    // canaries and the guard page checks that side instead.
    before_ = std::max(lo, start - kCanaryBytes);
    after_ = std::min(hi, start + bytes + kCanaryBytes);
    std::memset(before_, kCanary, static_cast<size_t>(start - before_));
    std::memset(start, kPoison, bytes);
    std::memset(start + bytes, kCanary, static_cast<size_t>(after_ - (start + bytes)));
    data_ = start;
    bytes_ = bytes;
    spot_ = spot;
    return start;
}

bool PlacedArray::canariesIntact() const {
    // Only the windows recorded by the last place are checked.
    for (const char* p = before_; p < data_; ++p) {
        if (static_cast<unsigned char>(*p) != kCanary) {
            return false;
        }
    }
    for (const char* p = data_ + bytes_; p < after_; ++p) {
        if (static_cast<unsigned char>(*p) != kCanary) {
            return false;
        }
    }
    return true;
}

FaultCatcher::FaultCatcher() {
    struct sigaction sa {};
    sa.sa_handler = onFault;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_NODEFER; // the jump leaves the handler: keep the signal unblocked
    // The previous handlers are saved so the destructor can restore them.
    sigaction(SIGSEGV, &sa, &oldSegv_);
    sigaction(SIGBUS, &sa, &oldBus_);
}

FaultCatcher::~FaultCatcher() {
    sigaction(SIGSEGV, &oldSegv_, nullptr);
    sigaction(SIGBUS, &oldBus_, nullptr);
}

bool FaultCatcher::run(const std::function<void()>& call) {
    sigjmp_buf jump;
    // A nonzero return means the handler jumped here; activeJump is reset because jump is a local
    // that stops being valid once run returns.
    if (sigsetjmp(jump, 0) != 0) {
        activeJump = nullptr;
        return false;
    }
    activeJump = &jump;
    call();
    activeJump = nullptr;
    return true;
}

std::vector<size_t> sweepLengths(size_t block, std::vector<size_t> extra) {
    std::vector<size_t> n;
    for (size_t k = 1; k <= 40; ++k) {
        n.push_back(k);
    }
    for (size_t blocks : {4, 7}) {
        for (size_t d : {0, 1, 2}) {
            // E.g. block 16: blocks 4 gives 79, 80, 81 and 64, 65, 66; blocks 7 gives 127 to 129
            // and 112 to 114. The list is then sorted and deduplicated, so overlaps with extra
            // appear once.
            n.push_back(blocks * block + d + block - 1); // a head, whole blocks and every tail piece
            n.push_back(blocks * block + d);
        }
    }
    n.push_back(257);
    n.insert(n.end(), extra.begin(), extra.end());
    std::sort(n.begin(), n.end());
    n.erase(std::unique(n.begin(), n.end()), n.end());
    return n;
}

std::vector<size_t> partnerOffsets(size_t alignOffset) {
    // E.g. alignOffset 13 gives {13, 5, 1, 14}: the same offset and the offsets 8, 4 and 1 bytes
    // beside it, mod 16.
    return {alignOffset, (alignOffset + 8) % 16, (alignOffset + 4) % 16, (alignOffset + 1) % 16};
}

std::string hexBytes(const void* p, size_t bytes) {
    std::string s;
    const unsigned char* b = static_cast<const unsigned char*>(p);
    // Two hex digits and the terminator.
    char buf[4];
    for (size_t k = bytes; k-- > 0;) { // little endian: most significant byte first
        std::snprintf(buf, sizeof buf, "%02x", b[k]);
        s += buf;
    }
    return s;
}

bool runArmedAndGuarded(FaultCatcher& catcher, const std::function<void()>& call, const std::string& where) {
    bool ok = false, intact = false;
    uint32_t after = 0;
    {
        const ArmedFlags armed;
        ok = catcher.run(call);
        // Read inside the scope, before ArmedFlags' destructor restores the saved MXCSR, so the
        // message shows what the call left.
        after = armed.now();
        intact = armed.intact();
    }
    if (!ok) {
        ADD_FAILURE() << "fault (a guard page was touched), " << where;
        return false;
    }
    if (!intact) {
        ADD_FAILURE() << "MXCSR " << std::hex << ArmedFlags::kArmed << " became " << after << std::dec << ", " << where;
        return false;
    }
    return true;
}

} // namespace varianttest
