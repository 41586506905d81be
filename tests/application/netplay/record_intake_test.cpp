#include "application/netplay/record_intake.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "application/netplay/player_record.h"
#include "application/netplay/record_exchange.h"
#include "runtime/runtime.h"
#include "tests/driver/game_test.h"
#include "tests/support/game_socket.h"

namespace {

constexpr IPV4ADDRESS kPeer = {{192, 0, 2, 7}};
constexpr IPV4ADDRESS kStranger = {{198, 51, 100, 9}};

// This machine plays seat 0; seat 1 is a human elsewhere, seat 2 a CPU
// elsewhere, seat 3 a CPU here.
void SetUpRoom() {
  ResetNetworkGlobals();
  MySeat = 0;
  SeatState[0] = kSeatLocalHuman;
  SeatState[1] = kSeatRemoteHuman;
  SeatState[2] = kSeatRemoteCpu;
  SeatState[3] = kSeatLocalCpu;
  PeerAddresses[1] = kPeer;
}

std::vector<uint8_t> Record(int seat, int kind = kRecordKind) {
  std::vector<uint8_t> bytes(kPlayerRecordSize, 0);
  bytes[0] = static_cast<uint8_t>(seat);
  bytes[4] = static_cast<uint8_t>(kind);
  return bytes;
}

TEST(RecordIntake, TakesOnlyWholeRecordsFromPeersForSeatsPlayedElsewhere) {
  SetUpRoom();
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    IPV4ADDRESS from;
    int port;
    RecordVerdict verdict;
  };
  std::vector<uint8_t> longer = Record(1);
  longer.push_back(0);
  std::vector<uint8_t> shorter = Record(1);
  shorter.pop_back();
  const Case cases[] = {
      {"a remote human's record", Record(1), kPeer, kDefaultUdpPort, RecordVerdict::kAccepted},
      {"a remote CPU's record", Record(2), kPeer, kDefaultUdpPort, RecordVerdict::kAccepted},
      {"short", shorter, kPeer, kDefaultUdpPort, RecordVerdict::kWrongLength},
      {"long", longer, kPeer, kDefaultUdpPort, RecordVerdict::kWrongLength},
      {"empty", {}, kPeer, kDefaultUdpPort, RecordVerdict::kWrongLength},
      {"a stranger's address", Record(1), kStranger, kDefaultUdpPort, RecordVerdict::kStranger},
      {"no address", Record(1), IPV4ADDRESS{}, kDefaultUdpPort, RecordVerdict::kStranger},
      {"wrong port", Record(1), kPeer, kDefaultUdpPort + 1, RecordVerdict::kWrongPort},
      {"my own seat", Record(0), kPeer, kDefaultUdpPort, RecordVerdict::kOwnSeat},
      {"a seat played here", Record(3), kPeer, kDefaultUdpPort, RecordVerdict::kSeatNotRemote},
      {"seat out of range", Record(4), kPeer, kDefaultUdpPort, RecordVerdict::kBadSeat},
      {"seat 255", Record(255), kPeer, kDefaultUdpPort, RecordVerdict::kBadSeat},
      {"byte 4 not 3", Record(1, 2), kPeer, kDefaultUdpPort, RecordVerdict::kWrongKind},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NetExchange.Check(c.data.data(), static_cast<int>(c.data.size()), c.from, c.port), c.verdict);
  }
  SeatState[1] = kSeatNotSet;
  EXPECT_EQ(NetExchange.Check(Record(1).data(), kPlayerRecordSize, kPeer, kDefaultUdpPort),
            RecordVerdict::kSeatNotRemote);
}

TEST(RecordIntake, MouseBytesSplitBy255AndClampToTheFarEdge) {
  PlayerRecord record{};
  for (auto [x, high, low] : {std::tuple{1034, 4, 14}, {255, 1, 0}, {254, 0, 254}, {0, 0, 0}}) {
    record.mouseXHigh = static_cast<uint8_t>(high);
    record.mouseXLow = static_cast<uint8_t>(low);
    EXPECT_EQ(RecordMouseX(record), x);
  }
}

// Records over loopback sockets: a flood of 1,000 datagrams is taken at 64
// a frame, refusals counted, and nothing is exchanged without a network game.
TEST_F(GameTest, TheIntakeTakesAtMostSixtyFourRecordsAFrameAndCountsRefusals) {
  auto* scene = new ProbeScene;
  driver_.Switch(scene);
  SetUpRoom();
  const IPV4ADDRESS loopback = {{127, 0, 0, 1}};
  PeerAddresses[1] = loopback;
  // The game's socket on a free port, the peer's on another.
  ASSERT_TRUE(OpenGameSocket(20800));
  const int gamePort = UdpPort;
  int peer = -1;
  for (int port = gamePort + 1; port < gamePort + 100 && peer < 0; ++port) peer = MakeUDPSocket(port);
  ASSERT_GE(peer, 0);

  // Without a network game nothing is read.
  NetworkActive = 0;
  std::vector<uint8_t> record = Record(1);
  record[15] = 42;
  ASSERT_EQ(NetWorkSendUDP(peer, loopback, gamePort, record.data(), kPlayerRecordSize), kPlayerRecordSize);
  driver_.Step(1);
  EXPECT_EQ(CheckNetWorkRecvUDP(UdpHandle), 1);
  EXPECT_EQ(SeatRecords[1].command, 0);

  // The peer's socket is not on the game port: every datagram from it is
  // refused. A flood of 1,000 (as many as the socket's buffer keeps) is
  // taken 64 a frame.
  NetworkActive = 1;
  RecordsRefused = 0;
  int queued = 1;
  for (int i = 0; i < 999; ++i) {
    if (NetWorkSendUDP(peer, loopback, gamePort, record.data(), kPlayerRecordSize) == kPlayerRecordSize) ++queued;
  }
  ASSERT_GT(queued, 2 * kMaxRecordsPerFrame);
  driver_.Step(1);
  EXPECT_EQ(RecordsRefused, kMaxRecordsPerFrame);
  EXPECT_EQ(CheckNetWorkRecvUDP(UdpHandle), 1);
  driver_.Step(1);
  EXPECT_EQ(RecordsRefused, 2 * kMaxRecordsPerFrame);
  driver_.Step(1000 / kMaxRecordsPerFrame);
  // The loopback drops what the socket's buffer cannot hold; the game's
  // own records, which it sends to the peer's address (here its own), are
  // refused too, two a frame.
  EXPECT_LE(RecordsRefused, queued + 2 * (2 + 1000 / kMaxRecordsPerFrame));
  EXPECT_EQ(SeatRecords[1].command, 0);
  RecordsRefused = 0;

  // From the game port of a peer (the game's own socket stands in for the
  // peer's machine), a record is taken and its seat is heard.
  scene->silenceCounters[1] = 500;
  ASSERT_EQ(NetWorkSendUDP(UdpHandle, loopback, gamePort, record.data(), kPlayerRecordSize), kPlayerRecordSize);
  driver_.Step(1);
  EXPECT_EQ(SeatRecords[1].command, 42);
  EXPECT_EQ(scene->silenceCounters[1], 0);
  // A record for my own seat from the same place is refused. Heard again,
  // the peer is sent the game's own two records every frame (here to the
  // game's own port, where they are refused too).
  RecordsRefused = 0;
  std::vector<uint8_t> mine = Record(0);
  mine[15] = 7;
  NetWorkSendUDP(UdpHandle, loopback, gamePort, mine.data(), kPlayerRecordSize);
  driver_.Step(1);
  EXPECT_EQ(RecordsRefused, 3);
  // The game sends its own seats' records to the peer each frame.
  EXPECT_EQ(SeatRecords[0].kind, kRecordKind);
  EXPECT_EQ(SeatRecords[3].seat, 3);

  NetworkActive = 0;
  DeleteUDPSocket(peer);
  DeleteUDPSocket(UdpHandle);
  UdpHandle = -1;
  ResetNetworkGlobals();
}

}  // namespace
