// The matching scene through the driver, over loopback: the game's one
// socket stands in for the other machine (its own datagrams come back from
// 127.0.0.1 and its own port, the address and port a peer's would have).
// Rooms of several machines are played between processes by the network
// game tests (tests/netgame).
#include "application/scenes/scene_matching_udp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "application/netplay/player_record.h"
#include "application/netplay/room_protocol.h"
#include "tests/driver/game_test.h"
#include "tests/support/scratch_path.h"

namespace {

constexpr IPV4ADDRESS kLoopback = {{127, 0, 0, 1}};
constexpr IPV4ADDRESS kElsewhere = {{192, 0, 2, 44}};  // nobody answers there

class MatchingSceneTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ResetNetworkGlobals();
    // A port nobody uses now. Each process starts its search elsewhere: the
    // same test may run at the same time in another test program.
    const int first = static_cast<int>(getpid() % 100);
    for (int step = 0; step < 100 && port_ == 0; ++step) {
      const int candidate = 21400 + (first + step) % 100;
      const int probe = MakeUDPSocket(candidate);
      if (probe < 0) continue;
      DeleteUDPSocket(probe);
      port_ = candidate;
    }
    ASSERT_NE(port_, 0);
  }
  void TearDown() override {
    driver_.Switch(kSceneDebugMenu);
    if (UdpHandle >= 0) DeleteUDPSocket(UdpHandle);
    ResetNetworkGlobals();
    if (!settingPath_.empty()) std::remove(settingPath_.c_str());
  }

  CScene_Matching_UDP* Open(int role, const std::string& name, const std::string& address) {
    settingPath_ = ScratchPath("matching_scene_setting.txt");
    std::FILE* file = std::fopen(settingPath_.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return nullptr;
    std::fprintf(file, "name\r\n%s\r\nport\r\n%d\r\naddress\r\n%s\r\n", name.c_str(), port_, address.c_str());
    std::fclose(file);
    auto* scene = new CScene_Matching_UDP;
    scene->role = role;
    scene->settingFile = settingPath_;
    driver_.Switch(scene);
    driver_.Step(1);
    return scene;
  }

  // The click's frame, and one with the button let go.
  void ClickThenStep(int x, int y) {
    driver_.ClickAndRelease(x, y);
    driver_.Step(1);
  }

  // A datagram from the game's own socket to itself.
  void SendToSelf(const void* data, int size) {
    ASSERT_EQ(NetWorkSendUDP(UdpHandle, kLoopback, port_, data, size), size);
  }

  // The server's room with the start signal, this machine in seat 1.
  void SendStartingRoom(const RoomSeat& mine) {
    RoomState room;
    room.recipient = 1;
    room.start = true;
    room.seats[0] = {kLoopback, kJoinTypePlayer, {'H'}};
    room.seats[1] = mine;
    uint8_t bytes[kRoomStateSize];
    BuildRoomState(room, bytes);
    SendToSelf(bytes, kRoomStateSize);
  }

  bool Left() { return dynamic_cast<CScene_Matching_UDP*>(driver_.scene()) == nullptr; }

  void Screenshot(const char* name) {
    const std::vector<uint32_t> screen = driver_.StepAndReadScreen();
    ASSERT_FALSE(screen.empty());
    ASSERT_TRUE(WriteScreenPng(ScreenshotPath(name), screen, kScreenWidth, kScreenHeight));
  }

  int port_ = 0;
  std::string settingPath_;
};

std::vector<uint8_t> Request(int first, const char* name) {
  // A fixed-width field: the name's bytes, zeros after them, no terminator
  // when it fills the field.
  char padded[kPlayerNameBytes] = {};
  const size_t length = std::strlen(name);
  std::memcpy(padded, name, length < sizeof(padded) ? length : sizeof(padded));
  std::vector<uint8_t> bytes(kJoinRequestSize, 0);
  BuildJoinRequest(0, padded, bytes.data());
  bytes[0] = static_cast<uint8_t>(first);
  return bytes;
}

TEST_F(MatchingSceneTest, TheServerStepsItsPortWithinBoundsOpensTheRoomAndSeatsEachAddressOnce) {
  CScene_Matching_UDP* scene = Open(kMatchingRoleServer, "Host", "0.0.0.0");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->state, CScene_Matching_UDP::kServerChoosePort);
  EXPECT_EQ(UdpPort, port_);
  EXPECT_EQ(std::string(SeatRecords[0].name), "Host");
  EXPECT_EQ(UdpHandle, -1);

  // Holding a port button steps once on the press, then every frame after
  // 20 held frames; the port stays within 100..50000.
  UdpPort = 49990;
  driver_.Click(964, 50);
  driver_.Step(20);
  EXPECT_EQ(UdpPort, 49991);
  driver_.Step(15);
  EXPECT_EQ(UdpPort, 50000);
  driver_.MouseButton(1, false);
  UdpPort = 101;
  ClickThenStep(964, 90);
  ClickThenStep(964, 90);
  EXPECT_EQ(UdpPort, 100);
  UdpPort = port_;

  ClickThenStep(512, 570);
  EXPECT_EQ(scene->state, CScene_Matching_UDP::kServerAccepting);
  ASSERT_GE(UdpHandle, 0);
  EXPECT_EQ(scene->joinType[0], kJoinTypePlayer);

  // 4, 5, 8 and a request from another port seat nobody.
  const int other = MakeUDPSocket(port_ + 1);
  ASSERT_GE(other, 0);
  for (int first : {4, 5, 8}) SendToSelf(Request(first, "Nobody").data(), kJoinRequestSize);
  NetWorkSendUDP(other, kLoopback, port_, Request(6, "Wrong").data(), kJoinRequestSize);
  driver_.Step(2);
  EXPECT_EQ(scene->nextFreeSeat, 1);
  EXPECT_EQ(scene->state, CScene_Matching_UDP::kServerAccepting);
  EXPECT_GE(scene->refusedDatagrams, 4);

  // A player's request takes seat 1; the same address asking again, as a
  // client does every frame until it is in the room, keeps that one seat.
  SendToSelf(Request(6, "Guest").data(), kJoinRequestSize);
  driver_.Step(1);
  EXPECT_EQ(scene->nextFreeSeat, 2);
  EXPECT_EQ(scene->joinType[1], kJoinTypePlayer);
  EXPECT_TRUE(SameAddress(PeerAddresses[1], kLoopback));
  EXPECT_EQ(std::string(SeatRecords[1].name), "Guest");
  SendToSelf(Request(7, "Again").data(), kJoinRequestSize);
  SendToSelf(Request(6, "Again").data(), kJoinRequestSize);
  driver_.Step(2);
  EXPECT_EQ(scene->state, CScene_Matching_UDP::kServerJoined);
  EXPECT_EQ(scene->nextFreeSeat, 2);
  EXPECT_EQ(std::string(SeatRecords[1].name), "Guest");
  EXPECT_EQ(scene->joinType[2], kJoinTypeEmpty);

  // A flood from another port is taken at most 64 datagrams a frame and
  // changes no seat.
  int sent = 0;
  for (int i = 0; i < 600; ++i) {
    if (NetWorkSendUDP(other, kLoopback, port_, Request(6, "Flood").data(), kJoinRequestSize) > 0) ++sent;
  }
  ASSERT_GT(sent, 2 * kMaxRoomDatagramsPerFrame);
  const int refusedBefore = scene->refusedDatagrams;
  driver_.Step(1);
  EXPECT_EQ(scene->refusedDatagrams - refusedBefore, kMaxRoomDatagramsPerFrame);
  EXPECT_EQ(CheckNetWorkRecvUDP(UdpHandle), 1);
  driver_.Step(600 / kMaxRoomDatagramsPerFrame + 2);
  EXPECT_EQ(scene->nextFreeSeat, 2);
  EXPECT_EQ(scene->joinType[2], kJoinTypeEmpty);
  DeleteUDPSocket(other);
  Screenshot("matching_server_room.png");

  // Closing the reception starts the exchange: seat 0 is played here,
  // seat 1 elsewhere, the empty seats stay unset.
  ClickThenStep(964, 580);
  EXPECT_EQ(scene->state, CScene_Matching_UDP::kServerClosed);
  driver_.Step(1);
  EXPECT_EQ(scene->state, CScene_Matching_UDP::kServerWaiting);
  EXPECT_EQ(NetworkActive, 1);
  EXPECT_EQ(SeatState[0], kSeatLocalHuman);
  EXPECT_EQ(SeatState[1], kSeatRemoteHuman);
  EXPECT_EQ(SeatState[2], kSeatNotSet);
  EXPECT_EQ(SeatState[3], kSeatNotSet);

  // The scene goes on only once the client shows its last state.
  driver_.Step(20);
  EXPECT_FALSE(Left());
  PlayerRecord client{};
  client.seat = 1;
  client.sceneId = kSceneMatching;
  client.syncStep = CScene_Matching_UDP::kClientWaiting;
  client.kind = kRecordKind;
  std::memcpy(client.name, "Guest", 5);
  SendToSelf(&client, kPlayerRecordSize);
  EXPECT_GT(driver_.StepUntil([&] { return Left(); }, 5), 0);
  EXPECT_EQ(NetworkActive, 1);
  EXPECT_GE(UdpHandle, 0);
}

TEST_F(MatchingSceneTest, AFullRoomReadsNoMoreRequests) {
  // Seats 1 and 2 taken already: the next request takes seat 3.
  PeerAddresses[1] = IPV4ADDRESS{{192, 0, 2, 11}};
  PeerAddresses[2] = IPV4ADDRESS{{192, 0, 2, 12}};
  CScene_Matching_UDP* scene = Open(kMatchingRoleServer, "Host", "0.0.0.0");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->nextFreeSeat, 3);
  ClickThenStep(512, 570);
  ASSERT_GE(UdpHandle, 0);
  SendToSelf(Request(7, "Watcher").data(), kJoinRequestSize);
  driver_.Step(1);
  EXPECT_EQ(scene->nextFreeSeat, kSeatCount);
  EXPECT_EQ(scene->joinType[3], kJoinTypeSpectator);
  const int refused = scene->refusedDatagrams;
  SendToSelf(Request(6, "Fifth").data(), kJoinRequestSize);
  driver_.Step(3);
  EXPECT_EQ(scene->refusedDatagrams, refused);
  EXPECT_EQ(CheckNetWorkRecvUDP(UdpHandle), 1);
  EXPECT_EQ(scene->state, CScene_Matching_UDP::kServerJoined);
  Screenshot("matching_server_full.png");
}

TEST_F(MatchingSceneTest, AClientPingsJoinsTakesTheServersRoomAndLeavesWithIt) {
  CScene_Matching_UDP* scene = Open(kMatchingRoleClient, "Guest", "127.0.0.1");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->state, CScene_Matching_UDP::kClientChooseServer);
  EXPECT_TRUE(SameAddress(PeerAddresses[0], kLoopback));
  // An address byte stepped up from 255 becomes 0, and back.
  PeerAddresses[0].octet[3] = 255;
  ClickThenStep(662, 100);
  EXPECT_EQ(PeerAddresses[0].octet[3], 0);
  ClickThenStep(662, 200);
  EXPECT_EQ(PeerAddresses[0].octet[3], 255);
  PeerAddresses[0] = kLoopback;
  driver_.Step(16);
  Screenshot("matching_client_choose.png");

  // Join as a player: the ping comes back from the "server" (this socket).
  ClickThenStep(800, 150);
  EXPECT_EQ(scene->joinChoice, 0);
  ASSERT_GE(UdpHandle, 0);
  driver_.Step(1);
  EXPECT_EQ(scene->state, CScene_Matching_UDP::kClientJoining);

  // The own join requests that come back are no room state; nor is one
  // from another port, or one for seat 0.
  RoomState room;
  room.recipient = 2;
  room.seats[0] = {kLoopback, kJoinTypePlayer, {'H', 'o', 's', 't'}};
  room.seats[1] = {{{192, 0, 2, 21}}, kJoinTypeSpectator, {'W', 'a', 't', 'c', 'h'}};
  room.seats[2] = {kLoopback, kJoinTypePlayer, {'G', 'u', 'e', 's', 't'}};
  uint8_t bytes[kRoomStateSize];
  BuildRoomState(room, bytes);
  const int other = MakeUDPSocket(port_ + 1);
  ASSERT_GE(other, 0);
  NetWorkSendUDP(other, kLoopback, port_, bytes, kRoomStateSize);
  DeleteUDPSocket(other);
  bytes[0] = 0;
  SendToSelf(bytes, kRoomStateSize);
  driver_.Step(3);
  EXPECT_EQ(scene->state, CScene_Matching_UDP::kClientJoining);
  EXPECT_EQ(MySeat, 0);

  BuildRoomState(room, bytes);
  SendToSelf(bytes, kRoomStateSize);
  driver_.Step(1);
  EXPECT_EQ(scene->state, CScene_Matching_UDP::kClientInRoom);
  EXPECT_EQ(MySeat, 2);
  EXPECT_TRUE(SameAddress(PeerAddresses[1], room.seats[1].address));
  EXPECT_EQ(std::string(SeatRecords[0].name), "Host");
  EXPECT_EQ(std::string(SeatRecords[1].name), "Watch");
  EXPECT_EQ(scene->joinType[3], kJoinTypeEmpty);
  driver_.Step(1);
  Screenshot("matching_client_room.png");

  // The start signal: every seat gets its state, the exchange starts.
  room.start = true;
  BuildRoomState(room, bytes);
  SendToSelf(bytes, kRoomStateSize);
  driver_.Step(2);
  EXPECT_EQ(scene->state, CScene_Matching_UDP::kClientWaiting);
  EXPECT_EQ(NetworkActive, 1);
  EXPECT_EQ(SeatState[0], kSeatRemoteHuman);
  EXPECT_EQ(SeatState[1], kSeatRemoteCpu);
  EXPECT_EQ(SeatState[2], kSeatLocalHuman);
  EXPECT_EQ(SeatState[3], kSeatNotSet);

  // It leaves once the server's record shows another scene.
  PlayerRecord server{};
  server.seat = 0;
  server.sceneId = kSceneMatching;
  server.syncStep = CScene_Matching_UDP::kServerWaiting;
  server.kind = kRecordKind;
  SendToSelf(&server, kPlayerRecordSize);
  driver_.Step(20);
  EXPECT_FALSE(Left());
  server.sceneId = kSceneCharacterSelect;
  SendToSelf(&server, kPlayerRecordSize);
  EXPECT_GT(driver_.StepUntil([&] { return Left(); }, 3), 0);
  EXPECT_EQ(NetworkActive, 1);
}

TEST_F(MatchingSceneTest, ASpectatorsOwnSeatIsPlayedByItsCpu) {
  CScene_Matching_UDP* scene = Open(kMatchingRoleClient, "Watch", "127.0.0.1");
  ASSERT_NE(scene, nullptr);
  ClickThenStep(900, 150);
  EXPECT_EQ(scene->joinChoice, 1);
  driver_.Step(1);
  SendStartingRoom({kLoopback, kJoinTypeSpectator, {'W'}});
  driver_.Step(2);
  EXPECT_EQ(scene->state, CScene_Matching_UDP::kClientWaiting);
  EXPECT_EQ(MySeat, 1);
  EXPECT_EQ(SeatState[0], kSeatRemoteHuman);
  EXPECT_EQ(SeatState[1], kSeatLocalCpu);
}

TEST_F(MatchingSceneTest, CancelAndBackCloseTheSocketAndTheErrorLeavesByBack) {
  CScene_Matching_UDP* scene = Open(kMatchingRoleClient, "Guest", "192.0.2.44");
  ASSERT_NE(scene, nullptr);
  ClickThenStep(800, 150);
  driver_.Step(5);
  EXPECT_EQ(scene->state, CScene_Matching_UDP::kClientPinging);
  ClickThenStep(700, 550);
  EXPECT_EQ(scene->state, CScene_Matching_UDP::kClientChooseServer);
  EXPECT_EQ(UdpHandle, -1);

  // A room that falls silent after the start: the error after 600 frames,
  // then back leads to the mode select.
  PeerAddresses[0] = kLoopback;
  ClickThenStep(800, 150);
  driver_.Step(1);
  ASSERT_EQ(scene->state, CScene_Matching_UDP::kClientJoining);
  SendStartingRoom({kElsewhere, kJoinTypePlayer, {'G'}});
  driver_.Step(2);
  ASSERT_EQ(scene->state, CScene_Matching_UDP::kClientWaiting);
  EXPECT_GT(driver_.StepUntil([&] { return scene->state == CScene_Matching_UDP::kCommunicationError; }, 700), 590);
  EXPECT_EQ(NetworkActive, 0);
  driver_.Step(20);
  Screenshot("matching_communication_error.png");
  ClickThenStep(60, 573);
  EXPECT_EQ(scene->state, CScene_Matching_UDP::kLeaving);
  EXPECT_GT(driver_.StepUntil([&] { return Left(); }, 40), 0);
  EXPECT_EQ(driver_.scene()->sceneId, kSceneModeSelect);
  EXPECT_EQ(UdpHandle, -1);
}

}  // namespace
