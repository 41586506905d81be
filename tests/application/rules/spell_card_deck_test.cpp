// The spell-card deck on its slots alone: the default slots and the deck
// they make, and the draw that picks each slot in proportion to the cards it
// has left.
#include "application/rules/spell_card_deck.h"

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
  EXPECT_EQ(DrawCardSlot(slots), kNoCardLeft);
  // Counts on the empty card and negative counts hold no cards.
  slots[0] = {kCardNone, 5};
  slots[1] = {kCardKnight, -3};
  EXPECT_EQ(CardSlotTotal(slots), 0);
  EXPECT_EQ(DrawCardSlot(slots), kNoCardLeft);

  slots[2] = {kCardMiracle, 1};
  slots[7] = {kCardCurse, 3};
  SeedRandom(5);
  int drawn[kCardSlotCount] = {};
  int missed = 0;
  constexpr int kDraws = 8000;
  for (int d = 0; d < kDraws; ++d) {
    const int s = DrawCardSlot(slots);
    if (s == kDrawMissed) {
      ++missed;
      continue;
    }
    ASSERT_TRUE(s == 2 || s == 7) << s;
    ++drawn[s];
  }
  // Half of the draws find no card; of the others, one in four against
  // three in four.
  EXPECT_NEAR(missed, kDraws / 2, kDraws / 20);
  EXPECT_NEAR(drawn[2], kDraws / 8, kDraws / 40);
  EXPECT_NEAR(drawn[7], 3 * kDraws / 8, kDraws / 40);
}

// One draw takes r = GetRandom(2t - 1) for t cards left: r below t names
// the slot of the r-th card, any larger r draws nothing. The same
// generator state, read directly, says which.
TEST(SpellCardDeck, ADrawTakesOneNumberBelowTwiceTheCardsLeft) {
  struct Case {
    CardSlots slots;
    int total;
  };
  CardSlots few{};
  few[3] = {kCardVictory, 1};
  CardSlots some{};
  some[0] = {kCardKnight, 2};
  some[4] = {kCardPlenty, 1};
  some[9] = {kCardCurse, 3};
  for (const Case& c : {Case{few, 1}, Case{some, 6}, Case{DefaultCardSlots(), 25}}) {
    int misses = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      SeedRandom(seed);
      int r = GetRandom(2 * c.total - 1);
      int expected = kDrawMissed;
      for (int s = 0; s < kCardSlotCount && expected == kDrawMissed && r < c.total; ++s) {
        if (r < c.slots[s].count) {
          expected = s;
        } else {
          r -= c.slots[s].count;
        }
      }
      misses += expected == kDrawMissed ? 1 : 0;
      SeedRandom(seed);
      EXPECT_EQ(DrawCardSlot(c.slots), expected) << "total " << c.total << " seed " << seed;
      // One number a draw, hit or miss.
      const int next = GetRandom(1000);
      SeedRandom(seed);
      GetRandom(0);
      EXPECT_EQ(GetRandom(1000), next) << "total " << c.total << " seed " << seed;
    }
    EXPECT_GT(misses, 0) << c.total;
  }
}

}  // namespace
