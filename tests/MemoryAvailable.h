#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace testing_memory {

// Whether the machine has `bytes` available now (MemAvailable).
inline bool memoryAvailable(int64_t bytes)
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    int64_t kb = 0;
    std::string unit;
    while (in >> key >> kb >> unit) {
        if (key == "MemAvailable:")
            return kb * 1024 >= bytes;
    }
    return false;
}

} // namespace testing_memory
