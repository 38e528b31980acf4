#pragma once

// The whole music theory library.
#include "musictheory/Chord.h"
#include "musictheory/Exceptions.h"
#include "musictheory/Interval.h"
#include "musictheory/Key.h"
#include "musictheory/Pitch.h"
#include "musictheory/PitchClass.h"
#include "musictheory/Scale.h"
