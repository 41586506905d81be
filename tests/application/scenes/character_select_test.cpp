// The character select through the driver: single play with its choices for
// the CPU seats, release and coming back; the owner's machine with a remote
// player; a remote player's machine following the owner's record; a room
// whose owner moved on, and machines leaving a room. Values from another
// machine outside 0..6 are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/rules/game_setup.h"
#include "application/framework/message_table.h"
#include "application/scenes/scene_character_select.h"
#include "application/netplay/player_record.h"
#include "tests/driver/game_test.h"

namespace {

class CharacterSelectTest : public GameTest {
 protected:
  void TearDown() override {
    ResetNetworkGlobals();
    ResetGameSetupToStandard();
  }

  // Seat states as the mode select or the matching scene leave them, then
  // the scene, faded in.
  CScene_CharacterSelect* Open(int mySeat, std::vector<int> states, int owner = 0) {
    ResetNetworkGlobals();
    MySeat = mySeat;
    RoomOwner = owner;
    for (int s = 0; s < kSeatCount; ++s) SeatState[s] = states[s];
    driver_.Switch(kSceneCharacterSelect);
    auto* scene = dynamic_cast<CScene_CharacterSelect*>(driver_.scene());
    if (scene == nullptr) ADD_FAILURE() << "no character select";
    driver_.Step(17);
    return scene;
  }

  void ClickCharacter(CScene_CharacterSelect* scene, int character) {
    const CButton& b = scene->characterButtons[character - 1];
    driver_.ClickAndRelease(b.x, b.y);
    driver_.Step(1);
  }

  static std::vector<int> Characters() {
    return {GameSetup.seatCharacters[0], GameSetup.seatCharacters[1], GameSetup.seatCharacters[2],
            GameSetup.seatCharacters[3]};
  }
};

TEST_F(CharacterSelectTest, SinglePlayChoosesForEverySeatReleasesTheLastAndGoesOnToTheSetting) {
  CScene_CharacterSelect* scene = Open(0, {kSeatLocalHuman, kSeatNotSet, kSeatNotSet, kSeatNotSet});
  ASSERT_NE(scene, nullptr);
  // Seats nobody took are the owner's CPU seats.
  EXPECT_EQ(SeatState[1], kSeatLocalCpu);
  EXPECT_EQ(SeatState[3], kSeatLocalCpu);
  EXPECT_EQ(scene->fadeLevel, kFadeLevelFull);
  EXPECT_EQ(scene->state, CScene_CharacterSelect::kChoosing);
  EXPECT_EQ(scene->currentSeat, 0);
  EXPECT_FALSE(scene->nextButton.enabled);

  // Hovering shows the character's name and description; away, the prompt.
  driver_.MoveMouse(scene->characterButtons[2].x, scene->characterButtons[2].y);
  driver_.Step(1);
  EXPECT_EQ(std::u16string(scene->messageWindow.heading), Message(kCharacterNameBase + 3));
  EXPECT_EQ(std::u16string(scene->messageWindow.message), Message(kCharacterEpithetBase + 3));
  driver_.MoveMouse(900, 200);
  driver_.Step(1);
  EXPECT_EQ(std::u16string(scene->messageWindow.heading), u"");
  EXPECT_EQ(std::u16string(scene->messageWindow.message), Message(19));

  ClickCharacter(scene, 3);
  EXPECT_EQ(Characters(), (std::vector<int>{3, 0, 0, 0}));
  EXPECT_EQ(scene->currentSeat, 1);
  EXPECT_EQ(scene->state, CScene_CharacterSelect::kChoosing);
  EXPECT_FALSE(scene->characterButtons[2].enabled);
  // A held character cannot be taken again.
  ClickCharacter(scene, 3);
  EXPECT_EQ(Characters(), (std::vector<int>{3, 0, 0, 0}));
  EXPECT_EQ(scene->currentSeat, 1);

  driver_.MoveMouse(scene->characterButtons[4].x, scene->characterButtons[4].y);
  driver_.Step(2);
  ASSERT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("character_select.png")));

  ClickCharacter(scene, 1);
  ClickCharacter(scene, 6);
  ClickCharacter(scene, 2);
  EXPECT_EQ(Characters(), (std::vector<int>{3, 1, 6, 2}));
  EXPECT_EQ(scene->currentSeat, kSeatCount);
  EXPECT_TRUE(scene->nextButton.enabled);
  EXPECT_EQ(std::u16string(scene->messageWindow.message), Message(26));
  EXPECT_TRUE(scene->messageWindow.shown());
  // The owner publishes every seat's character in its own record.
  EXPECT_EQ(SeatRecords[0].command, CScene_CharacterSelect::kCommandChoice);
  EXPECT_EQ(SeatRecords[0].args[2], 6);
  ASSERT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("character_select_done.png")));

  // Release frees the highest seat with a character, not necessarily mine.
  driver_.ClickAndRelease(scene->releaseButton.x, scene->releaseButton.y);
  driver_.Step(1);
  EXPECT_EQ(Characters(), (std::vector<int>{3, 1, 6, 0}));
  EXPECT_EQ(scene->currentSeat, 3);
  EXPECT_EQ(scene->state, CScene_CharacterSelect::kChoosing);
  EXPECT_TRUE(scene->characterButtons[1].enabled);
  ClickCharacter(scene, 5);
  EXPECT_EQ(Characters(), (std::vector<int>{3, 1, 6, 5}));

  driver_.ClickAndRelease(scene->nextButton.x, scene->nextButton.y);
  EXPECT_EQ(scene->state, CScene_CharacterSelect::kLeaving);
  // Once leaving, the release button no longer stops the fade halfway.
  driver_.ClickAndRelease(scene->releaseButton.x, scene->releaseButton.y);
  EXPECT_EQ(scene->state, CScene_CharacterSelect::kLeaving);
  EXPECT_EQ(GameSetup.seatCharacters[3], 5);
  EXPECT_EQ(scene->nextScene, kSceneSetting);
  EXPECT_GT(driver_.StepUntil([&] { return driver_.scene() != scene; }, 40), 0);
}

TEST_F(CharacterSelectTest, ComingBackOpensChosenWithMyCharacterAndTheBackButtonLeadsToTheModeSelect) {
  GameSetup.seatCharacters[0] = 4;
  GameSetup.seatCharacters[1] = 2;
  GameSetup.seatCharacters[2] = 1;
  GameSetup.seatCharacters[3] = 6;
  CScene_CharacterSelect* scene = Open(0, {kSeatLocalHuman, kSeatLocalCpu, kSeatLocalCpu, kSeatLocalCpu});
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->state, CScene_CharacterSelect::kChosen);
  EXPECT_TRUE(scene->nextButton.enabled);
  EXPECT_EQ(std::u16string(scene->messageWindow.message), Message(26));

  driver_.ClickAndRelease(scene->backButton.x, scene->backButton.y);
  EXPECT_EQ(scene->state, CScene_CharacterSelect::kLeaving);
  EXPECT_EQ(scene->nextScene, kSceneModeSelect);
  driver_.StepUntil([&] { return driver_.scene() != scene; }, 40);
  EXPECT_EQ(driver_.scene()->sceneId, kSceneModeSelect);
  // The mode select's defaults clear the characters.
  EXPECT_EQ(Characters(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(CharacterSelectTest, TheOwnerWaitsForARemotePlayerAndRefusesCharactersOutsideTheList) {
  CScene_CharacterSelect* scene = Open(0, {kSeatLocalHuman, kSeatNotSet, kSeatRemoteHuman, kSeatNotSet});
  ASSERT_NE(scene, nullptr);
  ClickCharacter(scene, 2);
  EXPECT_EQ(GameSetup.seatCharacters[0], 2);
  // A human seat without a character holds the owner back from the CPU seats.
  driver_.Step(3);
  EXPECT_EQ(scene->state, CScene_CharacterSelect::kChosen);
  EXPECT_EQ(scene->allHumansChosen, 0);

  for (int bad : {7, 9, 200, 255}) {
    SCOPED_TRACE(bad);
    SeatRecords[2].command = CScene_CharacterSelect::kCommandChoice;
    SeatRecords[2].args[2] = static_cast<uint8_t>(bad);
    driver_.Step(1);
    EXPECT_EQ(GameSetup.seatCharacters[2], 0);
    EXPECT_EQ(SeatRecords[0].args[2], 0);
  }
  SeatRecords[2].args[2] = 5;
  driver_.Step(2);
  EXPECT_EQ(GameSetup.seatCharacters[2], 5);
  EXPECT_EQ(SeatRecords[0].args[2], 5);
  EXPECT_FALSE(scene->characterButtons[4].enabled);
  // Now the owner goes on with the CPU seats.
  EXPECT_EQ(scene->state, CScene_CharacterSelect::kChoosing);
  EXPECT_EQ(scene->currentSeat, 1);
  ClickCharacter(scene, 1);
  ClickCharacter(scene, 3);
  EXPECT_EQ(Characters(), (std::vector<int>{2, 1, 5, 3}));
  // The remote player's release frees its seat on the owner's machine.
  SeatRecords[2].args[2] = 0;
  driver_.Step(1);
  EXPECT_EQ(GameSetup.seatCharacters[2], 0);
  EXPECT_FALSE(scene->nextButton.enabled);
}

TEST_F(CharacterSelectTest, ARemotePlayersMachineChoosesForItsSeatAndFollowsTheOwnersRecord) {
  CScene_CharacterSelect* scene = Open(1, {kSeatRemoteHuman, kSeatLocalHuman, kSeatNotSet, kSeatNotSet});
  ASSERT_NE(scene, nullptr);
  NetworkActive = 1;
  EXPECT_EQ(SeatState[2], kSeatRemoteCpu);
  EXPECT_EQ(scene->currentSeat, 1);
  ClickCharacter(scene, 4);
  // The choice goes to the owner; the seat takes it when the owner says so.
  EXPECT_EQ(SeatRecords[1].command, CScene_CharacterSelect::kCommandChoice);
  EXPECT_EQ(SeatRecords[1].args[1], 4);
  EXPECT_EQ(GameSetup.seatCharacters[1], 0);
  EXPECT_EQ(scene->state, CScene_CharacterSelect::kChosen);
  EXPECT_EQ(scene->currentSeat, 1);

  PlayerRecord& owner = SeatRecords[0];
  // A record of the owner's previous scene is not read.
  owner.sceneId = kSceneMatching;
  owner.command = CScene_CharacterSelect::kCommandChoice;
  owner.args[0] = 2;
  owner.args[1] = 4;
  driver_.Step(1);
  EXPECT_EQ(Characters(), (std::vector<int>{0, 0, 0, 0}));

  owner.sceneId = kSceneCharacterSelect;
  owner.args[2] = 9;    // refused
  owner.args[3] = 250;  // refused
  driver_.Step(1);
  EXPECT_EQ(Characters(), (std::vector<int>{2, 4, 0, 0}));
  owner.args[2] = 3;
  owner.args[3] = 6;
  driver_.Step(1);
  EXPECT_EQ(Characters(), (std::vector<int>{2, 4, 3, 6}));

  // Neither the back nor the next button is drawn or handled here.
  driver_.ClickAndRelease(scene->backButton.x, scene->backButton.y);
  driver_.ClickAndRelease(scene->nextButton.x, scene->nextButton.y);
  EXPECT_EQ(scene->state, CScene_CharacterSelect::kChosen);

  // The owner leaves: this machine fades out and goes on once the owner's
  // record shows the next scene.
  owner.syncStep = CScene_CharacterSelect::kLeaving;
  driver_.Step(1);
  EXPECT_EQ(scene->state, CScene_CharacterSelect::kLeaving);
  const int64_t generation = driver_.sceneGeneration();
  driver_.Step(30);
  EXPECT_EQ(driver_.sceneGeneration(), generation);
  owner.sceneId = kSceneSetting;
  driver_.Step(1);
  EXPECT_EQ(driver_.sceneGeneration(), generation + 1);
}

// The room passed to seat 1 when the server fell silent, and a game has
// been played to its end: seat 1's machine owns the next character select
// (it plays the server's seat and the empty one) and goes on from it.
TEST_F(CharacterSelectTest, AfterAHandOverTheNewOwnerGoesOn) {
  for (int s = 0; s < kSeatCount; ++s) GameSetup.seatCharacters[s] = s + 1;
  CScene_CharacterSelect* scene = Open(1, {kSeatLocalCpu, kSeatLocalHuman, kSeatRemoteHuman, kSeatLocalCpu}, 1);
  ASSERT_NE(scene, nullptr);
  NetworkActive = 1;
  EXPECT_EQ(scene->subState, 1);
  EXPECT_EQ(scene->state, CScene_CharacterSelect::kChosen);
  EXPECT_EQ(scene->currentSeat, kSeatCount);
  EXPECT_TRUE(scene->nextButton.enabled);
  // This machine publishes the characters as the owner.
  EXPECT_EQ(SeatRecords[1].command, CScene_CharacterSelect::kCommandChoice);
  EXPECT_EQ(SeatRecords[1].args[3], 4);
  ASSERT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("character_select_after_hand_over.png")));
  driver_.ClickAndRelease(scene->nextButton.x, scene->nextButton.y);
  EXPECT_EQ(scene->state, CScene_CharacterSelect::kLeaving);
}

// Once a game of the room has been played to its end, a machine that does
// not own the room may leave it too: the back button is drawn and taken
// there, and the machine goes without waiting for anybody, while the
// owner's record that leads the room on to the setting no longer takes it
// along.
TEST_F(CharacterSelectTest, AfterAGameOfTheRoomAnyMachineMayLeaveIt) {
  for (int s = 0; s < kSeatCount; ++s) GameSetup.seatCharacters[s] = s + 1;
  CScene_CharacterSelect* scene = Open(2, {kSeatRemoteCpu, kSeatRemoteHuman, kSeatLocalHuman, kSeatRemoteCpu}, 1);
  ASSERT_NE(scene, nullptr);
  NetworkActive = 1;
  RoomGamesPlayed = 1;
  ASSERT_TRUE(driver_.StepAndSaveScreenshot(ScreenshotPath("character_select_leaving_a_room.png")));
  driver_.ClickAndRelease(scene->backButton.x, scene->backButton.y);
  EXPECT_EQ(scene->state, CScene_CharacterSelect::kLeavingRoom);
  EXPECT_EQ(scene->nextScene, kSceneModeSelect);
  PlayerRecord& owner = SeatRecords[1];
  owner.sceneId = kSceneCharacterSelect;
  owner.syncStep = CScene_CharacterSelect::kLeaving;
  driver_.Step(1);
  EXPECT_EQ(scene->state, CScene_CharacterSelect::kLeavingRoom);
  EXPECT_GT(driver_.StepUntil([&] { return driver_.scene() != scene; }, 40), 0);
  EXPECT_EQ(driver_.scene()->sceneId, kSceneModeSelect);
  EXPECT_EQ(NetworkActive, 0);
  EXPECT_EQ(MySeat, 0);
}

// After the communication error a machine that is not the owner follows
// no more of the owner's last record, and leaves by the back button.
TEST_F(CharacterSelectTest, AfterTheCommunicationErrorTheBackButtonLeavesAtOnce) {
  CScene_CharacterSelect* scene = Open(2, {kSeatRemoteHuman, kSeatRemoteHuman, kSeatLocalHuman, kSeatRemoteCpu});
  ASSERT_NE(scene, nullptr);
  scene->state = 0;  // as the exchange leaves it
  SeatRecords[0].sceneId = kSceneCharacterSelect;
  SeatRecords[0].syncStep = CScene_CharacterSelect::kLeaving;
  driver_.Step(2);
  EXPECT_EQ(scene->state, 0);
  driver_.ClickAndRelease(scene->backButton.x, scene->backButton.y);
  EXPECT_EQ(scene->state, CScene_CharacterSelect::kLeavingRoom);
  EXPECT_GT(driver_.StepUntil([&] { return driver_.scene() != scene; }, 40), 0);
  EXPECT_EQ(driver_.scene()->sceneId, kSceneModeSelect);
}

}  // namespace
