// The records a scene asks to send again: they go only to the machine of
// the seat they are meant for, before the current records, and only while
// they are records of the running scene and of seats still played here.
#include <gtest/gtest.h>

#include <vector>

#include "application/framework/scene.h"
#include "application/netplay/player_record.h"
#include "runtime/runtime.h"
#include "tests/driver/game_test.h"
#include "tests/support/game_socket.h"

namespace {

// The datagrams waiting at a socket, as (seat, step) pairs.
std::vector<std::pair<int, int>> Waiting(int handle) {
  std::vector<std::pair<int, int>> seen;
  uint8_t buffer[64];
  while (CheckNetWorkRecvUDP(handle) == 1) {
    IPV4ADDRESS from = {};
    int port = -1;
    if (NetWorkRecvUDP(handle, &from, &port, buffer, sizeof(buffer), 0) == kPlayerRecordSize) {
      seen.emplace_back(buffer[0], buffer[2]);
    }
  }
  return seen;
}

TEST_F(GameTest, RecordsSentAgainGoToTheirSeatsMachineBeforeTheCurrentOnesWhileThoseSeatsArePlayedHere) {
  ResetNetworkGlobals();
  // Seat 1's machine is this process's own game port on the loopback;
  // seat 2's machine has no address (nothing goes to it).
  ASSERT_TRUE(OpenGameSocket(21800));
  const int game = UdpHandle;
  const IPV4ADDRESS loopback = {{127, 0, 0, 1}};
  MySeat = 0;
  SeatState[0] = kSeatLocalCpu;
  SeatState[1] = kSeatRemoteHuman;
  SeatState[2] = kSeatRemoteCpu;
  SeatState[3] = kSeatLocalCpu;
  PeerAddresses[1] = loopback;
  NetworkActive = 1;
  CScene scene;
  scene.sceneId = kSceneGame;
  scene.state = 14;

  StepEcho& echo = SeatEchoes[1];
  for (int s : {0, 3}) {
    echo.records[s] = PlayerRecord{};
    echo.records[s].seat = static_cast<uint8_t>(s);
    echo.records[s].sceneId = kSceneGame;
    echo.records[s].syncStep = 13;
    echo.records[s].kind = kRecordKind;
    echo.seats.set(static_cast<size_t>(s));
  }
  // Records for seat 2's machine never reach seat 1's.
  SeatEchoes[2] = echo;
  SeatEchoes[2].records[0].syncStep = 12;
  NetSendRecords(&scene);
  // To the one game port on the loopback: seat 1's machine gets the step
  // left, then the current step, of both seats played here.
  EXPECT_EQ(Waiting(game), (std::vector<std::pair<int, int>>{{0, 13}, {3, 13}, {0, 14}, {3, 14}}));

  // A seat taken back by another machine, or a record of another scene,
  // is not sent again.
  SeatState[3] = kSeatRemoteCpu;
  echo.records[0].sceneId = kSceneSetting;
  NetSendRecords(&scene);
  EXPECT_EQ(Waiting(game), (std::vector<std::pair<int, int>>{{0, 14}}));

  // Nothing asked: only the current records.
  SeatState[3] = kSeatLocalCpu;
  echo.seats.reset();
  NetSendRecords(&scene);
  EXPECT_EQ(Waiting(game), (std::vector<std::pair<int, int>>{{0, 14}, {3, 14}}));

  NetworkActive = 0;
  DeleteUDPSocket(game);
  ResetNetworkGlobals();
}

}  // namespace
