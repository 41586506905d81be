/*
 * Tests the seven-roll and samurai discards and the theft after a protagonist move, each on a
 * fixture game whose energy is set by hand. The discarder searches take a start seat and return
 * the first seat from there on that must discard, or -1 when none is left, so a caller walks them
 * by restarting at the found seat plus one. DiscardUnit takes one unit at a time and
 * CpuDiscardChoice picks which one, the curse before any element. The theft checks follow one
 * steal through the victim list, the random element and both players' totals.
 */
#include "application/rules/seven.h"

#include <gtest/gtest.h>

#include "runtime/runtime.h"
#include "tests/support/game_fixture.h"

namespace {

TEST(SevenTest, KeepTargets) {
  // Totals up to 7 keep everything; above that the cases keep half, rounded up: 9 keeps 5 and 15
  // keeps 8.
  const std::array<std::array<int, 2>, 6> cases = {{{0, 0}, {7, 7}, {8, 4}, {9, 5}, {10, 5}, {15, 8}}};
  for (const auto& c : cases) EXPECT_EQ(SevenKeepTarget(c[0]), c[1]) << c[0];
}

TEST(SevenTest, DiscardersInSeatOrderWithTheCurseCounting) {
  GameState game = StandardGameForTest();
  game.players[1].energy = {7, 0, 0, 0, 0};
  game.players[1].curseEnergy = 1;  // 8 with the curse
  game.players[3].energy = {2, 2, 2, 2, 1};
  // Seat 1's seven units plus one curse make 8, so it must discard even though its elements alone
  // come to 7.
  EXPECT_EQ(NextSevenDiscarder(game, 0), 1);
  EXPECT_EQ(NextSevenDiscarder(game, 2), 3);
  EXPECT_EQ(NextSevenDiscarder(game, 4), -1);
  game.players[1].energy = {3, 0, 0, 0, 0};
  game.players[3].energy = {1, 1, 1, 1, 1};
  // With no seat at 8 or more, the search from seat 0 finds nobody.
  EXPECT_EQ(NextSevenDiscarder(game, 0), -1);  // every seat below 8
}

TEST(SevenTest, SamuraiSkipsTheCurrentSeatAndSeatsAtThreeOrLess) {
  GameState game = StandardGameForTest();
  game.currentSeat = 2;
  game.players[0].energy = {1, 1, 1, 0, 0};
  game.players[1].energy = {1, 1, 1, 1, 0};
  game.players[2].energy = {5, 5, 5, 5, 5};
  game.players[3].curseEnergy = 4;
  // Seat 2 holds 25 but is the current seat, seat 0's 3 is not above the keep, and seat 3 is found
  // on its four curse units alone.
  EXPECT_EQ(NextSamuraiDiscarder(game, 0), 1);
  EXPECT_EQ(NextSamuraiDiscarder(game, 2), 3);
  // Discarding down to 3 throws one unit at a time.
  int steps = 0;
  while (game.players[1].DiscardTotal() > kSamuraiKeep) {
    ASSERT_TRUE(DiscardUnit(game, 1, CpuDiscardChoice(game.players[1])));
    ++steps;
  }
  // Seat 1 starts at 4, so one unit brings it to 3, and that unit counts as lost.
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(game.players[1].lostTotal, 1);
}

TEST(SevenTest, DiscardUnitsAndTheCpusCurseFirst) {
  GameState game = StandardGameForTest();
  game.players[0].energy = {0, 2, 0, 0, 0};
  game.players[0].curseEnergy = 2;
  game.sounds.clear();
  EXPECT_FALSE(DiscardUnit(game, 0, kEarth));  // not held
  // A choice of 6 is refused as well as an element the seat does not hold.
  EXPECT_FALSE(DiscardUnit(game, 0, 6));
  EXPECT_EQ(CpuDiscardChoice(game.players[0]), kCurseItem);
  EXPECT_TRUE(DiscardUnit(game, 0, kCurseItem));
  EXPECT_TRUE(game.sounds.empty());  // curse goes silently and is not counted lost
  EXPECT_EQ(game.players[0].lostTotal, 0);
  EXPECT_TRUE(DiscardUnit(game, 0, kCurseItem));
  EXPECT_EQ(CpuDiscardChoice(game.players[0]), kWood);
  EXPECT_TRUE(DiscardUnit(game, 0, kWood));
  EXPECT_EQ(game.players[0].lostTotal, 1);
  EXPECT_EQ(game.sounds.back(), kSoundDiscard);
  game.players[0].energy = {};
  // With nothing left to throw, the CPU choice is -1.
  EXPECT_EQ(CpuDiscardChoice(game.players[0]), -1);
}

TEST(SevenTest, SevenDiscardsBringEachSeatToItsTarget) {
  SeedRandom(3);
  GameState game = StandardGameForTest();
  const std::array<int, 4> totals = {7, 8, 9, 3};
  const std::array<int, 4> keep = {7, 4, 5, 3};
  for (int seat = 0; seat < 4; ++seat) {
    game.players[seat].energy = {totals[seat] - 1, 0, 0, 0, 0};
    game.players[seat].curseEnergy = 1;
  }
  // Each seat's target comes from its total at the moment it is found: 8 keeps 4 and 9 keeps 5,
  // while 7 and 3 are never asked to discard.
  for (int seat = NextSevenDiscarder(game, 0); seat >= 0; seat = NextSevenDiscarder(game, seat + 1)) {
    const int target = SevenKeepTarget(game.players[seat].DiscardTotal());
    while (game.players[seat].DiscardTotal() > target) {
      ASSERT_TRUE(DiscardUnit(game, seat, CpuDiscardChoice(game.players[seat])));
    }
  }
  for (int seat = 0; seat < 4; ++seat) EXPECT_EQ(game.players[seat].DiscardTotal(), keep[seat]) << seat;
  EXPECT_EQ(game.players[1].curseEnergy, 0);  // the curse went first
}

TEST(TheftTest, VictimsOwnACornerOfTheCellHoldEnergyAndAreNotTheThief) {
  GameState game = StandardGameForTest(kProtagonistThief);
  const BoardCell& centre = game.board.cells[24];
  // Seats 1 and 2 own corners of the centre cell 24 and the thief's own seat 0 owns a third, so
  // only the other seats can be victims.
  const int cornerA = game.board.HitCorner(centre.slots[0].x, centre.slots[0].y);
  const int cornerB = game.board.HitCorner(centre.slots[3].x, centre.slots[3].y);
  PutPowerSpot(game, 1, cornerA);
  PutPowerSpot(game, 2, cornerB);
  PutPowerSpot(game, 0, game.board.HitCorner(centre.slots[5].x, centre.slots[5].y));
  game.currentSeat = 0;
  game.players[0].energy = {3, 0, 0, 0, 0};
  game.players[1].energy = {0, 0, 1, 0, 0};
  EXPECT_EQ(TheftVictims(game), (std::vector<int>{1}));  // seat 2 holds nothing
  EXPECT_TRUE(TheftFollowsMove(game));
  game.cardInUse = kCardKnight;
  // The thief protagonist leads to a theft after a move whether or not the knight card is in use;
  // the other protagonist kind does not.
  EXPECT_TRUE(TheftFollowsMove(game));
  game.cardInUse = kCardNone;
  game.protagonistKind = kProtagonistDouble;
  EXPECT_FALSE(TheftFollowsMove(game));

  // A victim holding one element always gives that element.
  for (int k = 0; k < 20; ++k) EXPECT_EQ(RandomHeldElement(game.players[1]), kFire);
  EXPECT_EQ(CpuChooseVictim(game), 1);
  EXPECT_EQ(StealUnit(game, 0, 1, kFire), kFire);
  EXPECT_EQ(game.players[0].energy[kFire], 1);
  EXPECT_EQ(game.players[0].gainedTotal, 1);
  EXPECT_EQ(game.players[1].lostTotal, 1);
  // Nothing left to take: nothing moves.
  EXPECT_EQ(StealUnit(game, 0, 1, kFire), -1);
  EXPECT_EQ(RandomHeldElement(game.players[1]), -1);
  EXPECT_EQ(CpuChooseVictim(game), kNobody);
  EXPECT_TRUE(NobodyElseHoldsEnergy(game));
}

}  // namespace
