// Silent seats in a network game, frame by frame: a client that hears
// nobody reports the error after 600 frames; a silent room owner is replaced
// after 720, and the new owner's machine gives silent seats to its CPU; a
// machine that hears the owner's seat from the new owner's machine hands the
// room over too.
#include <gtest/gtest.h>

#include "application/netplay/player_record.h"
#include "tests/driver/game_test.h"
#include "tests/support/game_socket.h"

namespace {

// I play seat 1 in a room owned by seat 0; no datagram ever arrives.
ProbeScene* SilentRoom(GameDriver& driver, int seat2, int seat3) {
  auto* scene = new ProbeScene;
  driver.Switch(scene);
  ResetNetworkGlobals();
  MySeat = 1;
  scene->mySeat = 1;
  SeatState[0] = kSeatRemoteHuman;
  SeatState[1] = kSeatLocalHuman;
  SeatState[2] = seat2;
  SeatState[3] = seat3;
  PeerAddresses[0] = IPV4ADDRESS{{192, 0, 2, 1}};
  NetworkActive = 1;
  return scene;
}

TEST_F(GameTest, AClientThatHearsNobodyReportsTheErrorAfterSixHundredFrames) {
  ProbeScene* scene = SilentRoom(driver_, kSeatNotSet, kSeatNotSet);
  driver_.Step(600);
  EXPECT_EQ(NetworkActive, 1);
  EXPECT_EQ(scene->silenceCounters[1], 600);
  driver_.Step(1);
  EXPECT_EQ(NetworkActive, 0);
  EXPECT_EQ(scene->state, 0);
  EXPECT_EQ(scene->fadeStep, kFadeStepIn);
  EXPECT_EQ(SeatState[0], kSeatRemoteHuman);
  // The error's window is drawn over the scene from then on.
  const std::vector<uint32_t> screen = driver_.StepAndReadScreen();
  ASSERT_FALSE(screen.empty());
  EXPECT_NE(ScreenPixel(screen, 512, 300), 0u);
  ResetNetworkGlobals();
}

TEST_F(GameTest, ASilentOwnerIsReplacedAndTheNewOwnerTakesSilentSeatsOver) {
  // My CPU seat keeps my own counter at 0, so no error comes first.
  ProbeScene* scene = SilentRoom(driver_, kSeatLocalCpu, kSeatRemoteCpu);
  driver_.Step(720);
  EXPECT_EQ(scene->subState, 0);
  EXPECT_EQ(scene->silenceCounters[1], 0);
  driver_.Step(1);
  // I am the next seat: the old owner's seat is played here by the CPU.
  // The room keeps its new owner for the scenes that follow.
  EXPECT_EQ(scene->subState, 1);
  EXPECT_EQ(RoomOwner, 1);
  EXPECT_EQ(SeatState[0], kSeatLocalCpu);
  EXPECT_EQ(SeatState[3], kSeatRemoteCpu);
  EXPECT_EQ(scene->silenceCounters[3], 0);
  EXPECT_EQ(NetworkActive, 1);
  driver_.Step(720);
  EXPECT_EQ(SeatState[3], kSeatRemoteCpu);
  driver_.Step(1);
  // The last remote seat is mine now: the game goes on locally.
  EXPECT_EQ(SeatState[3], kSeatLocalCpu);
  EXPECT_EQ(NetworkActive, 0);
  EXPECT_EQ(scene->state, 1);
  ResetNetworkGlobals();
}

// Seat 1's machine took the room over from the silent server before this
// machine (seat 2) counted the server silent, and sends the server's seat
// now: a record of the owner's seat from seat 1's address hands the room to
// seat 1 here too. The records of any other seat from there, or of the
// owner's seat from the owner's own address, change nothing.
TEST_F(GameTest, ARecordOfTheOwnersSeatFromAnotherSeatsMachineHandsTheRoomToIt) {
  auto* scene = new ProbeScene;
  driver_.Switch(scene);
  ResetNetworkGlobals();
  ASSERT_TRUE(OpenGameSocket(23800));
  const IPV4ADDRESS loopback = {{127, 0, 0, 1}};
  MySeat = 2;
  scene->mySeat = 2;
  SeatState[0] = kSeatRemoteHuman;
  SeatState[1] = kSeatRemoteHuman;
  SeatState[2] = kSeatLocalHuman;
  SeatState[3] = kSeatRemoteCpu;
  // The game's own socket stands in for the machine it hears.
  PeerAddresses[0] = IPV4ADDRESS{{192, 0, 2, 1}};
  PeerAddresses[1] = loopback;
  NetworkActive = 1;
  const auto send = [&](int seat) {
    PlayerRecord record = {};
    record.seat = static_cast<uint8_t>(seat);
    record.kind = kRecordKind;
    ASSERT_EQ(NetWorkSendUDP(UdpHandle, loopback, UdpPort, &record, kPlayerRecordSize), kPlayerRecordSize);
  };
  send(1);
  send(3);
  driver_.Step(1);
  EXPECT_EQ(scene->subState, 0);
  PeerAddresses[0] = loopback;  // the owner's own machine
  send(0);
  driver_.Step(1);
  EXPECT_EQ(scene->subState, 0);
  EXPECT_EQ(SeatState[0], kSeatRemoteHuman);

  PeerAddresses[0] = IPV4ADDRESS{{192, 0, 2, 1}};
  scene->silenceCounters[3] = 300;
  send(0);
  driver_.Step(1);
  EXPECT_EQ(scene->subState, 1);
  EXPECT_EQ(RoomOwner, 1);
  EXPECT_EQ(SeatState[0], kSeatRemoteCpu);
  EXPECT_EQ(SeatState[1], kSeatRemoteHuman);
  EXPECT_LT(scene->silenceCounters[3], 300);
  NetworkActive = 0;
  DeleteUDPSocket(UdpHandle);
  UdpHandle = -1;
  ResetNetworkGlobals();
}

}  // namespace
