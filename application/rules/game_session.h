// The turn state machine of the game scene without its drawing: the phases
// from the opening placements through rolling, yield, building, cards,
// skills, the seven, trade and fortunes to victory and the result screens.
// Who decides in a phase depends on the seat's state: a human on this
// machine answers through HumanInput, a CPU seat decides after its 30-frame
// wait, and a seat played elsewhere is followed through the command and the
// phase in its record, replayed with force. Steps that all machines share
// wait at a barrier until every remote seat's record shows the same phase.
// The game scene owns one, feeds it the mouse through its dialogs and draws
// what it holds; the CPU-game runner under tests/ drives it alone.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "application/rules/cut_ins.h"
#include "application/rules/dice.h"
#include "application/rules/game_phases.h"
#include "application/rules/game_state.h"
#include "application/rules/human_input.h"
#include "application/rules/seat_commands.h"
#include "application/rules/seat_sync.h"
#include "application/rules/seven.h"
#include "application/rules/trade.h"


// Frames a CPU waits before each of its decisions.
constexpr int kCpuStepFrames = 30;
// Frames (30 seconds) a network game may stand at one step waiting for
// the other machines, or for a decision no human makes, while their records
// keep coming in, before this machine gives the game up as stalled.
constexpr int kStalledFrames = 1800;

// What the session asks the scene to show or play besides the sounds in
// the game state.
enum class GameMusic { kNone, kLateGame, kResult, kStop };

class GameSession {
 public:
  // Starts a game: the set-up from the front end, this machine's seat, and
  // the network-play globals (seat states and records), which the session
  // reads every frame and writes the commands of its own seats into, with
  // the steps the records showed between two frames (none: only what the
  // records show) and, by remote seat, the records to send that seat's
  // machine once more (none: nothing is sent again).
  void Start(const GameRulesSetup& setup, int mySeat, int* seatStates, PlayerRecord* records,
             StepTrail* trails = nullptr, StepEcho* echoes = nullptr);

  // One frame of the rules: rates, counts, tokens, the phase, the awards.
  void Update(HumanInput* human);
  // The exchange's last intake took all it may take in a frame and more
  // was waiting: the socket may have dropped records, so what this machine
  // heard of the seats since it left a phase with them may have holes.
  void NoteFullIntake() { sync_.NoteFullIntake(); }

  // The machines of a network game have stood still for kStalledFrames:
  // this machine waits at a step for the others, or for a seat no human
  // plays, while every other machine is heard. A lockstep whose records
  // cannot tell the machines where the others stand can come to wait so
  // for ever; the scene then ends the network game as it does when the
  // other machines are lost.
  bool Stalled() const { return stalledFrames_ >= kStalledFrames; }

  // The seat whose decision the step waits for: the discarder at a discard
  // and the step after it, the room owner at the result screens, else the
  // seat whose turn it is.
  int DecidingSeat() const;

  bool SeatIsMine(int seat) const { return sync_.SeatIsMine(seat); }
  int StateOf(int seat) const { return sync_.StateOf(seat); }
  bool SkillUsable() const;

  GameState game;
  CDice_Manager diceManager;
  // The cut-ins, which the scene draws; their timing is the game's.
  CSkill_Effect skillEffect;
  CSpellCard_Effect spellCardEffect;
  // Frames a CPU waits before each decision: kCpuStepFrames for a player;
  // tests that play whole network games between processes may shorten it.
  int cpuStepFrames = kCpuStepFrames;
  int cpuWait = kCpuStepFrames;
  int bannerX = -2500;
  int bannerY = 500;
  bool boardRevealed = false;
  int roomOwner = 0;

  // Requests for the scene, set in the frame they happen: the set-up band
  // when the opening begins and the turn band when a human's turn begins,
  // each for a human on this machine.
  bool setupBandRequested = false;
  bool turnBandRequested = false;
  bool magicCircleRequested = false;
  bool fortunePaperRequested = false;
  int fortuneEffectRequested = -1;
  bool breakEffectRequested = false;
  int breakX = 0;
  int breakY = 0;
  GameMusic music = GameMusic::kNone;
  bool fadeOut = false;

  // Dialog and cut-in state the scene draws.
  int discardKeep = 0;
  int stealVictim = kNobody;
  int exchangeWanted = -1;
  TradeOffer tradeOffer;        // the trading player's offer
  TradeOffer tradeView;         // this machine's view of another seat's offer
  int tradeClientState = 1;     // 1 waiting, 2 offer shown, 50 wishing
  int cardsUsedThisTurn = 0;
  // Decisions of CPU seats that the legality tests refused (always 0).
  int cpuRefusals = 0;

 private:
  uint8_t* Record(int seat) { return reinterpret_cast<uint8_t*>(&records_[seat]); }
  SeatCommand RecordCommand(int seat) const {
    return ReadSeatCommand(reinterpret_cast<const uint8_t*>(&records_[seat]));
  }
  void Write(int seat, const SeatCommand& command);
  void ClearAllCommands();

  bool CpuReady();
  bool Remote(int seat) const { return sync_.Remote(seat); }
  bool Human(int seat) const { return StateOf(seat) == kSeatLocalHuman; }
  bool Cpu(int seat) const { return StateOf(seat) == kSeatLocalCpu; }
  // Takes the phase the current seat's record shows.
  void FollowRecord();

  // Applies a decision of a seat played here (with the legality tests) and
  // writes its command; false when it could not be made.
  bool Decide(int seat, const SeatCommand& command);
  // Replays the current seat's command with force.
  void Replay(int seat);
  // The question of a step that the seat whose turn it is decides: true
  // when this machine decides it now (the seat is played here and every
  // machine stands in the step). A decision made on the seat's own machine
  // is followed here once its record has left the step: its command is
  // replayed (only a command of that code when one is given) and its phase
  // taken.
  bool DecideHere(int command = -1);

  void PerFrame();
  void RunPhase(HumanInput* human);
  // Counts the frames this machine stands still at one step (Stalled()).
  void WatchForStall(int phaseBefore);

  void Opening();
  void SetupPowerSpot(HumanInput* human);
  void SetupTokens();
  void SetupBypass(HumanInput* human);
  void SetupNext();
  void EndOfTurn();
  void Roll(HumanInput* human);
  void StopDice();
  void SumShown(HumanInput* human);
  void Yield();
  void BackToAction();
  void Action(HumanInput* human);
  void ApplyActionChoice(int choice);
  void ApplyBuyChoice(int choice);
  void CardChoice(HumanInput* human);
  void CardCutIn(HumanInput* human);
  void CardEffect();
  void SkillCutIn();
  void Buy(HumanInput* human);
  void Exchange(HumanInput* human);
  void BuyPlacement(HumanInput* human, int paidCommand);
  void BuyCard();
  // The seven's discarders, sought from seat `first` on.
  void Seven(int first);
  // Seat `seat` discards down to `keep`, one unit at a time from `discardPhase`.
  void StartDiscard(int seat, int keep, int discardPhase);
  void Discard(HumanInput* human, int nextPhase);
  // Discarding goes on in `discardPhase` (the seven's or the samurai's).
  void DiscardNext(int discardPhase);
  // At the step after a unit: a machine's record shows that it has gone on
  // from this visit of the step, which it does only once every machine has
  // been here (a machine whose socket dropped another's short visit here
  // would wait for it for ever): a machine seen here and then elsewhere, or
  // a discarder played elsewhere whose command tells its later steps.
  bool SomeoneWentOnFromHere(int discardPhase) const;
  void MoveProtagonistStep(HumanInput* human);
  void MoveDone();
  void ChooseVictim(HumanInput* human);
  void ChooseStolen(HumanInput* human);
  void FortunePaper();
  void FortuneYield();
  void Trade(HumanInput* human);
  void ElementPick(HumanInput* human, int pickCommand, int nextPhase);
  // The step after each unit of a card that counts its units in the card
  // argument (plenty, road building, cover-up, change energy): `again` for
  // the next unit, else the action choice. The user's machine writes
  // `stepCommand` before the next unit, and also after the last with
  // `commandAtEnd` (else it clears its command there).
  void CountedStep(int again, int stepCommand, bool commandAtEnd);
  void RoadBuilding(HumanInput* human);
  void Monopoly(HumanInput* human);
  void SimpleLocalEffect(int command);
  void CoverUp(HumanInput* human);
  void PresetDiceStep();
  void EnergyGiftStep();
  void Samurai();
  void ChangeElement(HumanInput* human);
  void BoardTarget(HumanInput* human, int command);
  void ChangeEnergy(HumanInput* human);
  void Result();
  void ResultScreens(HumanInput* human);
  void AfterBarrier(int next);

  // A position on the board clicked by a human or chosen by the CPU.
  bool PlacementPoint(HumanInput* human, int kind, int& x, int& y);

  // What this machine knows of the other seats from their records.
  SeatSync sync_;
  PlayerRecord* records_ = nullptr;
  int resultWait_ = 0;
  int stalledFrames_ = 0;
  bool resultStarted_ = false;
  // The element of the last unit taken from a remote discarder's record in
  // this seat's discard (-1 none yet).
  int discardTaken_ = -1;
  int discardTakenBefore_ = -1;  // the element of the unit before that one
  // The current seat's purchase was paid on this machine, at its buy dialog
  // or by the CPU's build step. Every machine that follows the buyer pays
  // at the placement (or the card dealt); so does a CPU that took over the
  // seat there, having come by following.
  bool purchasePaidHere_ = false;
};
