// SpellCardDeck: the spell-card kinds the game deals, in dealing order; the
// setting scene empties it and builds it from its ten card slots, identical
// on every machine of one game. Slots that hold no cards build an empty
// deck: a game without spell cards.
#pragma once

#include <array>
#include <vector>

#include "application/rules/spell_card_choice.h"

extern std::vector<int> SpellCardDeck;

// A card slot of the setting scene: the kind it deals (0, the empty card,
// deals none) and how many cards of it the deck holds.
struct CardSlot {
  int kind = kCardNone;
  int count = 0;
};
using CardSlots = std::array<CardSlot, kCardSlotCount>;

// The most cards of one slot.
constexpr int kCardSlotCountLimit = 15;

inline bool IsCardSlot(int value) { return value >= 0 && value < kCardSlotCount; }

// 14 knights, 2 each of plenty, road building and monopoly, 5 victories;
// the other five slots empty.
CardSlots DefaultCardSlots();

// The cards the slots hold (slots of the empty card hold none).
int CardSlotTotal(const CardSlots& slots);

// What one draw of DrawCardSlot gives besides a slot.
constexpr int kNoCardLeft = -1;
constexpr int kDrawMissed = -2;

// One draw of the next card of the deck: a number r from 0 to 2t - 1 for t
// cards left; r below t names the slot of the r-th card (each slot in
// proportion to the cards it has left), and a larger r draws nothing
// (kDrawMissed): the caller draws again. kNoCardLeft when t is 0.
int DrawCardSlot(const CardSlots& slots);

// The default slots dealt out card by card through DrawCardSlot, as the
// setting scene deals them, its missed draws included.
std::vector<int> BuildDefaultSpellCardDeck();
