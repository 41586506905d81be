// The datagrams of the room before a network game, and the checks every one
// of them passes where it enters:
//
// - a ping is an empty datagram to the game port; the server answers it
//   with an empty datagram;
// - a JoinRequest (client to server, 12 bytes): byte 0 is 6 to join as a
//   player or 7 as a spectator, bytes 1-10 the player's name;
// - a RoomState (server to each seated client, 75 bytes): the recipient's
//   seat, a kind byte 3, the start signal 100 once the reception is closed,
//   and per seat its address, join type and name.
//
// The server takes a request only from the game port of an address that
// has no seat yet; a client takes a ping answer and a room state only from
// the server's address and game port, and a room state only with a
// recipient seat of 1-3 and join types it knows.
#pragma once

#include <cstdint>

#include "application/framework/game_globals.h"
#include "application/netplay/player_record.h"
#include "runtime/runtime.h"

constexpr int kJoinRequestSize = 12;
constexpr int kRoomStateSize = 75;
// At most this many datagrams are taken from the socket in a frame, so a
// flood cannot hold the frame up.
constexpr int kMaxRoomDatagramsPerFrame = 64;

constexpr uint8_t kJoinAsPlayer = 6;
constexpr uint8_t kJoinAsSpectator = 7;

// Join types of the room's seats.
constexpr uint8_t kJoinTypePlayer = 1;
constexpr uint8_t kJoinTypeSpectator = 2;
constexpr uint8_t kJoinTypeEmpty = 255;

constexpr uint8_t kRoomStateKind = 3;
constexpr uint8_t kRoomStartSignal = 100;

struct RoomSeat {
  IPV4ADDRESS address = {};
  uint8_t joinType = kJoinTypeEmpty;
  char name[kPlayerNameBytes] = {};
};

struct RoomState {
  int recipient = 0;  // 1..3
  bool start = false;
  RoomSeat seats[kSeatCount];
};

// Writes the 12 bytes of a request (choice 0 player, 1 spectator) with the
// first 10 bytes of the name (which must have 10 bytes, as the name buffer
// and the records do).
void BuildJoinRequest(int choice, const char* name, uint8_t out[kJoinRequestSize]);
// Writes the 75 bytes of a room state.
void BuildRoomState(const RoomState& room, uint8_t out[kRoomStateSize]);

enum class JoinVerdict {
  kPing,
  kPlayer,
  kSpectator,
  kWrongPort,
  kWrongLength,
  kWrongKind,     // first byte not 6 or 7
  kNoAddress,     // from 0.0.0.0
  kAlreadySeated, // the address holds seat 1, 2 or 3
};
// What a datagram that reached the server's open room is. `seated` is the
// address of each seat (all zero: none); seat 0, the server's own, is not
// compared.
JoinVerdict CheckJoinRequest(const uint8_t* data, int size, IPV4ADDRESS from, int fromPort, int gamePort,
                             const IPV4ADDRESS seated[kSeatCount]);

enum class RoomVerdict {
  kAccepted,
  kWrongLength,
  kWrongPort,
  kNotServer,
  kBadRecipient,  // seat byte outside 1..3
  kWrongKind,
  kBadJoinType,
};
// Reads a datagram that reached a client as a room state from the server;
// `room` is written only when it is accepted.
RoomVerdict ReadRoomState(const uint8_t* data, int size, IPV4ADDRESS from, int fromPort, IPV4ADDRESS server,
                          int gamePort, RoomState* room);

// The server's answer to a client's ping.
bool IsPingAnswer(int size, IPV4ADDRESS from, int fromPort, IPV4ADDRESS server, int gamePort);
