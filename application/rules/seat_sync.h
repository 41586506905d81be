// What one machine of a network game knows of the other seats, and the
// rules by which it keeps in step with them.
//
// A record tells a seat's scene, the step (phase) its machine stood in when
// it sent it, and the seat's last decision. It does not tell when it was
// sent, how many came before it, nor which visit of a step it shows (a
// phase can come round twice between two barriers); a lost record leaves no
// gap, and a full socket drops whole runs of them. So this machine keeps,
// per seat, the steps its records showed in the order they came (the
// exchange's trails) and where the two last stood together, and answers
// each fault of the network with one rule:
// - loss and delay: a shared step waits at the barrier until every remote
//   seat shows it, or has shown it with this machine and gone on; then it
//   is still shown a few frames, for the last to arrive to see it;
// - repeated or reordered records: a record of the step a seat stood in
//   before, come in just behind its first datagram of the next one, is
//   taken for a late one (not a visit, nor a trip on through the steps
//   beyond) until more records than a late datagram and its repeat, or
//   another step, say otherwise;
// - a record of an earlier visit of this machine's step is not here: a seat
//   is here only in the visit the two stand in together;
// - records dropped by a full socket (rare: the exchange sends a machine
//   that has stopped reading only what changes): a seat that still shows
//   the step the two stood in, where it can only be waiting for this
//   machine, is sent once more what this machine showed there (the echoes);
// - a damaged record: a step the game cannot reach from here is counted
//   once among the refused commands and never followed.
// Where records lost from a full socket leave two visits of a step that
// cannot be told apart (a discarder giving the same element twice, whose
// step between the two units never came in), no rule can say who waits for
// whom: the session gives such a game up after half a minute of standing
// still while every machine is heard (`GameSession::Stalled`).
//
// Each step a seat decides has one question: who decides it, and is it
// decided (`Turn`). The session asks it; the rules stay in the session.
#pragma once

#include <array>
#include <bitset>

#include "application/netplay/player_record.h"
#include "application/rules/game_state.h"

// Records of a step that a reordering network can bring late: one
// datagram held back behind the next one (which may come twice too), and
// its repeat.
constexpr int kLateRecords = 2;

// Who decides the step that this machine stands in, and whether it is
// decided.
enum class StepTurn {
  kWait,    // not yet: the deciding seat's record has not left the step,
            // or not every machine stands here yet
  kFollow,  // decided elsewhere: the deciding seat's record has gone on
  kDecide,  // decided here, now: every machine stands in the step
};

class SeatSync {
 public:
  // Starts a game: the game state whose phase and seats are read, the seat
  // states and records of the exchange, with the steps the records showed
  // between two frames (none: only what the records show) and, by remote
  // seat, the records to send that seat's machine once more (none: nothing
  // is sent again).
  void Start(GameState* game, int* seatStates, PlayerRecord* records, StepTrail* trails, StepEcho* echoes);

  // Notes, once a frame before the step runs, which phases the seats'
  // records showed, in the order they came, and which stand in this visit
  // of this machine's phase.
  void WatchRecords();
  // Once a frame after the step: asks for the records of a step left to go
  // again to a seat still standing there.
  void AskEchoes();
  // The exchange's last intake took all it may take in a frame and more
  // was waiting: the socket may have dropped records, so what this machine
  // heard of the seats since it left a phase with them may have holes.
  void NoteFullIntake();

  int StateOf(int seat) const { return IsSeat(seat) ? seatStates_[seat] : kSeatNotSet; }
  bool Remote(int seat) const { return IsRemoteSeat(StateOf(seat)); }
  bool SeatIsMine(int seat) const { return IsLocalSeat(StateOf(seat)); }
  // The phase a seat's record shows, or -1 while it names another scene (a
  // machine still in the setting scene, or gone on after the result).
  int RecordPhase(int seat) const;

  // For a step that `seat` decides: kFollow once the record of a seat
  // played elsewhere has left this step (`RecordLeft()`), kDecide once
  // every machine stands here for a seat played here (`Barrier()`).
  StepTurn Turn(int seat);
  // Every remote seat shows this phase, or has shown it while this
  // machine stood in it and gone on; and, in a network game, this machine
  // has shown the phase a few frames since, for the last to arrive to see.
  // With `everyoneCame` this machine knows every machine has been here
  // (records of some never came in) and only shows the phase a while.
  bool Barrier(bool everyoneCame = false);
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
  // This machine took `phase` from the seat's record: the two stand there
  // together from the next frame on, whatever the seat showed before.
  void Followed(int seat, int phase) { followedPhase_[seat] = phase; }

  // The records of the seat, since it and this machine stood together in
  // this visit of this machine's phase (or since the visit began), that
  // showed it here, and those that showed another step. Counted by record,
  // not by frame: a machine held up takes many frames' records in one.
  int RecordsHere(int seat) const { return visitRecordsHere_[seat]; }
  int RecordsElsewhere(int seat) const { return visitRecordsElsewhere_[seat]; }
  // A remote machine stood in this visit of the phase with this one, was
  // seen here in two records, and shows another step now: it passed the
  // barrier here.
  bool SomeoneStoodHereAndWentOn() const;

  // In this frame the step waited at the barrier for a remote seat.
  bool HeldAtBarrier() const { return heldAtBarrier_; }
  // Some seat is played elsewhere, and the records of every such seat keep
  // coming in (each was heard within the last second).
  bool EveryRemoteSeatHeard() const;

 private:
  using StepSet = std::bitset<256>;

  // For a remote seat: its record shows this visit of this machine's
  // phase. A phase can come round twice between two barriers (the roll
  // goes 8, 9, 8, 9): a record still showing the visit the two stood in
  // together before this machine went round is not here.
  bool Here(int seat) const;
  // `step`, shown by a seat that stands here with this machine, is the one
  // it stood in before, so far only as one late record may show it.
  bool MaybeLateRecord(int seat, int step) const;
  void SeeStep(int seat, int step);
  void NoteStep(int seat, int step);
  void NoteShownStep(int seat, int step);
  void CountVisitRecords(int seat, bool heard, int since);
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
  // Whether a seat that stays in the phase this machine last stood in with
  // it can be waiting there for this machine: at a phase that everyone
  // leaves only through the barrier, or following this machine's seat.
  bool WaitsThereForMe(int seat) const;

  GameState* game_ = nullptr;
  int* seatStates_ = nullptr;
  PlayerRecord* records_ = nullptr;
  StepTrail* trails_ = nullptr;
  StepEcho* echoes_ = nullptr;
  // The visits of phases: a new one begins whenever the phase changes.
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
  std::array<int, kSeatCount> visitRecordsHere_{};
  std::array<int, kSeatCount> visitRecordsElsewhere_{};
  // Per seat: the records, since it and this machine stood together, that
  // showed that step, and those that showed another.
  std::array<int, kSeatCount> recordsHere_{};
  std::array<int, kSeatCount> recordsElsewhere_{};
  std::bitset<kSeatCount> heardThisFrame_;
  std::array<int, kSeatCount> quietFrames_{};  // frames since its records last came
  bool heldAtBarrier_ = false;
  std::bitset<kSeatCount> heardWithHoles_;     // since it left the phase
  std::bitset<kSeatCount> lostSinceTogether_;  // records dropped since they stood together
  // Per seat: the damaged step its record showed last (-1 none), counted once.
  std::array<int, kSeatCount> damagedStep_{};
};
