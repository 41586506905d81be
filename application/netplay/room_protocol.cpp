/*
 * Builds and checks the room datagrams of matching: a machine's join request (a kind byte and a
 * name) and the server's room state (recipient, kind, start signal, then per seat an entry of
 * address, join type and name). Each checker returns a verdict, and a room state reaches the
 * caller only when every field passes.
 */
#include "application/netplay/room_protocol.h"

#include <cstring>

namespace {

constexpr int kJoinNameOffset = 1;
constexpr int kRoomRecipientOffset = 0;
constexpr int kRoomKindOffset = 1;
constexpr int kRoomStartOffset = 3;
constexpr int kRoomSeatOffset = 15;
constexpr int kRoomSeatSize = 15;
constexpr int kRoomSeatJoinType = 4;
constexpr int kRoomSeatName = 5;
// With four seats the entries end at 15 + 4 × 15 = 75 bytes, the whole room state.
static_assert(kRoomSeatOffset + kSeatCount * kRoomSeatSize == kRoomStateSize);
// A join request is 1 + 10 + 1 bytes; its last byte stays 0 and ends the name.
static_assert(kJoinNameOffset + kPlayerNameBytes + 1 == kJoinRequestSize);

bool KnownJoinType(uint8_t type) {
  return type == kJoinTypePlayer || type == kJoinTypeSpectator || type == kJoinTypeEmpty;
}

}  // namespace

void BuildJoinRequest(int choice, const char* name, uint8_t out[kJoinRequestSize]) {
  std::memset(out, 0, kJoinRequestSize);
  out[0] = choice == 1 ? kJoinAsSpectator : kJoinAsPlayer;
  // Exactly kPlayerNameBytes bytes of name are copied, however short the name is.
  std::memcpy(out + kJoinNameOffset, name, kPlayerNameBytes);
}

void BuildRoomState(const RoomState& room, uint8_t out[kRoomStateSize]) {
  std::memset(out, 0, kRoomStateSize);
  out[kRoomRecipientOffset] = static_cast<uint8_t>(room.recipient);
  out[kRoomKindOffset] = kRoomStateKind;
  out[kRoomStartOffset] = room.start ? kRoomStartSignal : 0;
  for (int i = 0; i < kSeatCount; ++i) {
    uint8_t* entry = out + kRoomSeatOffset + kRoomSeatSize * i;
    std::memcpy(entry, room.seats[i].address.octet, 4);
    entry[kRoomSeatJoinType] = room.seats[i].joinType;
    std::memcpy(entry + kRoomSeatName, room.seats[i].name, kPlayerNameBytes);
  }
}

JoinVerdict CheckJoinRequest(const uint8_t* data, int size, IPV4ADDRESS from, int fromPort, int gamePort,
                             const IPV4ADDRESS seated[kSeatCount]) {
  if (fromPort != gamePort) return JoinVerdict::kWrongPort;
  // An empty datagram on the game port is a ping, and no length check applies to it.
  if (size == 0) return JoinVerdict::kPing;
  if (size != kJoinRequestSize || data == nullptr) return JoinVerdict::kWrongLength;
  if (data[0] != kJoinAsPlayer && data[0] != kJoinAsSpectator) return JoinVerdict::kWrongKind;
  if (IsNoAddress(from)) return JoinVerdict::kNoAddress;
  // Seat 0's address is never compared against the sender.
  for (int seat = 1; seat < kSeatCount; ++seat) {
    if (!IsNoAddress(seated[seat]) && SameAddress(seated[seat], from)) return JoinVerdict::kAlreadySeated;
  }
  return data[0] == kJoinAsSpectator ? JoinVerdict::kSpectator : JoinVerdict::kPlayer;
}

RoomVerdict ReadRoomState(const uint8_t* data, int size, IPV4ADDRESS from, int fromPort, IPV4ADDRESS server,
                          int gamePort, RoomState* room) {
  if (size != kRoomStateSize || data == nullptr) return RoomVerdict::kWrongLength;
  if (fromPort != gamePort) return RoomVerdict::kWrongPort;
  if (IsNoAddress(server) || !SameAddress(from, server)) return RoomVerdict::kNotServer;
  const int recipient = data[kRoomRecipientOffset];
  // Recipient 0 is refused, so a room state only ever names seats 1 and up.
  if (recipient < 1 || recipient >= kSeatCount) return RoomVerdict::kBadRecipient;
  if (data[kRoomKindOffset] != kRoomStateKind) return RoomVerdict::kWrongKind;
  // Decoding into a local copy leaves *room untouched when a seat entry is refused partway.
  RoomState read;
  read.recipient = recipient;
  read.start = data[kRoomStartOffset] == kRoomStartSignal;
  for (int i = 0; i < kSeatCount; ++i) {
    const uint8_t* entry = data + kRoomSeatOffset + kRoomSeatSize * i;
    RoomSeat& seat = read.seats[i];
    std::memcpy(seat.address.octet, entry, 4);
    seat.joinType = entry[kRoomSeatJoinType];
    if (!KnownJoinType(seat.joinType)) return RoomVerdict::kBadJoinType;
    std::memcpy(seat.name, entry + kRoomSeatName, kPlayerNameBytes);
  }
  *room = read;
  return RoomVerdict::kAccepted;
}

// An unset server matches no sender, so no empty datagram counts as its answer.
bool IsPingAnswer(int size, IPV4ADDRESS from, int fromPort, IPV4ADDRESS server, int gamePort) {
  return size == 0 && fromPort == gamePort && !IsNoAddress(server) && SameAddress(from, server);
}
