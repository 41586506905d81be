// Key-input strings drawn through the fonts and the graphics core, read back
// from the back buffer: the text, the selection band, the cursor bar and the
// composition's underline where the font's advances put them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/font/font_api.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/image/image_api.h"
#include "runtime/runtime.h"
#include "tests/runtime/input/input_fixture.h"

namespace {

constexpr int kX = 20;
constexpr int kY = 20;
constexpr int kShotW = 200;
constexpr int kShotH = 40;

enum class Ink { kBackground, kRed, kGreen, kBlue, kYellow, kOther };

class KeyInputDrawTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(SetDrawScreen(kDrawScreenBack), 0);
    SetBackgroundColor(0, 0, 0);
    ASSERT_EQ(SetKeyInputStringColor(GetColor(255, 0, 0), GetColor(0, 255, 0), GetColor(0, 0, 255),
                                     GetColor(255, 0, 0), GetColor(255, 255, 0)),
              0);
    handle_ = CreateKeyInputString(32, 0, 0, 0);
    ASSERT_NE(handle_, -1);
  }

  // What lies at each pixel of the shot after drawing the string anew.
  std::vector<Ink> Draw() {
    ClearDrawScreen(nullptr);
    EXPECT_EQ(DrawKeyInputString(kX, kY, handle_), 0);
    std::vector<Ink> inks;
    const RECT rect = {kX, kY, kX + kShotW, kY + kShotH};
    BASEIMAGE image = {};
    EXPECT_EQ(CreateBackBufferLockSurfaces(&rect, &image, -1, 1, 0), 0);
    if (image.Pixels == nullptr) return inks;
    for (int y = 0; y < kShotH; ++y) {
      for (int x = 0; x < kShotW; ++x) {
        int r = 0, g = 0, b = 0;
        GetPixelBaseImage(&image, x, y, &r, &g, &b, nullptr);
        Ink ink = Ink::kOther;
        if (r < 40 && g < 40 && b < 40) ink = Ink::kBackground;
        else if (r > 200 && g < 60 && b < 60) ink = Ink::kRed;
        else if (r < 60 && g > 200 && b < 60) ink = Ink::kGreen;
        else if (r < 60 && g < 60 && b > 200) ink = Ink::kBlue;
        else if (r > 200 && g > 200 && b < 60) ink = Ink::kYellow;
        inks.push_back(ink);
      }
    }
    ReleaseBackBufferLockSurface();
    return inks;
  }

  // The columns (relative to the string's x) where the ink shows.
  static std::vector<int> Columns(const std::vector<Ink>& inks, Ink ink) {
    std::vector<int> columns;
    for (int x = 0; x < kShotW; ++x) {
      for (int y = 0; y < kShotH; ++y) {
        if (inks[static_cast<size_t>(y) * kShotW + x] == ink) {
          columns.push_back(x);
          break;
        }
      }
    }
    return columns;
  }

  static int Width(const char* text, int length) {
    return GetDrawStringWidthToHandle(text, length, GetDefaultFontHandle());
  }

  int handle_ = -1;
};

TEST_F(KeyInputDrawTest, TextSelectionCursorAndCompositionLandWhereTheFontPutsThem) {
  ASSERT_EQ(SetKeyInputStringText(handle_, "abcd"), 0);
  // Not being typed: the text only, no bar.
  std::vector<Ink> inks = Draw();
  ASSERT_FALSE(inks.empty());
  const int full = Width("abcd", 4);
  ASSERT_GT(full, 0);
  std::vector<int> red = Columns(inks, Ink::kRed);
  ASSERT_FALSE(red.empty());
  EXPECT_LT(red.back(), full);
  EXPECT_TRUE(Columns(inks, Ink::kGreen).empty());

  // Being typed, the cursor after "ab": the bar stands at the advance of "ab".
  ASSERT_EQ(ActivateKeyInputString(handle_), 0);
  ASSERT_EQ(SetKeyInputStringCursor(handle_, 2), 0);
  inks = Draw();
  EXPECT_EQ(Columns(inks, Ink::kGreen), std::vector<int>{Width("abcd", 2)});

  // "bc" selected: the band covers exactly their advance.
  ASSERT_EQ(SetKeyInputStringSelection(handle_, 1, 3), 0);
  inks = Draw();
  std::vector<int> band = Columns(inks, Ink::kBlue);
  ASSERT_FALSE(band.empty());
  EXPECT_EQ(band.front(), Width("abcd", 1));
  EXPECT_EQ(band.back(), Width("abcd", 3) - 1);
  ASSERT_EQ(SetKeyInputStringSelection(handle_, -1, -1), 0);

  // A composition at the cursor pushes the rest of the text right and is
  // underlined.
  Editing("xy", 2, 0);
  Pump();
  inks = Draw();
  std::vector<int> composition = Columns(inks, Ink::kYellow);
  ASSERT_FALSE(composition.empty());
  EXPECT_EQ(composition.front(), Width("abcd", 2));
  EXPECT_EQ(Columns(inks, Ink::kRed).back(), red.back() + Width("xy", 2));
  Editing("", 0, 0);
  Pump();

  EXPECT_EQ(DrawKeyInputString(kX, kY, handle_ + 1), -1);
  EXPECT_EQ(DrawKeyInputString(kX, kY, handle_, 12345), -1);
}

}  // namespace
