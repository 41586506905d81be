// The game scene through the game driver: humans on this machine play by
// clicks where a player would click; screenshots of the set-up, a turn and a
// result screen go to the build's screenshot folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/rules/game_setup.h"
#include "application/scenes/scene_game.h"
#include "application/framework/game_globals.h"
#include "application/netplay/player_record.h"
#include "platform/d3d9/fault_hooks.h"
#include "runtime/graphics/device_layer.h"
#include "tests/driver/cpu_game.h"
#include "tests/driver/game_clicks.h"
#include "tests/driver/game_test.h"
#include "tests/support/game_socket.h"

namespace {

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
    return PlayGameByClicks(driver_, scene, done, limit);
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

// A network game in which nobody is heard: after ten seconds of frames the
// exchange reports the communication error, and the scene keeps it on
// screen and plays no further, until its back button leads to the mode
// select.
TEST_F(GameSceneTest, TheCommunicationErrorStaysOnScreenUntilItsBackButtonLeaves) {
  CScene_DiceTest* scene = NewGame({kSeatLocalHuman, kSeatRemoteHuman, kSeatRemoteCpu, kSeatRemoteCpu}, 5);
  PeerAddresses[1] = IPV4ADDRESS{{192, 0, 2, 7}};
  NetworkActive = 1;
  // The silent frames run undrawn.
  driver_.loop()->testOptions.drawing = false;
  ASSERT_GT(driver_.StepUntil([&] { return scene->state == 0; }, 2000), 600);
  const int phase = scene->session.game.phase;
  driver_.Step(60);
  driver_.loop()->testOptions.drawing = true;
  EXPECT_EQ(scene->state, 0);
  EXPECT_EQ(NetworkActive, 0);
  EXPECT_EQ(scene->session.game.phase, phase);
  EXPECT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("game_communication_error.png")));
  EXPECT_EQ(scene->session.game.phase, phase);
  driver_.ClickAndRelease(scene->backButton.x, scene->backButton.y);
  EXPECT_GT(driver_.StepUntil([&] { return driver_.scene() != scene; }, 40), 0);
  EXPECT_EQ(driver_.scene()->sceneId, kSceneModeSelect);
  EXPECT_EQ(NetworkActive, 0);
  EXPECT_TRUE(IsNoAddress(PeerAddresses[1]));
  for (int seat : SeatState) EXPECT_EQ(seat, kSeatNotSet);
}

// A network game that stands still while the other machine is heard (its
// records, which the game's own socket on the loopback sends in its place,
// show the opening banner for ever while the seat is the first to place):
// after half a minute of frames this machine gives the game up with the
// communication error, as when the other machines are lost, and plays no
// further.
TEST_F(GameSceneTest, AGameThatStandsStillWhileThePeersAreHeardEndsInTheCommunicationError) {
  const int firstSeat = GameSetup.firstSeat;
  GameSetup.firstSeat = 1;
  CScene_DiceTest* scene = NewGame({kSeatLocalHuman, kSeatRemoteCpu, kSeatLocalCpu, kSeatLocalCpu}, 5);
  GameSetup.firstSeat = firstSeat;
  ASSERT_EQ(scene->session.game.currentSeat, 1);
  ASSERT_TRUE(OpenGameSocket(22800));
  const IPV4ADDRESS loopback = {{127, 0, 0, 1}};
  PeerAddresses[1] = loopback;
  NetworkActive = 1;
  PlayerRecord stuck{};
  stuck.seat = 1;
  stuck.sceneId = kSceneGame;
  stuck.syncStep = kPhaseSetupBanner;
  stuck.kind = kRecordKind;
  driver_.loop()->testOptions.drawing = false;
  int frames = 0;
  for (; frames < 2 * kStalledFrames && scene->state != 0; ++frames) {
    NetWorkSendUDP(UdpHandle, loopback, UdpPort, &stuck, kPlayerRecordSize);
    driver_.Step(1);
  }
  driver_.loop()->testOptions.drawing = true;
  EXPECT_EQ(scene->state, 0);
  EXPECT_GE(frames, kStalledFrames);
  EXPECT_EQ(NetworkActive, 0);
  EXPECT_EQ(scene->session.game.phase, kPhaseSetupPowerSpot);
  EXPECT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("game_stalled.png")));
  LeaveNetworkPlay();
}

// The hand slides in when the spell-card button is clicked; a card clicked
// in it shows its cut-in; with the several-cards rule off the rest of the
// hand is disabled at once. Energy gems fly after the roll.
TEST_F(GameSceneTest, TheHandSlidesInAndACardShowsItsCutIn) {
  CScene_DiceTest* scene = NewGame({kSeatLocalHuman, kSeatLocalCpu, kSeatLocalCpu, kSeatLocalCpu}, 11);
  GameState& game = scene->session.game;
  const auto myAction = [&] { return game.phase == kPhaseAction && game.currentSeat == 0 && game.turnCount >= 1; };
  ASSERT_TRUE(PlayByClicks(scene, myAction, 20000)) << "phase " << game.phase;
  driver_.Step(kBandFrames);  // the turn's band takes no clicks while it runs
  game.rules[kRuleSeveralSpellCards] = false;
  PlayerStatus& me = game.players[0];
  me.GainCard(kCardVictory);
  me.GainCard(kCardPlenty);
  driver_.Step(1);
  driver_.ClickAndRelease(54, 430);
  driver_.Step(1);
  ASSERT_EQ(game.phase, kPhaseCardChoice);
  // Gained beyond the right edge, the cards slide to their places.
  EXPECT_GT(me.hand.front().x, kHandX);
  driver_.StepUntil([&] { return me.hand.back().x == kHandX + kHandSpacing; }, 200);
  EXPECT_EQ(me.hand.front().x, kHandX);
  driver_.MoveMouse(kHandX, kHandY);
  EXPECT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("game_hand.png")));
  driver_.ClickAndRelease(kHandX, kHandY);
  ASSERT_EQ(game.phase, kPhaseCardCutIn);
  EXPECT_EQ(me.HandKinds(), std::vector<int>{kCardPlenty});
  EXPECT_FALSE(me.hand.front().enabled);
  driver_.MoveMouse(900, 100);
  driver_.Step(3);
  EXPECT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("game_card_cut_in.png")));
  EXPECT_EQ(scene->session.spellCardEffect.cardKind, kCardVictory);
  // A click takes the card picture away and the card takes effect.
  const int points = me.victoryPoints;
  driver_.ClickAndRelease(512, 300);
  ASSERT_TRUE(PlayByClicks(scene, [&] { return game.phase == kPhaseAction; }, 200)) << "phase " << game.phase;
  EXPECT_EQ(me.victoryPoints, points + 1);
  // Roll, then watch the gems of the yield fly.
  const auto flying = [&] {
    for (const CMissile& m : game.missiles) {
      if (m.enabled && (m.state == CMissile::kBouncing || m.state == CMissile::kHoming)) return true;
    }
    return false;
  };
  ASSERT_TRUE(PlayByClicks(scene, flying, 20000)) << "phase " << game.phase;
  driver_.Step(10);
  EXPECT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("game_missiles.png")));
  EXPECT_EQ(game.refusedCommands, 0);
}

// The set-up band comes with the opening to a human who places first and
// takes no click while it runs; the human's later placements come without
// a band and take a click at once; the turn band comes when the set-up
// ends.
TEST_F(GameSceneTest, TheSetUpBandComesWithTheOpeningAndNoBandBeforeLaterPlacements) {
  GameSetup.firstSeat = 0;
  CScene_DiceTest* scene = NewGame({kSeatLocalHuman, kSeatLocalCpu, kSeatLocalCpu, kSeatLocalCpu}, 3);
  const GameState& game = scene->session.game;
  const CBand_Message& band = scene->band();
  driver_.Step(1);
  EXPECT_FALSE(band.shown());
  ASSERT_GT(driver_.StepUntil([&] { return game.phase == kPhaseSetupPowerSpot; }, 400), 0);
  ASSERT_TRUE(band.shown());
  EXPECT_EQ(std::u16string(band.text), u"セットアップフェーズ");
  int x = 0;
  int y = 0;
  ASSERT_TRUE(PointFor(*scene, x, y));
  driver_.ClickAndRelease(x, y);
  driver_.Step(1);
  EXPECT_EQ(game.phase, kPhaseSetupPowerSpot);
  EXPECT_EQ(game.players[0].powerSpots, 0);
  ASSERT_GT(driver_.StepUntil([&] { return !band.shown(); }, kBandFrames), 0);
  ASSERT_TRUE(PlayByClicks(scene, [&] { return game.players[0].powerSpots == 1; }, 100));

  const auto secondPlacement = [&] {
    return game.phase == kPhaseSetupPowerSpot && game.currentSeat == 0 && game.reverseOrder;
  };
  ASSERT_TRUE(PlayByClicks(scene, secondPlacement, 20000)) << "phase " << game.phase;
  EXPECT_FALSE(band.shown());
  ASSERT_TRUE(PointFor(*scene, x, y));
  driver_.ClickAndRelease(x, y);
  EXPECT_NE(game.phase, kPhaseSetupPowerSpot);
  driver_.Step(1);
  EXPECT_EQ(game.players[0].powerSpots, 2);

  ASSERT_TRUE(PlayByClicks(scene, [&] { return game.phase == kPhaseAction; }, 2000)) << "phase " << game.phase;
  EXPECT_TRUE(band.shown());
  EXPECT_EQ(std::u16string(band.text), u"あなたのターンです");
}

// Before the roll a full gauge draws the skill button beside the dice
// button, and a click on it starts the skill.
TEST_F(GameSceneTest, AFullGaugeIsUsedBeforeTheRollByItsButton) {
  CScene_DiceTest* scene = NewGame({kSeatLocalHuman, kSeatLocalCpu, kSeatLocalCpu, kSeatLocalCpu}, 11);
  GameState& game = scene->session.game;
  const auto myRoll = [&] {
    return game.phase == kPhaseAction && game.currentSeat == 0 && game.actionMode == 1 && game.turnCount >= 1;
  };
  ASSERT_TRUE(PlayByClicks(scene, myRoll, 20000)) << "phase " << game.phase;
  driver_.Step(kBandFrames);
  game.players[0].skillGauge = kSkillGaugeFull;
  driver_.MoveMouse(120, 470);
  driver_.Step(2);
  EXPECT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("game_skill_before_roll.png")));
  driver_.ClickAndRelease(120, 470);
  EXPECT_EQ(game.phase, kPhaseSkillCutIn);
  EXPECT_EQ(game.actionMode, 1);
  EXPECT_EQ(game.players[0].skillGauge, 0);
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

// The device redraws a frame only where it differs from the last one: every
// frame of a drawn CPU game, read back after its present, is the frame
// drawn whole, with several hundred frames redrawn in part.
TEST_F(GameSceneTest, FramesRedrawnWhereTheyChangedAreTheFramesDrawnWhole) {
  constexpr int kFrames = 150;
  struct Run {
    std::vector<uint64_t> frames;  // a hash of the back buffer after each present
    int partial = 0;               // frames redrawn in part
  };
  auto play = [&](bool recording) {
    PlatformD3d9SetFrameRecordingForTests(recording);
    for (int& seat : SeatState) seat = kSeatLocalCpu;
    MySeat = 0;
    FrameCount = 0;
    CpuWaitCounter = kCpuWaitFrames;
    SeedRandom(1);
    driver_.Switch(new CScene_DiceTest(DefaultCpuGameSetup()));
    Run run;
    for (int frame = 0; frame < kFrames && driver_.Step(1) == 1; ++frame) {
      uint64_t hash = 1469598103934665603ull;
      for (uint32_t pixel : ReadDrawScreen(kScreenWidth, kScreenHeight)) hash = (hash ^ pixel) * 1099511628211ull;
      run.frames.push_back(hash);
      D3D9_FRAME_STATS stats;
      EXPECT_TRUE(PlatformD3d9FrameStatsForTests(GetD3DDevice(), &stats));
      run.partial += stats.partial ? 1 : 0;
    }
    PlatformD3d9SetFrameRecordingForTests(true);
    return run;
  };
  const Run whole = play(false);
  const Run redrawn = play(true);
  ASSERT_EQ(redrawn.frames.size(), static_cast<size_t>(kFrames));
  ASSERT_EQ(whole.frames.size(), redrawn.frames.size());
  for (size_t i = 0; i < whole.frames.size(); ++i) ASSERT_EQ(redrawn.frames[i], whole.frames[i]) << "frame " << i + 1;
  EXPECT_EQ(whole.partial, 0);
  EXPECT_GT(redrawn.partial, kFrames / 2);
}

}  // namespace
