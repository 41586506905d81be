// The bytes of the room and of the records: mouse positions, join requests
// and room states, built and read back, with what the readers refuse.
#include "application/netplay/room_protocol.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "application/netplay/player_record.h"

namespace {

// One port serves as both the sender's port and the expected game port, so a case that adds one to
// it is the only wrong-port case.
constexpr int kPort = 10800;
constexpr IPV4ADDRESS kServer = {{10, 80, 0, 1}};
constexpr IPV4ADDRESS kClient = {{10, 80, 0, 2}};

// Each coordinate is stored as a high byte of value / 255 and a low byte of value % 255, so 1034
// is 4 and 14, and 300 is 1 and 45. Values below zero or past the far edge are stored as the far
// edge. So -5 and 1035 both become 4, 14 (1034), and y of -1 becomes 2, 100 (610).
TEST(RoomProtocol, MousePositionsSplitBy255WithTheFarEdgeOutsideTheWindow) {
  struct Case {
    int x, y;
    uint8_t bytes[4];
  };
  const Case cases[] = {
      {-5, 300, {4, 14, 1, 45}}, {255, 0, {1, 0, 0, 0}},   {254, 254, {0, 254, 0, 254}},
      {1034, 610, {4, 14, 2, 100}}, {1035, 611, {4, 14, 2, 100}}, {0, -1, {0, 0, 2, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    PlayerRecord record{};
    PutMousePosition(record, c.x, c.y);
    EXPECT_EQ(record.mouseXHigh, c.bytes[0]);
    EXPECT_EQ(record.mouseXLow, c.bytes[1]);
    EXPECT_EQ(record.mouseYHigh, c.bytes[2]);
    EXPECT_EQ(record.mouseYLow, c.bytes[3]);
    // The expected read-back applies the same clamp, so an out-of-range input returns as the far
    // edge rather than as itself.
    const int wantX = c.x < 0 || c.x > kMouseFarX ? kMouseFarX : c.x;
    const int wantY = c.y < 0 || c.y > kMouseFarY ? kMouseFarY : c.y;
    EXPECT_EQ(RecordMouseX(record), wantX);
    EXPECT_EQ(RecordMouseY(record), wantY);
  }
}

// A join request is a first byte of 6 for choice 0 or 7 for choice 1, then at most ten name bytes,
// zero-padded. The zero at the end is written even when the name is longer, as "PlayerName" here.
TEST(RoomProtocol, AJoinRequestCarriesItsChoiceAndTheFirstTenBytesOfTheName) {
  uint8_t bytes[kJoinRequestSize];
  BuildJoinRequest(0, "PlayerNameLongerThanTen", bytes);
  const std::vector<uint8_t> player(bytes, bytes + kJoinRequestSize);
  EXPECT_EQ(player, (std::vector<uint8_t>{6, 'P', 'l', 'a', 'y', 'e', 'r', 'N', 'a', 'm', 'e', 0}));
  // The array initializer zero-fills the bytes after "Bo", and those zeros are the padding the
  // expected bytes show.
  char shortName[kPlayerNameBytes] = "Bo";
  BuildJoinRequest(1, shortName, bytes);
  const std::vector<uint8_t> spectator(bytes, bytes + kJoinRequestSize);
  EXPECT_EQ(spectator, (std::vector<uint8_t>{7, 'B', 'o', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// seated holds one address per seat, with the server's own address in seat 0 and every other seat
// unset.
TEST(RoomProtocol, TheServerSeatsOnlyRequestsOfSixOrSevenFromTheGamePortOfANewAddress) {
  IPV4ADDRESS seated[kSeatCount] = {kServer, {}, {}, {}};
  // Builds a request of full length filled with 'x', so only the first byte and the length vary
  // between cases.
  auto request = [](int first) {
    std::vector<uint8_t> bytes(kJoinRequestSize, 'x');
    bytes[0] = static_cast<uint8_t>(first);
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    IPV4ADDRESS from;
    int port;
    JoinVerdict verdict;
  };
  std::vector<uint8_t> longer = request(6);
  longer.push_back(0);
  // The empty datagram from the wrong port gives kWrongPort, not kPing, so the port is checked
  // before the ping. A request from the server's address in seat 0 is still seated, while an
  // address in seat 2 is refused below, so seat 0 is not counted as taken.
  const Case cases[] = {
      {"6 seats a player", request(6), kClient, kPort, JoinVerdict::kPlayer},
      {"7 seats a spectator", request(7), kClient, kPort, JoinVerdict::kSpectator},
      {"4", request(4), kClient, kPort, JoinVerdict::kWrongKind},
      {"5", request(5), kClient, kPort, JoinVerdict::kWrongKind},
      {"8", request(8), kClient, kPort, JoinVerdict::kWrongKind},
      {"empty is a ping", {}, kClient, kPort, JoinVerdict::kPing},
      {"a ping from another port", {}, kClient, kPort + 1, JoinVerdict::kWrongPort},
      {"another port", request(6), kClient, kPort + 1, JoinVerdict::kWrongPort},
      {"short", std::vector<uint8_t>{6, 'a'}, kClient, kPort, JoinVerdict::kWrongLength},
      {"long", longer, kClient, kPort, JoinVerdict::kWrongLength},
      {"from no address", request(6), IPV4ADDRESS{}, kPort, JoinVerdict::kNoAddress},
      {"from the server's own address", request(6), kServer, kPort, JoinVerdict::kPlayer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckJoinRequest(c.data.data(), static_cast<int>(c.data.size()), c.from, c.port, kPort, seated),
              c.verdict);
  }
  // Once the address holds a seat, its requests (of either kind) are not
  // seated again.
  seated[2] = kClient;
  EXPECT_EQ(CheckJoinRequest(request(6).data(), kJoinRequestSize, kClient, kPort, kPort, seated),
            JoinVerdict::kAlreadySeated);
  EXPECT_EQ(CheckJoinRequest(request(7).data(), kJoinRequestSize, kClient, kPort, kPort, seated),
            JoinVerdict::kAlreadySeated);
}

// Recipient 2, a started room, three filled seats and seat 3 left empty, so all join types and an
// empty seat appear in one state.
RoomState SampleRoom() {
  RoomState room;
  room.recipient = 2;
  room.start = true;
  room.seats[0] = {kServer, kJoinTypePlayer, {'S', 'e', 'r', 'v', 'e', 'r'}};
  room.seats[1] = {{{10, 80, 0, 3}}, kJoinTypeSpectator, {'W', 'a', 't', 'c', 'h'}};
  room.seats[2] = {kClient, kJoinTypePlayer, {'T', 'e', 'n', 'L', 'e', 't', 't', 'e', 'r', 's'}};
  return room;
}

// Byte 0 is the recipient, byte 1 the kind 3, and byte 3 is 100 when started. Seat i starts at
// byte 15 + 15 * i: four address bytes, the join type (1 player, 2 spectator, 255 empty), then ten
// name bytes. A name of exactly ten letters fills its field with no zero after it.
TEST(RoomProtocol, ARoomStateHasTheRecipientTheStartSignalAndFifteenBytesASeat) {
  uint8_t bytes[kRoomStateSize];
  BuildRoomState(SampleRoom(), bytes);
  std::vector<uint8_t> want(kRoomStateSize, 0);
  want[0] = 2;
  want[1] = 3;
  want[3] = 100;
  const std::vector<std::vector<uint8_t>> entries = {
      {10, 80, 0, 1, 1, 'S', 'e', 'r', 'v', 'e', 'r', 0, 0, 0, 0},
      {10, 80, 0, 3, 2, 'W', 'a', 't', 'c', 'h', 0, 0, 0, 0, 0},
      {10, 80, 0, 2, 1, 'T', 'e', 'n', 'L', 'e', 't', 't', 'e', 'r', 's'},
      {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    for (size_t b = 0; b < entries[i].size(); ++b) want[15 + 15 * i + b] = entries[i][b];
  }
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + kRoomStateSize), want);

  RoomState read;
  // Reading needs the sender's address and port to match the known server and game port. Here they
  // are the same values on both sides.
  ASSERT_EQ(ReadRoomState(bytes, kRoomStateSize, kServer, kPort, kServer, kPort, &read), RoomVerdict::kAccepted);
  EXPECT_EQ(read.recipient, 2);
  EXPECT_TRUE(read.start);
  for (int i = 0; i < kSeatCount; ++i) {
    EXPECT_TRUE(SameAddress(read.seats[i].address, SampleRoom().seats[i].address)) << i;
    EXPECT_EQ(read.seats[i].joinType, SampleRoom().seats[i].joinType) << i;
    EXPECT_EQ(std::string(read.seats[i].name, kPlayerNameBytes),
              std::string(SampleRoom().seats[i].name, kPlayerNameBytes));
  }
  // Only the value 100 in byte 3 marks a started room: 99 is still accepted but reads as not
  // started.
  bytes[3] = 99;
  ASSERT_EQ(ReadRoomState(bytes, kRoomStateSize, kServer, kPort, kServer, kPort, &read), RoomVerdict::kAccepted);
  EXPECT_FALSE(read.start);
}

TEST(RoomProtocol, AClientTakesRoomStatesOnlyFromTheServerForSeatsOneToThree) {
  uint8_t good[kRoomStateSize];
  BuildRoomState(SampleRoom(), good);
  auto with = [&](int offset, uint8_t value) {
    std::vector<uint8_t> bytes(good, good + kRoomStateSize);
    bytes[offset] = value;
    return bytes;
  };
  // A player record of the server's seat, as the server sends once its
  // room has started.
  std::vector<uint8_t> record(kPlayerRecordSize, 0);
  // A zeroed player record whose kind byte holds kRecordKind. It differs from a room state in
  // length and is refused for that.
  record[4] = kRecordKind;
  record[1] = 3;
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    IPV4ADDRESS from;
    int port;
    IPV4ADDRESS server;
    RoomVerdict verdict;
  };
  const std::vector<uint8_t> whole(good, good + kRoomStateSize);
  // The recipient must be 1 to 3, and the kind byte must be 3. Join types 0 and 3 are refused,
  // while 1, 2 and the empty seat's 255 pass. An unset server address matches no sender, not even
  // an unset one.
  const Case cases[] = {
      {"from the server", whole, kServer, kPort, kServer, RoomVerdict::kAccepted},
      {"from another machine", whole, kClient, kPort, kServer, RoomVerdict::kNotServer},
      {"with no server known", whole, IPV4ADDRESS{}, kPort, IPV4ADDRESS{}, RoomVerdict::kNotServer},
      {"from another port", whole, kServer, kPort + 1, kServer, RoomVerdict::kWrongPort},
      {"recipient 0", with(0, 0), kServer, kPort, kServer, RoomVerdict::kBadRecipient},
      {"recipient 4", with(0, 4), kServer, kPort, kServer, RoomVerdict::kBadRecipient},
      {"recipient 255", with(0, 255), kServer, kPort, kServer, RoomVerdict::kBadRecipient},
      {"recipient 3", with(0, 3), kServer, kPort, kServer, RoomVerdict::kAccepted},
      {"kind 4", with(1, 4), kServer, kPort, kServer, RoomVerdict::kWrongKind},
      {"join type 3", with(15 + 15 * 2 + 4, 3), kServer, kPort, kServer, RoomVerdict::kBadJoinType},
      {"join type 0", with(15 + 4, 0), kServer, kPort, kServer, RoomVerdict::kBadJoinType},
      {"the server's record", record, kServer, kPort, kServer, RoomVerdict::kWrongLength},
      {"a byte short", std::vector<uint8_t>(good, good + kRoomStateSize - 1), kServer, kPort, kServer,
       RoomVerdict::kWrongLength},
      {"empty", {}, kServer, kPort, kServer, RoomVerdict::kWrongLength},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RoomState room;
    // -7 is a sentinel: each refused read must leave the output untouched, which the check after
    // the read confirms.
    room.recipient = -7;
    const RoomVerdict verdict =
        ReadRoomState(c.data.data(), static_cast<int>(c.data.size()), c.from, c.port, c.server, kPort, &room);
    EXPECT_EQ(verdict, c.verdict);
    if (verdict != RoomVerdict::kAccepted) {
      EXPECT_EQ(room.recipient, -7);
    }
  }
}

// Only a zero-length datagram counts as an answer, and only from the server's address and game
// port. A negative length, as from a failed receive, is never an answer, and an unset server never
// answers.
TEST(RoomProtocol, APingIsAnsweredOnlyByTheServersGamePort) {
  EXPECT_TRUE(IsPingAnswer(0, kServer, kPort, kServer, kPort));
  EXPECT_FALSE(IsPingAnswer(1, kServer, kPort, kServer, kPort));
  EXPECT_FALSE(IsPingAnswer(-3, kServer, kPort, kServer, kPort));
  EXPECT_FALSE(IsPingAnswer(0, kClient, kPort, kServer, kPort));
  EXPECT_FALSE(IsPingAnswer(0, kServer, kPort + 1, kServer, kPort));
  EXPECT_FALSE(IsPingAnswer(0, IPV4ADDRESS{}, kPort, IPV4ADDRESS{}, kPort));
}

}  // namespace
