#include "application/rules/seat_sync.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "application/framework/scene.h"
#include "application/rules/game_phases.h"

namespace {

// Seat 0 played here, seat 1 on another machine; each frame brings the
// records of seat 1 that came in since the last, in their order, as the
// exchange's intake leaves them.
struct TwoMachines {
  GameState game;
  int states[kSeatCount] = {kSeatLocalCpu, kSeatRemoteCpu, kSeatNotSet, kSeatNotSet};
  PlayerRecord records[kSeatCount] = {};
  StepTrail trails[kSeatCount];
  StepEcho echoes[kSeatCount];
  SeatSync sync;

  explicit TwoMachines(int phase) {
    game.playerCount = 2;
    game.phase = phase;
    sync.Start(&game, states, records, trails, echoes);
  }

  void Hear(std::initializer_list<int> steps) {
    for (int step : steps) {
      records[1].seat = 1;
      records[1].sceneId = kSceneGame;
      records[1].syncStep = static_cast<uint8_t>(step);
      records[1].kind = kRecordKind;
      trails[1].Add(static_cast<uint8_t>(step));
    }
  }

  // One frame of the session: watch, ask who decides `seat`'s step, then
  // the frame's sends show this machine's phase.
  StepTurn Frame(int seat = 0) {
    sync.WatchRecords();
    const StepTurn turn = sync.Turn(seat);
    sync.AskEchoes();
    records[0].sceneId = kSceneGame;
    records[0].syncStep = static_cast<uint8_t>(game.phase);
    return turn;
  }

  // Frames until this machine decides its seat's step (at most `limit`).
  int FramesUntilDecided(int limit = 20) {
    for (int f = 1; f <= limit; ++f) {
      if (Frame() == StepTurn::kDecide) return f;
    }
    return -1;
  }
};

// Delay: a shared step waits until the other seat's record shows it, then
// still shows it a few frames for the last to arrive; a seat that stood
// here and went on (its records of the step lost since) holds nothing up.
TEST(SeatSyncTest, TheBarrierWaitsForTheOtherSeatAndHoldsTheStepAWhile) {
  TwoMachines net(kPhaseTurnEnd);
  net.Hear({kPhaseAction});
  EXPECT_EQ(net.Frame(), StepTurn::kWait);
  EXPECT_EQ(net.Frame(), StepTurn::kWait);
  net.Hear({kPhaseTurnEnd});
  EXPECT_EQ(net.FramesUntilDecided(), 5);

  TwoMachines gone(kPhaseTurnEnd);
  gone.Hear({kPhaseTurnEnd});
  gone.Frame();
  gone.Hear({kPhaseAction});
  EXPECT_EQ(gone.FramesUntilDecided(), 4);
}

// Reordering and repeats: one record of the step the seat stood in before,
// come in just behind its first datagram here (which may have come twice),
// is late, not a step back; more of them than a late datagram and its
// repeat are where it stands.
TEST(SeatSyncTest, ALateRecordOfTheStepBeforeIsNoMove) {
  for (const bool repeated : {false, true}) {
    TwoMachines net(kPhaseSetupPowerSpot);
    net.Hear({kPhaseSetupBanner});
    net.Frame();
    net.Hear({kPhaseSetupPowerSpot});
    if (repeated) net.Hear({kPhaseSetupPowerSpot});
    net.Frame();
    net.Hear({kPhaseSetupBanner});
    net.Frame();
    EXPECT_FALSE(net.sync.RecordLeft(1)) << repeated;
    net.Hear({kPhaseSetupBanner, kPhaseSetupBanner});
    net.Frame();
    EXPECT_TRUE(net.sync.RecordLeft(1)) << repeated;
  }
}

// A late record of the step before, come in behind the seat's record of
// the next (the tokens land after the yield), is no trip on through the
// steps that lie beyond: the seat has not been at the barrier after the
// tokens, and it holds that barrier until its record shows it there.
TEST(SeatSyncTest, ALateRecordOfTheStepBeforeIsNoTripOnThroughTheStepsBeyond) {
  TwoMachines net(kPhaseBackToAction);
  net.Hear({kPhaseYield, kPhaseTokensLand});
  net.Frame();
  net.Hear({kPhaseYield, kPhaseTokensLand});
  EXPECT_EQ(net.FramesUntilDecided(), -1);
  net.Hear({kPhaseBackToAction});
  EXPECT_EQ(net.FramesUntilDecided(), 5);
}

// A phase comes round twice between barriers (the roll and its barrier):
// the other seat's record of the visit the two stood in before this
// machine went round is not here. Where this machine's socket dropped
// records, it cannot know that, and takes the record as it stands.
TEST(SeatSyncTest, ARecordOfAnEarlierVisitIsNotHere) {
  for (const bool dropped : {false, true}) {
    TwoMachines net(kPhaseRoll);
    net.Hear({kPhaseRoll});
    net.Frame();
    net.game.phase = kPhaseRollBarrier;
    net.Frame();
    net.game.phase = kPhaseRoll;
    if (dropped) net.sync.NoteFullIntake();
    net.Hear({kPhaseRoll});
    if (dropped) {
      EXPECT_EQ(net.FramesUntilDecided(), 5);
      continue;
    }
    EXPECT_EQ(net.FramesUntilDecided(), -1);
    net.Hear({kPhaseRollBarrier, kPhaseRoll});
    EXPECT_EQ(net.FramesUntilDecided(), 5);
  }
}

// Records lost on the way (a full socket): a seat that still shows a step
// that only the barrier leaves, after this machine stood there with it and
// went on, may never have seen this machine there. After 120 frames that
// brought its records, this machine's records of that step go to it once
// more; a seat whose records stopped coming is sent nothing.
TEST(SeatSyncTest, ASeatLeftBehindIsSentTheStepAgain) {
  for (const bool heard : {true, false}) {
    TwoMachines net(kPhaseTurnEnd);
    net.Hear({kPhaseTurnEnd});
    ASSERT_GT(net.FramesUntilDecided(), 0);
    net.game.phase = kPhaseAction;
    int echoedAt = -1;
    for (int f = 1; f <= 130 && echoedAt < 0; ++f) {
      if (heard) net.Hear({kPhaseTurnEnd});
      net.Frame();
      if (net.echoes[1].seats.any()) echoedAt = f;
    }
    if (!heard) {
      EXPECT_EQ(echoedAt, -1);
      continue;
    }
    EXPECT_EQ(echoedAt, 120);
    EXPECT_TRUE(net.echoes[1].seats.test(0));
    EXPECT_EQ(net.echoes[1].records[0].syncStep, kPhaseTurnEnd);
  }
}

// Who decides: a seat played elsewhere is followed once its record has left
// the step; a seat played here decides once every machine stands here.
TEST(SeatSyncTest, TheSeatsMachineDecidesItsStep) {
  TwoMachines net(kPhaseSetupPowerSpot);
  net.game.currentSeat = 1;
  net.Hear({kPhaseSetupPowerSpot});
  EXPECT_EQ(net.Frame(1), StepTurn::kWait);
  net.Hear({kPhaseSetupTokens});
  EXPECT_EQ(net.Frame(1), StepTurn::kFollow);
}

}  // namespace
