#pragma once

#include <cstdint>

namespace varnel {

// The kernels' setZero counts its bytes in int32 (n * 4), so it takes fewer
// than 2^29 floats a call, and so does their mulConst by 0, which fills
// through it. The SIMD levels' slots hand them a longer array in pieces, in
// order, each a whole number of 64-byte units so that every piece starts as
// aligned as the array: the result of one call over the whole. An error
// (a status below 0) ends it; otherwise the first warning is the result.
constexpr int32_t kKernelPiece = 1 << 28;

template <typename Call>
int32_t inKernelPieces(float* a, int32_t n, Call call)
{
    int32_t result = 0;
    for (; n > kKernelPiece; a += kKernelPiece, n -= kKernelPiece) {
        const int32_t status = call(a, kKernelPiece);
        if (status < 0)
            return status;
        result = result != 0 ? result : status;
    }
    const int32_t status = call(a, n);
    return status < 0 || result == 0 ? status : result;
}

// Slots 2 and 13 over one kernel set's setZero and mulConst.
template <int32_t (*SetZero)(float* dst, int32_t n)>
int32_t setZeroInPieces(float* a, int32_t n)
{
    return inKernelPieces(a, n, [](float* p, int32_t m) { return SetZero(p, m); });
}

template <int32_t (*MulConst)(float c, float* srcDst, int32_t n)>
int32_t mulConstInPieces(float* a, float c, int32_t n)
{
    return inKernelPieces(a, n, [c](float* p, int32_t m) { return MulConst(c, p, m); });
}

} // namespace varnel
