// Leaving network play: the game's socket is closed (its port can be bound
// again) and every value of network play is back at its start value, so
// that a machine back from a finished or broken network game starts its
// next game as it started the first.
#include <gtest/gtest.h>

#include <cstring>

#include "application/scenes/scene_character_select.h"
#include "application/scenes/scene_mode_select.h"
#include "application/netplay/player_record.h"
#include "tests/driver/game_test.h"
#include "tests/support/game_socket.h"

namespace {

// Seat 1 of a room whose server fell silent: the room passed to seat 1,
// which plays the server's seat and the empty one; a game was played.
void BeAfterANetworkGame() {
  MySeat = 1;
  RoomOwner = 1;
  SeatState[0] = kSeatLocalCpu;
  SeatState[1] = kSeatLocalHuman;
  SeatState[2] = kSeatRemoteHuman;
  SeatState[3] = kSeatLocalCpu;
  PeerAddresses[0] = IPV4ADDRESS{{192, 0, 2, 1}};
  PeerAddresses[2] = IPV4ADDRESS{{192, 0, 2, 3}};
  SeatRecords[2].sceneId = kSceneGame;
  SeatRecords[2].command = 7;
  SeatStepTrails[2].Add(14);
  SeatEchoes[2].seats.set(1);
  NetworkActive = 1;
  RoomGamesPlayed = 1;
}

TEST_F(GameTest, LeavingNetworkPlayClosesTheSocketAndPutsEveryValueBackToItsStart) {
  ASSERT_TRUE(OpenGameSocket(22800));
  const int port = UdpPort;
  BeAfterANetworkGame();
  LeaveNetworkPlay();
  EXPECT_EQ(UdpHandle, -1);
  EXPECT_EQ(UdpPort, kDefaultUdpPort);
  EXPECT_EQ(MySeat, 0);
  EXPECT_EQ(RoomOwner, 0);
  EXPECT_EQ(NetworkActive, 0);
  EXPECT_EQ(RoomGamesPlayed, 0);
  for (int s = 0; s < kSeatCount; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(SeatState[s], kSeatNotSet);
    EXPECT_TRUE(IsNoAddress(PeerAddresses[s]));
    const PlayerRecord zero = {};
    EXPECT_EQ(std::memcmp(&SeatRecords[s], &zero, sizeof(zero)), 0);
    EXPECT_FALSE(SeatStepTrails[s].any());
    EXPECT_FALSE(SeatEchoes[s].seats.any());
  }
  // The port is free: a new room can open on it.
  const int again = MakeUDPSocket(port);
  EXPECT_GE(again, 0);
  if (again >= 0) DeleteUDPSocket(again);
  // Nothing left to close: leaving twice is harmless.
  LeaveNetworkPlay();
  EXPECT_EQ(UdpHandle, -1);
}

// Back in the mode select from that game, one player's game plays every
// seat on this machine: this machine is seat 0 and owns the game, and the
// character select gives it the CPU seats (a machine that kept seat 1
// made them another machine's and waited for ever).
TEST_F(GameTest, AfterANetworkGameTheModeSelectStartsAOnePlayerGameAsTheFirst) {
  ASSERT_TRUE(OpenGameSocket(22800));
  BeAfterANetworkGame();
  driver_.Switch(kSceneModeSelect);
  auto* menu = dynamic_cast<CScene_ModeSelect*>(driver_.scene());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(UdpHandle, -1);
  EXPECT_EQ(MySeat, 0);
  EXPECT_EQ(NetworkActive, 0);
  driver_.Step(17);
  driver_.ClickAndRelease(menu->modeButtons[0].x, menu->modeButtons[0].y);
  ASSERT_GT(driver_.StepUntil([&] { return driver_.scene()->sceneId == kSceneCharacterSelect; }, 40), 0);
  auto* select = dynamic_cast<CScene_CharacterSelect*>(driver_.scene());
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->mySeat, 0);
  EXPECT_EQ(select->subState, 0);
  EXPECT_EQ(SeatState[0], kSeatLocalHuman);
  for (int s = 1; s < kSeatCount; ++s) EXPECT_EQ(SeatState[s], kSeatLocalCpu) << s;
  ResetNetworkGlobals();
}

}  // namespace
