#pragma once

#include <cstdint>

namespace varnel {
namespace MusicTheory {

// wrapIntoRange for sums of ints, which can leave the int range: the library
// adds accidentals, steps and semitones of any size.
int wrapWideIntoRange(int64_t value, int lower, int upper);

} // namespace MusicTheory
} // namespace varnel
