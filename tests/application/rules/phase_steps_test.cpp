// The steps a followed seat's record may show, from the phase this machine
// stands in: one step on, or on through steps a machine leaves by itself;
// never past a step where the machines meet, never back, never into the
// result from the middle of a turn.
#include "application/rules/phase_steps.h"

#include <gtest/gtest.h>

#include "application/rules/game_phases.h"

namespace {

TEST(PhaseStepsTest, StepsReachableFromAPhase) {
  struct Case {
    int from;
    int to;
    bool reachable;
  };
  const Case cases[] = {
      // One step on.
      {kPhaseSetupPowerSpot, kPhaseSetupTokens, true},
      {kPhaseSetupNext, kPhaseSetupPowerSpot, true},
      {kPhaseSetupNext, kPhaseAction, true},
      {kPhaseAction, kPhaseRoll, true},
      {kPhaseAction, kPhaseBuyPowerSpot, true},  // a CPU's buy
      {kPhaseCardEffect, kPhaseVictoryCard, true},
      {kPhaseSkillEffect, kPhaseCoverUp, true},
      {kPhaseTrade, kPhaseTradeStep, true},
      {kPhaseTradeStep, kPhaseTrade, true},
      {kPhasePlentyStep, kPhasePlenty, true},
      // On through steps left alone: the samurai's search, the seven's,
      // the end of a move, landing tokens, a CPU's cut-in.
      {kPhaseCardEffect, kPhaseSamuraiDiscard, true},
      {kPhaseCardEffect, kPhaseSamuraiDone, true},
      {kPhaseYield, kPhaseDiscard, true},
      {kPhaseYield, kPhaseMoveProtagonist, true},
      {kPhaseYield, kPhaseBackToAction, true},
      {kPhaseMoveProtagonist, kPhaseChooseVictim, true},
      {kPhaseMoveProtagonist, kPhaseBackToAction, true},
      {kPhaseCardChoice, kPhaseCardEffect, true},
      {kPhaseFortunePaper, kPhaseBackToAction, true},
      // Not past a step where the machines meet.
      {kPhaseSetupPowerSpot, kPhaseSetupBypass, false},
      {kPhaseAction, kPhaseSumShown, false},
      {kPhaseCardEffect, kPhasePlentyStep, false},
      {kPhaseDiscard, kPhaseDiscard, false},
      {kPhaseMoveProtagonist, kPhaseAction, false},
      // Not back.
      {kPhaseMoveProtagonist, kPhaseDiscard, false},
      {kPhaseCardEffect, kPhaseCardCutIn, false},
      {kPhaseSetupBypass, kPhaseSetupPowerSpot, false},
      // Not into the result, nor to phases without a step.
      {kPhaseCardEffect, kPhaseResultFade, false},
      {kPhaseBuyCard, kPhaseResult, false},
      {kPhaseAction, kPhaseResultFade, false},
      {kPhaseCardEffect, 41, false},
      {kPhaseCardEffect, 62, false},
      {kPhaseBackToAction, 200, false},
      {200, kPhaseAction, false},
      {-1, kPhaseAction, false},
  };
  for (const Case& c : cases) EXPECT_EQ(StepReachable(c.from, c.to), c.reachable) << c.from << " -> " << c.to;
}

}  // namespace
