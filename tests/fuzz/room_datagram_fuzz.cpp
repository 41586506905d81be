// Datagrams that reach the room from outside: whatever the bytes, a request
// is one of the verdicts, a room state read back builds the same bytes, and
// each verdict that takes a datagram agrees with the rules of where it may
// come from, worked out here on their own.
//
// Byte 0 of the input picks the source (bit 0: the server's address or
// another; bit 1: the game port or another; bit 2: no address, 0.0.0.0,
// instead) and whether the client does not know the server's address yet
// (bit 3); the rest is the datagram.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "application/netplay/room_protocol.h"

namespace {

constexpr int kPort = 10800;
constexpr IPV4ADDRESS kServer = {{10, 0, 0, 1}};
constexpr IPV4ADDRESS kOther = {{10, 0, 0, 2}};
constexpr IPV4ADDRESS kNone = {};

bool Same(const IPV4ADDRESS& a, const IPV4ADDRESS& b) { return std::memcmp(a.octet, b.octet, 4) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const IPV4ADDRESS from = (data[0] & 4) ? kNone : (data[0] & 1) ? kServer : kOther;
  const int fromPort = (data[0] & 2) ? kPort : kPort + 1;
  const IPV4ADDRESS server = (data[0] & 8) ? kNone : kServer;
  const uint8_t* datagram = data + 1;
  const int length = static_cast<int>(size - 1 > 4096 ? 4096 : size - 1);

  // The server's side: seat 1 is taken by kOther.
  const IPV4ADDRESS seated[kSeatCount] = {kServer, kOther, {}, {}};
  const JoinVerdict join = CheckJoinRequest(datagram, length, from, fromPort, kPort, seated);
  const bool joins = join == JoinVerdict::kPlayer || join == JoinVerdict::kSpectator;
  if (joins != (length == kJoinRequestSize && fromPort == kPort && Same(from, kServer) &&
                (datagram[0] == kJoinAsPlayer || datagram[0] == kJoinAsSpectator))) {
    std::abort();
  }
  if (joins && (join == JoinVerdict::kSpectator) != (datagram[0] == kJoinAsSpectator)) std::abort();
  if ((join == JoinVerdict::kPing) != (length == 0 && fromPort == kPort)) std::abort();

  // The client's side.
  const bool fromServer = fromPort == kPort && !Same(server, kNone) && Same(from, server);
  RoomState room;
  const RoomVerdict verdict = ReadRoomState(datagram, length, from, fromPort, server, kPort, &room);
  if (verdict == RoomVerdict::kAccepted) {
    if (length != kRoomStateSize || !fromServer || room.recipient < 1 || room.recipient > 3) std::abort();
    uint8_t rebuilt[kRoomStateSize];
    BuildRoomState(room, rebuilt);
    // Byte 3 keeps only the start signal; 2 and 4-14 are not read.
    if (rebuilt[0] != datagram[0] || rebuilt[1] != datagram[1]) std::abort();
    if (std::memcmp(rebuilt + 15, datagram + 15, kRoomStateSize - 15) != 0) std::abort();
  }
  if (IsPingAnswer(length, from, fromPort, server, kPort) != (length == 0 && fromServer)) std::abort();
  return 0;
}
