/*
 * Marks which card kinds a set-up slot may take, given the kinds in the other slots.
 */
#include "application/rules/spell_card_choice.h"

std::array<bool, kCardKindCount> ChoosableCardKinds(const std::array<int, kCardSlotCount>& chosenKinds,
                                                    int editedSlot) {
  std::array<bool, kCardKindCount> choosable;
  choosable.fill(true);
  for (int slot = 0; slot < kCardSlotCount; ++slot) {
    const int kind = chosenKinds[slot];
    // The edited slot is skipped so its own kind stays choosable; kind 0 and out-of-range kinds
    // never block anything.
    if (slot != editedSlot && kind > kCardNone && kind < kCardKindCount) choosable[kind] = false;
  }
  return choosable;
}
