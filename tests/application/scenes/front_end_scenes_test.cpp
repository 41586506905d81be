// The title, the mode select and the debug menu, played through the driver
// with injected input; each leaves a screenshot in the build's screenshot
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "application/framework/asset_tables.h"
#include "application/framework/game_globals.h"
#include "application/rules/game_setup.h"
#include "application/scenes/scene_debug_menu.h"
#include "application/scenes/scene_mode_select.h"
#include "application/scenes/scene_title.h"
#include "application/netplay/player_record.h"
#include "runtime/runtime.h"
#include "tests/driver/game_test.h"

namespace {

// Counts exact matches of one colour value over the whole screen buffer.
int Count(const std::vector<uint32_t>& screen, uint32_t colour) {
  int n = 0;
  for (uint32_t p : screen) n += (p == colour) ? 1 : 0;
  return n;
}

TEST_F(GameTest, TheTitleLeadsToTheModeSelectInItsFrame148WithoutInput) {
  driver_.Switch(kSceneTitle);
  auto* title = dynamic_cast<CScene_Title*>(driver_.scene());
  ASSERT_NE(title, nullptr);
  // The logo fades in by 0.1 a frame: 0.9 after nine steps, then full on the tenth, when the state
  // moves from 2 to 3.
  driver_.Step(9);
  EXPECT_FLOAT_EQ(title->logoAlpha, 0.9f);
  EXPECT_EQ(title->state, 2);
  driver_.Step(1);
  EXPECT_EQ(title->state, 3);
  EXPECT_EQ(title->logoAlpha, 1.0f);
  driver_.Step(50);
  const std::vector<uint32_t> screen = driver_.StepAndReadScreen();
  ASSERT_EQ(screen.size(), static_cast<size_t>(kScreenWidth * kScreenHeight));
  ASSERT_TRUE(WriteScreenPng(ScreenshotPath("title.png"), screen, kScreenWidth, kScreenHeight));
  // White around the logos, the logos drawn at full strength.
  EXPECT_EQ(ScreenPixel(screen, 5, 5), 0xFFFFFFu);
  EXPECT_EQ(ScreenPixel(screen, 1018, 594), 0xFFFFFFu);
  // At least 10000 pixels differ from white, so the logos were drawn.
  EXPECT_LT(Count(screen, 0xFFFFFFu), kScreenWidth * kScreenHeight - 10000);

  const int more = driver_.StepUntil([&] { return dynamic_cast<CScene_ModeSelect*>(driver_.scene()) != nullptr; },
                                     200);
  // Frames so far are 9 + 1 + 50 and one more for the screenshot, 61 in all, so the switch comes
  // in frame 148.
  EXPECT_EQ(61 + more, 148);
}

TEST_F(GameTest, AClickOnTheTitleLeavesAtOnce) {
  driver_.Switch(kSceneTitle);
  auto* title = dynamic_cast<CScene_Title*>(driver_.scene());
  driver_.Click(500, 300);
  // One frame after the click the title is already leaving, its logo down to 0.1.
  driver_.Step(1);
  EXPECT_EQ(title->state, 5);
  EXPECT_FLOAT_EQ(title->logoAlpha, 0.1f);
  // Releases the button pressed by Click.
  driver_.MouseButton(1, false);
  const int frames = driver_.StepUntil([&] { return dynamic_cast<CScene_ModeSelect*>(driver_.scene()); }, 40);
  EXPECT_GT(frames, 0);
  EXPECT_LE(frames, 4);
}

// Records a failure and returns null instead of asserting, since gtest's ASSERT macros only work
// in functions returning void; callers assert on the result.
CScene_ModeSelect* OpenModeSelect(GameDriver& driver) {
  driver.Switch(kSceneModeSelect);
  auto* scene = dynamic_cast<CScene_ModeSelect*>(driver.scene());
  if (scene == nullptr) ADD_FAILURE() << "no mode select";
  return scene;
}

// A click in the next frame, let go before the one after.
TEST_F(GameTest, ModeSelectResetsTheSetUpAndTheNetworkStateAndDrawsItsMenu) {
  // Non-default values set before opening show which ones the mode select resets: the board kinds,
  // rule switches, protagonist and seat characters go back, while the first seat and special card
  // stay.
  GameSetup.boardKinds[8] = 3;
  GameSetup.ruleSwitches[0] = 0;
  GameSetup.protagonistKind = 2;
  GameSetup.seatCharacters[3] = 6;
  GameSetup.firstSeat = 3;
  GameSetup.specialCardKind = 7;
  // Network state that opening the mode select clears as well.
  SeatState[2] = kSeatRemoteHuman;
  UdpPort = 4000;
  PeerAddresses[1] = IPV4ADDRESS{{10, 0, 0, 2}};
  SeatRecords[1].command = 9;
  CScene_ModeSelect* scene = OpenModeSelect(driver_);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(GameSetup.boardKinds[8], kStandardBoardKinds[8]);
  EXPECT_EQ(GameSetup.ruleSwitches[0], 1);
  EXPECT_EQ(GameSetup.protagonistKind, 1);
  EXPECT_EQ(GameSetup.seatCharacters[3], 0);
  EXPECT_EQ(GameSetup.firstSeat, 3);
  EXPECT_EQ(GameSetup.specialCardKind, 7);
  EXPECT_EQ(SeatState[2], kSeatNotSet);
  EXPECT_EQ(UdpPort, kDefaultUdpPort);
  EXPECT_EQ(UdpHandle, -1);
  EXPECT_EQ(PeerAddresses[1].octet[0], 0);
  EXPECT_EQ(SeatRecords[1].command, 0);
  EXPECT_EQ(scene->sceneId, kSceneModeSelect);
  // The last mode button, at 854,537, is the one clicked later to end the program.
  EXPECT_EQ(scene->modeButtons[3].x, 854);
  EXPECT_EQ(scene->modeButtons[3].y, 537);
  // The menu music plays, and is not started again by a new mode select.
  EXPECT_EQ(CheckMusic(), 1);

  // Seventeen frames bring the fade to its full level, and the mode buttons are only clicked after
  // this.
  driver_.Step(17);
  EXPECT_EQ(scene->fadeLevel, kFadeLevelFull);
  const std::vector<uint32_t> screen = driver_.StepAndReadScreen();
  ASSERT_FALSE(screen.empty());
  ASSERT_TRUE(WriteScreenPng(ScreenshotPath("mode_select.png"), screen, kScreenWidth, kScreenHeight));
  // Each band carries its label: the band's middle is not one colour.
  for (const CButton& b : scene->modeButtons) {
    std::vector<uint32_t> seen;
    // Samples 61 pixels across 120 pixels of the band's middle row; more than three distinct
    // colours mean a label is drawn on it.
    for (int x = b.x - 60; x <= b.x + 60; x += 2) seen.push_back(ScreenPixel(screen, x, b.y));
    std::sort(seen.begin(), seen.end());
    EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 3) << b.x;
  }
}

TEST_F(GameTest, ModeSelectClicksDuringTheFadeAreIgnoredAndEachModeLeadsOn) {
  CScene_ModeSelect* scene = OpenModeSelect(driver_);
  ASSERT_NE(scene, nullptr);
  // A click while the scene is still fading leaves it in state 1.
  driver_.ClickAndRelease(944, 342);
  EXPECT_EQ(scene->state, 1);
  driver_.Step(17);

  struct Choice {
    int button;
    int next;
    int param;
  };
  // Button 0 goes to the character select with parameter 0, and buttons 1 and 2 both go to
  // matching, told apart by parameters 1 and 2.
  const Choice choices[] = {{0, kSceneCharacterSelect, 0}, {1, kSceneMatching, 1}, {2, kSceneMatching, 2}};
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.button);
    scene = OpenModeSelect(driver_);
    driver_.Step(17);
    driver_.ClickAndRelease(scene->modeButtons[c.button].x + 100, scene->modeButtons[c.button].y + 15);
    // The click sets state 2 plus the button index, and the next frame records the target and
    // moves to state 6.
    EXPECT_EQ(scene->state, 2 + c.button);
    driver_.Step(1);
    EXPECT_EQ(scene->nextScene, c.next);
    EXPECT_EQ(scene->nextParam, c.param);
    EXPECT_EQ(scene->state, 6);
    if (c.button == 0) {
      EXPECT_EQ(SeatState[0], kSeatLocalHuman);
    }
    const int frames = driver_.StepUntil([&] { return driver_.scene() != scene; }, 40);
    EXPECT_EQ(frames, 18);
  }

  // The last button ends the program once the screen has faded.
  scene = OpenModeSelect(driver_);
  driver_.Step(17);
  driver_.ClickAndRelease(854, 537);
  // Ending takes 19 frames, one more than the 18 a scene change takes above.
  EXPECT_EQ(driver_.Step(40), 19);
  EXPECT_TRUE(driver_.ended());
}

TEST_F(GameTest, ModeSelectTheMusicButtonWorksDuringTheFadeAndShowsTheMusicState) {
  CScene_ModeSelect* scene = OpenModeSelect(driver_);
  ASSERT_NE(scene, nullptr);
  BgmVolume = BgmVolumeMirror = kBgmVolumeOn;
  // The music button at 984,580 toggles both volume variables, its label and its image before the
  // fade has finished.
  driver_.ClickAndRelease(984, 580);
  EXPECT_EQ(BgmVolume, kBgmVolumeOff);
  EXPECT_EQ(BgmVolumeMirror, kBgmVolumeOff);
  EXPECT_EQ(std::u16string(scene->soundButton.label), u"---");
  EXPECT_EQ(scene->soundButton.imageNormal, 301);
  driver_.Step(1);
  driver_.ClickAndRelease(984, 580);
  EXPECT_EQ(BgmVolume, kBgmVolumeOn);
  EXPECT_EQ(std::u16string(scene->soundButton.label), u"BGM");
  EXPECT_EQ(scene->soundButton.imageNormal, 300);
  EXPECT_LT(scene->fadeLevel, kFadeLevelFull);
}

TEST_F(GameTest, TheDebugMenuMovesItsCursorAndStartsTheChosenSceneAtOnce) {
  driver_.Switch(kSceneDebugMenu);
  auto* menu = dynamic_cast<CScene_DebugMenu*>(driver_.scene());
  ASSERT_NE(menu, nullptr);
  // The menu draws at the brightness it finds.
  SetDrawBright(255, 255, 255);
  EXPECT_EQ(CheckMusic(), 0);
  driver_.Step(1);
  EXPECT_EQ(menu->state, 1);
  // Down cycles through five entries, states 1 to 5, wrapping from 5 to 1; Up from 1 wraps to 5.
  for (int i = 0; i < 5; ++i) {
    driver_.TapKey(kKeyDown);
    EXPECT_EQ(menu->state, (i + 1) % 5 + 1);
  }
  driver_.TapKey(kKeyUp);
  EXPECT_EQ(menu->state, 5);
  driver_.TapKey(kKeyDown);
  driver_.TapKey(kKeyDown);
  // From 5, two Downs pass 1 and land on entry 2.
  EXPECT_EQ(menu->state, 2);

  const std::vector<uint32_t> screen = driver_.StepAndReadScreen();
  ASSERT_FALSE(screen.empty());
  ASSERT_TRUE(WriteScreenPng(ScreenshotPath("debug_menu.png"), screen, kScreenWidth, kScreenHeight));
  // The header in white, the entry under the cursor in yellow, the others
  // in grey, nothing else.
  int white = 0, yellow = 0, grey = 0;
  // The yellow band, rows 64 to 79, is where entry 2 under the cursor is expected, and grey is
  // counted from row 48 down.
  for (int y = 0; y < 140; ++y) {
    for (int x = 0; x < 400; ++x) {
      const uint32_t p = ScreenPixel(screen, x, y);
      white += (y < 30 && p == 0xFFFFFFu) ? 1 : 0;
      yellow += (y >= 64 && y < 80 && p == 0xFFFF00u) ? 1 : 0;
      grey += (y >= 48 && p == 0x808080u) ? 1 : 0;
    }
  }
  EXPECT_GT(white, 100);
  EXPECT_GT(yellow, 30);
  EXPECT_GT(grey, 100);

  // Return starts the title at the end of the same frame, without a fade.
  driver_.Key(kKeyReturn, true);
  driver_.Step(1);
  EXPECT_NE(dynamic_cast<CScene_Title*>(driver_.scene()), nullptr);
  // Return is released and one more frame runs, so the key press ends inside the title.
  driver_.Key(kKeyReturn, false);
  driver_.Step(1);
}

}  // namespace
