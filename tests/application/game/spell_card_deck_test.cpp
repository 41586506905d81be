// The spell-card deck on its slots alone: the default slots and the deck
// they make, and the draw that picks each slot in proportion to the cards it
// has left.
#include "application/game/spell_card_deck.h"

#include <gtest/gtest.h>

#include <map>

#include "runtime/runtime.h"

namespace {

std::map<int, int> KindCounts(const std::vector<int>& deck) {
  std::map<int, int> counts;
  for (int kind : deck) ++counts[kind];
  return counts;
}

TEST(SpellCardDeck, TheDefaultDeckHoldsTwentyFiveCardsOfFiveKindsShuffled) {
  const CardSlots slots = DefaultCardSlots();
  EXPECT_EQ(CardSlotTotal(slots), 25);
  for (int s = 5; s < kCardSlotCount; ++s) EXPECT_EQ(slots[s].kind, kCardNone) << s;
  const std::map<int, int> expected = {{1, 14}, {2, 2}, {3, 2}, {4, 2}, {5, 5}};
  std::vector<int> first;
  for (uint32_t seed : {1u, 2u, 77u, 1234u}) {
    SeedRandom(seed);
    const std::vector<int> deck = BuildDefaultSpellCardDeck();
    EXPECT_EQ(KindCounts(deck), expected) << seed;
    if (first.empty()) {
      first = deck;
    } else {
      EXPECT_NE(deck, first) << seed;
    }
  }
}

TEST(SpellCardDeck, TheDrawFollowsTheCardsLeftAndNeverPicksAnEmptySlotOrTheEmptyCard) {
  CardSlots slots{};
  EXPECT_EQ(DrawCardSlot(slots), -1);
  // Counts on the empty card and negative counts hold no cards.
  slots[0] = {kCardNone, 5};
  slots[1] = {kCardKnight, -3};
  EXPECT_EQ(CardSlotTotal(slots), 0);
  EXPECT_EQ(DrawCardSlot(slots), -1);

  slots[2] = {kCardMiracle, 1};
  slots[7] = {kCardCurse, 3};
  SeedRandom(5);
  int drawn[kCardSlotCount] = {};
  constexpr int kDraws = 4000;
  for (int d = 0; d < kDraws; ++d) {
    const int s = DrawCardSlot(slots);
    ASSERT_TRUE(s == 2 || s == 7) << s;
    ++drawn[s];
  }
  // One in four against three in four.
  EXPECT_NEAR(drawn[2], kDraws / 4, kDraws / 20);
  EXPECT_NEAR(drawn[7], 3 * kDraws / 4, kDraws / 20);
}

}  // namespace
