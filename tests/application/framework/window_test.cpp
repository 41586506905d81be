/*
 * Tests for the message widgets and for alpha drawing. The band message runs a fixed frame script:
 * it fades and slides in, holds, then fades and slides out. The message window sizes itself to its
 * text when a label font is loaded and keeps its preset size otherwise. DrawImage changes the
 * global blend state only when the requested alpha differs from the cached one.
 */
#include "application/framework/window.h"

#include <gtest/gtest.h>

#include "application/framework/asset_tables.h"
#include "application/framework/game_draw.h"
#include "application/framework/game_globals.h"
#include "application/framework/game_text.h"
#include "runtime/runtime.h"
#include "tests/driver/game_test.h"

namespace {

TEST(BandMessage, FadesInSlidesThroughAndEndsInFrame126) {
  struct Case {
    int frame, alpha, textX;
  } const cases[] = {
      {0, 0, 1112},   {1, 10, 1082},  {19, 190, 542}, {20, 200, 512}, {24, 240, 512}, {25, 255, 512},
      {80, 255, 512}, {81, 255, 482}, {100, 255, -88}, {101, 245, -118}, {125, 5, -838}, {126, 0, -868},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CBand_Message::BandAlpha(c.frame), c.alpha) << c.frame;
    EXPECT_EQ(CBand_Message::TextX(c.frame), c.textX) << c.frame;
  }
  CBand_Message band;
  EXPECT_FALSE(band.shown());
  band.Show(u"DICE7");
  for (int f = 1; f <= 125; ++f) {
    band.Update();
    ASSERT_TRUE(band.shown()) << f;
  }
  EXPECT_EQ(band.done, 0);
  // The 126th update after Show hides the band and sets done; later updates leave the frame at
  // 126.
  band.Update();
  EXPECT_FALSE(band.shown());
  EXPECT_EQ(band.done, 1);
  band.Update();
  EXPECT_EQ(band.frame, 126);
  band.Reset();
  EXPECT_EQ(band.done, 0);
  EXPECT_EQ(band.frame, 0);
}

TEST(MessageWindow, ShowsWithoutAFontAndKeepsItsSize) {
  const FontPair saved = LabelFont;
  // LabelFont is a global, so it is saved here and restored at the end to keep later tests
  // unaffected.
  LabelFont = FontPair{};
  CWindow_Message window;
  EXPECT_FALSE(window.shown());
  window.width = 140;
  window.height = 60;
  window.SetMessage(u"あなたのターンです");
  EXPECT_TRUE(window.shown());
  EXPECT_EQ(window.width, 140);
  EXPECT_EQ(window.height, 60);
  EXPECT_EQ(std::u16string(window.message), u"あなたのターンです");
  // Texts are cut to the slot.
  const std::u16string longText(80, u'A');
  window.SetMessage(longText.c_str());
  // One unit of the slot is left for the terminator.
  EXPECT_EQ(std::u16string(window.message).size(), static_cast<size_t>(kMessageUnits - 1));
  window.Reset();
  EXPECT_FALSE(window.shown());
  EXPECT_EQ(window.message[0], 0);
  // Reset puts the width back to 100.
  EXPECT_EQ(window.width, 100);
  LabelFont = saved;
}

TEST_F(GameTest, MessageWindowsSizeThemselvesToTheirText) {
  CWindow_Message window;
  window.SetMessage(u"あなたのターンです");
  int w = 0;
  int h = 0;
  // With the fixture's real font, the window must match this measurement exactly.
  GetTextBoxSize(LabelFont.file, u"あなたのターンです", &w, &h);
  EXPECT_GT(w, 0);
  EXPECT_EQ(window.width, w);
  EXPECT_EQ(window.height, h);
}

TEST_F(GameTest, DrawingWithAlphaSetsTheBlendOnlyWhenTheAlphaChanges) {
  const int picture = ImageAt(17);
  int mode = -1;
  int param = -1;
  SetDrawBlendMode(kBlendModeNone, 255);
  DrawAlphaCache = 1.0f;
  // Nothing is drawn at alpha 0, and the blend state stays.
  EXPECT_EQ(DrawImage(picture, 0, 0, 0.0f), -1);
  EXPECT_EQ(DrawImage(picture, 0, 0, 0.0f), -1);
  GetDrawBlendMode(&mode, &param);
  EXPECT_EQ(mode, kBlendModeNone);
  EXPECT_EQ(DrawImage(picture, 0, 0, 0.5f), 0);
  GetDrawBlendMode(&mode, &param);
  EXPECT_EQ(mode, kBlendModeAlpha);
  // 0.5 * 255 = 127.5, stored as 127.
  EXPECT_EQ(param, 127);
  EXPECT_EQ(DrawAlphaCache, 0.5f);
  DrawImage(picture, 0, 0, 1.0f);
  GetDrawBlendMode(&mode, &param);
  EXPECT_EQ(mode, kBlendModeNone);
  EXPECT_EQ(param, 255);
  // A blend that other code set stays in force for the same alpha.
  SetDrawBlendMode(kBlendModeAlpha, 40);
  // The cache already holds 1.0, so this draw leaves the alpha-40 blend that was set just above.
  DrawImage(picture, 0, 0, 1.0f);
  GetDrawBlendMode(&mode, &param);
  EXPECT_EQ(param, 40);
  // Additive blending draws at its own strength.
  SetDrawBlendMode(kBlendModeAdd, 90);
  EXPECT_EQ(DrawImageEx(picture, 50, 50, 0.3f, 1.0, 0.0), 0);
  GetDrawBlendMode(&mode, &param);
  EXPECT_EQ(mode, kBlendModeAdd);
  EXPECT_EQ(param, 90);
  // An additive draw does not change the cached alpha.
  EXPECT_EQ(DrawAlphaCache, 1.0f);
  // Left back at no blending so later tests start from it.
  SetDrawBlendMode(kBlendModeNone, 255);
}

}  // namespace
