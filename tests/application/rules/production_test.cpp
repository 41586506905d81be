/*
 * Checks how a dice sum turns board pieces into energy: Produce and ProduceFortune launch tokens
 * from cells whose chip matches, and a seat's energy grows only after UpdateTokens lands them. The
 * helpers read tokens still in flight per seat and element, so a test can check a yield before
 * landing and the totals after. Further cases cover the protagonist's kinds, the fortune draw
 * bands and yield table, the cap on flying tokens and one token's flight.
 */
#include "application/rules/production.h"

#include <gtest/gtest.h>

#include "tests/support/game_fixture.h"

namespace {

// The corner site at one of a cell's corner slots.
int CornerAtSlot(const GameState& game, int cell, int slot) {
  // Finds the corner by hit-testing the slot's screen position, so slot and corner positions must
  // agree.
  const CornerSlot& s = game.board.cells[cell].slots[slot];
  return game.board.HitCorner(s.x, s.y);
}

// Tokens in flight, per seat and element.
std::array<Energies, kSeatCount> Flying(const GameState& game) {
  std::array<Energies, kSeatCount> flying{};
  for (const CMissile& token : game.missiles) {
    // Only enabled tokens count, indexed by the seat and element each one carries.
    if (token.enabled) ++flying[token.seat][token.element];
  }
  return flying;
}

void MoveProtagonistTo(GameState& game, int cell) {
  // Forced, so no candidate search is needed first.
  MoveProtagonist(game, game.board.cells[cell].x, game.board.cells[cell].y, true);
}

constexpr int kCell = 8;  // earth, chip 9; no other cell with chip 9 touches it

TEST(ProductionTest, PowerSpotAndHighPowerSpotYieldThree) {
  GameState game = StandardGameForTest();
  PutPowerSpot(game, 0, CornerAtSlot(game, kCell, 0));
  // The level 2 piece yields two and the plain spot one: 1 + 2 = 3 earth tokens for sum 9.
  PutPowerSpot(game, 0, CornerAtSlot(game, kCell, 3), 2);
  Produce(game, 9);
  EXPECT_EQ(Flying(game)[0][kEarth], 3);
  while (!game.TokensLanded()) game.UpdateTokens();
  EXPECT_EQ(game.players[0].energy[kEarth], 3);
  EXPECT_EQ(game.players[0].gainedTotal, 3);
  // Another sum yields nothing.
  Produce(game, 5);
  EXPECT_TRUE(game.TokensLanded());
}

TEST(ProductionTest, ProtagonistKindsDoubleAndZeroItsCell) {
  for (int kind : {1, 2, 3}) {
    GameState game = StandardGameForTest(kind);
    PutPowerSpot(game, 1, CornerAtSlot(game, kCell, 0));
    PutPowerSpot(game, 1, CornerAtSlot(game, kCell, 3), 2);
    MoveProtagonistTo(game, kCell);
    Produce(game, 9);
    // Indexed by kind, index 0 unused: kind 1 doubles the 3 to 6, kind 2 zeroes the cell, kind 3
    // leaves the plain 3.
    const int expected[] = {0, 6, 0, 3};
    EXPECT_EQ(Flying(game)[1][kEarth], expected[kind]) << kind;
  }
}

TEST(ProductionTest, ProtagonistHitOnItsNumber) {
  GameState game = StandardGameForTest();
  game.board.cells[3].highlight = true;
  // Sum 7 returns the protagonist's cell, 24 here, sets protagonistHit and clears other
  // highlights; sum 9 returns -1 and clears the flag.
  EXPECT_EQ(MarkProtagonistHit(game, 7), 24);
  EXPECT_TRUE(game.protagonistHit);
  EXPECT_FALSE(game.board.cells[3].highlight);
  EXPECT_EQ(MarkProtagonistHit(game, 9), -1);
  EXPECT_FALSE(game.protagonistHit);
}

TEST(ProductionTest, FortuneByDrawnValue) {
  // Each pair pins one end of a band: draws 0 to 34 give 0, 35 to 69 give 1, 70 to 79 give 2 and
  // 80 to 99 give 3.
  const std::array<std::array<int, 2>, 8> cases = {{{0, 0}, {34, 0}, {35, 1}, {69, 1}, {70, 2}, {79, 2}, {80, 3}, {99, 3}}};
  for (const auto& c : cases) EXPECT_EQ(FortuneForDraw(c[0]), c[1]) << c[0];
}

// One seat with a power spot, another with a high power spot on the cell;
// the yield by fortune with the protagonist on the cell and without it.
TEST(ProductionTest, FortuneYieldTable) {
  struct Case {
    int fortune;
    bool present;
    int powerSpotSeat;
    int highSeat;
  };
  // Without the protagonist every fortune yields the plain 1 and 2; with it, great good gives 3
  // and 6, good adds one to each, and bad gives nothing. Great bad appears only absent here; its
  // present case is the next test.
  const std::vector<Case> cases = {
      {kFortuneGreatGood, true, 3, 6}, {kFortuneGreatGood, false, 1, 2}, {kFortuneGood, true, 2, 3},
      {kFortuneGood, false, 1, 2},     {kFortuneBad, true, 0, 0},        {kFortuneBad, false, 1, 2},
      {kFortuneGreatBad, false, 1, 2},
  };
  for (const Case& c : cases) {
    GameState game = StandardGameForTest(kProtagonistFortune);
    PutPowerSpot(game, 0, CornerAtSlot(game, kCell, 0));
    PutPowerSpot(game, 1, CornerAtSlot(game, kCell, 3), 2);
    if (c.present) MoveProtagonistTo(game, kCell);
    ProduceFortune(game, 9, c.fortune);
    const auto flying = Flying(game);
    EXPECT_EQ(flying[0][kEarth], c.powerSpotSeat) << c.fortune << " " << c.present;
    EXPECT_EQ(flying[1][kEarth], c.highSeat) << c.fortune << " " << c.present;
  }
}

TEST(ProductionTest, GreatBadTakesEveryEnergyButTheCurse) {
  GameState game = StandardGameForTest(kProtagonistFortune);
  PutPowerSpot(game, 0, CornerAtSlot(game, kCell, 0));
  MoveProtagonistTo(game, kCell);
  // Seat 0 holds 7 energy and 2 curse: all 7 are lost and counted, the curse stays, and seat 2,
  // with nothing on the cell, keeps its energy.
  game.players[0].energy = {1, 2, 0, 3, 1};
  game.players[0].curseEnergy = 2;
  game.players[2].energy = {1, 1, 1, 1, 1};
  game.sounds.clear();
  ProduceFortune(game, 9, kFortuneGreatBad);
  EXPECT_EQ(game.players[0].energy, (Energies{0, 0, 0, 0, 0}));
  EXPECT_EQ(game.players[0].curseEnergy, 2);
  EXPECT_EQ(game.players[0].lostTotal, 7);
  EXPECT_EQ(game.players[2].energy, (Energies{1, 1, 1, 1, 1}));
  EXPECT_EQ(std::count(game.sounds.begin(), game.sounds.end(), kSoundDiscard), 5);
  // The great bad launches no token at all.
  EXPECT_TRUE(game.TokensLanded());
}

TEST(ProductionTest, TokensAreDroppedWhenAllFiftyFly) {
  GameState game = StandardGameForTest();
  // Sixty launches against kMissileCount slots: the excess is dropped, not queued, since exactly
  // kMissileCount energy lands.
  for (int k = 0; k < 60; ++k) game.LaunchEnergyToken(0, 100, 100, kWood);
  int flying = 0;
  for (const CMissile& token : game.missiles) flying += token.enabled ? 1 : 0;
  EXPECT_EQ(flying, kMissileCount);
  while (!game.TokensLanded()) game.UpdateTokens();
  EXPECT_EQ(game.players[0].energy[kWood], kMissileCount);
}

TEST(EnergyMissileTest, BouncesLowerThenHomesWithoutOvershoot) {
  CMissile token;
  std::vector<int> sounds;
  token.sounds = &sounds;
  token.enabled = 1;
  token.state = CMissile::kLaunch;
  token.posX = 300;
  token.groundY = 300;
  token.targetX = 300;  // on one axis with the target's x: only y moves at the end
  token.targetY = 500;
  token.Update();
  EXPECT_EQ(token.state, CMissile::kBouncing);
  int bouncing = 0;
  while (token.state == CMissile::kBouncing) {
    token.Update();
    ++bouncing;
  }
  // Speed falls from 4.0 by 0.1 a frame; single precision leaves a sliver
  // above zero after the fortieth step.
  EXPECT_NEAR(bouncing, 40, 1);
  int arrived = 0;
  for (int frame = 0; frame < 1000 && token.enabled; ++frame) {
    token.Update();
    arrived += token.landed ? 1 : 0;
    // groundY never passes the target's 500, so homing does not overshoot.
    EXPECT_LE(token.groundY, 500.0f);
  }
  // The token reports landed in exactly one frame and plays the energy sound once.
  EXPECT_EQ(arrived, 1);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), kSoundGetEnergy), 1);
  EXPECT_GE(std::count(sounds.begin(), sounds.end(), kSoundBounce), 1);
}

}  // namespace
