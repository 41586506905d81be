/*
 * Tests the spell-card rules on fixture games. UseCard prepares each kind and returns the phase it
 * leads to, leaving some kinds an argument in targetPlayer; the effect functions then change
 * energy, curses and the preset dice directly. Further tests deal from the deck into a hand, count
 * uses of the special kind, map characters to skill kinds, and check the slot chooser that refuses
 * a kind another slot holds.
 */
#include "application/rules/spell_cards.h"

#include <gtest/gtest.h>

#include "application/rules/game_phases.h"
#include "runtime/runtime.h"
#include "tests/support/game_fixture.h"

namespace {

// Each kind's preparation on a prepared state: the next phase and the card
// argument it leaves.
TEST(SpellCardsTest, PreparationOfEachKind) {
  struct Case {
    int kind;
    int phase;
    int argument;  // -1: not checked
  };
  // Kinds 8, 10 and 12 all lead to the element-panel phase, with arguments 0, 2 and 4; both
  // kCardNone and the unknown 42 fall back to the action choice.
  const std::vector<Case> cases = {
      {kCardKnight, kPhaseMoveProtagonist, -1},  {kCardPlenty, kPhasePlenty, 2},
      {kCardRoadBuilding, kPhaseRoadBuilding, 2}, {kCardMonopoly, kPhaseMonopoly, -1},
      {kCardVictory, kPhaseVictoryCard, -1},     {kCardMiracle, kPhaseMiracle, -1},
      {kCardCurse, kPhaseCurse, -1},             {8, kPhaseElementPanel, 0},
      {10, kPhaseElementPanel, 2},               {12, kPhaseElementPanel, 4},
      {kCardRoadBreak, kPhaseRoadBreak, -1},     {kCardCoverUp, kPhaseCoverUp, 1},
      {kCardSamurai, kPhaseSamurai, 0},          {kCardChangeElement, kPhaseChangeElement, -1},
      {kCardPortBreak, kPhasePortBreak, -1},     {kCardChangeEnergy, kPhaseChangeEnergy, 6},
      {kCardNone, kPhaseBackToAction, -1},       {42, kPhaseBackToAction, -1},
  };
  for (const Case& c : cases) {
    GameState game = StandardGameForTest();
    game.currentSeat = 0;
    PutPowerSpot(game, 0, 48);
    // Seat 1's bypass gives the road break something to break; without it the break is turned
    // back, as the next test shows.
    PutBypass(game, 1, 72);
    game.players[0].energy = {1, 2, 3, 0, 0};
    game.targetPlayer = -1;
    EXPECT_EQ(UseCard(game, c.kind), c.phase) << c.kind;
    if (c.argument >= 0) {
      EXPECT_EQ(game.targetPlayer, c.argument) << c.kind;
    }
  }
}

TEST(SpellCardsTest, BreaksWithNothingToBreakGoBackToTheActionChoice) {
  GameState game = StandardGameForTest();
  game.currentSeat = 0;
  EXPECT_EQ(UseCard(game, kCardRoadBreak), kPhaseBackToAction);
  // The fresh game has no bypass, and clearing every corner's port leaves the port break nothing
  // either.
  for (int c = 0; c < kCornerCount; ++c) game.board.corners[c].portKind = kPortNone;
  EXPECT_EQ(UseCard(game, kCardPortBreak), kPhaseBackToAction);
}

// Each effect on a prepared state.
TEST(SpellCardsTest, EffectsOnPlayersAndDice) {
  GameState game = StandardGameForTest();
  game.currentSeat = 1;
  game.players[0].energy = {2, 0, 0, 0, 0};
  game.players[2].energy = {3, 1, 0, 0, 0};
  game.players[1].energy = {1, 0, 0, 0, 0};

  // Seat 0's 2 and seat 2's 3 earth make 5, so seat 1 goes from 1 to 6 while wood stays where it
  // was.
  EXPECT_EQ(Monopoly(game, kEarth), 5);
  EXPECT_EQ(game.players[1].energy[kEarth], 6);
  EXPECT_EQ(game.players[1].gainedTotal, 5);
  EXPECT_EQ(game.players[0].energy[kEarth], 0);
  EXPECT_EQ(game.players[2].energy[kWood], 1);
  // Taken, not discarded: no lost total and no discard sound.
  EXPECT_EQ(game.players[0].lostTotal, 0);
  EXPECT_EQ(game.players[2].lostTotal, 0);
  EXPECT_TRUE(game.sounds.empty());

  GainChosenEnergy(game, kWater);
  EXPECT_EQ(game.players[1].energy[kWater], 1);

  // Seats 0 and 3 each gain one curse unit; the current seat 1 gains none.
  Curse(game);
  EXPECT_EQ(game.players[0].curseEnergy, 1);
  EXPECT_EQ(game.players[1].curseEnergy, 0);
  EXPECT_EQ(game.players[3].curseEnergy, 1);

  game.presetDice = {1, 1};
  // The two faces are appended after the dice already preset, here 5 and 2 as 2, 5.
  CoverUp(game, 5, 2);
  EXPECT_EQ(game.presetDice, (std::vector<int>{1, 1, 2, 5}));

  game.presetDice.clear();
  Miracle(game, 4);
  EXPECT_EQ(game.presetDice, std::vector<int>(8, 4));  // four rolls of doubles

  SeedRandom(11);
  game.presetDice.clear();
  // Each of the four returned faces is preset twice in a row, making four doubles.
  const std::vector<int> faces = PresetByCount(game);
  ASSERT_EQ(faces.size(), 4u);
  ASSERT_EQ(game.presetDice.size(), 8u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(game.presetDice[2 * k], faces[k]);
    EXPECT_EQ(game.presetDice[2 * k + 1], faces[k]);
  }

  // The gift empties the preset dice and gives one unit of the chosen element.
  EnergyGift(game, kMetal);
  EXPECT_TRUE(game.presetDice.empty());
  EXPECT_EQ(game.players[1].energy[kMetal], 1);

  GatherForChangeEnergy(game);
  EXPECT_EQ(game.targetPlayer, 8);
  EXPECT_EQ(game.players[1].EnergyTotal(), 0);
}

TEST(SpellCardsTest, DealingUsingAndTheSpecialCount) {
  GameState game = StandardGameForTest();
  game.specialCardKind = kCardKnight;
  game.deck = {kCardVictory, kCardKnight};
  // The deck is dealt from its back, so the knight comes first and an empty deck gives -1.
  EXPECT_EQ(DealCard(game, 2), kCardKnight);  // dealt from the end
  EXPECT_EQ(DealCard(game, 2), kCardVictory);
  EXPECT_EQ(DealCard(game, 2), -1);
  EXPECT_EQ(game.players[2].HandKinds(), (std::vector<int>{kCardKnight, kCardVictory}));
  EXPECT_EQ(UseChosenCard(game, 2, kCardKnight), kPhaseCardCutIn);
  UseChosenCard(game, 2, kCardKnight);
  UseChosenCard(game, 2, kCardVictory);
  // Each use of the special kind adds one, so two knights make 2 while the victory card adds
  // nothing.
  EXPECT_EQ(game.players[2].specialCount, 2);
  EXPECT_EQ(game.cardInUse, kCardVictory);
}

TEST(SpellCardsTest, SkillsOfTheSixCharacters) {
  const std::array<int, 8> kinds = {0, 5, 2, 16, 15, 14, 13, 0};
  // Characters 0 and 7 both map to kind 0; characters 1 to 6 each have their own kind.
  for (int c = 0; c < 8; ++c) EXPECT_EQ(SkillKindForCharacter(c), kinds[c]) << c;
}

}  // namespace

#include "application/rules/spell_card_choice.h"

namespace {

TEST(SpellCardChoiceTest, KindsInOtherSlotsAreRefusedTheEmptyCardNever) {
  std::array<int, kCardSlotCount> slots;
  slots.fill(-1);
  slots[3] = kCardMonopoly;
  slots[4] = kCardNone;
  slots[6] = kCardNone;
  // Editing slot 5, the monopoly held in slot 3 is refused, but kCardNone stays choosable although
  // slots 4 and 6 hold it.
  auto choosable = ChoosableCardKinds(slots, 5);
  EXPECT_FALSE(choosable[kCardMonopoly]);
  EXPECT_TRUE(choosable[kCardNone]);
  EXPECT_TRUE(choosable[kCardKnight]);
  choosable = ChoosableCardKinds(slots, 3);
  // Editing slot 3 itself, its own monopoly is choosable and nothing at all is refused.
  EXPECT_TRUE(choosable[kCardMonopoly]);
  int refused = 0;
  for (bool ok : choosable) refused += ok ? 0 : 1;
  EXPECT_EQ(refused, 0);
}

}  // namespace
