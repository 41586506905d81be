#include "application/framework/draw_pass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "application/framework/asset_tables.h"
#include "application/framework/game_draw.h"
#include "application/framework/game_text.h"
#include "application/framework/picture_sheets.h"
#include "application/framework/draw_blend.h"
#include "application/netplay/player_record.h"
#include "runtime/graphics/vertex_batch.h"
#include "tests/driver/game_test.h"

namespace {

// A scene drawing the board's hardest mix: port sites close enough that
// their alpha, additive and plain pictures overlap, others far apart, a
// stretched panel, glyphs and a player name; in a draw pass or one by one.
class PassScene : public CScene {
 public:
  void Update() override {}
  void Draw() override {
    ClearVertexBatchDrawCount();
    if (inPass) BeginDrawPass();
    DrawImage(ImageAt(112), 0, 0, 1.0f);
    const int sites[][2] = {{300, 200}, {330, 250}, {700, 200}, {700, 420}, {420, 480}, {520, 140}};
    for (const auto& s : sites) {
      DrawImageEx(ImageAt(346), s[0], s[1], 1.0f, 1.0, 0.0);
      DrawImageEx(ImageAt(191), s[0], s[1], 0.4f, 0.7, 0.0);
      BeginBlend(kBlendModeAdd, 120);
      DrawImageEx(ImageAt(191), s[0], s[1], 1.0f, 1.1, 0.0);
      EndBlend();
      DrawImageEx(ImageAt(203), s[0], s[1], 0.75f, 0.75, 0.3);
      DrawImageEx(ImageAt(213), s[0] + 12, s[1] + 8, 1.0f, 1.2, 0.0);
    }
    DrawImageStretched(ImageAt(274), 600, 450, 856, 546);
    DrawNumberCentered(1234, 700, 500);
    DrawNameOutlined(0, 640, 470);
    DrawTextCentered(LabelFont, 320, 230, u"パワースポット");
    if (inPass) EndDrawPass();
    drawCalls = GetVertexBatchDrawCount();
  }
  bool inPass = false;
  int64_t drawCalls = 0;
};

TEST_F(GameTest, ADrawPassSendsFewerBatchesAndTheSamePixels) {
  ASSERT_GE(ImageAt(191), 0);
  ASSERT_GE(ImageAt(346), 0);
  std::snprintf(SeatRecords[0].name, sizeof(SeatRecords[0].name), "%s", "Pelham");
  auto* scene = new PassScene;
  driver_.Switch(scene);
  driver_.Step(2);
  const std::vector<uint32_t> oneByOne = driver_.StepAndReadScreen();
  const int64_t oneByOneCalls = scene->drawCalls;
  scene->inPass = true;
  const std::vector<uint32_t> grouped = driver_.StepAndReadScreen();
  ASSERT_FALSE(grouped.empty());
  EXPECT_EQ(oneByOne, grouped);
  EXPECT_LT(scene->drawCalls, oneByOneCalls);
  EXPECT_FALSE(IsDrawPassOpen());
  // The blend state after the pass is the one its drawing left.
  int mode = -1;
  int param = -1;
  GetDrawBlendMode(&mode, &param);
  EXPECT_EQ(kBlendModeNone, mode);
  SeatRecords[0].name[0] = 0;
}

TEST_F(GameTest, TheFramesPicturesShareOneSheet) {
  // Pictures one game frame draws lie in one sheet, with their own sizes.
  const int sheet = GraphSheetOf(ImageAt(9));
  EXPECT_GE(sheet, 0);
  for (int index : {8, 12, 100, 112, 191, 203, 213, 218, 252, 274, 292, 302, 346, 347, 348, 349}) {
    EXPECT_EQ(sheet, GraphSheetOf(ImageAt(index))) << index;
  }
  EXPECT_EQ(sheet, GraphSheetOf(PortTiles[0]));
  EXPECT_EQ(sheet, GraphSheetOf(ThiefFrames[1][3]));
  int w = 0;
  int h = 0;
  ASSERT_EQ(0, GetGraphSize(PortTiles[7], &w, &h));
  EXPECT_EQ(128, w);
  EXPECT_EQ(128, h);
  ASSERT_EQ(0, GetGraphSize(ImageAt(9), &w, &h));
  EXPECT_EQ(96, w);
  EXPECT_EQ(84, h);
}

}  // namespace
