// The animation and effect viewers, reached from the debug menu and played
// with injected keys over the example files shipped beside the program, and
// over lists prepared in a temporary directory. Screenshots go to the
// build's screenshot folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "application/framework/game_globals.h"
#include "application/scenes/scene_debug_menu.h"
#include "application/scenes/scene_tool_anime.h"
#include "application/scenes/scene_tool_effect.h"
#include "runtime/runtime.h"
#include "tests/driver/game_test.h"
#include "tests/support/scratch_directory.h"

namespace {

// Full brightness and no blending, whatever the scene before left: the
// viewers and the prototype draw in the state they find.
void PlainDrawState() {
  SetDrawBright(255, 255, 255);
  SetDrawBlendMode(kBlendModeNone, 255);
  DrawAlphaCache = 1.0f;
}

int CountIn(const std::vector<uint32_t>& screen, int left, int top, int right, int bottom, uint32_t colour) {
  int n = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) n += ScreenPixel(screen, x, y) == colour ? 1 : 0;
  }
  return n;
}

int LitIn(const std::vector<uint32_t>& screen, int left, int top, int right, int bottom) {
  return (right - left) * (bottom - top) - CountIn(screen, left, top, right, bottom, 0);
}

// Opens the debug menu's entry (1..5) with the keys, as a developer does.
CScene* OpenFromDebugMenu(GameDriver& driver, int entry) {
  driver.Switch(kSceneDebugMenu);
  driver.Step(1);
  for (int i = 1; i < entry; ++i) driver.TapKey(kKeyDown);
  driver.TapKey(kKeyReturn);
  return driver.scene();
}

// A prepared list's directory as the viewers take it: with a closing "/".
std::string Folder(const ScratchDirectory& directory) { return directory.path().string() + "/"; }

std::string DefinitionFile(const std::string& picture, const std::string& body) {
  std::string text = "label\n" + picture + "\nw\n128\nn\n4\nh\n128\nd\n1\n";
  for (int line = 11; line <= 20; ++line) text += "\n";
  return text + body;
}

// The viewer scene (of the driver) re-pointed at a prepared directory.
template <typename Viewer>
Viewer* ViewerOver(GameDriver& driver, int sceneId, const std::string& directory) {
  driver.Switch(sceneId);
  auto* viewer = dynamic_cast<Viewer*>(driver.scene());
  if (viewer == nullptr) return nullptr;
  std::snprintf(viewer->directory, sizeof viewer->directory, "%s", directory.c_str());
  viewer->Init();
  return viewer;
}

TEST_F(GameTest, TheAnimationViewerListsTheShippedFilesAndPlaysOne) {
  auto* viewer = dynamic_cast<CScene_ToolAnime*>(OpenFromDebugMenu(driver_, 4));
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->sceneId, kSceneToolAnime);
  EXPECT_STREQ(viewer->directory, "Tool/Anime/");
  ASSERT_GE(viewer->fileCount, 2);
  for (int i = 0; i < viewer->fileCount; ++i) EXPECT_EQ(viewer->valid[i], 1) << viewer->filePaths[i];
  EXPECT_STREQ(viewer->filePaths[0], "Tool/Anime/bomb.txt");

  PlainDrawState();
  driver_.TapKey(kKeyDown);
  EXPECT_EQ(viewer->cursor, 1);
  std::vector<uint32_t> screen = driver_.StepAndReadScreen();
  ASSERT_TRUE(WriteScreenPng(ScreenshotPath("tool_anime_list.png"), screen, kScreenWidth, kScreenHeight));
  // The header in white, the selected row in yellow, the others in grey.
  EXPECT_GT(CountIn(screen, 0, 0, 512, 24, 0xFFFFFFu), 100);
  EXPECT_GT(CountIn(screen, 0, 48, 400, 64, 0xFFFF00u), 30);
  EXPECT_GT(CountIn(screen, 0, 32, 400, 48, 0x808080u), 30);
  EXPECT_EQ(CountIn(screen, 0, 32, 400, 48, 0xFFFF00u), 0);

  // The first file, its third sequence (the second row of the blast) looped.
  driver_.TapKey(kKeyUp);
  driver_.TapKey(kKeyReturn);
  ASSERT_EQ(viewer->state, kToolViewPage);
  EXPECT_EQ(viewer->anime.loadError, AnimeLoadError::kNone);
  EXPECT_EQ(viewer->anime.cellWidth, 96);
  EXPECT_EQ(viewer->anime.sequence, 1);
  driver_.TapKey(kKeyDown);
  driver_.TapKey(kKeyDown);
  EXPECT_EQ(viewer->sequenceNumber, 3);
  driver_.TapKey(kKeyNumPad[1]);
  EXPECT_EQ(viewer->anime.playMode, kAnimeRepeat);
  for (int i = 0; i < 3; ++i) driver_.TapKey(kKeyRight);
  EXPECT_EQ(viewer->cellNumber, 3);
  driver_.Step(9);
  EXPECT_EQ(viewer->anime.CurrentEntry().cell, 11);
  screen = driver_.StepAndReadScreen();
  ASSERT_TRUE(WriteScreenPng(ScreenshotPath("tool_anime_view.png"), screen, kScreenWidth, kScreenHeight));
  // The playing cell at the top-left, the cell preview under the help lines,
  // the diagnostics at the bottom.
  EXPECT_GT(LitIn(screen, 0, 0, 96, 96), 1000);
  EXPECT_GT(LitIn(screen, 512, 80, 608, 176), 1000);
  EXPECT_GT(CountIn(screen, 512, 560, 1024, 600, 0xFFFFFFu), 100);

  // Backspace shows the list again in a fresh viewer; there Backspace leaves
  // to the debug menu.
  const int64_t generation = driver_.sceneGeneration();
  driver_.TapKey(kKeyBack);
  auto* fresh = dynamic_cast<CScene_ToolAnime*>(driver_.scene());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(driver_.sceneGeneration(), generation + 1);
  EXPECT_EQ(fresh->state, kToolListPage);
  driver_.TapKey(kKeyBack);
  EXPECT_NE(dynamic_cast<CScene_DebugMenu*>(driver_.scene()), nullptr);
}

TEST_F(GameTest, TheEffectViewerPlaysAShippedEffectInTheMiddle) {
  auto* viewer = dynamic_cast<CScene_ToolEffect*>(OpenFromDebugMenu(driver_, 5));
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->sceneId, kSceneToolEffect);
  EXPECT_STREQ(viewer->directory, "Tool/Effect/");
  ASSERT_GE(viewer->fileCount, 1);
  EXPECT_STREQ(viewer->filePaths[0], "Tool/Effect/magic_circle.txt");
  PlainDrawState();
  std::vector<uint32_t> screen = driver_.StepAndReadScreen();
  ASSERT_TRUE(WriteScreenPng(ScreenshotPath("tool_effect_list.png"), screen, kScreenWidth, kScreenHeight));
  EXPECT_GT(CountIn(screen, 0, 32, 400, 48, 0xFFFF00u), 30);

  driver_.TapKey(kKeyReturn);
  ASSERT_EQ(viewer->state, kToolViewPage);
  EXPECT_EQ(viewer->effect.loadError, AnimeLoadError::kNone);
  EXPECT_EQ(viewer->effect.x, 512);
  EXPECT_EQ(viewer->effect.y, 300);
  // The embedded animation is never loaded.
  EXPECT_EQ(viewer->anime.sheet, -1);
  driver_.TapKey(kKeyNumPad[2]);
  EXPECT_EQ(viewer->effect.playMode, kAnimePlayOnce);
  screen = driver_.StepAndReadScreen();
  ASSERT_TRUE(WriteScreenPng(ScreenshotPath("tool_effect_view.png"), screen, kScreenWidth, kScreenHeight));
  EXPECT_GT(LitIn(screen, 412, 200, 612, 400), 200 * 200 / 4);
  // Played once, the one-second sequence stops on its first entry.
  driver_.Step(60);
  EXPECT_EQ(viewer->effect.playMode, kAnimeStopped);

  driver_.TapKey(kKeyBack);
  auto* fresh = dynamic_cast<CScene_ToolEffect*>(driver_.scene());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->state, kToolListPage);
}

TEST_F(GameTest, AViewerListsAtMostTwentyNamesAndMarksTheOnesItCannotOpen) {
  ScratchDirectory scratch;
  ASSERT_TRUE(std::filesystem::is_directory(scratch.path()));
  const std::string dir = Folder(scratch);
  const std::string good = DefinitionFile("system\\thief_tavi.png", "[\n0:3\n1:3\n");
  scratch.Write("a.txt", good);
  std::string list = "a.txt\nmissing.txt\n\n" + std::string(300, 'n') + "\n";
  for (int i = 4; i < 24; ++i) list += "a.txt\n";
  list += "last";  // the 25th name, beyond the list
  scratch.Write("FileList.txt", list);
  auto* viewer = ViewerOver<CScene_ToolAnime>(driver_, kSceneToolAnime, dir);
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->fileCount, kToolFileCount);
  const int expectedValid[] = {1, 0, 0, 0, 1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(viewer->valid[i], expectedValid[i]) << i;
  EXPECT_EQ(viewer->filePaths[0], dir + "a.txt");
  EXPECT_EQ(viewer->filePaths[1], dir + "missing.txt");

  // Up on the first file selects the last; Down there the first.
  driver_.TapKey(kKeyUp);
  EXPECT_EQ(viewer->cursor, kToolFileCount - 1);
  driver_.TapKey(kKeyDown);
  EXPECT_EQ(viewer->cursor, 0);
  // An invalid file is not entered, and shows in red tones.
  driver_.TapKey(kKeyDown);
  driver_.TapKey(kKeyReturn);
  EXPECT_EQ(viewer->state, kToolListPage);
  PlainDrawState();
  const std::vector<uint32_t> screen = driver_.StepAndReadScreen();
  ASSERT_TRUE(WriteScreenPng(ScreenshotPath("tool_anime_list_invalid.png"), screen, kScreenWidth, kScreenHeight));
  EXPECT_GT(CountIn(screen, 0, 48, 400, 64, 0xFF0000u), 30);
  EXPECT_GT(CountIn(screen, 0, 64, 400, 80, 0x800000u), 0);

  // A last name without a line break keeps all its characters.
  scratch.Write("FileList.txt", "a.txt\nlast.txt");
  scratch.Write("last.txt", good);
  viewer->Init();
  EXPECT_EQ(viewer->fileCount, 2);
  EXPECT_EQ(viewer->filePaths[1], dir + "last.txt");
  EXPECT_EQ(viewer->valid[1], 1);
}

TEST_F(GameTest, TheViewPageHoldsItsSequenceNumberAndTogglesThePause) {
  ScratchDirectory scratch;
  const std::string dir = Folder(scratch);
  std::string body;
  for (int s = 1; s <= 10; ++s) body += "[\n" + std::to_string(s % 4) + ":5\n";
  scratch.Write("a.txt", DefinitionFile("system\\thief_tavi.png", body));
  scratch.Write("FileList.txt", "a.txt\n");
  auto* viewer = ViewerOver<CScene_ToolAnime>(driver_, kSceneToolAnime, dir);
  ASSERT_NE(viewer, nullptr);
  driver_.TapKey(kKeyReturn);
  ASSERT_EQ(viewer->state, kToolViewPage);
  driver_.TapKey(kKeyUp);
  EXPECT_EQ(viewer->sequenceNumber, 1);
  for (int i = 0; i < 12; ++i) driver_.TapKey(kKeyDown);
  EXPECT_EQ(viewer->sequenceNumber, 10);
  EXPECT_EQ(viewer->anime.sequence, 10);
  EXPECT_EQ(viewer->anime.CurrentEntry().cell, 2);
  driver_.TapKey(kKeyLeft);
  EXPECT_EQ(viewer->cellNumber, 0);

  // Pad 2 plays once; pad 3 twice from there ends in repeat.
  driver_.TapKey(kKeyNumPad[2]);
  driver_.TapKey(kKeyNumPad[3]);
  EXPECT_EQ(viewer->anime.playMode, kAnimePaused);
  const int tick = viewer->anime.tick;
  driver_.Step(3);
  EXPECT_EQ(viewer->anime.tick, tick);
  driver_.TapKey(kKeyNumPad[3]);
  EXPECT_EQ(viewer->anime.playMode, kAnimeRepeat);
  // Pad 4 stops on the first entry.
  driver_.TapKey(kKeyNumPad[4]);
  EXPECT_EQ(viewer->anime.playMode, kAnimeStopped);
  EXPECT_EQ(viewer->anime.position, 0);
  EXPECT_EQ(viewer->anime.tick, 0);

  // F5 reads the file again and starts over at sequence 1.
  scratch.Write("a.txt", DefinitionFile("system\\thief_tavi.png", "[\n3:5\n"));
  driver_.TapKey(kKeyF5);
  EXPECT_EQ(viewer->sequenceNumber, 1);
  EXPECT_EQ(viewer->anime.sequence, 1);
  EXPECT_EQ(viewer->anime.CurrentEntry().cell, 3);
  EXPECT_EQ(viewer->anime.entries[2][0].cell, -1);
}

TEST_F(GameTest, ARefusedFileShowsWhyOnTheViewPage) {
  ScratchDirectory scratch;
  const std::string dir = Folder(scratch);
  scratch.Write("bad.txt", DefinitionFile("system\\thief_tavi.png", "[\n0:3\n\n1:3\n"));
  scratch.Write("FileList.txt", "bad.txt\n");
  auto* viewer = ViewerOver<CScene_ToolAnime>(driver_, kSceneToolAnime, dir);
  ASSERT_NE(viewer, nullptr);
  driver_.TapKey(kKeyReturn);
  ASSERT_EQ(viewer->state, kToolViewPage);
  EXPECT_EQ(viewer->anime.loadError, AnimeLoadError::kEmptyLine);
  EXPECT_EQ(viewer->anime.loadErrorLine, 23);
  EXPECT_EQ(viewer->anime.sheet, -1);
  EXPECT_EQ(viewer->anime.entries[1][0].cell, -1);
  PlainDrawState();
  const std::vector<uint32_t> screen = driver_.StepAndReadScreen();
  ASSERT_TRUE(WriteScreenPng(ScreenshotPath("tool_anime_refused.png"), screen, kScreenWidth, kScreenHeight));
  EXPECT_GT(CountIn(screen, 0, 540, 512, 556, 0xFF0000u), 100);
}

TEST_F(GameTest, WithNoListBothViewersSayItAndStillLeaveAndReload) {
  ScratchDirectory scratch;  // no FileList.txt
  const std::string dir = Folder(scratch);
  for (int sceneId : {kSceneToolAnime, kSceneToolEffect}) {
    SCOPED_TRACE(sceneId);
    CScene_ToolAnime* viewer = sceneId == kSceneToolAnime ? ViewerOver<CScene_ToolAnime>(driver_, sceneId, dir)
                                                          : ViewerOver<CScene_ToolEffect>(driver_, sceneId, dir);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->fileCount, 0);
    PlainDrawState();
    const std::vector<uint32_t> screen = driver_.StepAndReadScreen();
    if (sceneId == kSceneToolAnime) {
      ASSERT_TRUE(WriteScreenPng(ScreenshotPath("tool_anime_empty.png"), screen, kScreenWidth, kScreenHeight));
    }
    // The message is seen: it is not drawn black on black.
    EXPECT_GT(CountIn(screen, 0, 48, 400, 64, 0xFFFFFFu), 50);
    driver_.TapKey(kKeyDown);
    driver_.TapKey(kKeyReturn);
    EXPECT_EQ(viewer->state, kToolListPage);
    const int64_t generation = driver_.sceneGeneration();
    driver_.TapKey(kKeyF5);
    auto* reloaded = dynamic_cast<CScene_ToolAnime*>(driver_.scene());
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(driver_.sceneGeneration(), generation + 1);
    EXPECT_EQ(reloaded->sceneId, sceneId);
    std::snprintf(reloaded->directory, sizeof reloaded->directory, "%s", dir.c_str());
    reloaded->Init();
    driver_.TapKey(kKeyBack);
    EXPECT_NE(dynamic_cast<CScene_DebugMenu*>(driver_.scene()), nullptr);
  }
}

}  // namespace
