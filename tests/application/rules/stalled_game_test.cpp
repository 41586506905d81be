// A network game whose machines wait for each other for ever, records
// flowing, is given up after half a minute of frames: this machine stands
// at a step waiting for another machine to arrive, or for a decision that
// no human makes, while every other machine is heard. A human who takes
// his time, or a machine that has fallen silent (the silence counters'
// case), is no stall.
#include <gtest/gtest.h>

#include "application/framework/scene.h"
#include "application/rules/game_session.h"
#include "tests/driver/cpu_game.h"

namespace {

struct Case {
  const char* what;
  int phase;
  int otherSeat;   // the state of seat 1, the seat whose turn it is
  int shown;       // the step seat 1's records show, every frame
  bool heard;      // seat 1's records keep coming in
  bool stalled;
};

TEST(StalledGameTest, AMachineGivesUpAGameThatStandsStillWhileItsPeersAreHeard) {
  const Case cases[] = {
      {"waits at the barrier for a seat that never comes", kPhaseBackToAction, kSeatRemoteCpu, kPhaseTokensLand,
       true, true},
      {"waits for a CPU elsewhere whose record never leaves", kPhaseAction, kSeatRemoteCpu, kPhaseAction, true, true},
      {"a human elsewhere thinks at the action choice", kPhaseAction, kSeatRemoteHuman, kPhaseAction, true, false},
      {"a human waits at the barrier like anyone", kPhaseBackToAction, kSeatRemoteHuman, kPhaseTokensLand, true,
       true},
      {"the other machine is silent", kPhaseBackToAction, kSeatRemoteCpu, kPhaseTokensLand, false, false},
  };
  for (const Case& c : cases) {
    int states[kSeatCount] = {kSeatLocalCpu, c.otherSeat, kSeatLocalCpu, kSeatLocalCpu};
    PlayerRecord records[kSeatCount] = {};
    StepTrail trails[kSeatCount];
    StepEcho echoes[kSeatCount];
    GameSession session;
    session.Start(DefaultCpuGameSetup(), 0, states, records, trails, echoes);
    session.game.phase = c.phase;
    session.game.currentSeat = 1;
    int frames = 0;
    for (; frames < 2 * kStalledFrames && !session.Stalled(); ++frames) {
      records[1] = PlayerRecord{};
      records[1].seat = 1;
      records[1].sceneId = kSceneGame;
      records[1].syncStep = static_cast<uint8_t>(c.shown);
      records[1].kind = kRecordKind;
      if (c.heard) trails[1].Add(records[1].syncStep);
      session.Update(nullptr);
      ASSERT_EQ(session.game.phase, c.phase) << c.what;
    }
    EXPECT_EQ(session.Stalled(), c.stalled) << c.what;
    if (c.stalled) {
      EXPECT_EQ(frames, kStalledFrames) << c.what;
    }
  }
}

}  // namespace
