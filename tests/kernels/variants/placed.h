#pragma once

// Small fixtures of the hand-written reduction tests: values copied to a
// chosen byte offset past a 64-byte boundary, and the members of a family
// as typed functions with their names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/kernels/variants/registry.h"

namespace varianttest {

// Values copied to `offset` bytes past a 64-byte boundary.
class At {
public:
    template <class T>
    At(size_t offset, const std::vector<T>& values) : storage_(values.size() * sizeof(T) + 128) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(storage_.data());
        p_ = storage_.data() + ((64 - base % 64) % 64) + offset;
        const unsigned char* from = reinterpret_cast<const unsigned char*>(values.data());
        std::copy(from, from + values.size() * sizeof(T), p_);
    }
    template <class T>
    const T* as() const {
        return reinterpret_cast<const T*>(p_);
    }
    uintptr_t address() const { return reinterpret_cast<uintptr_t>(p_); }

private:
    std::vector<unsigned char> storage_;
    unsigned char* p_;
};

template <class Fn>
std::vector<Fn> fns(const char* family) {
    std::vector<Fn> out;
    for (const Member& m : membersOf(family)) {
        out.push_back(m.as<Fn>());
    }
    EXPECT_FALSE(out.empty()) << family;
    return out;
}

template <class Fn>
std::vector<std::pair<std::string, Fn>> named(const char* family) {
    std::vector<std::pair<std::string, Fn>> out;
    for (const Member& m : membersOf(family)) {
        out.push_back({m.qualifiedName(), m.as<Fn>()});
    }
    EXPECT_FALSE(out.empty()) << family;
    return out;
}

} // namespace varianttest
