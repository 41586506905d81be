// The exchange of player records: what one machine knows of every seat's
// record, and the per-frame send and intake over a transport (the game's
// UDP socket, or a simulated network in the tests). Each frame it sends
// the record of every seat played here to the machine of every remote
// seat, after the records of a step left that the seat-synchronisation
// asked to go again; and it takes what came in, each datagram checked where
// it enters (record_intake.h), into the records and the step trails.
// The program has one, NetExchange, whose parts carry the names of network
// play (SeatRecords, SeatState, PeerAddresses ... in player_record.h).
#pragma once

#include <cstdint>
#include <functional>

#include "application/netplay/player_record.h"
#include "application/netplay/record_intake.h"
#include "application/netplay/record_transport.h"

class RecordExchange {
 public:
  constexpr explicit RecordExchange(RecordTransport* transport) : transport_(transport) {}

  // Back to the start values (the transport stays).
  void Reset();

  // Sends the record of every seat played here, stamped with the sender's
  // scene and the low byte of its state, to the machine of every remote
  // seat that has an address; each after the records asked to go to that
  // seat's machine again (only those of this scene, of seats still played
  // here). Send failures are ignored: the next frame sends again. A
  // machine whose seat has sent nothing for kQuietFrames is not reading
  // either (a stalled process): it is sent each record only in the first
  // frames after the record changed, and once every kKeepAliveFrames,
  // until its records come again.
  void Send(int sceneId, int state);
  // Takes the waiting datagrams, at most kMaxRecordsPerFrame, into the
  // records: each accepted one also adds its step to the seat's trail when
  // it names `sceneId`, then calls accepted(seat, from). True (also kept in
  // intakeFull) when it left datagrams waiting: the socket may have had to
  // drop some meanwhile. A refused datagram is counted in `refused`.
  bool Receive(int sceneId, const std::function<void(int seat, const IPV4ADDRESS& from)>& accepted);
  // The verdict on a received datagram.
  RecordVerdict Check(const uint8_t* data, int size, IPV4ADDRESS from, int fromPort) const;

  PlayerRecord records[kSeatCount] = {};
  StepTrail trails[kSeatCount];
  StepEcho echoes[kSeatCount];
  int seatStates[kSeatCount] = {};
  IPV4ADDRESS peers[kSeatCount] = {};  // all zero: no machine
  int port = kDefaultUdpPort;
  int mySeat = 0;
  bool intakeFull = false;
  int refused = 0;  // datagrams refused since the start (or the last reset)

 private:
  bool IsPeer(const IPV4ADDRESS& from) const;
  // Whether seat s's record goes to remote seat p's machine this frame.
  bool SendsTo(int p, int s) const;

  // Per remote seat: frames since its last record came in. Per seat played
  // here: what its record says of the game (scene, step, command and its
  // arguments) and the frames since that last changed. Per remote seat and
  // seat played here: frames since that record last went there.
  int quietFrames_[kSeatCount] = {};
  uint8_t said_[kSeatCount][kPlayerRecordSize] = {};
  int sinceChange_[kSeatCount] = {};
  int sinceSent_[kSeatCount][kSeatCount] = {};

  RecordTransport* transport_;
};

// The program's exchange, over the game's UDP socket (`UdpHandle`).
extern RecordExchange NetExchange;
