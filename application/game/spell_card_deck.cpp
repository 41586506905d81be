/*
 * Holds the shared spell-card deck and builds the default deck, drawing cards one at a time from
 * the counts left in each slot.
 */
#include "application/game/spell_card_deck.h"

#include <array>

#include "runtime/runtime.h"

std::vector<int> SpellCardDeck;

namespace {
// The setting scene's default card slots: kind and count.
constexpr std::array<std::array<int, 2>, 5> kDefaultSlots = {{{1, 14}, {2, 2}, {3, 2}, {4, 2}, {5, 5}}};
}  // namespace

std::vector<int> BuildDefaultSpellCardDeck() {
  std::vector<int> deck;
  std::array<int, kDefaultSlots.size()> left{};
  int total = 0;
  for (size_t s = 0; s < kDefaultSlots.size(); ++s) total += left[s] = kDefaultSlots[s][1];
  for (; total > 0; --total) {
    int r = GetRandom(total - 1);
    for (size_t s = 0; s < left.size(); ++s) {
      // Here r falls within one slot's share of the cards left. With 14 knights among 25 cards, an
      // r below 14 picks a knight; otherwise r minus 14 is tested against the next slot.
      if (r < left[s]) {
        --left[s];
        deck.push_back(kDefaultSlots[s][0]);
        break;
      }
      r -= left[s];
    }
  }
  return deck;
}
