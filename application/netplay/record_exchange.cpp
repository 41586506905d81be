#include "application/netplay/record_exchange.h"

#include <cstddef>
#include <cstring>

namespace {

// A peer whose records have not come for this many frames is stalled or
// gone: a machine that sends nothing takes nothing from its socket either.
// Sending it every record every frame would fill that socket within a
// second or two, after which the kernel drops what comes last, the very
// steps it needs when it runs again, and the lockstep can wait for ever on
// a visit it never heard of. It is sent only the first few frames of each
// change (enough that a lost datagram or two still leaves one) and now and
// then the current records, which keep its silence counters low.
constexpr int kQuietFrames = 10;
constexpr int kChangeFrames = 4;
constexpr int kKeepAliveFrames = 30;

// The bytes of a record that tell the game: scene, step, command and its
// arguments (not the mouse, which a stalled machine can do without).
constexpr size_t kSaidFrom = offsetof(PlayerRecord, sceneId);
constexpr size_t kSaidTo = offsetof(PlayerRecord, mouseXHigh);

}  // namespace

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
  std::memset(quietFrames_, 0, sizeof(quietFrames_));
  std::memset(said_, 0, sizeof(said_));
  std::memset(sinceChange_, 0, sizeof(sinceChange_));
  std::memset(sinceSent_, 0, sizeof(sinceSent_));
}

bool RecordExchange::SendsTo(int p, int s) const {
  return quietFrames_[p] < kQuietFrames || sinceChange_[s] < kChangeFrames || sinceSent_[p][s] >= kKeepAliveFrames;
}

void RecordExchange::Send(int sceneId, int state) {
  for (int s = 0; s < kSeatCount; ++s) {
    if (!IsLocalSeat(seatStates[s])) continue;
    PlayerRecord& record = records[s];
    record.seat = static_cast<uint8_t>(s);
    record.sceneId = static_cast<uint8_t>(sceneId);
    record.syncStep = static_cast<uint8_t>(state & 0xFF);
    record.kind = kRecordKind;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    if (std::memcmp(said_[s] + kSaidFrom, bytes + kSaidFrom, kSaidTo - kSaidFrom) != 0) {
      std::memcpy(said_[s], bytes, kPlayerRecordSize);
      sinceChange_[s] = 0;
    } else if (sinceChange_[s] < kChangeFrames) {
      ++sinceChange_[s];
    }
  }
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
      if (!SendsTo(p, s)) {
        ++sinceSent_[p][s];
        continue;
      }
      sinceSent_[p][s] = 0;
      transport_->Send(peers[p], port, &records[s], kPlayerRecordSize);
    }
    if (quietFrames_[p] < kQuietFrames) ++quietFrames_[p];
  }
}
