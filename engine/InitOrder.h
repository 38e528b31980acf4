#pragma once

#include "musictheory/InitOrder.h"

// The engine's static initialisers, placed around the music theory tables.
// The operation table must be filled before anything of the system runs, the
// key-profile tables need it but no music theory static, then lnTwo; the
// front end's spectrum grid needs only the allocation hooks and comes last.
#define VARNEL_VECTOROPS_INIT_PRIORITY (VARNEL_MUSICTHEORY_INIT_PRIORITY - 2)
#define VARNEL_KEYPROFILE_INIT_PRIORITY (VARNEL_MUSICTHEORY_INIT_PRIORITY - 1)
#define VARNEL_LNTWO_INIT_PRIORITY (VARNEL_MUSICTHEORY_INIT_PRIORITY + 1)
#define VARNEL_SPECTRUM_GRID_INIT_PRIORITY (VARNEL_LNTWO_INIT_PRIORITY + 1)

// 101 is the lowest priority GCC leaves to programs; 65535 is the default.
static_assert(VARNEL_VECTOROPS_INIT_PRIORITY > 100, "priority reserved for the runtime");
static_assert(VARNEL_VECTOROPS_INIT_PRIORITY < VARNEL_KEYPROFILE_INIT_PRIORITY,
              "the operation table is filled before the key-profile tables");
static_assert(VARNEL_KEYPROFILE_INIT_PRIORITY < VARNEL_MUSICTHEORY_INIT_PRIORITY,
              "the key-profile tables come before the music theory tables");
static_assert(VARNEL_MUSICTHEORY_INIT_PRIORITY < VARNEL_LNTWO_INIT_PRIORITY,
              "lnTwo comes after the music theory tables");
static_assert(VARNEL_LNTWO_INIT_PRIORITY < VARNEL_SPECTRUM_GRID_INIT_PRIORITY,
              "the spectrum grid comes after lnTwo");
static_assert(VARNEL_SPECTRUM_GRID_INIT_PRIORITY < 65535, "before the statics without a priority");
