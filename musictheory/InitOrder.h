#pragma once

// Static construction order across the libraries is fixed here, not left to
// the link order. GCC and Clang build objects with a lower init_priority
// first and destroy them in reverse. The music theory tables share one
// priority and live in one translation unit, so their order among
// themselves is their definition order. Libraries that must be built
// before or after them derive their own priorities from this one.
#define VARNEL_MUSICTHEORY_INIT_PRIORITY 1000

#define VARNEL_INIT_PRIORITY(p) __attribute__((init_priority(p)))
