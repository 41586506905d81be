// The game scene through the game driver: humans on this machine play by
// clicks where a player would click; screenshots of the set-up, a turn and a
// result screen go to the build's screenshot folder.
#include <gtest/gtest.h>

#include <string>

#include "application/game/game_setup.h"
#include "application/game/scene_dice_test.h"
#include "application/netplay/player_record.h"
#include "tests/application/game/cpu_game.h"
#include "tests/driver/game_test.h"

namespace {

// Where a human clicks for what the phase asks: a candidate site, a dialog
// button, or anywhere.
bool PointFor(const CScene_DiceTest& scene, int& x, int& y) {
  const GameSession& s = scene.session;
  const GameState& g = s.game;
  const Board& b = g.board;
  switch (g.phase) {
    case kPhaseSetupPowerSpot:
    case kPhaseBuyPowerSpot:
    case kPhaseBuyHighPowerSpot:
      for (const BoardCorner& c : b.corners) {
        if (c.candidate && c.active) {
          x = c.x;
          y = c.y;
          return true;
        }
      }
      return false;
    case kPhaseSetupBypass:
    case kPhaseBuyBypass:
    case kPhaseRoadBuilding:
      for (const BoardEdge& e : b.edges) {
        if (e.candidate && e.active) {
          x = e.x;
          y = e.y;
          return true;
        }
      }
      return false;
    case kPhaseMoveProtagonist:
      for (const BoardCell& c : b.cells) {
        if (c.moveCandidate && c.active) {
          x = c.x;
          y = c.y;
          return true;
        }
      }
      return false;
    case kPhaseAction:
      // Roll before the roll, end the turn after it.
      x = g.actionMode == 1 ? 885 : 970;
      y = 360;
      return true;
    case kPhaseRoll:
    case kPhaseSumShown:
      x = 512;
      y = 300;
      return true;
    case kPhaseDiscard: {
      const PlayerStatus& p = g.players[g.targetPlayer];
      for (int e = 0; e < kElementCount; ++e) {
        if (p.energy[e] > 0) {
          x = 352 + 80 * e;
          y = 320;
          return true;
        }
      }
      x = 800;
      y = 320;
      return true;
    }
    case kPhaseChooseVictim:
      for (int seat = 0; seat < kSeatCount; ++seat) {
        x = 287 + 150 * seat;
        y = 300;
        if (seat != g.currentSeat) return true;
      }
      return false;
    case kPhaseResultWinner:
    case kPhaseResultScore:
    case kPhaseResultDice:
      x = 512;
      y = 300;
      return true;
    default:
      return false;
  }
}

class GameSceneTest : public GameTest {
 protected:
  // A game of the given seats on the standard board, seen from seat 0.
  CScene_DiceTest* NewGame(std::array<int, kSeatCount> seats, uint32_t seed) {
    ResetGameSetupToStandard();
    for (int s = 0; s < kSeatCount; ++s) {
      GameSetup.seatCharacters[s] = s + 1;
      SeatState[s] = seats[s];
    }
    MySeat = 0;
    SeedRandom(seed);
    auto* scene = new CScene_DiceTest();
    driver_.Switch(scene);
    return scene;
  }

  // Plays the humans of this machine by clicks until `done` or the limit.
  template <typename Done>
  bool PlayByClicks(CScene_DiceTest* scene, Done done, int limit) {
    const GameState& game = scene->session.game;
    for (int frame = 0; frame < limit; ++frame) {
      if (done()) return true;
      int x = 0;
      int y = 0;
      const bool discarding = game.phase == kPhaseDiscard;
      const int seat = game.phase >= kPhaseResult ? 0 : (discarding ? game.targetPlayer : game.currentSeat);
      if (SeatState[seat] == kSeatLocalHuman && PointFor(*scene, x, y)) {
        driver_.Click(x, y);
        driver_.Step(1);
        driver_.MouseButton(1, false);
      }
      driver_.Step(1);
    }
    return done();
  }
};

TEST_F(GameSceneTest, FourHumansPlayTheSetUpAndSeveralTurnsByClicks) {
  CScene_DiceTest* scene = NewGame({kSeatLocalHuman, kSeatLocalHuman, kSeatLocalHuman, kSeatLocalHuman}, 3);
  const GameState& game = scene->session.game;
  ASSERT_TRUE(PlayByClicks(scene, [&] { return game.phase == kPhaseSetupBypass && game.reverseOrder; }, 20000));
  EXPECT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("game_setup.png")));
  ASSERT_TRUE(PlayByClicks(scene, [&] { return game.turnCount >= 3; }, 20000)) << "phase " << game.phase;
  // Every seat placed two power spots and two bypasses.
  for (int seat = 0; seat < kSeatCount; ++seat) {
    EXPECT_EQ(game.players[seat].powerSpots + game.players[seat].highPowerSpots, 2) << seat;
    int bypasses = 0;
    for (const BoardEdge& e : game.board.edges) bypasses += e.owner == seat ? 1 : 0;
    EXPECT_EQ(bypasses, 2) << seat;
  }
  ASSERT_TRUE(PlayByClicks(scene, [&] { return game.phase == kPhaseAction && game.actionMode == 2; }, 4000));
  EXPECT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("game_turn.png")));
  EXPECT_EQ(game.refusedCommands, 0);
}

TEST_F(GameSceneTest, OneHumanAndThreeCpusFinishAGameByClicks) {
  CScene_DiceTest* scene = NewGame({kSeatLocalHuman, kSeatLocalCpu, kSeatLocalCpu, kSeatLocalCpu}, 7);
  GameState& game = scene->session.game;
  // The human plays its first turn, then the game is made late: the CPU
  // seats stand at ten, so the next action choice ends it.
  ASSERT_TRUE(PlayByClicks(scene, [&] { return game.turnCount >= 2; }, 20000)) << "phase " << game.phase;
  EXPECT_GE(game.players[0].powerSpots, 2);
  for (int seat = 1; seat < kSeatCount; ++seat) game.players[seat].victoryPoints = 8;
  ASSERT_TRUE(PlayByClicks(scene, [&] { return game.phase == kPhaseResultScore; }, 20000))
      << "phase " << game.phase << " turn " << game.turnCount;
  driver_.Step(5);
  EXPECT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("game_result.png")));
  // Three seats at ten on one frame: the result names the last of them.
  EXPECT_EQ(game.winner, 3);
}

// Drawing draws no random numbers: a CPU game through the drawn scene plays
// as the headless run of the same seed.
TEST_F(GameSceneTest, ADrawnCpuGamePlaysAsTheHeadlessOne) {
  std::vector<std::string> drawn;
  std::vector<std::string> headless;
  RunDrawnCpuGame(driver_, {9, 1500}, [&](const std::string& l) { drawn.push_back(l); });
  RunCpuGame({9, 1500}, [&](const std::string& l) { headless.push_back(l); });
  EXPECT_EQ(drawn, headless);
  EXPECT_GE(drawn.size(), 2u);
}

}  // namespace
