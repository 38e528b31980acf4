// The double logarithm's table, one copy per set: the generated rows (see
// tables/gen_ln_table.py) with r twice.

#include "kernels/variants/tables/ln_reciprocal_table.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

#define VELORN_LN_RECIPROCAL_ROW(r, tHi, tLo) {r, r, tHi, tLo},
alignas(16) const LnReciprocalRow LnReciprocalTable[kLnReciprocalRows] = {
    VELORN_LN_TABLE_ROWS(VELORN_LN_RECIPROCAL_ROW)};
#undef VELORN_LN_RECIPROCAL_ROW

} // namespace KERNEL_SET
} // namespace SimdKernels
