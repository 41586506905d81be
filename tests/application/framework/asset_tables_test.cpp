#include "application/framework/asset_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "application/framework/game_text.h"
#include "application/framework/picture_sheets.h"
#include "tests/driver/game_test.h"

namespace {

// The staged file behind a game path ("system\a.png" -> stage/system/a.png).
std::filesystem::path StagedFile(const char* gamePath) {
  std::string path = gamePath;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return std::filesystem::path(MORVANE_ASSET_STAGE_DIRECTORY) / path;
}

// Indices that no file is loaded into.
bool NeverLoaded(int i) {
  return (i >= 36 && i <= 99) || i == 163 || i == 170 || i == 177 || i == 184 || i == 217 || i == 224 ||
         i == 231 || i == 238;
}

TEST(AssetNames, EveryNamedFileIsMadeByTheAssetGenerator) {
  for (int i = 0; i < kImageTableSize; ++i) {
    SCOPED_TRACE(i);
    const char* name = ImageFileName(i);
    EXPECT_EQ(name == nullptr, NeverLoaded(i));
    if (name != nullptr) {
      EXPECT_TRUE(std::filesystem::exists(StagedFile(name))) << name;
    }
  }
  EXPECT_EQ(SoundFileName(0), nullptr);
  for (int i = 1; i < kSoundTableSize; ++i) EXPECT_TRUE(std::filesystem::exists(StagedFile(SoundFileName(i))));
  for (int f = 0; f < kGameFontCount; ++f) EXPECT_TRUE(std::filesystem::exists(StagedFile(GameFontFileName(f))));
  for (int d = 0; d < kDividedPictureCount; ++d) {
    EXPECT_TRUE(std::filesystem::exists(StagedFile(DividedPictureAt(d).file)));
  }
  // Entries of each block, spelled out.
  const struct {
    int index;
    const char* name;
  } spelled[] = {
      {0, "system\\panel_boader.png"},
      {7, "system\\panel_desert.png"},
      {16, "system\\panel_kesme.png"},
      {19, "system1\\background_mode_select.png"},
      {32, "system\\background_result_dice.png"},
      {100, "system\\chip_2.png"},
      {110, "system\\chip_12.png"},
      {124, "system\\card_none_mini.png"},
      {132, "system\\card_curse.png"},
      {143, "system1\\card_change_energy.png"},
      {161, "system\\card_port_break_big.png"},
      {162, "system1\\card_change_energy_big.png"},
      {169, "system\\thief_kesme_shadow.png"},
      {176, "system\\chara_pesk.png"},
      {197, "system\\port_base_add.png"},
      {212, "system\\road_4P.png"},
      {244, "system\\city_buy_pesk.png"},
      {261, "system\\cursor_down_disenable.png"},
      {270, "system\\effect_fortune_extremely_bad.png"},
      {285, "system\\status_point_4P.png"},
      {301, "system\\status_road_off.png"},
      {314, "system\\button_off.png"},
      {324, "system\\button_blue_L_over.png"},
      {336, "system\\dice6r.png"},
      {344, "system1\\mode_select_band.png"},
      {350, "font\\font_title_e_00.dds"},
  };
  for (const auto& s : spelled) EXPECT_STREQ(ImageFileName(s.index), s.name);
  EXPECT_STREQ(SoundFileName(26), "snd\\break.wav");
}

TEST_F(GameTest, TheLoadingSceneFillsEveryTableFromTheArchives) {
  // The game's folder holds archives only: whatever loaded came from them.
  ASSERT_FALSE(std::filesystem::exists(GameDriver::GameDirectory() + "/system"));
  for (int i = 0; i < kImageTableSize; ++i) {
    SCOPED_TRACE(i);
    if (ImageFileName(i) == nullptr) {
      EXPECT_EQ(ImageTable[i], -1);
    } else {
      EXPECT_GE(ImageTable[i], 0) << ImageFileName(i);
    }
  }
  EXPECT_EQ(ImageTable[0], ImageTable[1]);
  EXPECT_EQ(ImageTable[313], ImageTable[305]);
  EXPECT_EQ(ImageTable[314], ImageTable[306]);
  EXPECT_EQ(SoundTable[0], -1);
  for (int i = 1; i < kSoundTableSize; ++i) EXPECT_GE(SoundTable[i], 0) << SoundFileName(i);
  for (int f = 0; f < kGameFontCount; ++f) EXPECT_GT(GameFonts[f], 0);
  EXPECT_EQ(LabelFont.page, ImageTable[kFontPageFirst]);
  EXPECT_EQ(LabelFont.file, GameFonts[kFontNormal]);
  for (int d = 0; d < kDividedPictureCount; ++d) {
    const DividedPicture& picture = DividedPictureAt(d);
    for (int i = 0; i < picture.count; ++i) EXPECT_GE(picture.handles[i], 0) << picture.file << " " << i;
  }
  // The pieces have the sizes of their grids.
  int w = 0;
  int h = 0;
  GetGraphSize(WindowFrameParts[8], &w, &h);
  EXPECT_EQ(w, 12);
  EXPECT_EQ(h, 12);
  // Every font reads as a font.
  for (int f = 0; f < kGameFontCount; ++f) EXPECT_GT(FontFileOf(GameFonts[f]).LineHeight(), 0);
  // Each entry shows its own file (the pictures were decoded side by side
  // on the loading workers): its size is that of the file decoded alone.
  for (int i = 0; i < kImageTableSize; ++i) {
    if (ImageFileName(i) == nullptr) continue;
    SCOPED_TRACE(ImageFileName(i));
    BASEIMAGE image = {};
    ASSERT_EQ(0, CreateGraphImageFromFile(ImageFileName(i), nullptr, 0, 0, &image, 0));
    GetGraphSize(ImageTable[i], &w, &h);
    EXPECT_EQ(w, image.Width);
    EXPECT_EQ(h, image.Height);
    ReleaseBaseImage(&image);
  }
}

// Groups of pictures loaded into sheets: every path gets the handle of its
// file (a file named again, in the same group or a later one, the first
// one's), a file that does not load -1, and each picture its own size;
// the groups fill their sheets in turn.
TEST_F(GameTest, PictureSheetsHandOutAHandlePerFileAndMinusOneForAMissingOne) {
  const std::vector<std::vector<std::string>> groups = {
      {"system\\chip_2.png", "system\\no_such_picture.png", "system\\port.png", "system\\chip_2.png"},
      {"system\\port.png", "system\\dice1.png", "font\\font_normal_00.dds", "system\\no_such_picture.png"}};
  std::vector<std::vector<int>> handles;
  {
    PictureSheets sheets;
    handles = sheets.Load(groups);
    EXPECT_GE(sheets.SheetCount(), 1);
  }
  ASSERT_EQ(handles.size(), 2u);
  ASSERT_EQ(handles[0].size(), 4u);
  ASSERT_EQ(handles[1].size(), 4u);
  EXPECT_EQ(handles[0][1], -1);
  EXPECT_EQ(handles[1][3], -1);
  EXPECT_EQ(handles[0][3], handles[0][0]);
  EXPECT_EQ(handles[1][0], handles[0][2]);
  for (size_t g = 0; g < groups.size(); ++g) {
    for (size_t i = 0; i < groups[g].size(); ++i) {
      if (handles[g][i] < 0) continue;
      SCOPED_TRACE(groups[g][i]);
      BASEIMAGE image = {};
      ASSERT_EQ(0, CreateGraphImageFromFile(groups[g][i].c_str(), nullptr, 0, 0, &image, 0));
      int w = 0;
      int h = 0;
      GetGraphSize(handles[g][i], &w, &h);
      EXPECT_EQ(w, image.Width);
      EXPECT_EQ(h, image.Height);
      ReleaseBaseImage(&image);
    }
  }
  for (int handle : {handles[0][0], handles[0][2], handles[1][1], handles[1][2]}) DeleteGraph(handle);
}

}  // namespace
