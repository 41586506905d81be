#include <gtest/gtest.h>

#include "application/rules/awards.h"
#include "application/rules/placement.h"
#include "tests/support/game_fixture.h"

namespace {

// Corners on the land far enough apart that two seats' bypasses of up to
// seven edges never meet.
struct Lanes {
  std::vector<int> a;
  std::vector<int> b;
};

Lanes TwoLanes(const GameState& game) {
  Lanes lanes;
  lanes.a = CornerPath(game, 18, 7);
  // The second lane starts at the far side of the board.
  int far = -1;
  for (int c = kCornerCount - 1; c >= 0 && far < 0; --c) {
    if (!game.board.corners[c].active) continue;
    bool clear = true;
    for (int used : lanes.a) {
      const auto& n = game.board.cornerCorners[used];
      if (c == used || std::find(n.begin(), n.end(), c) != n.end()) clear = false;
    }
    if (clear) far = c;
  }
  lanes.b = CornerPath(game, far, 7);
  return lanes;
}

std::vector<int> First(const std::vector<int>& path, int edges) {
  return std::vector<int>(path.begin(), path.begin() + edges + 1);
}

TEST(LongestBypassTest, LengthsOfChains) {
  GameState game = StandardGameForTest();
  EXPECT_EQ(LongestBypass(game, 0), 1);  // never below 1
  const std::vector<int> path = CornerPath(game, 18, 6);
  PutBypassPath(game, 0, path);
  EXPECT_EQ(LongestBypass(game, 0), 6);
  // A branch off the middle does not add to the chain.
  for (int c : game.board.cornerCorners[path[3]]) {
    if (std::find(path.begin(), path.end(), c) == path.end() && game.board.corners[c].active) {
      PutBypass(game, 0, EdgeBetween(game, path[3], c));
      break;
    }
  }
  EXPECT_EQ(LongestBypass(game, 0), 6);
  // A foreign power spot cuts: the edge that touches it counts, nothing beyond.
  PutPowerSpot(game, 1, path[2]);
  EXPECT_EQ(LongestBypass(game, 0), 4);
}

TEST(LongestBypassTest, ForeignPowerSpotEndsTheChainAfterTheTouchingEdge) {
  GameState game = StandardGameForTest();
  const std::vector<int> path = CornerPath(game, 18, 6);
  PutBypassPath(game, 0, path);
  PutPowerSpot(game, 1, path[3]);
  EXPECT_EQ(LongestBypass(game, 0), 3);
}

// The award over a table of steps on two seats' lanes: each step sets the
// bypass lengths by building or cutting, then the award is applied.
TEST(LongestBypassTest, AwardTable) {
  struct Step {
    int edgesA;
    int edgesB;
    int holder;
    int pointsA;
    int pointsB;
    int threshold;
  };
  const std::vector<Step> steps = {
      {4, 0, -1, 0, 0, 5},  // nobody at 5 yet
      {5, 0, 0, 2, 0, 6},   // 5 takes the award
      {5, 5, 0, 2, 0, 6},   // a rival's 5 does not
      {5, 6, 1, 0, 2, 7},   // 6 does
      {7, 6, 0, 2, 0, 8},   // and 7 takes it back
      {6, 6, 0, 0, 0, 7},   // the holder cut to a tie: nobody holds the points
      {6, 7, 1, 0, 2, 8},   // building beyond the tie takes it
      {4, 4, -1, 0, 0, 5},  // the holder cut to 4: the award lapses, though A has 4
      {6, 4, 0, 2, 0, 7},   // and a new 5 or more takes it afresh
  };
  GameState game = StandardGameForTest();
  const Lanes lanes = TwoLanes(game);
  ASSERT_EQ(lanes.b.size(), 8u);
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    for (BoardEdge& e : game.board.edges) e.owner = kNoSeat;
    PutBypassPath(game, 0, First(lanes.a, step.edgesA));
    if (step.edgesB > 0) PutBypassPath(game, 1, First(lanes.b, step.edgesB));
    game.players[0].bypassLength = LongestBypass(game, 0);
    game.players[1].bypassLength = step.edgesB > 0 ? LongestBypass(game, 1) : 0;
    ASSERT_EQ(game.players[0].bypassLength, std::max(step.edgesA, 1)) << i;
    ApplyAwards(game);
    ApplyAwards(game);  // a second frame changes nothing
    EXPECT_EQ(game.longestHolder, step.holder) << "step " << i;
    EXPECT_EQ(game.players[0].longestBypassPoints, step.pointsA) << "step " << i;
    EXPECT_EQ(game.players[1].longestBypassPoints, step.pointsB) << "step " << i;
    EXPECT_EQ(game.longestThreshold, step.threshold) << "step " << i;
  }
}

TEST(AwardsTest, SpecialCardAwardGoesToTheFirstAtThreeAndNeverLapses) {
  GameState game = StandardGameForTest();
  game.players[1].specialCount = 3;
  game.players[2].specialCount = 3;
  ApplyAwards(game);
  EXPECT_EQ(game.players[1].specialCardPoints, 2);
  EXPECT_EQ(game.players[2].specialCardPoints, 0);
  EXPECT_EQ(game.specialThreshold, 4);
  game.players[2].specialCount = 4;
  ApplyAwards(game);
  EXPECT_EQ(game.players[1].specialCardPoints, 0);
  EXPECT_EQ(game.players[2].specialCardPoints, 2);
}

TEST(AwardsTest, VictoryTestsNameTheFirstAndTheLastSeatAtTen) {
  GameState game = StandardGameForTest();
  game.players[0].powerSpots = 2;
  EXPECT_EQ(game.players[0].PointTotal(), 2);
  VictoryCheck check = CheckVictory(game);
  EXPECT_EQ(check.winner, kNoSeat);
  EXPECT_FALSE(check.lateGameStarted);
  game.players[1].highPowerSpots = 4;
  check = CheckVictory(game);
  EXPECT_TRUE(check.lateGameStarted);
  EXPECT_FALSE(CheckVictory(game).lateGameStarted);  // only the first time
  game.players[1].victoryPoints = 2;
  game.players[3].powerSpots = 5;
  game.players[3].longestBypassPoints = 2;
  game.players[3].specialCardPoints = 2;
  game.players[3].victoryPoints = 1;
  check = CheckVictory(game);
  EXPECT_EQ(check.winner, 1);
  EXPECT_EQ(LastSeatAtVictory(game), 3);
  EXPECT_EQ(game.highestTotal, 10);
}

}  // namespace
