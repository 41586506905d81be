/*
 * Holds the dealt deck and builds the default one by drawing from a copy of the card counts, so
 * every draw weighs only the cards still left.
 */
#include "application/rules/spell_card_deck.h"

#include "runtime/runtime.h"

std::vector<int> SpellCardDeck;

namespace {

int CardsOf(const CardSlot& slot) { return slot.kind > kCardNone && IsCardKind(slot.kind) ? slot.count : 0; }

}  // namespace

CardSlots DefaultCardSlots() {
  CardSlots slots{};
  slots[0] = {kCardKnight, 14};
  slots[1] = {kCardPlenty, 2};
  slots[2] = {kCardRoadBuilding, 2};
  slots[3] = {kCardMonopoly, 2};
  slots[4] = {kCardVictory, 5};
  return slots;
}

int CardSlotTotal(const CardSlots& slots) {
  int total = 0;
  for (const CardSlot& slot : slots) total += CardsOf(slot) > 0 ? CardsOf(slot) : 0;
  return total;
}

int DrawCardSlot(const CardSlots& slots) {
  const int total = CardSlotTotal(slots);
  if (total <= 0) return kNoCardLeft;
  // With 4 cards left r runs 0..7: values 0..3 walk the slots to the r-th card, and 4..7 miss.
  int r = GetRandom(2 * total - 1);
  for (int s = 0; s < kCardSlotCount; ++s) {
    const int cards = CardsOf(slots[s]);
    if (cards <= 0) continue;
    if (r < cards) return s;
    r -= cards;
  }
  return kDrawMissed;
}

std::vector<int> BuildDefaultSpellCardDeck() {
  CardSlots slots = DefaultCardSlots();
  std::vector<int> deck;
  // Each hit takes one card from its slot, so the total falls to 0 and the loop ends; a miss just
  // draws again.
  for (int s = DrawCardSlot(slots); s != kNoCardLeft; s = DrawCardSlot(slots)) {
    if (s == kDrawMissed) continue;
    deck.push_back(slots[s].kind);
    --slots[s].count;
  }
  return deck;
}
