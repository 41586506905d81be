// Datagrams that reach the room from outside: whatever the bytes, a request
// is one of the verdicts and a room state read back builds the same bytes.
//
// Byte 0 of the input picks the source (bit 0: the server's address or
// another; bit 1: the game port or another); the rest is the datagram.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "application/netplay/room_protocol.h"

namespace {

constexpr int kPort = 10800;
constexpr IPV4ADDRESS kServer = {{10, 0, 0, 1}};
constexpr IPV4ADDRESS kOther = {{10, 0, 0, 2}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const IPV4ADDRESS from = (data[0] & 1) ? kServer : kOther;
  const int fromPort = (data[0] & 2) ? kPort : kPort + 1;
  const uint8_t* datagram = data + 1;
  const int length = static_cast<int>(size - 1 > 4096 ? 4096 : size - 1);

  const IPV4ADDRESS seated[kSeatCount] = {kServer, kOther, {}, {}};
  const JoinVerdict join = CheckJoinRequest(datagram, length, from, fromPort, kPort, seated);
  if ((join == JoinVerdict::kPlayer || join == JoinVerdict::kSpectator) &&
      (length != kJoinRequestSize || fromPort != kPort || SameAddress(from, kOther))) {
    std::abort();
  }

  RoomState room;
  const RoomVerdict verdict = ReadRoomState(datagram, length, from, fromPort, kServer, kPort, &room);
  if (verdict == RoomVerdict::kAccepted) {
    if (length != kRoomStateSize || room.recipient < 1 || room.recipient > 3) std::abort();
    uint8_t rebuilt[kRoomStateSize];
    BuildRoomState(room, rebuilt);
    // Byte 3 keeps only the start signal; 2 and 4-14 are not read.
    if (rebuilt[0] != datagram[0] || rebuilt[1] != datagram[1]) std::abort();
    if (std::memcmp(rebuilt + 15, datagram + 15, kRoomStateSize - 15) != 0) std::abort();
  }
  if (IsPingAnswer(length, from, fromPort, kServer, kPort) && length != 0) std::abort();
  return 0;
}
