// The intake filter of player records: a datagram is taken only when it is
// exactly one record long, comes from the game port of one of this
// machine's peers, names a seat that another machine plays (not my own, in
// state 3 or 4) and carries the record kind. Everything else is refused and
// counted; at most kMaxRecordsPerFrame datagrams are taken in a frame, so a
// flood cannot hold the frame up.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/runtime.h"

constexpr int kMaxRecordsPerFrame = 64;
// Larger than a record, so that a longer datagram shows its length.
constexpr int kRecordReceiveBuffer = 64;

enum class RecordVerdict {
  kAccepted,
  kWrongLength,
  kWrongPort,
  kStranger,     // not from any peer's address
  kBadSeat,      // seat byte outside 0..3
  kOwnSeat,
  kSeatNotRemote,
  kWrongKind,
};

// Checks a received datagram against the network globals.
RecordVerdict CheckIncomingRecord(const uint8_t* data, int size, IPV4ADDRESS from, int fromPort);

// Datagrams refused since the start (or the last reset).
extern int RecordsRefused;

// Takes the waiting datagrams (at most kMaxRecordsPerFrame) into the seat
// records; calls accepted(seat, from) for each record taken, with the
// address it came from. True when it left datagrams waiting: the socket
// may have had to drop some meanwhile.
bool TakeIncomingRecords(const std::function<void(int seat, const IPV4ADDRESS& from)>& accepted);
