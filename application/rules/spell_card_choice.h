// The rule of the spell-card choice: a kind already placed in another slot
// of the set-up cannot be chosen again; the empty card (kind 0) fills any
// number of slots.
#pragma once

#include <array>

#include "application/rules/game_constants.h"

constexpr int kCardSlotCount = 10;

std::array<bool, kCardKindCount> ChoosableCardKinds(const std::array<int, kCardSlotCount>& chosenKinds,
                                                    int editedSlot);
