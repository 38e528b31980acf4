// Sse3's lnDouble and lnDoubleToFloat: the double logarithm of every set's
// lnF64 and lnF64ToF32, on a table of their own whose rows (r, tHi, tLo)
// are the same generated rows as LnReciprocalTable's.

#include "kernels/variants/ln_double.h"
#include "kernels/variants/tables/ln_reciprocal_table.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

#define VELORN_LN_DOUBLE_ROW(r, tHi, tLo) {r, tHi, tLo},
alignas(16) const LnDoubleRow LnDoubleTable[kLnReciprocalRows] = {VELORN_LN_TABLE_ROWS(VELORN_LN_DOUBLE_ROW)};
#undef VELORN_LN_DOUBLE_ROW

SIMDKERNELS_DEFINE_LN_DOUBLES(lnDouble, lnDoubleToFloat, LnDoubleTable)

} // namespace KERNEL_SET
} // namespace SimdKernels
