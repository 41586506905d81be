// The intake filter of player records: a datagram is taken only when it is
// exactly one record long, comes from the game port of one of this
// machine's peers, names a seat that another machine plays (not my own, in
// state 3 or 4) and carries the record kind. Everything else is refused and
// counted; at most kMaxRecordsPerFrame datagrams are taken in a frame, so a
// flood cannot hold the frame up.
#pragma once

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

// The exchange's intake (RecordExchange::Check and Receive in
// record_intake.cpp) applies these.
