// The process-wide random numbers: MT19937 in its 1998 form, seeded through
// the 69069 linear congruential routine of that first publication (not the
// later init_genrand seeding), so that a given seed replays the same game.
#pragma once

// SeedRandom, GetRandom and GetRandom32 are public.
#include "runtime/core/core_api.h"
