#include "application/rules/seat_sync.h"

#include "application/framework/scene.h"
#include "application/rules/game_phases.h"
#include "application/rules/phase_steps.h"

namespace {

// Frames a machine of a network game still shows a shared step once every
// other machine has reached it: the last to arrive must see it there too,
// and a record or two may be lost on the way.
constexpr int kBarrierFrames = 4;
// Frames, each bringing its records, that a remote seat may go on showing
// a phase which this machine stood in with it and has left, before this
// machine sends it once more what it showed there (and again after as many
// frames): a seat that stays there may never have seen this machine there.
// Well past the barrier's hold, so that a seat that has seen it is gone by
// then and no copy sent again reaches it in a later phase.
constexpr int kEchoAfterFrames = 120;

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

// A seat whose records came within this many frames is still heard.
constexpr int kHeardWithinFrames = 60;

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

void SeatSync::Start(GameState* game, int* seatStates, PlayerRecord* records, StepTrail* trails, StepEcho* echoes) {
  game_ = game;
  seatStates_ = seatStates;
  records_ = records;
  trails_ = trails;
  echoes_ = echoes;
  for (int seat = 0; seat < kSeatCount; ++seat) {
    if (trails_ != nullptr) trails_[seat].reset();
    if (echoes_ != nullptr) echoes_[seat] = StepEcho{};
  }
  togetherPhase_.fill(-1);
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
  watchedPhase_ = -1;
  visitFrames_ = 0;
  barrierMetAt_ = -1;
  for (StepSet& shown : shownSinceTogether_) shown.reset();
  followedPhase_.fill(-1);
  damagedStep_.fill(-1);
  quietFrames_.fill(0);
  heldAtBarrier_ = false;
}

bool SeatSync::EveryRemoteSeatHeard() const {
  bool network = false;
  for (int seat = 0; seat < game_->playerCount; ++seat) {
    if (!Remote(seat)) continue;
    network = true;
    if (quietFrames_[seat] >= kHeardWithinFrames) return false;
  }
  return network;
}

StepTurn SeatSync::Turn(int seat) {
  if (Remote(seat)) return RecordLeft() ? StepTurn::kFollow : StepTurn::kWait;
  return Barrier() ? StepTurn::kDecide : StepTurn::kWait;
}

bool SeatSync::SomeoneStoodHereAndWentOn() const {
  for (int other = 0; other < game_->playerCount; ++other) {
    const int step = RecordPhase(other);
    if (Remote(other) && step >= 0 && step != game_->phase && togetherPhase_[other] == game_->phase &&
        togetherVisit_[other] == Visit() && visitRecordsHere_[other] >= 2) {
      return true;
    }
  }
  return false;
}

int SeatSync::RecordPhase(int seat) const {
  const PlayerRecord& record = records_[seat];
  return record.sceneId == kSceneGame ? record.syncStep : -1;
}

bool SeatSync::Barrier(bool everyoneCame) {
  bool network = false;
  for (int seat = 0; seat < game_->playerCount; ++seat) {
    if (!Remote(seat)) continue;
    network = true;
    // Here, or gone on from here (it saw this machine here).
    if (!everyoneCame && !Here(seat) && !RecordLeft(seat)) {
      heldAtBarrier_ = true;
      return false;
    }
  }
  if (!network) return true;
  // Every machine is here: this one still shows the step a few frames, so
  // that the last to arrive sees it here too before it goes on.
  if (barrierMetAt_ < 0) barrierMetAt_ = visitFrames_;
  return visitFrames_ - barrierMetAt_ >= kBarrierFrames;
}

bool SeatSync::Here(int seat) const { return RecordPhase(seat) == game_->phase && !StillEarlierVisit(seat); }

bool SeatSync::RecordLeft(int seat) const {
  const int shown = RecordPhase(seat);
  if (shown < 0 || shown == game_->phase) return false;
  if (togetherPhase_[seat] == game_->phase && togetherVisit_[seat] == Visit()) return !MaybeLateRecord(seat, shown);
  return shownSinceTogether_[seat].test(static_cast<size_t>(game_->phase & 0xFF));
}

bool SeatSync::RecordLeft() {
  const int seat = game_->currentSeat;
  if (!RecordLeft(seat)) return false;
  const int shown = RecordPhase(seat);
  if (StepReachable(game_->phase, shown)) {
    damagedStep_[seat] = -1;
    return true;
  }
  // A record of a step this machine has come on from is late, not damaged
  // (a copy sent again can come in behind newer ones): it waits for the
  // seat to show where it stands.
  if (!StepReachable(shown, game_->phase) && damagedStep_[seat] != shown) {
    damagedStep_[seat] = shown;
    ++game_->refusedCommands;
  }
  return false;
}

bool SeatSync::MaybeLateRecord(int seat, int step) const {
  // A network that reorders can bring a record of the step the seat stood
  // in before this one just behind its first datagram here (each of the
  // two twice, when repeated). After more records here, more of that step,
  // or another step between, what it shows is where it is.
  return togetherPhase_[seat] == game_->phase && togetherVisit_[seat] == Visit() && step == cameFrom_[seat] &&
         !movedSinceTogether_.test(static_cast<size_t>(seat)) && recordsHere_[seat] <= kLateRecords &&
         recordsElsewhere_[seat] <= kLateRecords;
}

void SeatSync::WatchRecords() {
  if (game_->phase != watchedPhase_) {
    watchedPhase_ = game_->phase;
    ++visit_;
    visitFrames_ = 0;
    barrierMetAt_ = -1;
    visitRecordsHere_.fill(0);
    visitRecordsElsewhere_.fill(0);
  } else {
    ++visitFrames_;
  }
  heldAtBarrier_ = false;
  for (int seat = 0; seat < kSeatCount; ++seat) {
    // Taken from its record in the last frame: it stands here, whatever it
    // showed before.
    if (followedPhase_[seat] == game_->phase) StandTogether(seat);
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
    CountVisitRecords(seat, heard, since);
    heardThisFrame_.set(static_cast<size_t>(seat), heard);
    if (heard || trails_ == nullptr) {
      quietFrames_[seat] = 0;
    } else if (quietFrames_[seat] < kHeardWithinFrames) {
      ++quietFrames_[seat];
    }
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

void SeatSync::CountVisitRecords(int seat, bool heard, int since) {
  if (trails_ == nullptr) {
    ++(RecordPhase(seat) == game_->phase ? visitRecordsHere_ : visitRecordsElsewhere_)[seat];
    return;
  }
  if (!heard) return;
  const StepTrail& trail = trails_[seat];
  for (int i = since; i < trail.size(); ++i) {
    (trail[i] == game_->phase ? visitRecordsHere_ : visitRecordsElsewhere_)[seat] += trail.Records(i);
  }
}

void SeatSync::CountRecords(int seat, int step, int records) {
  if (step == togetherPhase_[seat]) {
    recordsHere_[seat] += records;
  } else {
    recordsElsewhere_[seat] += records;
  }
}

void SeatSync::SeeStep(int seat, int step) {
  const int before = lastSeen_[seat];
  lastSeen_[seat] = step;
  if (before >= 0 && before != step) {
    seenBefore_[seat] = before;
    // A seat that left a phase with one way out went that way, whether or
    // not a record of it came here (a machine that stood still while its
    // socket was full hears nothing of a short visit); but only when the
    // step it shows now lies on from there. A late record of the step
    // before, come in behind a newer one over a reordering network, lies
    // behind it: the seat went nowhere.
    std::array<int, kSeatCount> between{};
    int count = 0;
    for (int next = OnlyWayOn(before); next >= 0 && next != step && count < kSeatCount; next = OnlyWayOn(next)) {
      between[static_cast<size_t>(count++)] = next;
    }
    if (count > 0 && StepReachable(between[static_cast<size_t>(count - 1)], step)) {
      for (int k = 0; k < count; ++k) NoteStep(seat, between[static_cast<size_t>(k)]);
    }
  }
  NoteStep(seat, step);
}

void SeatSync::NoteStep(int seat, int step) {
  // A record that may be a late one of the step before waits: followed by
  // the step they stand in again, after no more records of it than a late
  // datagram and its repeat, it was; followed by any other, it was not.
  if (step != game_->phase && MaybeLateRecord(seat, step)) {
    lateStep_[seat] = step;
    return;
  }
  const int late = lateStep_[seat];
  lateStep_[seat] = -1;
  const bool wasLate = step == togetherPhase_[seat] && recordsElsewhere_[seat] <= kLateRecords;
  if (late >= 0 && step != late && !wasLate) NoteShownStep(seat, late);
  NoteShownStep(seat, step);
}

void SeatSync::NoteShownStep(int seat, int step) {
  const auto index = static_cast<size_t>(seat);
  const bool moved = movedSinceTogether_.test(index);
  const int together = togetherPhase_[seat];
  if (step == game_->phase) {
    if (together == game_->phase && togetherVisit_[seat] == Visit()) {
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

void SeatSync::StandTogether(int seat) {
  shownSinceTogether_[seat].reset();
  movedSinceTogether_.reset(static_cast<size_t>(seat));
  togetherPhase_[seat] = game_->phase;
  togetherVisit_[seat] = Visit();
  togetherTurnOf_[seat] = game_->currentSeat;
  cameFrom_[seat] = lastSeen_[seat] == game_->phase ? seenBefore_[seat] : lastSeen_[seat];
  // The seat whose decision the others wait for there: the discarder at a
  // discard, else the seat whose turn it is.
  const bool discard = game_->phase == kPhaseDiscard || game_->phase == kPhaseSamuraiDiscard;
  togetherDecider_[seat] = discard ? game_->targetPlayer : game_->currentSeat;
  leftTogether_[seat] = false;
  visitRecordsHere_[seat] = 0;
  visitRecordsElsewhere_[seat] = 0;
  recordsHere_[seat] = 0;
  recordsElsewhere_[seat] = 0;
  heardWithHoles_.reset(static_cast<size_t>(seat));
  lostSinceTogether_.reset(static_cast<size_t>(seat));
}

int SeatSync::Visit() const { return game_->phase == watchedPhase_ ? visit_ : visit_ + 1; }

bool SeatSync::StillEarlierVisit(int seat) const {
  // Only when every record came in since: a machine whose socket dropped
  // records may have missed the seat's whole visit of another phase, and
  // takes the record as it stands.
  const auto index = static_cast<size_t>(seat);
  return togetherPhase_[seat] == game_->phase && togetherVisit_[seat] != Visit() && !movedSinceTogether_.test(index) &&
         !lostSinceTogether_.test(index);
}

void SeatSync::KeepEchoes() {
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
    if (!leftTogether_[seat] && game_->phase != together) {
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

void SeatSync::NoteFullIntake() {
  for (int seat = 0; seat < kSeatCount; ++seat) {
    if (leftTogether_[seat] || game_->phase != togetherPhase_[seat]) heardWithHoles_.set(static_cast<size_t>(seat));
  }
  lostSinceTogether_.set();
}

bool SeatSync::WaitsThereForMe(int seat) const {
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
  return togetherTurnOf_[seat] == game_->currentSeat && decider != seat && SeatIsMine(decider);
}

void SeatSync::AskEchoes() {
  if (echoes_ == nullptr) return;
  for (int seat = 0; seat < kSeatCount; ++seat) {
    echoes_[seat].seats.reset();
    const int together = togetherPhase_[seat];
    StepSet onlyThere;
    if (together >= 0) onlyThere.set(static_cast<size_t>(together & 0xFF));
    // Still there, as far as this machine has heard since it left it: the
    // seat may never have seen this machine there.
    const bool behind = Remote(seat) && together >= 0 && game_->phase != together && RecordPhase(seat) == together &&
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
