#pragma once

namespace variantbench {
// The division and square-root variants of both sets against plain loops,
// as <family>/<set or loop>/<n> for n = 4096 and 2^20 (elements per ns).
void registerDivisionBenchmarks();
} // namespace variantbench
