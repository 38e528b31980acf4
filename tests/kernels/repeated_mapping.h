#pragma once

// Arrays of gigabytes on little memory, for counts near the int32 limits:
// one memfd of three windows mapped again and again into one reserved range
// with a PROT_NONE guard page before and after it. The first window of the
// range maps the memfd's first window, the last one its third, and every
// window between them its second: a 2^31-float array costs 48 MiB, and what
// a kernel writes at the start and at the end of the range stays apart from
// the rest. Every middle window shows the same bytes, so a kernel that
// writes them all leaves in the shared window what the last write put there.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kerneltest {

class RepeatedMapping {
public:
    static constexpr size_t kWindow = size_t{16} << 20;

    // A range of at least `bytes` (whole pages); made() tells whether the
    // machine gave it.
    explicit RepeatedMapping(size_t bytes) {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        bytes_ = (bytes + page_ - 1) / page_ * page_;
        windows_ = (bytes_ + kWindow - 1) / kWindow;
        fd_ = memfd_create("repeated-mapping", MFD_CLOEXEC);
        if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(3 * kWindow)) != 0) {
            return;
        }
        void* range = mmap(nullptr, bytes_ + 2 * page_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range == MAP_FAILED) {
            return;
        }
        reserved_ = static_cast<char*>(range);
        for (size_t w = 0; w < windows_; ++w) {
            const off_t from = static_cast<off_t>(w == 0 ? 0 : w + 1 == windows_ ? 2 * kWindow : kWindow);
            if (mmap(window(w), windowBytes(w), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd_,
                     from) == MAP_FAILED) {
                munmap(reserved_, bytes_ + 2 * page_);
                reserved_ = nullptr;
                return;
            }
        }
#ifdef MADV_POPULATE_WRITE
        // The page tables filled for writing at once rather than by a fault
        // at each first touch (a kernel without it refuses, and the faults
        // do it).
        madvise(begin(), bytes_, MADV_POPULATE_WRITE);
#endif
    }
    ~RepeatedMapping() {
        if (reserved_ != nullptr) {
            munmap(reserved_, bytes_ + 2 * page_);
        }
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    RepeatedMapping(const RepeatedMapping&) = delete;
    RepeatedMapping& operator=(const RepeatedMapping&) = delete;

    bool made() const { return reserved_ != nullptr; }
    // The range [begin(), end()), page aligned, between the guard pages.
    char* begin() const { return reserved_ + page_; }
    char* end() const { return begin() + bytes_; }
    size_t bytes() const { return bytes_; }
    // The count elements of T that end at the trailing guard page.
    template <class T>
    T* endingAtGuard(size_t count) const {
        return reinterpret_cast<T*>(end() - count * sizeof(T));
    }

    size_t windows() const { return windows_; }
    char* window(size_t w) const { return begin() + w * kWindow; }
    size_t windowBytes(size_t w) const { return w + 1 == windows_ ? bytes_ - w * kWindow : kWindow; }
    // The first, one shared (when there are three windows or more) and the
    // last window: each distinct byte of the memfd once.
    template <class F>
    void forEachDistinct(F f) const {
        f(window(0), windowBytes(0));
        if (windows_ > 2) {
            f(window(1), windowBytes(1));
        }
        if (windows_ > 1) {
            f(window(windows_ - 1), windowBytes(windows_ - 1));
        }
    }
    // Every distinct byte set to the repeated pattern of `value`.
    template <class T>
    void fill(T value) const {
        forEachDistinct([&](char* p, size_t n) {
            for (size_t k = 0; k + sizeof(T) <= n; k += sizeof(T)) {
                std::memcpy(p + k, &value, sizeof(T));
            }
        });
    }

private:
    size_t page_ = 0;
    size_t bytes_ = 0;
    size_t windows_ = 0;
    int fd_ = -1;
    char* reserved_ = nullptr;
};

} // namespace kerneltest
