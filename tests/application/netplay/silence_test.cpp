// Silent seats in a network game, frame by frame: a client that hears
// nobody reports the error after 600 frames; a silent room owner is replaced
// after 720, and the new owner's machine gives silent seats to its CPU.
#include <gtest/gtest.h>

#include "application/netplay/player_record.h"
#include "tests/driver/game_test.h"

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
  EXPECT_NE(screen[300 * kScreenWidth + 512], 0u);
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
  EXPECT_EQ(scene->subState, 1);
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

}  // namespace
