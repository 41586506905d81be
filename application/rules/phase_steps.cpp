/*
 * Tells whether a machine can get from one phase to another by steps it takes on its own. A table
 * lists the phases each phase may go on to, and StepReachable searches it breadth first. The
 * search passes through a phase only when LeftAlone says a machine leaves it without waiting, and
 * it stops at any other phase. The target itself may be any phase that is listed as a next step.
 */
#include "application/rules/phase_steps.h"

#include <array>
#include <bitset>

#include "application/rules/game_phases.h"

namespace {

// Phases outside 0..255 are refused, which also lets the bitset and the queue below hold every
// phase.
constexpr int kPhaseLimit = 256;  // a record carries the phase in a byte
// The widest rows (card and skill effects) list 15 phases, so each row keeps at least one 0 to end
// it, and the loop also stops after 16 entries.
constexpr int kMostNextSteps = 16;

struct Steps {
  int phase;
  std::array<int, kMostNextSteps> next;  // ended by 0
};

// Where each phase goes on to, whoever decides there: a human, the CPU (a
// CPU's buy goes straight to its placement, a CPU ends a card that waits
// for a click) or a step that finds nothing to do.
constexpr Steps kSteps[] = {
    {kPhaseStart, {kPhaseSetupBanner}},
    {kPhaseSetupBanner, {kPhaseSetupPowerSpot}},
    {kPhaseSetupPowerSpot, {kPhaseSetupTokens}},
    {kPhaseSetupTokens, {kPhaseSetupBypass}},
    {kPhaseSetupBypass, {kPhaseSetupNext}},
    {kPhaseSetupNext, {kPhaseSetupPowerSpot, kPhaseAction}},
    {kPhaseTurnEnd, {kPhaseAction}},
    {kPhaseRoll, {kPhaseRollBarrier, kPhaseSumShown}},
    // Back at the roll with its dice finished, the roller goes on to the
    // sum without waiting.
    {kPhaseRollBarrier, {kPhaseRoll, kPhaseSumShown}},
    {kPhaseSumShown, {kPhaseYield}},
    {kPhaseYield, {kPhaseSeven, kPhaseFortunePaper, kPhaseTokensLand}},
    {kPhaseTokensLand, {kPhaseBackToAction}},
    {kPhaseBackToAction, {kPhaseAction}},
    {kPhaseAction,
     {kPhaseRoll, kPhaseBuy, kPhaseExchange, kPhaseBuyBypass, kPhaseBuyPowerSpot, kPhaseBuyHighPowerSpot,
      kPhaseBuyCard, kPhaseTrade, kPhaseSkillCutIn, kPhaseCardChoice, kPhaseEndChosen, kPhaseResult}},
    {kPhaseCardChoice, {kPhaseAction, kPhaseCardCutIn}},
    {kPhaseCardCutIn, {kPhaseCardEffect}},
    {kPhaseCardEffect,
     {kPhaseMoveProtagonist, kPhasePlenty, kPhaseRoadBuilding, kPhaseMonopoly, kPhaseVictoryCard, kPhaseCoverUp,
      kPhaseSamurai, kPhaseMiracle, kPhaseChangeElement, kPhaseElementPanel, kPhasePortBreak, kPhaseRoadBreak,
      kPhaseCurse, kPhaseChangeEnergy, kPhaseBackToAction}},
    {kPhaseSkillCutIn, {kPhaseSkillEffect}},
    {kPhaseSkillEffect,
     {kPhaseMoveProtagonist, kPhasePlenty, kPhaseRoadBuilding, kPhaseMonopoly, kPhaseVictoryCard, kPhaseCoverUp,
      kPhaseSamurai, kPhaseMiracle, kPhaseChangeElement, kPhaseElementPanel, kPhasePortBreak, kPhaseRoadBreak,
      kPhaseCurse, kPhaseChangeEnergy, kPhaseBackToAction}},
    {kPhaseBuy,
     {kPhaseAction, kPhaseExchange, kPhaseBuyBypass, kPhaseBuyPowerSpot, kPhaseBuyHighPowerSpot, kPhaseBuyCard}},
    {kPhaseExchange, {kPhaseBackToAction}},
    {kPhaseBuyBypass, {kPhaseBackToAction}},
    {kPhaseBuyPowerSpot, {kPhaseBackToAction}},
    {kPhaseBuyHighPowerSpot, {kPhaseBackToAction}},
    {kPhaseBuyCard, {kPhaseBuyCardDone}},
    {kPhaseBuyCardDone, {kPhaseBackToAction}},
    {kPhaseEndChosen, {kPhaseTurnEnd}},
    {kPhaseSeven, {kPhaseDiscard, kPhaseMoveProtagonist}},
    {kPhaseDiscard, {kPhaseDiscardNext, kPhaseBackToAction}},
    {kPhaseDiscardNext, {kPhaseDiscard, kPhaseMoveProtagonist}},
    {kPhaseMoveProtagonist, {kPhaseMoveDone}},
    {kPhaseMoveDone, {kPhaseChooseVictim, kPhaseBackToAction}},
    {kPhaseChooseVictim, {kPhaseChooseStolen, kPhaseStealDone}},
    {kPhaseChooseStolen, {kPhaseStealDone}},
    {kPhaseStealDone, {kPhaseBackToAction}},
    {kPhaseFortunePaper, {kPhaseFortuneYield}},
    {kPhaseFortuneYield, {kPhaseTokensLand}},
    {kPhaseTrade, {kPhaseTradeStep, kPhaseTradeDone, kPhaseBackToAction}},
    {kPhaseTradeStep, {kPhaseTrade}},
    {kPhaseTradeDone, {kPhaseBackToAction}},
    {kPhasePlenty, {kPhasePlentyStep, kPhaseBackToAction}},
    {kPhasePlentyStep, {kPhasePlenty, kPhaseBackToAction}},
    {kPhaseRoadBuilding, {kPhaseRoadBuildingStep, kPhaseBackToAction}},
    {kPhaseRoadBuildingStep, {kPhaseRoadBuilding, kPhaseBackToAction}},
    {kPhaseMonopoly, {kPhaseBackToAction}},
    {kPhaseVictoryCard, {kPhaseBackToAction}},
    {kPhaseCoverUp, {kPhaseCoverUpStep, kPhaseBackToAction}},
    {kPhaseCoverUpStep, {kPhaseCoverUp, kPhaseBackToAction}},
    {kPhaseCoverUpAgain, {kPhaseCoverUpStep, kPhaseBackToAction}},
    {kPhasePresetDice, {kPhaseBackToAction}},
    {kPhaseEnergyGift, {kPhaseEnergyGiftDone}},
    {kPhaseEnergyGiftDone, {kPhaseBackToAction}},
    {kPhaseSamurai, {kPhaseSamuraiDiscard, kPhaseSamuraiDone}},
    {kPhaseSamuraiDiscard, {kPhaseSamuraiNext, kPhaseBackToAction}},
    {kPhaseSamuraiNext, {kPhaseSamuraiDiscard, kPhaseSamurai}},
    {kPhaseSamuraiDone, {kPhaseBackToAction}},
    {kPhaseMiracle, {kPhaseBackToAction}},
    {kPhaseChangeElement, {kPhaseElementPanel, kPhaseBackToAction}},
    {kPhaseElementPanel, {kPhaseBackToAction}},
    {kPhasePortBreak, {kPhaseBackToAction}},
    {kPhaseRoadBreak, {kPhaseBackToAction}},
    {kPhaseCurse, {kPhaseBackToAction}},
    {kPhaseChangeEnergy, {kPhaseChangeEnergyStep}},
    {kPhaseChangeEnergyStep, {kPhaseChangeEnergy, kPhaseBackToAction}},
    {kPhaseResult, {kPhaseResultWinner}},
    {kPhaseResultWinner, {kPhaseResultScore}},
    {kPhaseResultScore, {kPhaseResultDice}},
    {kPhaseResultDice, {kPhaseResultFade}},
};

// Steps a machine leaves by itself, without waiting for any other: the
// opening banner, landing tokens, the searches for the seven's and the
// samurai's discarders, the end of a move, the fortune's yield, a CPU's
// cut-in and the result's banner.
bool LeftAlone(int phase) {
  switch (phase) {
    case kPhaseStart:
    case kPhaseSetupBanner:
    case kPhaseTokensLand:
    case kPhaseCardCutIn:
    case kPhaseSeven:
    case kPhaseMoveDone:
    case kPhaseFortuneYield:
    case kPhaseSamurai:
    case kPhaseResult:
      // Any other phase waits for a decision or a barrier, so it can be a target but never a phase
      // the search walks through.
      return true;
    default:
      return false;
  }
}

// A linear search of the table that returns the first row for the phase. A phase with no row gives
// null, which StepReachable treats as having no next steps.
const int* NextSteps(int phase) {
  for (const Steps& steps : kSteps) {
    if (steps.phase == phase) return steps.next.data();
  }
  return nullptr;
}

}  // namespace

bool StepReachable(int from, int to) {
  if (from < 0 || from >= kPhaseLimit || to < 0 || to >= kPhaseLimit) return false;
  // A phase is marked before it is queued, so it is queued at most once, and the 256-entry queue
  // cannot overflow.
  std::bitset<kPhaseLimit> seen;
  int queue[kPhaseLimit];
  int head = 0;
  int tail = 0;
  // The first step out of `from` is always taken, whatever LeftAlone says of `from`. `from` counts
  // as reached only when some next step leads back to it: Roll to Roll is false, because Roll goes
  // on only to RollBarrier and SumShown.
  queue[tail++] = from;
  seen.set(static_cast<size_t>(from));
  while (head < tail) {
    const int phase = queue[head++];
    const int* next = NextSteps(phase);
    for (int k = 0; next != nullptr && k < kMostNextSteps && next[k] != 0; ++k) {
      const int step = next[k];
      // The target is tested before LeftAlone. Take Yield to BackToAction: Seven and TokensLand
      // are queued, and FortunePaper is skipped. Seven leads only to phases that wait, while
      // TokensLand lists BackToAction, so the result is true.
      if (step == to) return true;
      // Skipping phases already seen ends the search even where the table loops, as between
      // SamuraiDiscard and SamuraiNext.
      if (seen.test(static_cast<size_t>(step)) || !LeftAlone(step)) continue;
      seen.set(static_cast<size_t>(step));
      queue[tail++] = step;
    }
  }
  // No chain of left-alone phases leads from `from` to `to`.
  return false;
}
