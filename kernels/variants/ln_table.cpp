// The double logarithm's table, one copy per set (generated, see
// tables/gen_ln_table.py).

#include "kernels/variants/tables/ln_reciprocal_table.h"
#include "kernels/variants/variants.h"

namespace SimdKernels {
namespace KERNEL_SET {

alignas(16) const LnReciprocalRow LnReciprocalTable[kLnReciprocalRows] = {VELORN_LN_RECIPROCAL_ROWS};

} // namespace KERNEL_SET
} // namespace SimdKernels
