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
#include "application/rules/seven.h"
#include "application/rules/trade.h"


// Frames a CPU waits before each of its decisions.
constexpr int kCpuStepFrames = 30;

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
  void NoteFullIntake();

  bool SeatIsMine(int seat) const;
  int StateOf(int seat) const { return IsSeat(seat) ? seatStates_[seat] : kSeatNotSet; }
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
  // The phase a seat's record shows, or -1 while it names another scene (a
  // machine still in the setting scene, or gone on after the result).
  int RecordPhase(int seat) const;
  SeatCommand RecordCommand(int seat) const {
    return ReadSeatCommand(reinterpret_cast<const uint8_t*>(&records_[seat]));
  }
  void Write(int seat, const SeatCommand& command);
  void ClearAllCommands();

  // Every remote seat shows this phase, or has shown it while this
  // machine stood in it and gone on; and, in a network game, this machine
  // has shown the phase a few frames since, for the last to arrive to see.
  // With `everyoneCame` this machine knows every machine has been here
  // (records of some never came in) and only shows the phase a while.
  bool Barrier(bool everyoneCame = false);
  bool CpuReady();
  bool Remote(int seat) const { return IsRemoteSeat(StateOf(seat)); }
  bool Human(int seat) const { return StateOf(seat) == kSeatLocalHuman; }
  bool Cpu(int seat) const { return StateOf(seat) == kSeatLocalCpu; }
  // For a remote seat: its record shows this visit of this machine's
  // phase. A phase can come round twice between two barriers (the roll
  // goes 8, 9, 8, 9): a record still showing the visit the two stood in
  // together before this machine went round is not here.
  bool Here(int seat) const;
  // For a remote seat: true once its record has gone on from this visit
  // of this machine's phase: it shows another phase now, and it stood here
  // with this machine, or has shown this phase since the two last stood in
  // one together and it left that one (this machine may have reached the
  // phase after the seat left it). A record that lags behind, showing a
  // phase this machine has passed without it, is never taken for one that
  // went on, nor for a decision.
  bool RecordLeft(int seat) const;
  // The same for the seat whose turn it is, whose record this machine
  // follows: only to a step the game can reach from this machine's phase
  // (phase_steps.h). A record of a step this machine came on from is late
  // and waits; one showing any other step is damaged: it is counted once
  // among the refused commands and never followed.
  bool RecordLeft();
  // `step`, shown by a seat that stands here with this machine, is the one
  // it stood in before, so far only as one late record may show it.
  bool MaybeLateRecord(int seat, int step) const;
  // Notes, once a frame, which phases the seats' records showed, in the
  // order they came, and which stand in this visit of this machine's phase.
  void WatchRecords();
  void SeeStep(int seat, int step);
  void NoteStep(int seat, int step);
  void NoteShownStep(int seat, int step);
  void CountFramesShown(int seat, bool heard, int since);
  void CountRecords(int seat, int step, int records);
  void StandTogether(int seat);
  // The serial number of this machine's visit of its phase (a new one
  // whenever the phase changes, also within the frame).
  int Visit() const;
  // The seat's record shows the visit of this phase that it and this
  // machine stood in together before this machine left and came back.
  bool StillEarlierVisit(int seat) const;
  // Keeps what this machine's records showed in the phase it last stood in
  // with each remote seat, and asks for them to be sent again while that
  // seat's record still shows that phase and this machine has gone on.
  void KeepEchoes();
  void AskEchoes();
  // Whether a seat that stays in the phase this machine last stood in with
  // it can be waiting there for this machine: at a phase that everyone
  // leaves only through the barrier, or following this machine's seat.
  bool WaitsThereForMe(int seat) const;
  // Takes the phase the current seat's record shows.
  void FollowRecord();

  // Applies a decision of a seat played here (with the legality tests) and
  // writes its command; false when it could not be made.
  bool Decide(int seat, const SeatCommand& command);
  // Replays the current seat's command with force.
  void Replay(int seat);
  // For a remote current seat: once its record has left the phase, replays
  // its command (only a command of that code when one is given) and takes
  // the record's phase. True whenever the current seat is remote.
  bool FollowedRemote(int command = -1);

  void PerFrame();
  void RunPhase(HumanInput* human);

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

  int* seatStates_ = nullptr;
  PlayerRecord* records_ = nullptr;
  StepTrail* trails_ = nullptr;
  int resultWait_ = 0;
  // The visits of phases: a new one begins whenever the phase changes.
  using StepSet = std::bitset<256>;
  int watchedPhase_ = -1;
  int visit_ = 0;
  int visitFrames_ = 0;
  int barrierMetAt_ = -1;  // the frame of the visit the barrier was first met
  // Per seat: the phases its record showed since it and this machine last
  // stood in one phase together, once it had left that phase (the phase
  // shown again after that counts: a later visit); whether it has shown
  // another phase since; the phase taken from its record this frame (-1
  // none).
  std::array<StepSet, kSeatCount> shownSinceTogether_{};
  std::bitset<kSeatCount> movedSinceTogether_;
  std::array<int, kSeatCount> followedPhase_{};
  // Per remote seat: the phase it and this machine last stood in together
  // (-1 none), whether this machine has left that visit of it since, the
  // seats played here whose records of it are kept in echoes_, and the
  // phases the seat's record showed since this machine left.
  StepEcho* echoes_ = nullptr;
  std::array<int, kSeatCount> togetherPhase_{};
  std::array<int, kSeatCount> togetherVisit_{};   // this machine's visit of it
  std::array<int, kSeatCount> lastSeen_{};        // the step its records showed last
  std::array<int, kSeatCount> seenBefore_{};      // and the one they showed before that
  std::array<int, kSeatCount> cameFrom_{};        // the step it came from when they stood together
  std::array<int, kSeatCount> lateStep_{};        // a step shown since that may be a late record (-1 none)
  std::array<int, kSeatCount> togetherTurnOf_{};  // whose turn it was then
  std::array<int, kSeatCount> togetherDecider_{};  // whose decision it waited for
  std::array<bool, kSeatCount> leftTogether_{};
  std::array<std::bitset<kSeatCount>, kSeatCount> echoSeats_{};
  std::array<StepSet, kSeatCount> shownSinceLeft_{};
  // Per remote seat: frames that brought its records while it stood
  // behind (see AskEchoes); and whether this frame brought any.
  std::array<int, kSeatCount> echoWait_{};
  // Per seat: the frames, since it and this machine stood together in this
  // visit of this machine's phase, whose records showed it here, and those
  // whose records showed another step.
  std::array<int, kSeatCount> framesHere_{};
  std::array<int, kSeatCount> framesElsewhere_{};
  // Per seat: the records, since it and this machine stood together, that
  // showed that step, and those that showed another.
  std::array<int, kSeatCount> recordsHere_{};
  std::array<int, kSeatCount> recordsElsewhere_{};
  std::bitset<kSeatCount> heardThisFrame_;
  std::bitset<kSeatCount> heardWithHoles_;  // since it left the phase
  std::bitset<kSeatCount> lostSinceTogether_;  // records dropped since they stood together
  bool resultStarted_ = false;
  // Per seat: the phase of its last damaged record (-1 none), counted once.
  std::array<int, kSeatCount> damagedStep_{};
  // The element of the last unit taken from a remote discarder's record in
  // this seat's discard (-1 none yet).
  int discardTaken_ = -1;
  int discardTakenBefore_ = -1;  // the element of the unit before that one
};
