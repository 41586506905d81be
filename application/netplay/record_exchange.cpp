#include "application/netplay/record_exchange.h"

void RecordExchange::Reset() {
  for (PlayerRecord& record : records) record = PlayerRecord{};
  for (StepTrail& trail : trails) trail.reset();
  for (StepEcho& echo : echoes) echo = StepEcho{};
  for (int& state : seatStates) state = kSeatNotSet;
  for (IPV4ADDRESS& peer : peers) peer = IPV4ADDRESS{};
  port = kDefaultUdpPort;
  mySeat = 0;
  intakeFull = false;
  refused = 0;
}

void RecordExchange::Send(int sceneId, int state) {
  for (int p = 0; p < kSeatCount; ++p) {
    if (IsNoAddress(peers[p]) || !IsRemoteSeat(seatStates[p])) continue;
    // Records of a step left, which seat p may not have seen: first, so
    // that the current ones arrive after them. Only records of this
    // scene, of seats still played here.
    const StepEcho& echo = echoes[p];
    for (int s = 0; s < kSeatCount && echo.seats.any(); ++s) {
      if (!echo.seats.test(static_cast<size_t>(s)) || !IsLocalSeat(seatStates[s])) continue;
      const PlayerRecord& record = echo.records[s];
      if (record.seat != s || record.sceneId != sceneId || record.kind != kRecordKind) continue;
      transport_->Send(peers[p], port, &record, kPlayerRecordSize);
    }
    for (int s = 0; s < kSeatCount; ++s) {
      if (!IsLocalSeat(seatStates[s])) continue;
      PlayerRecord& record = records[s];
      record.seat = static_cast<uint8_t>(s);
      record.sceneId = static_cast<uint8_t>(sceneId);
      record.syncStep = static_cast<uint8_t>(state & 0xFF);
      record.kind = kRecordKind;
      transport_->Send(peers[p], port, &record, kPlayerRecordSize);
    }
  }
}
