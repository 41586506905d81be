// String drawing through the graphics core, read back from the back buffer:
// coverage in the line's box, anti-aliased levels and edges, measuring
// against drawing, cache reuse, vertical text and fonts after a device reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/text_encoding.h"
#include "runtime/font/font_api.h"
#include "runtime/font/font_handle.h"
#include "runtime/font/glyph_cache.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/device_restore.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/mask.h"
#include "runtime/image/image_api.h"
#include "tests/runtime/font/font_test_support.h"

namespace {

constexpr uint32_t kBackground = 0x102030;  // (16, 32, 48)

using Point = std::pair<int, int>;

class DeviceTextTest : public FontRuntimeTest {
 protected:
  void SetUp() override {
    StartRuntime(true, 32);
    ASSERT_EQ(0, SetDrawScreen(kDrawScreenBack));
    // The clear colour matches kBackground, (16, 32, 48), so Drawn sees only ink.
    SetBackgroundColor(0x10, 0x20, 0x30);
    Clear();
  }

  static void Clear() { ClearDrawScreen(nullptr); }

  // The draw screen's rectangle (x0, y0) - (x0 + w, y0 + h) as 0xRRGGBB.
  struct Shot {
    int x0 = 0;
    int y0 = 0;
    int w = 0;
    int h = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const {
      // Points outside the read rectangle report as background rather than failing.
      if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) return kBackground;
      return pixels[static_cast<size_t>(y - y0) * w + (x - x0)];
    }
    // Every pixel that is not the background (or is exactly `only`),
    // relative to (ox, oy).
    std::set<Point> Drawn(int ox = 0, int oy = 0, int64_t only = -1) const {
      std::set<Point> points;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const uint32_t v = pixels[static_cast<size_t>(y) * w + x];
          if (v != kBackground && (only < 0 || v == static_cast<uint32_t>(only))) {
            // Points are in screen coordinates shifted by (ox, oy), so reads of different
            // rectangles can be compared.
            points.insert({x0 + x - ox, y0 + y - oy});
          }
        }
      }
      return points;
    }
  };

  // The default rectangle is the top 640 x 200 of the draw screen, which covers every string these
  // tests draw.
  static Shot Read(int x0 = 0, int y0 = 0, int w = 640, int h = 200) {
    Shot shot{x0, y0, w, h, {}};
    const RECT rect = {x0, y0, x0 + w, y0 + h};
    BASEIMAGE image = {};
    // The back buffer region is locked into a BASEIMAGE and read one pixel at a time as r, g and
    // b; the lock is released at the end.
    EXPECT_EQ(0, CreateBackBufferLockSurfaces(&rect, &image, -1, 1, 0));
    if (image.Pixels == nullptr) return shot;
    shot.pixels.reserve(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        int r = 0;
        int g = 0;
        int b = 0;
        GetPixelBaseImage(&image, x, y, &r, &g, &b, nullptr);
        shot.pixels.push_back((static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
                              static_cast<uint32_t>(b));
      }
    }
    ReleaseBackBufferLockSurface();
    return shot;
  }

  // The count of glyphs the font code has built; differences across a draw show which characters
  // missed the cache.
  static int Made() { return static_cast<int>(GetFontGlyphMakeCount()); }
};

TEST_F(DeviceTextTest, PlainTextLandsInItsBoxInTheColour) {
  const int font = CreateFontToHandle("", 20, -1, kFontTypeNormal);
  ASSERT_GE(font, 0);
  const FONTHANDLEDATA* record = Font(font);
  // This font keeps its glyphs in a texture cache, which is the path these tests read back.
  ASSERT_EQ(1, record->textureCache);
  const char* text = SJIS("Hgあ漢");
  ASSERT_EQ(0, DrawStringToHandle(100, 50, text, GetColor(255, 200, 40), font));
  const int width = GetDrawStringWidthToHandle(text, -1, font);
  ASSERT_GT(width, 0);
  const Shot shot = Read();
  const auto drawn = shot.Drawn();
  ASSERT_GT(drawn.size(), 100u);
  const int top = 50 - record->heightCorrection / 2;
  for (const auto& [x, y] : drawn) {
    EXPECT_GE(x, 100);
    EXPECT_LT(x, 100 + width);
    EXPECT_GE(y, top);
    EXPECT_LT(y, top + record->cellHeight);
    // Alpha-tested glyphs: every covered pixel is the colour itself.
    ASSERT_EQ(0xFFC828u, shot.At(x, y)) << x << "," << y;
  }
  // Every character left ink of its own.
  int x = 100;
  for (const char* one : {"H", "g", SJIS("あ"), SJIS("漢")}) {
    const int w = GetDrawStringWidthToHandle(one, -1, font);
    bool inked = false;
    // Each character's span is its advance range from the running x; some ink must fall inside it.
    for (const auto& p : drawn) inked |= p.first >= x && p.first < x + w;
    EXPECT_TRUE(inked) << one;
    x += w;
  }

  // The draw brightness tints it; the state is as it was afterwards.
  Clear();
  SetDrawBright(128, 128, 128);
  DrawStringToHandle(100, 50, "H", GetColor(255, 255, 255), font);
  // The tint is still in place after the draw, so the draw does not reset brightness.
  EXPECT_EQ(128, DrawSettings.brightRed);
  SetDrawBright(255, 255, 255);
  const Shot tinted = Read();
  EXPECT_FALSE(tinted.Drawn(0, 0, 0x808080).empty());
  // Every drawn pixel is the tinted grey; nothing else was written.
  EXPECT_EQ(tinted.Drawn(0, 0, 0x808080), tinted.Drawn());

  // Nothing, or no font.
  Clear();
  EXPECT_EQ(0, DrawStringToHandle(10, 10, "", 0xFFFFFF, font));
  EXPECT_EQ(0, DrawStringToHandle(10, 10, nullptr, 0xFFFFFF, font));
  EXPECT_EQ(0, DrawStringToHandle(10, 10, SJIS("  　"), 0xFFFFFF, font));
  EXPECT_EQ(-1, DrawStringToHandle(10, 10, "x", 0xFFFFFF, font + 1));
  EXPECT_TRUE(Read().Drawn().empty());
}

TEST_F(DeviceTextTest, AntialiasedEdgedTextHasLevelsAndARim) {
  const int font = CreateFontToHandle("", 32, -1, kFontTypeAntialiasEdge, -1, 2);
  ASSERT_GE(font, 0);
  // Asking for an edge size of 2 keeps the anti-aliased edged type as requested.
  ASSERT_EQ(kFontTypeAntialiasEdge, Font(font)->fontType);
  const uint32_t body = 0xFFFFFF;
  const uint32_t edge = 0xFF0000;
  ASSERT_EQ(0, DrawStringToHandle(40, 40, SJIS("Oあ"), GetColor(255, 255, 255), font, GetColor(255, 0, 0)));
  const Shot shot = Read();
  const auto all = shot.Drawn();
  const auto bodies = shot.Drawn(0, 0, body);
  const auto rims = shot.Drawn(0, 0, edge);
  ASSERT_FALSE(bodies.empty());
  ASSERT_FALSE(rims.empty());
  // Levels between: pixels neither background, body nor edge.
  EXPECT_GT(all.size(), bodies.size() + rims.size());
  // The rim surrounds the body: going outward from a full body pixel along
  // a row, the edge colour comes before the background.
  int crossings = 0;
  for (const auto& [x, y] : bodies) {
    // Only the rightmost body pixel of each run starts the outward search.
    if (bodies.count({x + 1, y}) != 0) continue;
    // Six steps allow for the edge of size 2 plus anti-aliased levels between body and rim before
    // the red appears.
    for (int step = 1; step <= 6; ++step) {
      const uint32_t v = shot.At(x + step, y);
      if (v == edge) {
        ++crossings;
        break;
      }
      if (v == kBackground) {
        ADD_FAILURE() << "background next to the body at " << x + step << "," << y;
        break;
      }
    }
  }
  // More than four rows must show the rim in place, so the check cannot pass by seeing almost no
  // crossings.
  EXPECT_GT(crossings, 4);

  // A plain anti-aliased font: partial levels of white over the background.
  Clear();
  const int smooth = CreateFontToHandle("", 32, -1, kFontTypeAntialias);
  ASSERT_GE(smooth, 0);
  DrawStringToHandle(40, 40, "O", GetColor(255, 255, 255), smooth);
  std::set<uint32_t> levels;
  for (uint32_t v : Read().pixels) levels.insert(v);
  // More than four distinct colours: background, white and at least three levels between.
  EXPECT_GT(levels.size(), 4u) << "background, white and levels between";
  EXPECT_EQ(1u, levels.count(0xFFFFFF));
}

TEST_F(DeviceTextTest, MeasuringAgreesWithDrawingAndCachedGlyphsAreNotMadeAgain) {
  const int font = CreateFontToHandle("", 18, -1, kFontTypeNormal);
  ASSERT_GE(font, 0);
  const char* text = SJIS("Ab漢字かな!");
  int before = Made();
  DrawStringToHandle(10, 40, text, GetColor(255, 255, 255), font);
  // Seven characters, all distinct and new to this font, each make one glyph.
  EXPECT_EQ(7, Made() - before);
  const auto together = Read().Drawn();
  ASSERT_FALSE(together.empty());

  // Drawn again from the cache: no glyph is made.
  Clear();
  before = Made();
  DrawStringToHandle(10, 40, text, GetColor(255, 255, 255), font);
  EXPECT_EQ(0, Made() - before);
  EXPECT_EQ(together, Read().Drawn());

  // Character by character at the sum of the advances before each.
  Clear();
  int x = 10;
  int sum = 0;
  for (const char* one : {"A", "b", SJIS("漢"), SJIS("字"), SJIS("か"), SJIS("な"), "!"}) {
    DrawStringToHandle(x, 40, one, GetColor(255, 255, 255), font);
    const int w = GetDrawStringWidthToHandle(one, -1, font);
    x += w;
    sum += w;
  }
  // before was taken before the second full draw, so the single-character draws also made no
  // glyph.
  EXPECT_EQ(0, Made() - before);
  EXPECT_EQ(GetDrawStringWidthToHandle(text, -1, font), sum);
  EXPECT_EQ(together, Read().Drawn());

  // UTF-16 draws the same glyphs.
  Clear();
  const WCHAR wide[] = {u'A', u'b', u'漢', u'字', u'か', u'な', u'!', 0};
  DrawStringToHandleW(10, 40, wide, GetColor(255, 255, 255), font);
  EXPECT_EQ(together, Read().Drawn());
  EXPECT_EQ(sum, GetDrawStringWidthToHandleW(wide, -1, font));
}

TEST_F(DeviceTextTest, VerticalTextIsTurnedAQuarterClockwise) {
  for (int type : {kFontTypeNormal, kFontTypeEdge}) {
    SCOPED_TRACE(type);
    const int font = CreateFontToHandle("", 22, -1, type, -1, 1);
    ASSERT_GE(font, 0);
    const FONTHANDLEDATA* record = Font(font);
    const char* text = SJIS("縦gL");
    Clear();
    DrawStringToHandle(50, 60, text, GetColor(255, 255, 255), font, GetColor(255, 0, 0));
    // The area is read twice to split white body pixels from red rim pixels, both relative to the
    // draw origin.
    const auto across = Read(0, 0, 640, 200).Drawn(50, 60, 0xFFFFFF);
    const auto acrossRim = Read(0, 0, 640, 200).Drawn(50, 60, 0xFF0000);
    Clear();
    DrawVStringToHandle(300, 40, text, GetColor(255, 255, 255), font, GetColor(255, 0, 0));
    const Shot down = Read(0, 0, 640, 200);
    ASSERT_FALSE(across.empty());
    // (x, y) across becomes (cell height - 2 shift - y, x) down.
    const int shift = record->heightCorrection / 2;
    auto turn = [&](const std::set<Point>& points) {
      std::set<Point> turned;
      for (const auto& [x, y] : points) turned.insert({record->cellHeight - 2 * shift - y, x});
      return turned;
    };
    EXPECT_EQ(turn(across), down.Drawn(300, 40, 0xFFFFFF));
    EXPECT_EQ(turn(acrossRim), down.Drawn(300, 40, 0xFF0000));
    // The vertical draw has no pixels of any other colour, so body and rim account for all of it.
    EXPECT_EQ(down.Drawn(300, 40).size(), across.size() + acrossRim.size());
    DeleteFontToHandle(font);
  }
}

TEST_F(DeviceTextTest, StringsLongerThanTheCacheDrawWhole) {
  // A large font gets few texture slots; a string of more distinct
  // characters than that replaces glyphs while it is drawn, the queued
  // quads of the replaced ones drawn first.
  const int font = CreateFontToHandle("", 60, -1, kFontTypeNormal);
  ASSERT_GE(font, 0);
  const int slots = Font(font)->slotCount;
  std::string text;
  for (int i = 0; text.size() < static_cast<size_t>(slots) + 12; ++i) text.push_back(static_cast<char>('#' + i));
  ASSERT_LE(text.back(), '~');
  std::vector<int> starts;
  int x = 0;
  for (char c : text) {
    const char one[] = {c, 0};
    starts.push_back(x);
    x += GetDrawStringWidthToHandle(one, -1, font);
  }
  EXPECT_EQ(GetDrawStringWidthToHandle(text.c_str(), -1, font), x);
  // The first characters on screen: their quads wait in the vertex batch
  // while the last ones take over their slots.
  const int origin = 20;
  DrawStringToHandle(origin, 100, text.c_str(), GetColor(255, 255, 255), font);
  const auto together = Read().Drawn();
  Clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const char one[] = {text[i], 0};
    DrawStringToHandle(origin + starts[i], 100, one, GetColor(255, 255, 255), font);
  }
  EXPECT_FALSE(together.empty());
  EXPECT_EQ(Read().Drawn(), together);
}

TEST_F(DeviceTextTest, MaskedTextKeepsToTheMaskAndTextBeyondTheAreaIsSkipped) {
  const int font = CreateFontToHandle("", 20, -1, kFontTypeNormal);
  ASSERT_GE(font, 0);
  DrawStringToHandle(20, 20, "MMMMMMMM", GetColor(255, 255, 255), font);
  const auto whole = Read().Drawn();
  ASSERT_FALSE(whole.empty());
  Clear();
  ASSERT_EQ(0, CreateMaskScreen(1));
  int pitch = 0;
  uint8_t* mask = GetMaskBuffer(&pitch);
  ASSERT_NE(nullptr, mask);
  // Columns 60 and beyond of every 640 x 480 mask row are set to 1; the expected result below
  // keeps only text left of column 60.
  for (int y = 0; y < 480; ++y) {
    for (int x = 60; x < 640; ++x) mask[y * pitch + x] = 1;
  }
  ASSERT_EQ(0, SendMaskBufferToImage());
  ASSERT_EQ(0, SetMaskEnable(1));
  EXPECT_EQ(0, DrawStringToHandle(20, 20, "MMMMMMMM", GetColor(255, 255, 255), font));
  // Starting at the draw area's right edge: nothing, and 0.
  EXPECT_EQ(0, DrawStringToHandle(640, 60, "MMMM", GetColor(255, 255, 255), font));
  // The mask is switched off before the read-back and so leaves later draws alone.
  SetMaskEnable(0);
  std::set<Point> left;
  for (const Point& p : whole) {
    if (p.first < 60) left.insert(p);
  }
  EXPECT_FALSE(left.empty());
  EXPECT_EQ(left, Read().Drawn());
}

TEST_F(DeviceTextTest, FontsComeBackUnderTheirNumbersAfterADeviceReset) {
  const int font = CreateFontToHandle("", 20, -1, kFontTypeAntialias);
  ASSERT_GE(font, 0);
  SetFontSpaceToHandle(2, font);
  DrawStringToHandle(20, 20, "Reset", GetColor(255, 255, 255), font);
  const auto before = Read().Drawn();
  const int width = GetDrawStringWidthToHandle("Reset", -1, font);
  // The font handle must survive the reset with its number, its texture cache and its spacing of
  // 2, which the width check confirms.
  ASSERT_EQ(0, ResetGraphicsDevice());
  ASSERT_EQ(1, CheckFontHandleValid(font));
  EXPECT_EQ(1, Font(font)->textureCache);
  // Glyphs cached before the reset are gone; 'R' has no glyph in use until it is drawn again.
  EXPECT_EQ(0, Font(font)->charMap['R'].inUse) << "an empty cache after the reset";
  EXPECT_EQ(width, GetDrawStringWidthToHandle("Reset", -1, font));
  // The draw screen is set again before drawing, so the comparison reads the back buffer as before
  // the reset.
  SetDrawScreen(kDrawScreenBack);
  Clear();
  DrawStringToHandle(20, 20, "Reset", GetColor(255, 255, 255), font);
  EXPECT_EQ(before, Read().Drawn());
  // The default font survives the reset too.
  EXPECT_EQ(1, CheckFontHandleValid(GetDefaultFontHandle()));
}

TEST_F(DeviceTextTest, FormattedTextWithTheDefaultFont) {
  EXPECT_EQ(0, DrawFormatString(5, 5, GetColor(255, 255, 255), "%d:%s", 42, "ok"));
  const auto formatted = Read().Drawn();
  EXPECT_FALSE(formatted.empty());
  Clear();
  DrawString(5, 5, "42:ok", GetColor(255, 255, 255));
  EXPECT_EQ(formatted, Read().Drawn());
  // Formatting must measure the same as the literal text it produces.
  EXPECT_EQ(GetDrawStringWidth("42:ok", -1), GetDrawFormatStringWidth("%d:%s", 42, "ok"));
}

TEST_F(DeviceTextTest, TheDefaultFontsUnderscoreIsInkedInsideItsCell) {
  const FONTHANDLEDATA* record = Font(GetDefaultFontHandle());
  ASSERT_EQ(16, record->size);
  EXPECT_EQ(0, DrawFormatString(5, 5, GetColor(255, 255, 255), "%s", "_"));
  const auto drawn = Read().Drawn();
  ASSERT_FALSE(drawn.empty());
  // The underscore must lie wholly within the default font's cell, which starts half the height
  // correction above y = 5.
  const int top = 5 - record->heightCorrection / 2;
  for (const auto& [x, y] : drawn) {
    EXPECT_GE(y, top);
    EXPECT_LT(y, top + record->cellHeight);
  }
  // Below the letters' baseline, as the stroke belongs.
  Clear();
  DrawFormatString(5, 5, GetColor(255, 255, 255), "%s", "A");
  int baseline = 0;
  // The lowest inked row of 'A' serves as the baseline; every row of the underscore must be below
  // it.
  for (const auto& point : Read().Drawn()) baseline = std::max(baseline, point.second);
  for (const auto& point : drawn) EXPECT_GT(point.second, baseline);
}

}  // namespace
