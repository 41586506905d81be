#include "application/netplay/record_intake.h"

#include <cstring>

#include "application/netplay/player_record.h"

int RecordsRefused = 0;

namespace {

bool IsPeer(const IPV4ADDRESS& from) {
  if (IsNoAddress(from)) return false;
  for (const IPV4ADDRESS& peer : PeerAddresses) {
    if (SameAddress(from, peer)) return true;
  }
  return false;
}

}  // namespace

RecordVerdict CheckIncomingRecord(const uint8_t* data, int size, IPV4ADDRESS from, int fromPort) {
  if (size != kPlayerRecordSize || data == nullptr) return RecordVerdict::kWrongLength;
  if (fromPort != UdpPort) return RecordVerdict::kWrongPort;
  if (!IsPeer(from)) return RecordVerdict::kStranger;
  const int seat = data[0];
  if (seat >= kSeatCount) return RecordVerdict::kBadSeat;
  if (seat == MySeat) return RecordVerdict::kOwnSeat;
  if (!IsRemoteSeat(SeatState[seat])) return RecordVerdict::kSeatNotRemote;
  if (data[4] != kRecordKind) return RecordVerdict::kWrongKind;
  return RecordVerdict::kAccepted;
}

bool TakeIncomingRecords(const std::function<void(int seat, const IPV4ADDRESS& from)>& accepted) {
  uint8_t buffer[kRecordReceiveBuffer];
  int taken = 0;
  for (; taken < kMaxRecordsPerFrame && CheckNetWorkRecvUDP(UdpHandle) == 1; ++taken) {
    IPV4ADDRESS from = {};
    int fromPort = -1;
    std::memset(buffer, 0, sizeof(buffer));
    const int size = NetWorkRecvUDP(UdpHandle, &from, &fromPort, buffer, sizeof(buffer), 0);
    if (CheckIncomingRecord(buffer, size, from, fromPort) != RecordVerdict::kAccepted) {
      RecordsRefused += 1;
      continue;
    }
    const int seat = buffer[0];
    std::memcpy(&SeatRecords[seat], buffer, kPlayerRecordSize);
    std::memcpy(&RecvRecord, buffer, kPlayerRecordSize);
    accepted(seat, from);
  }
  return taken >= kMaxRecordsPerFrame && CheckNetWorkRecvUDP(UdpHandle) == 1;
}
