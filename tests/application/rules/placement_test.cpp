/*
 * Checks the placement rules on the standard test board: which corners, edges and cells are
 * offered as candidates, and which placements, upgrades, removals and board changes succeed. Each
 * test builds a fresh game from the fixture, puts pieces directly with the Put helpers, runs a
 * Find function to mark candidates, then clicks or checks flags. The unforced Place, Upgrade and
 * Remove calls succeed only where the preceding Find marked a candidate, so that order of calls
 * matters.
 */
#include "application/rules/placement.h"

#include <gtest/gtest.h>

#include "tests/support/game_fixture.h"

namespace {

TEST(PlacementTest, DistanceRuleKeepsPowerSpotsTwoEdgesApart) {
  GameState game = StandardGameForTest();
  const int occupied = 48;  // a corner of the centre cell
  // Seat 1's spot is put without any candidate search, so the following FindInitialPowerSpots sees
  // an already occupied corner.
  PutPowerSpot(game, 1, occupied);
  FindInitialPowerSpots(game);
  EXPECT_FALSE(game.board.corners[occupied].candidate);
  for (int near : game.board.cornerCorners[occupied]) EXPECT_FALSE(game.board.corners[near].candidate) << near;
  // Two edges away: a neighbour of a neighbour that is not itself a neighbour.
  int twoAway = -1;
  // Scans every neighbour's neighbour; any active one outside the first ring qualifies, and the
  // last one found is kept.
  for (int near : game.board.cornerCorners[occupied]) {
    for (int far : game.board.cornerCorners[near]) {
      const auto& n = game.board.cornerCorners[occupied];
      if (std::find(n.begin(), n.end(), far) == n.end() && game.board.corners[far].active) twoAway = far;
    }
  }
  // Guards the check below: without a two-away corner the test would index corners with -1.
  ASSERT_GE(twoAway, 0);
  EXPECT_TRUE(game.board.corners[twoAway].candidate);
  // Pins the exact open count, so a distance rule that blocks or frees one corner too many fails
  // here even when the sampled corners pass.
  EXPECT_EQ(CountCornerCandidates(game), 54 - 4);
}

TEST(PlacementTest, PlacementsNeedACandidateUnlessForced) {
  GameState game = StandardGameForTest();
  const BoardCorner& corner = game.board.corners[48];
  // No candidate search has run yet, so an unforced placement on an empty corner is refused.
  EXPECT_FALSE(PlacePowerSpot(game, 0, corner.x, corner.y, false));
  FindInitialPowerSpots(game);
  EXPECT_TRUE(PlacePowerSpot(game, 0, corner.x, corner.y, false));
  EXPECT_EQ(game.board.corners[48].owner, 0);
  // The corner records the character the fixture gives seat 0 alongside the seat index.
  EXPECT_EQ(game.board.corners[48].ownerCharacter, 1);
  EXPECT_EQ(game.sounds.back(), kSoundMousePush);
  // Taken: not again, not by another seat.
  EXPECT_FALSE(PlacePowerSpot(game, 1, corner.x, corner.y, false));
  // A click between objects places nothing.
  EXPECT_FALSE(PlaceBypass(game, 0, 5, 5, true));
  // The corner slots of every cell at that vertex record the building.
  int slots = 0;
  for (const BoardCell& cell : game.board.cells) {
    for (const CornerSlot& slot : cell.slots) slots += slot.owner == 0 ? 1 : 0;
  }
  EXPECT_EQ(slots, 3);
  // Upgrading needs the own power spot as a candidate.
  ClearCornerCandidates(game);
  // ClearCornerCandidates removed the flag the upgrade needs, so it fails until FindHighPowerSpots
  // marks seat 0's one spot.
  EXPECT_FALSE(UpgradePowerSpot(game, 0, corner.x, corner.y, false));
  EXPECT_EQ(FindHighPowerSpots(game, 0), 1);
  // Seat 1 cannot upgrade seat 0's spot even while that corner is a candidate.
  EXPECT_FALSE(UpgradePowerSpot(game, 1, corner.x, corner.y, false));
  EXPECT_TRUE(UpgradePowerSpot(game, 0, corner.x, corner.y, false));
  EXPECT_EQ(game.board.corners[48].level, 2);
  // A successful upgrade leaves no corner candidate behind.
  EXPECT_EQ(CountCornerCandidates(game), 0);
}

TEST(PlacementTest, BypassCandidatesGrowFromOwnPiecesAndStopAtForeignPowerSpots) {
  GameState game = StandardGameForTest();
  PutPowerSpot(game, 0, 48);
  // Next to the own power spot: its edges.
  EXPECT_EQ(FindBypasses(game, 0), static_cast<int>(game.board.cornerEdges[48].size()));
  // A path of three corners from 48, two edges long; path[2] is its far end.
  const std::vector<int> path = CornerPath(game, 48, 2);
  PutBypassPath(game, 0, path);
  // A foreign power spot at the far end of the bypass: no edge beyond it.
  PutPowerSpot(game, 1, path[2]);
  FindBypasses(game, 0);
  for (int e : game.board.cornerEdges[path[2]]) EXPECT_FALSE(game.board.edges[e].candidate) << e;
  // Own edges are never candidates.
  for (size_t k = 1; k < path.size(); ++k) EXPECT_FALSE(game.board.edges[EdgeBetween(game, path[k - 1], path[k])].candidate);
}

TEST(PlacementTest, SecondOpeningBypassStartsAtTheCornerWithoutOne) {
  GameState game = StandardGameForTest();
  PutPowerSpot(game, 0, 48);
  PutBypass(game, 0, game.board.cornerEdges[48][0]);
  const int second = CornerPath(game, 48, 3).back();
  PutPowerSpot(game, 0, second);
  // Seat 0 has a bypass at its first spot only, so exactly the active edges around the second spot
  // must be offered, and no corner.
  FindInitialBypasses(game, 0);
  for (int e = 0; e < kEdgeCount; ++e) {
    const auto& around = game.board.cornerEdges[second];
    const bool next = std::find(around.begin(), around.end(), e) != around.end();
    EXPECT_EQ(game.board.edges[e].candidate, next && game.board.edges[e].active) << e;
  }
  EXPECT_EQ(CountCornerCandidates(game), 0);
}

TEST(PlacementTest, PowerSpotCandidatesFollowTheSeatsBypasses) {
  GameState game = StandardGameForTest();
  PutPowerSpot(game, 0, 48);
  // With only the spot and no bypass, no corner is offered.
  EXPECT_EQ(FindPowerSpots(game, 0), 0);
  const std::vector<int> path = CornerPath(game, 48, 2);
  PutBypassPath(game, 0, path);
  // The bypass's far corner is two edges from the power spot.
  EXPECT_EQ(FindPowerSpots(game, 0), 1);
  EXPECT_TRUE(game.board.corners[path[2]].candidate);
}

TEST(PlacementTest, BreakingAndBoardChanges) {
  GameState game = StandardGameForTest();
  PutBypass(game, 1, 72);
  // Seat 1 cannot break its own bypass on edge 72; for seat 0 it is the one breakable bypass.
  EXPECT_EQ(FindBreakableBypasses(game, 1), 0);
  EXPECT_EQ(FindBreakableBypasses(game, 0), 1);
  // The click at (512, 260) is expected to hit edge 72: refused for its owner, applied for seat 0,
  // which leaves the edge without an owner.
  EXPECT_FALSE(RemoveBypass(game, 1, 512, 260, false));
  EXPECT_TRUE(RemoveBypass(game, 0, 512, 260, false));
  EXPECT_EQ(game.board.edges[72].owner, kNoSeat);

  EXPECT_EQ(FindBreakablePorts(game, 0), 18);
  const BoardCorner& port = game.board.corners[18];
  EXPECT_TRUE(BreakPort(game, 0, port.x, port.y, false));
  EXPECT_EQ(game.board.corners[18].portKind, kPortNone);

  FindElementPanels(game, kWater);
  EXPECT_FALSE(game.board.cells[24].elementCandidate);  // no element of its own
  EXPECT_FALSE(game.board.cells[9].elementCandidate);   // already water
  EXPECT_TRUE(game.board.cells[8].elementCandidate);
  const BoardCell& cell = game.board.cells[8];
  // Setting the element changes kind but keeps setupKind, the earth the cell started with.
  EXPECT_TRUE(SetPanelElement(game, cell.x, cell.y, false, kWater));
  EXPECT_EQ(game.board.cells[8].kind, kWater);
  EXPECT_EQ(game.board.cells[8].setupKind, kEarth);

  FindProtagonistCells(game);
  // Cell 24 is not offered as a move target; cell 8 is, and the move is applied unforced.
  EXPECT_FALSE(game.board.cells[24].moveCandidate);
  EXPECT_TRUE(MoveProtagonist(game, cell.x, cell.y, false));
  EXPECT_EQ(game.board.ProtagonistCell(), 8);
}

TEST(PlacementTest, StartEnergyComesFromTheElementPanelsAroundTheCorner) {
  GameState game = StandardGameForTest();
  // Corner 48 touches cells 24 (no element), 17 and 23.
  PutPowerSpot(game, 2, 48);
  // Corner 48 touches two element cells, so two tokens fly; the energy arrives only once
  // UpdateTokens has landed them all.
  GiveStartEnergy(game, 2, 48);
  int flying = 0;
  for (const CMissile& token : game.missiles) flying += token.enabled ? 1 : 0;
  EXPECT_EQ(flying, 2);
  while (!game.TokensLanded()) game.UpdateTokens();
  Energies expected{};
  // The expectation is built from the board's own cell kinds, so it follows the layout rather than
  // fixing the elements.
  for (int cell : game.board.cornerCells[48]) {
    if (IsElement(game.board.cells[cell].kind)) ++expected[game.board.cells[cell].kind];
  }
  EXPECT_EQ(game.players[2].energy, expected);
  EXPECT_EQ(game.players[2].gainedTotal, 2);
}

}  // namespace
