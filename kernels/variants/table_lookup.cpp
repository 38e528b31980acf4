// The byte table mapping: single bytes up to a 4-byte aligned destination,
// then four bytes a step through one 32-bit load and store.

#include <cstdint>
#include <cstring>

#include "kernels/variants/variants.h"
#include "kernels/vector/simd.h"

namespace SimdKernels {
namespace KERNEL_SET {

void tableLookupUint8(const uint8_t* src, uint8_t* dst, int32_t count, const uint8_t* table) {
    if (count <= 0) {
        return;
    }
    const size_t n = static_cast<size_t>(count);
    size_t i = 0;
    for (; i < n && (addr(dst + i) & 3) != 0; ++i) {
        dst[i] = table[src[i]];
    }
    for (; i + 4 <= n; i += 4) {
        uint32_t four;
        std::memcpy(&four, src + i, 4);
        const uint32_t mapped = uint32_t{table[four & 0xFF]} | uint32_t{table[four >> 8 & 0xFF]} << 8 |
                                uint32_t{table[four >> 16 & 0xFF]} << 16 | uint32_t{table[four >> 24]} << 24;
        std::memcpy(dst + i, &mapped, 4);
    }
    for (; i < n; ++i) {
        dst[i] = table[src[i]];
    }
}

} // namespace KERNEL_SET
} // namespace SimdKernels
