/*
 * Checks and takes in datagrams of player records for the exchange: Receive drains up to
 * kMaxRecordsPerFrame of them from the transport and refuses each one that Check rejects. Each
 * accepted one is written over its seat's record, trail and quiet count before the caller is told.
 */
#include "application/netplay/record_intake.h"

#include <cstring>

#include "application/netplay/record_exchange.h"

bool RecordExchange::IsPeer(const IPV4ADDRESS& from) const {
  if (IsNoAddress(from)) return false;
  for (const IPV4ADDRESS& peer : peers) {
    if (SameAddress(from, peer)) return true;
  }
  return false;
}

// Length is checked first, so the reads of bytes 0 and 4 below stay inside a full record.
RecordVerdict RecordExchange::Check(const uint8_t* data, int size, IPV4ADDRESS from, int fromPort) const {
  if (size != kPlayerRecordSize || data == nullptr) return RecordVerdict::kWrongLength;
  if (fromPort != port) return RecordVerdict::kWrongPort;
  if (!IsPeer(from)) return RecordVerdict::kStranger;
  const int seat = data[0];
  if (seat >= kSeatCount) return RecordVerdict::kBadSeat;
  if (seat == mySeat) return RecordVerdict::kOwnSeat;
  if (!IsRemoteSeat(seatStates[seat])) return RecordVerdict::kSeatNotRemote;
  if (data[4] != kRecordKind) return RecordVerdict::kWrongKind;
  return RecordVerdict::kAccepted;
}

bool RecordExchange::Receive(int sceneId, const std::function<void(int seat, const IPV4ADDRESS& from)>& accepted) {
  uint8_t buffer[kRecordReceiveBuffer];
  int taken = 0;
  for (; taken < kMaxRecordsPerFrame && transport_->Waiting(); ++taken) {
    IPV4ADDRESS from = {};
    int fromPort = -1;
    std::memset(buffer, 0, sizeof(buffer));
    const int size = transport_->Receive(&from, &fromPort, buffer, sizeof(buffer));
    // A failed receive gives a size below 0, which fails the length check and counts as refused.
    if (Check(buffer, size, from, fromPort) != RecordVerdict::kAccepted) {
      refused += 1;
      continue;
    }
    const int seat = buffer[0];
    std::memcpy(&records[seat], buffer, kPlayerRecordSize);
    if (records[seat].sceneId == sceneId) trails[seat].Add(records[seat].syncStep);
    quietFrames_[seat] = 0;
    accepted(seat, from);
  }
  // Full only when the limit was hit and more still waits: 64 taken with none left gives false.
  intakeFull = taken >= kMaxRecordsPerFrame && transport_->Waiting();
  return intakeFull;
}
