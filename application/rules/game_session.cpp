#include "application/rules/game_session.h"

#include <algorithm>

#include "application/framework/scene.h"
#include "application/rules/awards.h"
#include "application/rules/buy_rules.h"
#include "application/rules/cpu_player.h"
#include "application/rules/exchange.h"
#include "application/rules/phase_steps.h"
#include "application/rules/placement.h"
#include "application/rules/production.h"
#include "application/rules/seven.h"
#include "application/rules/spell_cards.h"
#include "application/rules/turn_order.h"
#include "runtime/runtime.h"

namespace {

constexpr int kBannerStep = 20;
constexpr int kBannerStop = 100;
constexpr int kResultBannerStep = 50;
constexpr int kResultBannerStop = -750;
// Frames a CPU room owner leaves each result screen up, where a human
// owner would click.
constexpr int kCpuResultFrames = 180;
// Frames a machine of a network game still shows a shared step once every
// other machine has reached it: the last to arrive must see it there too,
// and a record or two may be lost on the way.
constexpr int kBarrierFrames = 4;
// A record that a reordering network brings late, and its repeat.
constexpr int kLateRecords = 2;
// Frames, each bringing its records, that a remote seat may go on showing
// a phase which this machine stood in with it and has left, before this
// machine sends it once more what it showed there (and again after as many
// frames): a seat that stays there may never have seen this machine there.
// Well past the barrier's hold, so that a seat that has seen it is gone by
// then and no copy sent again reaches it in a later phase.
constexpr int kEchoAfterFrames = 120;

enum PointKind { kCornerPoint, kEdgePoint, kCellPoint };

// Phases that every machine leaves only through the barrier, whoever's
// turn it is. A seat still showing one of them cannot have gone on from
// it without having seen every other machine there (or gone on); and it
// comes back to it only after barriers that need this machine further on.
bool OnlyBarrierLeaves(int phase) {
  switch (phase) {
    case kPhaseTurnEnd:
    case kPhaseRollBarrier:
    case kPhaseBackToAction:
    case kPhaseBuyCardDone:
    case kPhaseEndChosen:
    case kPhaseStealDone:
    case kPhaseEnergyGiftDone:
    case kPhaseSamuraiDone:
      return true;
    default:
      return false;
  }
}

// Phases that every machine leaves only through the barrier too, but that
// a loop of steps comes back to (the next unit of a discard, the next pick
// of a card): a seat can go round the loop and stand there again with
// this machine still at the loop's other step.
bool BarrierOfALoop(int phase) {
  switch (phase) {
    case kPhaseDiscardNext:
    case kPhasePlentyStep:
    case kPhaseRoadBuildingStep:
    case kPhaseCoverUpStep:
    case kPhaseSamuraiNext:
    case kPhaseChangeEnergyStep:
      return true;
    default:
      return false;
  }
}

// The phase every machine goes to from this one, whoever's turn it is and
// whoever plays the seats, or -1 where that depends on the game.
int OnlyWayOn(int phase) {
  switch (phase) {
    case kPhaseTurnEnd:
    case kPhaseBackToAction:
      return kPhaseAction;
    case kPhaseRollBarrier:
      return kPhaseRoll;
    case kPhaseTokensLand:
    case kPhaseBuyCardDone:
    case kPhaseStealDone:
    case kPhaseEnergyGiftDone:
    case kPhaseSamuraiDone:
      return kPhaseBackToAction;
    case kPhaseEndChosen:
      return kPhaseTurnEnd;
    default:
      return -1;
  }
}

}  // namespace

void GameSession::Start(const GameRulesSetup& setup, int mySeat, int* seatStates, PlayerRecord* records,
                        StepTrail* trails, StepEcho* echoes) {
  seatStates_ = seatStates;
  records_ = records;
  trails_ = trails;
  echoes_ = echoes;
  for (int seat = 0; seat < kSeatCount; ++seat) {
    if (trails_ != nullptr) trails_[seat].reset();
    if (echoes_ != nullptr) echoes_[seat] = StepEcho{};
  }
  togetherPhase_.fill(-1);
  discardTaken_ = -1;
  discardTakenBefore_ = -1;
  togetherVisit_.fill(-1);
  lastSeen_.fill(-1);
  seenBefore_.fill(-1);
  cameFrom_.fill(-1);
  lateStep_.fill(-1);
  togetherTurnOf_.fill(-1);
  togetherDecider_.fill(-1);
  movedSinceTogether_.reset();
  visit_ = 0;
  leftTogether_.fill(false);
  echoWait_.fill(0);
  heardThisFrame_.reset();
  heardWithHoles_.reset();
  lostSinceTogether_.reset();
  for (auto& seats : echoSeats_) seats.reset();
  for (StepSet& shown : shownSinceLeft_) shown.reset();
  game = GameState{};
  game.Start(setup, mySeat);
  game.phase = kPhaseStart;
  diceManager = CDice_Manager{};
  diceManager.Init();
  skillEffect.Init();
  spellCardEffect.Init();
  cpuWait = cpuStepFrames;
  bannerX = -2500;
  bannerY = 500;
  boardRevealed = false;
  watchedPhase_ = -1;
  visitFrames_ = 0;
  barrierMetAt_ = -1;
  for (StepSet& shown : shownSinceTogether_) shown.reset();
  followedPhase_.fill(-1);
  damagedStep_.fill(-1);
  Write(game.currentSeat, SeatCommand{});
}

bool GameSession::SeatIsMine(int seat) const {
  const int state = StateOf(seat);
  return state == kSeatLocalHuman || state == kSeatLocalCpu;
}

bool GameSession::SkillUsable() const {
  return game.phase == kPhaseAction && Human(game.currentSeat) && game.currentSeat == game.mySeat &&
         game.players[game.mySeat].skillGauge == kSkillGaugeFull;
}

void GameSession::Write(int seat, const SeatCommand& command) {
  if (IsSeat(seat)) WriteSeatCommand(Record(seat), command);
}

void GameSession::ClearAllCommands() {
  for (int seat = 0; seat < kSeatCount; ++seat) {
    if (SeatIsMine(seat)) ClearSeatCommand(Record(seat));
  }
}

int GameSession::RecordPhase(int seat) const {
  const PlayerRecord& record = records_[seat];
  return record.sceneId == kSceneGame ? record.syncStep : -1;
}

bool GameSession::Barrier(bool everyoneCame) {
  bool network = false;
  for (int seat = 0; seat < game.playerCount; ++seat) {
    if (!Remote(seat)) continue;
    network = true;
    // Here, or gone on from here (it saw this machine here).
    if (!everyoneCame && !Here(seat) && !RecordLeft(seat)) return false;
  }
  if (!network) return true;
  // Every machine is here: this one still shows the step a few frames, so
  // that the last to arrive sees it here too before it goes on.
  if (barrierMetAt_ < 0) barrierMetAt_ = visitFrames_;
  return visitFrames_ - barrierMetAt_ >= kBarrierFrames;
}

bool GameSession::Here(int seat) const { return RecordPhase(seat) == game.phase && !StillEarlierVisit(seat); }

bool GameSession::RecordLeft(int seat) const {
  const int shown = RecordPhase(seat);
  if (shown < 0 || shown == game.phase) return false;
  if (togetherPhase_[seat] == game.phase && togetherVisit_[seat] == Visit()) return !MaybeLateRecord(seat, shown);
  return shownSinceTogether_[seat].test(static_cast<size_t>(game.phase & 0xFF));
}

bool GameSession::RecordLeft() {
  const int seat = game.currentSeat;
  if (!RecordLeft(seat)) return false;
  const int shown = RecordPhase(seat);
  if (StepReachable(game.phase, shown)) {
    damagedStep_[seat] = -1;
    return true;
  }
  // A record of a step this machine has come on from is late, not damaged
  // (a copy sent again can come in behind newer ones): it waits for the
  // seat to show where it stands.
  if (!StepReachable(shown, game.phase) && damagedStep_[seat] != shown) {
    damagedStep_[seat] = shown;
    ++game.refusedCommands;
  }
  return false;
}

bool GameSession::MaybeLateRecord(int seat, int step) const {
  // A network that reorders can bring a record of the step the seat stood
  // in before this one just behind its first record here (twice, when the
  // datagram was repeated). After more records here, more of that step, or
  // another step between, what it shows is where it is.
  return togetherPhase_[seat] == game.phase && togetherVisit_[seat] == Visit() && step == cameFrom_[seat] &&
         !movedSinceTogether_.test(static_cast<size_t>(seat)) && recordsHere_[seat] <= 1 &&
         recordsElsewhere_[seat] <= kLateRecords;
}

void GameSession::FollowRecord() {
  const int seat = game.currentSeat;
  const int shown = RecordPhase(seat);
  if (shown < 0) return;
  game.phase = shown;
  followedPhase_[seat] = shown;
}

bool GameSession::CpuReady() {
  if (--cpuWait > 0) return false;
  cpuWait = cpuStepFrames;
  return true;
}

bool GameSession::Decide(int seat, const SeatCommand& command) {
  if (ApplySeatCommand(game, seat, command, false) == CommandResult::kRefused) {
    // A human's click that missed is no fault; a CPU's choice must never be
    // refused.
    --game.refusedCommands;
    if (Cpu(seat)) ++cpuRefusals;
    return false;
  }
  Write(seat, command);
  return true;
}

void GameSession::Replay(int seat) {
  const SeatCommand command = RecordCommand(seat);
  ApplySeatCommand(game, seat, command, true);
  if (command.code == kCmdPortBroken || command.code == kCmdBypassBroken) {
    breakEffectRequested = true;
    breakX = command.X();
    breakY = command.Y();
  }
}

void GameSession::AfterBarrier(int next) {
  if (Barrier()) game.phase = next;
}

bool GameSession::FollowedRemote(int command) {
  const int seat = game.currentSeat;
  if (!Remote(seat)) return false;
  if (!RecordLeft()) return true;
  if (command < 0 || RecordCommand(seat).code == command) Replay(seat);
  FollowRecord();
  return true;
}

bool GameSession::PlacementPoint(HumanInput* human, int kind, int& x, int& y) {
  const int seat = game.currentSeat;
  if (Human(seat)) return human != nullptr && human->BoardClick(x, y);
  if (!Cpu(seat) || !CpuReady()) return false;
  const Board& b = game.board;
  int index = -1;
  switch (kind) {
    case kCornerPoint:
      index = CpuPickCorner(game);
      if (index >= 0) {
        x = b.corners[index].x;
        y = b.corners[index].y;
      }
      break;
    case kEdgePoint:
      index = CpuPickEdge(game);
      if (index >= 0) {
        x = b.edges[index].x;
        y = b.edges[index].y;
      }
      break;
    default:
      index = CpuPickProtagonistCell(game);
      if (index >= 0) {
        x = b.cells[index].x;
        y = b.cells[index].y;
      }
      break;
  }
  if (index < 0) {
    // Nothing to choose: the step is passed over instead of waiting forever.
    x = -1;
    y = -1;
  }
  return true;
}

void GameSession::Update(HumanInput* human) {
  setupBandRequested = false;
  turnBandRequested = false;
  magicCircleRequested = false;
  fortunePaperRequested = false;
  fortuneEffectRequested = -1;
  breakEffectRequested = false;
  music = GameMusic::kNone;
  skillEffect.sounds = &game.sounds;
  spellCardEffect.sounds = &game.sounds;
  PerFrame();
  game.UpdateTokens();
  RunPhase(human);
  AskEchoes();
  ApplyAwards(game);
  diceManager.controlled = game.presetDice.size() >= 2;
}

void GameSession::PerFrame() {
  game.RefreshRates();
  game.RecountBuildings();
  for (PlayerStatus& p : game.players) {
    const int total = p.PointTotal();
    if (total > p.shownTotal) {
      if (total > 2) game.sounds.push_back(kSoundVictoryPoint);
      p.shownTotal = total;
    }
    p.handFlag = false;
    p.handChoice = {-1, -1};
    if (p.shownGauge < p.skillGauge) ++p.shownGauge;
    if (p.shownGauge > p.skillGauge) --p.shownGauge;
    p.currentSeat = game.currentSeat;
  }
}

void GameSession::WatchRecords() {
  if (game.phase != watchedPhase_) {
    watchedPhase_ = game.phase;
    ++visit_;
    visitFrames_ = 0;
    barrierMetAt_ = -1;
    framesHere_.fill(0);
    framesElsewhere_.fill(0);
  } else {
    ++visitFrames_;
  }
  for (int seat = 0; seat < kSeatCount; ++seat) {
    // Taken from its record in the last frame: it stands here, whatever it
    // showed before.
    if (followedPhase_[seat] == game.phase) StandTogether(seat);
    const bool heard = trails_ != nullptr && trails_[seat].any();
    // The steps of the trail from the one at which the two came to stand
    // together: those before it were shown before that.
    int since = 0;
    if (heard) {
      const StepTrail& trail = trails_[seat];
      for (int i = 0; i < trail.size(); ++i) {
        const int phase = togetherPhase_[seat];
        const int visit = togetherVisit_[seat];
        SeeStep(seat, trail[i]);
        if (togetherPhase_[seat] != phase || togetherVisit_[seat] != visit) since = i;
        CountRecords(seat, trail[i], trail.Records(i));
      }
    }
    const int shown = RecordPhase(seat);
    if (shown >= 0) SeeStep(seat, shown);
    if (trails_ == nullptr && shown >= 0) CountRecords(seat, shown, 1);
    CountFramesShown(seat, heard, since);
    heardThisFrame_.set(static_cast<size_t>(seat), heard);
    if (leftTogether_[seat]) {
      if (heard) {
        for (int i = 0; i < trails_[seat].size(); ++i) shownSinceLeft_[seat].set(trails_[seat][i]);
      }
      if (shown >= 0) shownSinceLeft_[seat].set(static_cast<size_t>(shown));
    }
    followedPhase_[seat] = -1;
    if (trails_ != nullptr) trails_[seat].reset();
  }
  KeepEchoes();
}

void GameSession::CountFramesShown(int seat, bool heard, int since) {
  bool here = false;
  bool elsewhere = false;
  if (trails_ == nullptr) {
    here = RecordPhase(seat) == game.phase;
    elsewhere = !here;
  } else if (heard) {
    const StepTrail& trail = trails_[seat];
    for (int i = since; i < trail.size(); ++i) {
      if (trail[i] == game.phase) {
        here = true;
      } else {
        elsewhere = true;
      }
    }
  }
  if (here) ++framesHere_[seat];
  if (elsewhere) ++framesElsewhere_[seat];
}

void GameSession::CountRecords(int seat, int step, int records) {
  if (step == togetherPhase_[seat]) {
    recordsHere_[seat] += records;
  } else {
    recordsElsewhere_[seat] += records;
  }
}

void GameSession::SeeStep(int seat, int step) {
  const int before = lastSeen_[seat];
  lastSeen_[seat] = step;
  if (before >= 0 && before != step) {
    seenBefore_[seat] = before;
    // A seat that left a phase with one way out went that way, whether or
    // not a record of it came here (a machine that stood still while its
    // socket was full hears nothing of a short visit).
    for (int between = OnlyWayOn(before), n = 0; between >= 0 && between != step && n < kSeatCount;
         between = OnlyWayOn(between), ++n) {
      NoteStep(seat, between);
    }
  }
  NoteStep(seat, step);
}

void GameSession::NoteStep(int seat, int step) {
  // A record that may be a late one of the step before waits: followed by
  // the step they stand in again, after no more records of it than a late
  // datagram and its repeat, it was; followed by any other, it was not.
  if (step != game.phase && MaybeLateRecord(seat, step)) {
    lateStep_[seat] = step;
    return;
  }
  const int late = lateStep_[seat];
  lateStep_[seat] = -1;
  const bool wasLate = step == togetherPhase_[seat] && recordsElsewhere_[seat] <= kLateRecords;
  if (late >= 0 && step != late && !wasLate) NoteShownStep(seat, late);
  NoteShownStep(seat, step);
}

void GameSession::NoteShownStep(int seat, int step) {
  const auto index = static_cast<size_t>(seat);
  const bool moved = movedSinceTogether_.test(index);
  const int together = togetherPhase_[seat];
  if (step == game.phase) {
    if (together == game.phase && togetherVisit_[seat] == Visit()) {
      // Back here after showing another step while this machine stayed:
      // a later visit of this phase, ahead of this machine.
      if (moved) shownSinceTogether_[seat].set(static_cast<size_t>(step));
      return;
    }
    // Still the visit of this phase that the two stood in together before
    // this machine went round to it again: the seat has not left it.
    if (StillEarlierVisit(seat)) return;
    StandTogether(seat);
    return;
  }
  // Another step: a new one, or the one it stood in with this machine
  // shown again after it had left it (a later visit of that phase).
  if (step != together || moved) shownSinceTogether_[seat].set(static_cast<size_t>(step & 0xFF));
  if (step != together) movedSinceTogether_.set(index);
}

void GameSession::StandTogether(int seat) {
  shownSinceTogether_[seat].reset();
  movedSinceTogether_.reset(static_cast<size_t>(seat));
  togetherPhase_[seat] = game.phase;
  togetherVisit_[seat] = Visit();
  togetherTurnOf_[seat] = game.currentSeat;
  cameFrom_[seat] = lastSeen_[seat] == game.phase ? seenBefore_[seat] : lastSeen_[seat];
  // The seat whose decision the others wait for there: the discarder at a
  // discard, else the seat whose turn it is.
  const bool discard = game.phase == kPhaseDiscard || game.phase == kPhaseSamuraiDiscard;
  togetherDecider_[seat] = discard ? game.targetPlayer : game.currentSeat;
  leftTogether_[seat] = false;
  framesHere_[seat] = 0;
  framesElsewhere_[seat] = 0;
  recordsHere_[seat] = 0;
  recordsElsewhere_[seat] = 0;
  heardWithHoles_.reset(static_cast<size_t>(seat));
  lostSinceTogether_.reset(static_cast<size_t>(seat));
}

int GameSession::Visit() const { return game.phase == watchedPhase_ ? visit_ : visit_ + 1; }

bool GameSession::StillEarlierVisit(int seat) const {
  // Only when every record came in since: a machine whose socket dropped
  // records may have missed the seat's whole visit of another phase, and
  // takes the record as it stands.
  const auto index = static_cast<size_t>(seat);
  return togetherPhase_[seat] == game.phase && togetherVisit_[seat] != Visit() && !movedSinceTogether_.test(index) &&
         !lostSinceTogether_.test(index);
}

void GameSession::KeepEchoes() {
  if (echoes_ == nullptr) return;
  // The step this machine's records showed when they were last sent (the
  // phase at the end of the previous frame), and the seats played here.
  int sent = -1;
  std::bitset<kSeatCount> mine;
  for (int seat = 0; seat < kSeatCount; ++seat) {
    if (!SeatIsMine(seat)) continue;
    mine.set(static_cast<size_t>(seat));
    if (records_[seat].sceneId == kSceneGame) sent = records_[seat].syncStep;
  }
  for (int seat = 0; seat < kSeatCount; ++seat) {
    const int together = togetherPhase_[seat];
    if (!Remote(seat) || together < 0) continue;
    if (!leftTogether_[seat] && game.phase != together) {
      // This visit of the phase is over: what was sent in it stays.
      leftTogether_[seat] = true;
      shownSinceLeft_[seat].reset();
    }
    if (leftTogether_[seat] || sent != (together & 0xFF)) continue;
    for (int s = 0; s < kSeatCount; ++s) {
      if (mine.test(static_cast<size_t>(s))) echoes_[seat].records[s] = records_[s];
    }
    echoSeats_[seat] = mine;
  }
}

void GameSession::NoteFullIntake() {
  for (int seat = 0; seat < kSeatCount; ++seat) {
    if (leftTogether_[seat] || game.phase != togetherPhase_[seat]) heardWithHoles_.set(static_cast<size_t>(seat));
  }
  lostSinceTogether_.set();
}

bool GameSession::WaitsThereForMe(int seat) const {
  const int phase = togetherPhase_[seat];
  if (OnlyBarrierLeaves(phase)) return true;
  // Elsewhere it may have gone on and come back there by a barrier that
  // this machine stands in too, unseen if records were lost here: only
  // when all of them came in. Then at a barrier that a loop of steps
  // comes back to, or following the seat that decides there (in this
  // turn still), which this machine plays.
  if (heardWithHoles_.test(static_cast<size_t>(seat))) return false;
  if (BarrierOfALoop(phase)) return true;
  const int decider = togetherDecider_[seat];
  return togetherTurnOf_[seat] == game.currentSeat && decider != seat && SeatIsMine(decider);
}

void GameSession::AskEchoes() {
  if (echoes_ == nullptr) return;
  for (int seat = 0; seat < kSeatCount; ++seat) {
    echoes_[seat].seats.reset();
    const int together = togetherPhase_[seat];
    StepSet onlyThere;
    if (together >= 0) onlyThere.set(static_cast<size_t>(together & 0xFF));
    // Still there, as far as this machine has heard since it left it: the
    // seat may never have seen this machine there.
    const bool behind = Remote(seat) && together >= 0 && game.phase != together && RecordPhase(seat) == together &&
                        (shownSinceLeft_[seat] & ~onlyThere).none() && WaitsThereForMe(seat);
    if (!behind) {
      echoWait_[seat] = 0;
      continue;
    }
    // Counted only in frames that brought its records: a machine that
    // still runs and still stands there. A stalled one, which may yet
    // catch up by what waits in its socket, is sent nothing more.
    if (!heardThisFrame_.test(static_cast<size_t>(seat)) || ++echoWait_[seat] < kEchoAfterFrames) continue;
    echoWait_[seat] = 0;
    echoes_[seat].seats = echoSeats_[seat];
  }
}

void GameSession::RunPhase(HumanInput* human) {
  WatchRecords();
  switch (game.phase) {
    case kPhaseStart:
      Write(game.currentSeat, SeatCommand{});
      game.phase = kPhaseSetupBanner;
      break;
    case kPhaseSetupBanner:
      Opening();
      break;
    case kPhaseSetupPowerSpot:
      SetupPowerSpot(human);
      break;
    case kPhaseSetupTokens:
      SetupTokens();
      break;
    case kPhaseSetupBypass:
      SetupBypass(human);
      break;
    case kPhaseSetupNext:
      SetupNext();
      break;
    case kPhaseTurnEnd:
      EndOfTurn();
      break;
    case kPhaseRoll:
      Roll(human);
      break;
    case kPhaseRollBarrier:
      AfterBarrier(kPhaseRoll);
      break;
    case kPhaseSumShown:
      SumShown(human);
      break;
    case kPhaseYield:
      Yield();
      break;
    case kPhaseTokensLand:
      if (game.TokensLanded()) game.phase = kPhaseBackToAction;
      break;
    case kPhaseBackToAction:
      BackToAction();
      break;
    case kPhaseAction:
      Action(human);
      break;
    case kPhaseCardChoice:
      CardChoice(human);
      break;
    case kPhaseCardCutIn:
      CardCutIn(human);
      break;
    case kPhaseCardEffect:
    case kPhaseSkillEffect:
      CardEffect();
      break;
    case kPhaseSkillCutIn:
      SkillCutIn();
      break;
    case kPhaseBuy:
      Buy(human);
      break;
    case kPhaseExchange:
      Exchange(human);
      break;
    case kPhaseBuyBypass:
    case kPhaseBuyPowerSpot:
    case kPhaseBuyHighPowerSpot:
      BuyPlacement(human, game.phase);
      break;
    case kPhaseBuyCard:
      BuyCard();
      break;
    case kPhaseBuyCardDone:
      AfterBarrier(kPhaseBackToAction);
      break;
    case kPhaseEndChosen:
      AfterBarrier(kPhaseTurnEnd);
      break;
    case kPhaseSeven:
      Seven(0);
      break;
    case kPhaseDiscard:
      Discard(human, kPhaseDiscardNext);
      break;
    case kPhaseDiscardNext:
      DiscardNext(kPhaseDiscard);
      break;
    case kPhaseMoveProtagonist:
      MoveProtagonistStep(human);
      break;
    case kPhaseMoveDone:
      MoveDone();
      break;
    case kPhaseChooseVictim:
      ChooseVictim(human);
      break;
    case kPhaseChooseStolen:
      ChooseStolen(human);
      break;
    case kPhaseStealDone:
      AfterBarrier(kPhaseBackToAction);
      break;
    case kPhaseFortunePaper:
      FortunePaper();
      break;
    case kPhaseFortuneYield:
      FortuneYield();
      break;
    case kPhaseTrade:
    case kPhaseTradeStep:
    case kPhaseTradeDone:
      Trade(human);
      break;
    case kPhasePlenty:
      ElementPick(human, kCmdPlentyPick, kPhasePlentyStep);
      break;
    case kPhasePlentyStep:
      CountedStep(kPhasePlenty, kCmdPlentyStep, false);
      break;
    case kPhaseRoadBuilding:
      RoadBuilding(human);
      break;
    case kPhaseRoadBuildingStep:
      CountedStep(kPhaseRoadBuilding, kCmdRoadBuildingStep, true);
      break;
    case kPhaseMonopoly:
      Monopoly(human);
      break;
    case kPhaseVictoryCard:
      SimpleLocalEffect(kCmdVictoryPoint);
      break;
    case kPhaseCoverUp:
    case kPhaseCoverUpAgain:
      CoverUp(human);
      break;
    case kPhaseCoverUpStep:
      CountedStep(kPhaseCoverUp, kCmdCoverUpStep, true);
      break;
    case kPhasePresetDice:
      PresetDiceStep();
      break;
    case kPhaseEnergyGift:
      EnergyGiftStep();
      break;
    case kPhaseEnergyGiftDone:
    case kPhaseSamuraiDone:
      AfterBarrier(kPhaseBackToAction);
      break;
    case kPhaseSamurai:
      Samurai();
      break;
    case kPhaseSamuraiDiscard:
      Discard(human, kPhaseSamuraiNext);
      break;
    case kPhaseSamuraiNext:
      DiscardNext(kPhaseSamuraiDiscard);
      break;
    case kPhaseMiracle:
      SimpleLocalEffect(kCmdMiracle);
      break;
    case kPhaseChangeElement:
      ChangeElement(human);
      break;
    case kPhaseElementPanel:
      BoardTarget(human, kCmdPanelElement);
      break;
    case kPhasePortBreak:
      BoardTarget(human, kCmdPortBroken);
      break;
    case kPhaseRoadBreak:
      BoardTarget(human, kCmdBypassBroken);
      break;
    case kPhaseCurse:
      SimpleLocalEffect(kCmdCurse);
      break;
    case kPhaseChangeEnergy:
      ChangeEnergy(human);
      break;
    case kPhaseChangeEnergyStep:
      CountedStep(kPhaseChangeEnergy, kCmdChangeEnergyStep, false);
      break;
    case kPhaseResult:
      Result();
      break;
    case kPhaseResultWinner:
    case kPhaseResultScore:
    case kPhaseResultDice:
      ResultScreens(human);
      break;
    case kPhaseResultFade:
      fadeOut = true;
      break;
    default:
      // A phase without a step of its own: no record leads here (only
      // steps the game reaches are followed), and none ever should.
      game.phase = kPhaseBackToAction;
      break;
  }
}

// ---- Opening ----

void GameSession::Opening() {
  bannerX = std::min(bannerX + kBannerStep, kBannerStop);
  if (bannerX < kBannerStop) return;
  boardRevealed = true;
  const int seat = game.currentSeat;
  if (SeatIsMine(seat)) {
    FindInitialPowerSpots(game);
    if (Human(seat)) {
      game.sounds.push_back(kSoundTurnBell);
      setupBandRequested = true;
    }
  } else {
    ClearCornerCandidates(game);
  }
  game.phase = kPhaseSetupPowerSpot;
}

void GameSession::SetupPowerSpot(HumanInput* human) {
  const int seat = game.currentSeat;
  if (Remote(seat)) {
    if (!RecordLeft()) return;
    Replay(seat);
  } else {
    if (!Barrier()) return;
    int x = 0;
    int y = 0;
    if (!PlacementPoint(human, kCornerPoint, x, y)) return;
    if (x >= 0 && !Decide(seat, SeatCommand::AtPosition(kCmdPowerSpot, x, y))) return;
  }
  ClearCornerCandidates(game);
  const SeatCommand placed = RecordCommand(seat);
  if (game.reverseOrder && placed.code == kCmdPowerSpot) {
    GiveStartEnergy(game, seat, game.board.HitCorner(placed.X(), placed.Y()));
  }
  if (Remote(seat)) {
    FollowRecord();
  } else {
    game.phase = kPhaseSetupTokens;
  }
}

void GameSession::SetupTokens() {
  if (!game.TokensLanded()) return;
  const int seat = game.currentSeat;
  if (Remote(seat)) {
    ClearEdgeCandidates(game);
    if (RecordLeft()) FollowRecord();
    return;
  }
  if (!Barrier()) return;
  if (game.reverseOrder) {
    FindInitialBypasses(game, seat);
  } else {
    FindBypasses(game, seat);
  }
  game.phase = kPhaseSetupBypass;
}

void GameSession::SetupBypass(HumanInput* human) {
  const int seat = game.currentSeat;
  if (FollowedRemote() || !Barrier()) return;
  int x = 0;
  int y = 0;
  if (!PlacementPoint(human, kEdgePoint, x, y)) return;
  if (x >= 0 && !Decide(seat, SeatCommand::AtPosition(kCmdBypass, x, y))) return;
  ClearEdgeCandidates(game);
  game.phase = kPhaseSetupNext;
}

void GameSession::SetupNext() {
  const int seat = game.currentSeat;
  if (Remote(seat) ? !RecordLeft() : !Barrier()) return;
  ClearAllCommands();
  ClearCornerCandidates(game);
  ClearEdgeCandidates(game);
  const SetupStep step = NextSetupPlacer(seat, game.firstSeat, game.reverseOrder, game.playerCount);
  game.currentSeat = step.seat;
  if (step.setupDone) {
    game.reverseOrder = false;
    game.actionMode = 1;
    diceManager.Init();
    game.phase = kPhaseAction;
    if (Human(game.currentSeat)) {
      game.sounds.push_back(kSoundTurnBell);
      turnBandRequested = true;
    }
    return;
  }
  // The set-up's placements follow one another without a band: only the
  // opening announced the set-up, and a human places at once.
  game.reverseOrder = step.reverse;
  if (SeatIsMine(game.currentSeat)) FindInitialPowerSpots(game);
  game.phase = kPhaseSetupPowerSpot;
}

// ---- The turn ----

void GameSession::EndOfTurn() {
  if (!Barrier()) return;
  ClearAllCommands();
  PlayerStatus& ending = game.players[game.currentSeat];
  if (game.RuleOn(kRuleUseSkills) && ending.skillGauge != kSkillGaugeFull) {
    const bool mine = game.currentSeat == game.mySeat;
    ending.skillGauge = std::min(ending.skillGauge + kSkillGaugeStep, kSkillGaugeFull);
    if (mine) game.sounds.push_back(ending.skillGauge == kSkillGaugeFull ? kSoundSkillGaugeFull : kSoundSkillGain);
  }
  ++game.turnCount;
  game.currentSeat = NextTurnSeat(game.currentSeat, game.reverseOrder, game.playerCount);
  game.actionMode = 1;
  cardsUsedThisTurn = 0;
  diceManager.Init();
  if (Human(game.currentSeat) && game.currentSeat == game.mySeat) {
    game.sounds.push_back(kSoundTurnBell);
    turnBandRequested = true;
  }
  game.phase = kPhaseAction;
}

void GameSession::Roll(HumanInput* human) {
  game.actionMode = 2;
  diceManager.Update();
  if (diceManager.finished) {
    int face1 = 0;
    int face2 = 0;
    if (NextPresetRoll(game.presetDice, face1, face2)) TrimPresetDice(game.presetDice, 1);
    for (BoardCell& cell : game.board.cells) cell.highlight = cell.active && cell.chip == diceManager.sum;
    game.phase = kPhaseSumShown;
    return;
  }
  const int seat = game.currentSeat;
  if (Remote(seat)) {
    // The roller writes its dice, and later their end, as it steps to the
    // barrier: each, taken once, takes this machine there too. Its record's
    // phase alone cannot say which visit of the roll it left (the roll
    // comes round twice), and dice finished here without that step would
    // take this machine to the sum past a barrier every machine must stand
    // in.
    const SeatCommand command = RecordCommand(seat);
    if (command.code == kCmdDice && diceManager.state == kDiceRolling) {
      if (!SeatCommandInDomain(command)) {
        ++game.refusedCommands;
        return;
      }
      diceManager.UsePresetRoll(command.args[0], command.args[1], game.sounds);
      game.phase = kPhaseRollBarrier;
    } else if (command.code == kCmdDiceFinished && diceManager.state == kDiceShown) {
      diceManager.Finish();
      game.phase = kPhaseRollBarrier;
    }
    return;
  }
  if (!Barrier()) return;
  if (Human(seat)) {
    if (human != nullptr && human->Proceed()) StopDice();
  } else if (Cpu(seat) && CpuReady()) {
    StopDice();
  }
}

void GameSession::StopDice() {
  const int seat = game.currentSeat;
  if (diceManager.state == kDiceShown) {
    diceManager.Finish();
    Write(seat, SeatCommand::Make(kCmdDiceFinished));
    game.phase = kPhaseRollBarrier;
    return;
  }
  int face1 = 0;
  int face2 = 0;
  if (NextPresetRoll(game.presetDice, face1, face2)) {
    if (!diceManager.UsePresetRoll(face1, face2, game.sounds)) return;
  } else if (!diceManager.Stop(game.sounds)) {
    return;
  }
  if (diceManager.BothStopped()) {
    Write(seat, SeatCommand::Make(kCmdDice, {diceManager.dice[0].face, diceManager.dice[1].face}));
    game.phase = kPhaseRollBarrier;
  }
}

void GameSession::SumShown(HumanInput* human) {
  const int seat = game.currentSeat;
  if (Remote(seat)) {
    // The roller writes that it has seen the sum as it goes on from it,
    // once a turn: taken by itself, also when its short visit of this
    // phase never came in.
    if (RecordPhase(seat) >= 0 && RecordCommand(seat).code == kCmdSumSeen) game.phase = kPhaseYield;
    return;
  }
  if (!Barrier()) return;
  const bool go = Human(seat) ? (human != nullptr && human->Proceed()) : (Cpu(seat) && CpuReady());
  if (!go) return;
  Write(seat, SeatCommand::Make(kCmdSumSeen));
  game.phase = kPhaseYield;
}

void GameSession::Yield() {
  const int seat = game.currentSeat;
  if (Remote(seat) ? !RecordLeft() : !Barrier()) return;
  const int sum = diceManager.sum;
  if (sum >= 0 && sum < kDiceSums) ++game.diceRecord[seat][sum];
  const int hit = MarkProtagonistHit(game, sum);
  if (hit >= 0 && sum != 7) {
    magicCircleRequested = true;
    game.sounds.push_back(kSoundMagicCircle);
  }
  if (sum == 7 && game.board.ProtagonistCell() >= 0) {
    game.phase = kPhaseSeven;
  } else if (game.protagonistKind == kProtagonistFortune) {
    game.phase = kPhaseFortunePaper;
  } else {
    Produce(game, sum);
    game.phase = kPhaseTokensLand;
  }
}

void GameSession::BackToAction() {
  if (!Barrier()) return;
  // Every card and skill ends here, so none is in use any more. Kept until
  // a CPU's next action step only, a knight used by a human would still be
  // in use at the move after a later 7 (in the same turn, or turns later
  // where no CPU plays) and turn it into a theft the protagonist does not
  // make; and a machine that follows a CPU seat, which never runs that
  // step, would steal where the CPU's machine does not.
  game.cardInUse = kCardNone;
  ClearAllCommands();
  for (int seat = 0; seat < game.playerCount; ++seat) game.players[seat].bypassLength = LongestBypass(game, seat);
  game.phase = kPhaseAction;
}

void GameSession::Action(HumanInput* human) {
  const VictoryCheck victory = CheckVictory(game);
  if (victory.lateGameStarted) music = GameMusic::kLateGame;
  if (victory.winner != kNoSeat) {
    game.winner = victory.winner;
    music = GameMusic::kStop;
    game.phase = kPhaseResult;
    return;
  }
  const int seat = game.currentSeat;
  if (Remote(seat)) {
    if (!RecordLeft()) return;
    const SeatCommand command = RecordCommand(seat);
    const int shown = RecordPhase(seat);
    if (command.code == kCmdEndTurn) {
      if (game.actionMode == 2) game.phase = kPhaseEndChosen;
    } else if (command.code == kCmdSkillUsed && SeatCommandInDomain(command)) {
      game.cardInUse = command.args[0];
      skillEffect.Open(seat, command.args[1]);
      game.players[seat].skillGauge = 0;
      game.phase = kPhaseSkillCutIn;
    } else if (command.code >= kCmdBuyBypass && command.code <= kCmdExchangeChosen) {
      const int phases[] = {kPhaseBuyBypass, kPhaseBuyPowerSpot, kPhaseBuyHighPowerSpot, kPhaseBuyCard,
                            kPhaseExchange};
      game.phase = phases[command.code - kCmdBuyBypass];
    } else if (shown == kPhaseRoll || shown == kPhaseBuy || shown == kPhaseCardChoice) {
      game.phase = shown;
    } else if (shown == kPhaseTrade) {
      tradeView = TradeOffer{};
      tradeClientState = 1;
      game.phase = kPhaseTrade;
    }
    return;
  }
  if (!Barrier()) return;
  if (Human(seat)) {
    if (human == nullptr) return;
    const PlayerStatus& p = game.players[seat];
    const bool handAllowed = !p.hand.empty() && (game.RuleOn(kRuleSeveralSpellCards) || cardsUsedThisTurn == 0);
    if (seat == game.mySeat && handAllowed && human->OpenHand()) {
      game.phase = kPhaseCardChoice;
      return;
    }
    // A full gauge may be used before the roll too (the cover-up skill sets
    // the user's own coming roll); the other actions follow the stage.
    const int choice = human->ActionChoice(game.actionMode, SkillUsable());
    const bool allowed = (choice == 3 && SkillUsable()) ||
                         (game.actionMode == 1 ? choice == 4
                                               : (choice == 0 || choice == 2 || (choice == 1 && seat == game.mySeat)));
    if (choice >= 0 && allowed) ApplyActionChoice(choice);
    return;
  }
  if (!Cpu(seat) || !CpuReady()) return;
  Write(seat, SeatCommand{});
  game.targetPlayer = 0;
  game.cardInUse = kCardNone;
  const CpuBuild build = CpuChooseBuild(game, seat);
  switch (build.kind) {
    case CpuBuild::kRoll:
      ApplyActionChoice(4);
      break;
    case CpuBuild::kBuy:
      ApplyBuyChoice(build.buyChoice);
      break;
    default:
      ApplyActionChoice(2);
      break;
  }
}

void GameSession::ApplyActionChoice(int choice) {
  const int seat = game.currentSeat;
  switch (choice) {
    case 0:
      game.phase = kPhaseBuy;
      break;
    case 1:
      tradeOffer = TradeOffer{};
      game.phase = kPhaseTrade;
      break;
    case 2:
      Write(seat, SeatCommand::Make(kCmdEndTurn));
      game.phase = kPhaseEndChosen;
      break;
    case 3: {
      const int character = game.Character(seat);
      const int kind = SkillKindForCharacter(character);
      game.cardInUse = kind;
      Write(seat, SeatCommand::Make(kCmdSkillUsed, {kind, character}));
      skillEffect.Open(seat, character);
      game.players[seat].skillGauge = 0;
      game.phase = kPhaseSkillCutIn;
      break;
    }
    case 4:
      game.phase = kPhaseRoll;
      break;
    default:
      break;
  }
}

void GameSession::ApplyBuyChoice(int choice) {
  const int seat = game.currentSeat;
  switch (choice) {
    case kBuyClose:
      game.phase = kPhaseAction;
      break;
    case kBuyBypass:
      FindBypasses(game, seat);
      Write(seat, SeatCommand::Make(kCmdBuyBypass));
      game.phase = kPhaseBuyBypass;
      break;
    case kBuyPowerSpot:
      FindPowerSpots(game, seat);
      Write(seat, SeatCommand::Make(kCmdBuyPowerSpot));
      game.phase = kPhaseBuyPowerSpot;
      break;
    case kBuyHighPowerSpot:
      FindHighPowerSpots(game, seat);
      Write(seat, SeatCommand::Make(kCmdBuyHighPowerSpot));
      game.phase = kPhaseBuyHighPowerSpot;
      break;
    case kBuySpellCard:
      Write(seat, SeatCommand::Make(kCmdBuyCard));
      game.phase = kPhaseBuyCard;
      break;
    default:
      if (choice >= kBuyExchangeFirst && choice < kBuyChoiceCount) {
        exchangeWanted = choice - kBuyExchangeFirst;
        Write(seat, SeatCommand::Make(kCmdExchangeChosen));
        game.phase = kPhaseExchange;
      }
      break;
  }
}

void GameSession::Buy(HumanInput* human) {
  const int seat = game.currentSeat;
  if (Remote(seat)) {
    const SeatCommand command = RecordCommand(seat);
    if (!RecordLeft()) return;
    if (command.code >= kCmdBuyBypass && command.code <= kCmdExchangeChosen) {
      const int phases[] = {kPhaseBuyBypass, kPhaseBuyPowerSpot, kPhaseBuyHighPowerSpot, kPhaseBuyCard,
                            kPhaseExchange};
      game.phase = phases[command.code - kCmdBuyBypass];
    } else if (RecordPhase(seat) == kPhaseAction) {
      game.phase = kPhaseAction;
    }
    return;
  }
  if (!Human(seat) || human == nullptr || !Barrier()) return;
  PlayerStatus& p = game.players[seat];
  std::array<bool, kBuyChoiceCount> enabled = BuyButtonsEnabled(p, game.deck.empty());
  // Nothing to buy where nothing can be placed: the placement would wait for
  // a click that can never land.
  if (enabled[kBuyPowerSpot] && FindPowerSpots(game, seat) == 0) enabled[kBuyPowerSpot] = false;
  if (enabled[kBuyHighPowerSpot] && FindHighPowerSpots(game, seat) == 0) enabled[kBuyHighPowerSpot] = false;
  if (enabled[kBuyBypass] && FindBypasses(game, seat) == 0) enabled[kBuyBypass] = false;
  ClearCornerCandidates(game);
  ClearEdgeCandidates(game);
  const int choice = human->BuyChoice(enabled);
  if (choice < 0 || choice >= kBuyChoiceCount || !enabled[choice]) return;
  if (choice >= kBuyBypass && choice <= kBuySpellCard) {
    p.Pay(BuyCost(choice));
    game.sounds.push_back(kSoundBuy);
  }
  ApplyBuyChoice(choice);
}

void GameSession::Exchange(HumanInput* human) {
  const int seat = game.currentSeat;
  if (FollowedRemote() || !Barrier()) return;
  PlayerStatus& p = game.players[seat];
  int paid = -1;
  if (Human(seat)) {
    if (human == nullptr) return;
    const auto payable = PayableElements(p, exchangeWanted);
    paid = human->ExchangePayment(payable, exchangeWanted);
    if (paid < 0 || (IsElement(paid) && !payable[paid])) return;
  } else {
    if (!Cpu(seat) || !CpuReady()) return;
    paid = CpuExchangePayment(p, exchangeWanted);
  }
  if (IsElement(paid)) {
    const int amount = p.EffectiveRate(paid);
    Decide(seat, SeatCommand::Make(kCmdExchangeDone, {paid, amount, exchangeWanted}));
  } else {
    Write(seat, SeatCommand::Make(kCmdExchangeDone, {kCurseItem + 1}));
  }
  game.phase = kPhaseBackToAction;
}

void GameSession::BuyPlacement(HumanInput* human, int phase) {
  const int seat = game.currentSeat;
  PlayerStatus& p = game.players[seat];
  if (Remote(seat)) {
    if (!RecordLeft()) return;
    const Energies& cost = phase == kPhaseBuyBypass      ? kCostBypass
                           : phase == kPhaseBuyPowerSpot ? kCostPowerSpot
                                                         : kCostHighPowerSpot;
    if (p.CanPay(cost)) p.Pay(cost);
    Replay(seat);
    FollowRecord();
    return;
  }
  if (!Barrier()) return;
  const int kind = phase == kPhaseBuyBypass ? kEdgePoint : kCornerPoint;
  const int code = phase == kPhaseBuyBypass ? kCmdBypass : phase == kPhaseBuyPowerSpot ? kCmdPowerSpot : kCmdHighPowerSpot;
  int x = 0;
  int y = 0;
  if (!PlacementPoint(human, kind, x, y)) return;
  if (x >= 0 && !Decide(seat, SeatCommand::AtPosition(code, x, y))) return;
  ClearCornerCandidates(game);
  ClearEdgeCandidates(game);
  game.phase = kPhaseBackToAction;
}

void GameSession::BuyCard() {
  const int seat = game.currentSeat;
  if (Remote(seat)) {
    if (!RecordLeft()) return;
    PlayerStatus& p = game.players[seat];
    if (p.CanPay(kCostSpellCard)) p.Pay(kCostSpellCard);
    DealCard(game, seat);
    FollowRecord();
    return;
  }
  if (!Barrier()) return;
  DealCard(game, seat);
  game.phase = kPhaseBuyCardDone;
}

// ---- Spell cards and skills ----

void GameSession::CardChoice(HumanInput* human) {
  const int seat = game.currentSeat;
  PlayerStatus& p = game.players[seat];
  if (Remote(seat)) {
    const SeatCommand command = RecordCommand(seat);
    if (command.code == kCmdCardUsed && RecordLeft()) {
      if (!SeatCommandInDomain(command)) {
        ++game.refusedCommands;
        return;
      }
      p.RemoveCard(command.args[0]);
      UseChosenCard(game, seat, command.args[0]);
      spellCardEffect.Open(command.args[0], command.args[1]);
      FollowRecord();
    } else if (RecordLeft() && RecordPhase(seat) == kPhaseAction) {
      game.phase = kPhaseAction;
    }
    return;
  }
  if (human == nullptr || !Barrier()) return;
  const int kind = human->HandChoice(p.HandKinds());
  if (kind == -2) {
    game.phase = kPhaseAction;
    return;
  }
  if (kind < 0 || !p.RemoveCard(kind)) return;
  // One card a turn unless the rules allow several: the rest of the hand
  // goes dark at once.
  if (!game.RuleOn(kRuleSeveralSpellCards)) p.DisableHand();
  ++cardsUsedThisTurn;
  Write(seat, SeatCommand::Make(kCmdCardUsed, {kind, 0}));
  game.phase = UseChosenCard(game, seat, kind);
  spellCardEffect.Open(kind, 0);
}

void GameSession::CardCutIn(HumanInput* human) {
  spellCardEffect.Update();
  const int seat = game.currentSeat;
  if (!Human(seat)) {
    if (Remote(seat) && RecordLeft()) FollowRecord();
    if (Cpu(seat)) game.phase = kPhaseCardEffect;
    return;
  }
  if (Barrier() && spellCardEffect.finished && human != nullptr && human->Proceed()) game.phase = kPhaseCardEffect;
}

void GameSession::CardEffect() {
  const int seat = game.currentSeat;
  if (Remote(seat)) {
    if (!RecordLeft()) return;
    UseCard(game, game.cardInUse);
    FollowRecord();
    // The samurai's search for the next discarder has no barrier, so the
    // deciding machine's record may already show a discard: every machine
    // finds the discarders itself, from the first seat.
    if (game.phase == kPhaseSamuraiDiscard) {
      game.targetPlayer = 0;
      game.phase = kPhaseSamurai;
    }
    return;
  }
  if (!Barrier()) return;
  spellCardEffect.Init();
  game.phase = UseCard(game, game.cardInUse);
  if (SeatIsMine(seat) && game.phase == kPhaseMoveProtagonist) FindProtagonistCells(game);
}

void GameSession::SkillCutIn() {
  skillEffect.Update();
  const int seat = game.currentSeat;
  if (Remote(seat)) {
    if (RecordLeft() && RecordCommand(seat).code == kCmdSkillDone) FollowRecord();
    return;
  }
  if (!Barrier() || !skillEffect.finished) return;
  Write(seat, SeatCommand::Make(kCmdSkillDone));
  game.phase = kPhaseSkillEffect;
}

// ---- The seven ----

void GameSession::Seven(int first) {
  const int next = NextSevenDiscarder(game, first);
  if (next < 0) {
    game.phase = kPhaseMoveProtagonist;
    return;
  }
  StartDiscard(next, SevenKeepTarget(game.players[next].DiscardTotal()), kPhaseDiscard);
}

void GameSession::StartDiscard(int seat, int keep, int discardPhase) {
  game.targetPlayer = seat;
  discardKeep = keep;
  discardTaken_ = -1;
  discardTakenBefore_ = -1;
  game.phase = discardPhase;
}

void GameSession::Discard(HumanInput* human, int nextPhase) {
  const int seat = game.targetPlayer;
  if (!IsSeat(seat)) {
    game.phase = kPhaseBackToAction;
    return;
  }
  if (Remote(seat)) {
    const SeatCommand command = RecordCommand(seat);
    if (command.code != kCmdDiscardUnit) return;
    // The discarder's record at the step after a unit, with another element
    // than the unit this machine took last, shows the next unit, also when
    // its short visit of this step never came in (it holds the last unit's
    // command there, and cannot go on from that step without this machine).
    const bool nextUnit = RecordPhase(seat) == nextPhase && command.args[0] != discardTaken_;
    // A record of the unit this machine took last, shown at the step after
    // it, that came in just behind the discarder's first record of this
    // step (a network that reorders) looks like the next unit of that
    // element. The next unit is taken once the discarder has shown this
    // step in two frames since the two stood here, or the step after it in
    // two: a late copy is one record, and the next ones show this step.
    const bool lateCopy =
        command.args[0] == discardTaken_ && framesHere_[seat] < 2 && framesElsewhere_[seat] < 2;
    if ((RecordLeft(seat) && !lateCopy) || nextUnit) {
      ApplySeatCommand(game, seat, command, true);
      discardTakenBefore_ = discardTaken_;
      discardTaken_ = command.args[0];
      game.phase = nextPhase;
    }
    return;
  }
  if (!Barrier()) return;
  PlayerStatus& p = game.players[seat];
  int item = -1;
  if (Human(seat)) {
    if (human == nullptr) return;
    item = human->DiscardChoice(seat, p.DiscardTotal() - discardKeep);
    if (item < 0) return;
  } else {
    item = CpuDiscardChoice(p);
  }
  if (!Decide(seat, SeatCommand::Make(kCmdDiscardUnit, {item}))) return;
  game.phase = nextPhase;
}

bool GameSession::SomeoneWentOnFromHere(int discardPhase) const {
  // A machine that stood here with this one and has gone on passed this
  // barrier. Seen here in two frames first: a record that came in behind
  // its first one here (a network that reorders) shows the step before.
  for (int other = 0; other < game.playerCount; ++other) {
    const int step = RecordPhase(other);
    if (Remote(other) && step >= 0 && step != game.phase && togetherPhase_[other] == game.phase &&
        togetherVisit_[other] == Visit() && framesHere_[other] >= 2) {
      return true;
    }
  }
  const int seat = game.targetPlayer;
  const int shown = RecordPhase(seat);
  if (!Remote(seat) || shown < 0 || shown == game.phase) return false;
  const SeatCommand command = RecordCommand(seat);
  // Its discard is over: it says so only once it has gone on from here.
  if (command.code == kCmdDiscardDone) return true;
  // At its next unit, still showing the unit this machine took last. A late
  // record of its visit of that step before this unit shows the unit before:
  // only where the two differ can the record tell the visits apart.
  return command.code == kCmdDiscardUnit && shown == discardPhase && discardTaken_ >= 0 &&
         command.args[0] == discardTaken_ && discardTaken_ != discardTakenBefore_;
}

// After each unit the seat discards again while it holds more than it keeps;
// once down to that, its machine says so and the next discarder of the seven
// or of the samurai's skill is sought.
void GameSession::DiscardNext(int discardPhase) {
  if (!Barrier(SomeoneWentOnFromHere(discardPhase))) return;
  const int seat = game.targetPlayer;
  if (game.players[seat].DiscardTotal() > discardKeep) {
    game.phase = discardPhase;
    return;
  }
  if (SeatIsMine(seat)) Write(seat, SeatCommand::Make(kCmdDiscardDone));
  if (discardPhase == kPhaseDiscard) {
    Seven(seat + 1);
    return;
  }
  game.targetPlayer = seat + 1;
  game.phase = kPhaseSamurai;
}

void GameSession::MoveProtagonistStep(HumanInput* human) {
  const int seat = game.currentSeat;
  if (FollowedRemote() || !Barrier()) return;
  FindProtagonistCells(game);
  int x = 0;
  int y = 0;
  if (!PlacementPoint(human, kCellPoint, x, y)) return;
  if (x >= 0 && !Decide(seat, SeatCommand::AtPosition(kCmdProtagonist, x, y))) return;
  ClearCellCandidates(game);
  game.phase = kPhaseMoveDone;
}

void GameSession::MoveDone() {
  const bool steal = !TheftVictims(game).empty() && TheftFollowsMove(game);
  game.phase = steal ? kPhaseChooseVictim : kPhaseBackToAction;
}

void GameSession::ChooseVictim(HumanInput* human) {
  const int seat = game.currentSeat;
  if (Remote(seat)) {
    if (!RecordLeft()) return;
    if (RecordCommand(seat).code == kCmdTheft) Replay(seat);
    stealVictim = RecordCommand(seat).args[0];
    FollowRecord();
    return;
  }
  if (!Barrier()) return;
  if (NobodyElseHoldsEnergy(game)) {
    Write(seat, SeatCommand::Make(kCmdTheft, {kNobody, kNoneByte}));
    game.phase = kPhaseStealDone;
    return;
  }
  int victim = kNobody;
  if (Human(seat)) {
    if (human == nullptr) return;
    std::array<bool, kSeatCount> enabled{};
    for (int v : TheftVictims(game)) enabled[v] = true;
    victim = human->VictimChoice(enabled);
    if (!IsSeat(victim) || !enabled[victim]) return;
    if (game.RuleOn(kRuleEnergyOpen)) {
      stealVictim = victim;
      game.phase = kPhaseChooseStolen;
      return;
    }
  } else {
    if (!Cpu(seat) || !CpuReady()) return;
    victim = CpuChooseVictim(game);
  }
  const int element = IsSeat(victim) ? RandomHeldElement(game.players[victim]) : -1;
  const SeatCommand theft = SeatCommand::Make(kCmdTheft, {victim, element < 0 ? kNoneByte : element});
  Decide(seat, theft);
  game.phase = kPhaseStealDone;
}

void GameSession::ChooseStolen(HumanInput* human) {
  const int seat = game.currentSeat;
  if (FollowedRemote() || !Barrier()) return;
  if (human == nullptr || !IsSeat(stealVictim)) return;
  std::array<bool, kElementCount> enabled{};
  for (int e = 0; e < kElementCount; ++e) enabled[e] = game.players[stealVictim].energy[e] > 0;
  const int element = human->ElementChoice(enabled, 1);
  if (!IsElement(element) || !enabled[element]) return;
  Decide(seat, SeatCommand::Make(kCmdTheft, {stealVictim, element}));
  game.phase = kPhaseStealDone;
}

// ---- Fortune ----

void GameSession::FortunePaper() {
  const int seat = game.currentSeat;
  if (Remote(seat)) {
    if (!RecordLeft()) return;
    Replay(seat);
    // The yield of the fortune is this machine's own step, whatever phase
    // the record has reached since.
    game.phase = kPhaseFortuneYield;
  } else {
    if (!Barrier()) return;
    const int fortune = DrawFortune();
    Decide(seat, SeatCommand::Make(kCmdFortune, {fortune}));
    game.phase = kPhaseFortuneYield;
  }
  if (game.protagonistHit) {
    game.sounds.push_back(kSoundFortunePaper);
    fortunePaperRequested = true;
  }
}

void GameSession::FortuneYield() {
  ProduceFortune(game, diceManager.sum, game.fortuneResult);
  if (game.protagonistHit) fortuneEffectRequested = game.fortuneResult;
  game.phase = kPhaseTokensLand;
}

// ---- Trade ----

void GameSession::Trade(HumanInput* human) {
  const int seat = game.currentSeat;
  game.tradeFlag = game.phase != kPhaseTrade || game.tradeFlag;
  if (!Human(seat) || seat != game.mySeat) {
    // Another seat trades: this machine's own player may answer.
    const int me = game.mySeat;
    if (Human(me) && human != nullptr && game.phase == kPhaseTrade) {
      const bool wish = human->TradeWish(tradeView, tradeClientState >= 2) &&
                        ClientCanAccept(game.players[me], tradeView);
      if (wish && tradeClientState == 2) tradeClientState = 50;
      Write(me, tradeClientState == 50 ? SeatCommand::Make(kCmdTradeWish) : SeatCommand{});
    }
    if (!Remote(seat)) {
      // A CPU never trades; close at once.
      game.phase = kPhaseBackToAction;
      return;
    }
    if (!RecordLeft()) return;
    const SeatCommand command = RecordCommand(seat);
    if (command.code == kCmdTradeButton && SeatCommandInDomain(command) && game.phase == kPhaseTrade) {
      const int state = MirrorTradeButton(tradeView, command.args[0]);
      if (state == 2) tradeClientState = 2;
      if (state == 1) tradeClientState = 1;
    }
    if (command.code == kCmdTradeDone && SeatCommandInDomain(command) && game.phase != kPhaseTradeDone) {
      TradeOffer offer;
      offer.receive = tradeView.pay;
      offer.pay = tradeView.receive;
      if (!ApplyTrade(game.players[seat], game.players[command.args[0]], offer)) ++game.refusedCommands;
    }
    FollowRecord();
    if (game.phase == kPhaseBackToAction) tradeClientState = 1;
    return;
  }
  // This machine's human trades.
  if (game.phase == kPhaseTradeStep) {
    if (Barrier()) {
      Write(seat, SeatCommand{});
      game.phase = kPhaseTrade;
    }
    return;
  }
  if (game.phase == kPhaseTradeDone) {
    AfterBarrier(kPhaseBackToAction);
    return;
  }
  if (!Barrier() || human == nullptr) return;
  std::array<bool, kSeatCount> wishing{};
  for (int s = 0; s < game.playerCount; ++s) wishing[s] = s != seat && RecordCommand(s).code == kCmdTradeWish;
  const int button = human->TradeStep(tradeOffer, wishing);
  if (button < 0) return;
  if (button == kTradeClose) {
    Write(seat, SeatCommand::Make(kCmdTradeClosed));
    game.phase = kPhaseTradeDone;
    return;
  }
  if (button >= kTradePartnerFirst && button < kTradePartnerFirst + kSeatCount) {
    const int partner = button - kTradePartnerFirst;
    if (!wishing[partner]) return;
    if (ApplyTrade(game.players[seat], game.players[partner], tradeOffer)) {
      Write(seat, SeatCommand::Make(kCmdTradeDone, {partner}));
      game.phase = kPhaseTradeDone;
    }
    return;
  }
  Write(seat, SeatCommand::Make(kCmdTradeButton, {button}));
  game.phase = kPhaseTradeStep;
}

// ---- Card steps ----

void GameSession::ElementPick(HumanInput* human, int pickCommand, int nextPhase) {
  const int seat = game.currentSeat;
  if (FollowedRemote(pickCommand) || !Barrier()) return;
  if (human == nullptr || !Human(seat)) {
    game.phase = kPhaseBackToAction;
    return;
  }
  std::array<bool, kElementCount> all;
  all.fill(true);
  const int element = human->ElementChoice(all, game.targetPlayer);
  if (!IsElement(element)) return;
  Decide(seat, SeatCommand::Make(pickCommand, {element}));
  game.phase = nextPhase;
}

void GameSession::CountedStep(int again, int stepCommand, bool commandAtEnd) {
  if (!Barrier()) return;
  const int seat = game.currentSeat;
  --game.targetPlayer;
  const bool more = game.targetPlayer > 0;
  // The user's machine tells the step in its record: a machine that
  // follows the card waits for it there.
  if (SeatIsMine(seat)) Write(seat, more || commandAtEnd ? SeatCommand::Make(stepCommand) : SeatCommand{});
  if (more) {
    game.phase = again;
    return;
  }
  game.targetPlayer = 0;
  ClearEdgeCandidates(game);
  game.phase = kPhaseBackToAction;
}

void GameSession::RoadBuilding(HumanInput* human) {
  const int seat = game.currentSeat;
  if (FollowedRemote(kCmdRoadBuildingBypass) || !Barrier()) return;
  if (FindBypasses(game, seat) == 0 || !Human(seat)) {
    // No edge left to build on: the card ends instead of waiting forever.
    Write(seat, SeatCommand::Make(kCmdRoadBuildingStep));
    ClearEdgeCandidates(game);
    game.phase = kPhaseBackToAction;
    return;
  }
  int x = 0;
  int y = 0;
  if (human == nullptr || !human->BoardClick(x, y)) return;
  if (!Decide(seat, SeatCommand::AtPosition(kCmdRoadBuildingBypass, x, y))) return;
  game.phase = kPhaseRoadBuildingStep;
}

void GameSession::Monopoly(HumanInput* human) { ElementPick(human, kCmdMonopoly, kPhaseBackToAction); }

void GameSession::SimpleLocalEffect(int command) {
  const int seat = game.currentSeat;
  if (FollowedRemote(command)) return;
  if (!Barrier()) return;
  SeatCommand decided = SeatCommand::Make(command);
  if (command == kCmdMiracle) decided = SeatCommand::Make(command, {GetRandom(kDieFaces - 1) + 1});
  Decide(seat, decided);
  game.phase = kPhaseBackToAction;
}

void GameSession::CoverUp(HumanInput* human) {
  const int seat = game.currentSeat;
  if (FollowedRemote(kCmdCoverUp) || !Barrier()) return;
  if (human == nullptr || !Human(seat)) {
    game.phase = kPhaseBackToAction;
    return;
  }
  int face1 = 1;
  int face2 = 1;
  if (!human->DiceChoice(face1, face2)) return;
  Decide(seat, SeatCommand::Make(kCmdCoverUp, {face2, face1}));
  game.phase = kPhaseCoverUpStep;
}

void GameSession::PresetDiceStep() {
  const int seat = game.currentSeat;
  if (Remote(seat)) {
    if (!RecordLeft()) return;
    TrimPresetDice(game.presetDice, game.playerCountCopy);
    Replay(seat);
    FollowRecord();
    return;
  }
  if (!Barrier()) return;
  TrimPresetDice(game.presetDice, game.playerCountCopy);
  const std::vector<int> faces = PresetByCount(game);
  SeatCommand command = SeatCommand::Make(kCmdPresetDice);
  for (size_t k = 0; k < faces.size() && k < command.args.size(); ++k) command.args[k] = static_cast<uint8_t>(faces[k]);
  Write(seat, command);
  game.phase = kPhaseBackToAction;
}

void GameSession::EnergyGiftStep() {
  const int seat = game.currentSeat;
  if (FollowedRemote() || !Barrier()) return;
  Decide(seat, SeatCommand::Make(kCmdEnergyGift, {GetRandom(kElementCount - 1)}));
  game.phase = kPhaseEnergyGiftDone;
}

void GameSession::Samurai() {
  const int next = NextSamuraiDiscarder(game, game.targetPlayer);
  if (next < 0) {
    game.phase = kPhaseSamuraiDone;
    return;
  }
  StartDiscard(next, kSamuraiKeep, kPhaseSamuraiDiscard);
}

void GameSession::ChangeElement(HumanInput* human) {
  const int seat = game.currentSeat;
  if (Remote(seat)) {
    if (RecordLeft()) FollowRecord();
    return;
  }
  if (!Barrier()) return;
  if (human == nullptr || !Human(seat)) {
    game.phase = kPhaseBackToAction;
    return;
  }
  std::array<bool, kElementCount> all;
  all.fill(true);
  const int element = human->ElementChoice(all, 1);
  if (!IsElement(element)) return;
  game.targetPlayer = element;
  FindElementPanels(game, element);
  game.phase = kPhaseElementPanel;
}

void GameSession::BoardTarget(HumanInput* human, int command) {
  const int seat = game.currentSeat;
  if (FollowedRemote(command) || !Barrier()) return;
  bool any = false;
  if (command == kCmdPanelElement) {
    for (const BoardCell& c : game.board.cells) any = any || (c.elementCandidate && c.active);
  } else if (command == kCmdPortBroken) {
    any = CountCornerCandidates(game) > 0;
  } else {
    any = CountEdgeCandidates(game) > 0;
  }
  // Nothing left to click (no port or foreign bypass to break, no panel of
  // another element), or no human to click it (a CPU that took over a
  // silent seat has no routine for a card): the card ends here instead of
  // waiting for a click that can never come.
  if (!any || !Human(seat)) {
    ClearCellCandidates(game);
    ClearCornerCandidates(game);
    ClearEdgeCandidates(game);
    game.phase = kPhaseBackToAction;
    return;
  }
  int x = 0;
  int y = 0;
  if (human == nullptr || !human->BoardClick(x, y)) return;
  SeatCommand decided = SeatCommand::AtPosition(command, x, y);
  if (command == kCmdPanelElement) decided.extra = static_cast<uint8_t>(game.targetPlayer);
  if (!Decide(seat, decided)) return;
  if (command != kCmdPanelElement) {
    breakEffectRequested = true;
    breakX = x;
    breakY = y;
  }
  game.phase = kPhaseBackToAction;
}

void GameSession::ChangeEnergy(HumanInput* human) {
  const int seat = game.currentSeat;
  if (FollowedRemote(kCmdChangeEnergyPick)) return;
  if (!Barrier()) return;
  if (game.targetPlayer <= 0 || !Human(seat) || human == nullptr) {
    Write(seat, SeatCommand::Make(kCmdChangeEnergyDone));
    game.targetPlayer = 1;  // the step below ends the card
    game.phase = kPhaseChangeEnergyStep;
    return;
  }
  std::array<bool, kElementCount> all;
  all.fill(true);
  const int element = human->ElementChoice(all, game.targetPlayer);
  if (!IsElement(element)) return;
  Decide(seat, SeatCommand::Make(kCmdChangeEnergyPick, {element}));
  game.phase = kPhaseChangeEnergyStep;
}

// ---- The result ----

void GameSession::Result() {
  if (!resultStarted_) {
    // The result names the last seat at ten or more.
    resultStarted_ = true;
    const int last = LastSeatAtVictory(game);
    if (last != kNoSeat) game.winner = last;
    game.currentSeat = roomOwner;
  }
  bannerX = std::max(bannerX - kResultBannerStep, kResultBannerStop);
  if (bannerX > kResultBannerStop) return;
  game.sounds.push_back(kSoundClap);
  music = GameMusic::kResult;
  resultWait_ = 0;
  game.phase = kPhaseResultWinner;
}

void GameSession::ResultScreens(HumanInput* human) {
  const int owner = roomOwner;
  if (Remote(owner)) {
    if (RecordPhase(owner) > game.phase && RecordPhase(owner) <= kPhaseResultFade) game.phase = RecordPhase(owner);
    return;
  }
  if (!Barrier()) return;
  bool go = false;
  if (Human(owner)) {
    go = human != nullptr && human->Proceed();
  } else {
    // A CPU room owner leaves each screen up for a while.
    go = ++resultWait_ >= kCpuResultFrames;
  }
  if (!go) return;
  resultWait_ = 0;
  ++game.phase;
}
