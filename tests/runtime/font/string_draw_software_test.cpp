// String drawing on the software renderer, read back from the screen image:
// placement, edges, measuring against drawing, vertical text, long strings
// and caches smaller than the string.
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
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/softrender/memimg.h"
#include "tests/runtime/font/font_test_support.h"

namespace {

constexpr uint32_t kBackground = 0xFF000000;

class SoftwareTextTest : public FontRuntimeTest {
 protected:
  void SetUp() override {
    // The 32 goes with At, which reads every pixel of the screen image as four bytes.
    StartRuntime(false, 32);
    Clear();
  }

  static MEMIMG* Screen() { return GetSoftScreenImage(); }
  // A null rectangle fills the whole screen image, so each test starts from all-background pixels.
  static void Clear() { FillMemImgRect(Screen(), nullptr, kBackground); }
  static uint32_t At(int x, int y) {
    const MEMIMG* s = Screen();
    uint32_t v = 0;
    // Rows are Pitch bytes apart and pixels four bytes wide, so (x, y) sits at y * Pitch + x * 4.
    std::memcpy(&v, s->Pixels + static_cast<size_t>(y) * s->Base->Pitch + x * 4, 4);
    // Forcing the top byte to 0xFF makes comparisons ignore whatever alpha the renderer left, so
    // kBackground and colours built with | 0xFF000000 match.
    return v | 0xFF000000;
  }
  // Every pixel that is not the background, relative to (x0, y0).
  static std::set<std::pair<int, int>> Drawn(int x0 = 0, int y0 = 0, uint32_t only = 0) {
    std::set<std::pair<int, int>> points;
    for (int y = 0; y < Screen()->Height; ++y) {
      for (int x = 0; x < Screen()->Width; ++x) {
        const uint32_t v = At(x, y);
        // With only at 0 every inked pixel counts; otherwise only pixels of exactly that opaque
        // colour do, which is how body and edge colours are told apart.
        if (v != kBackground && (only == 0 || v == only)) points.insert({x - x0, y - y0});
      }
    }
    return points;
  }
};

TEST_F(SoftwareTextTest, TextLandsInItsBoxInTheColour) {
  const int font = CreateFontToHandle("", 20, -1, kFontTypeNormal);
  ASSERT_GE(font, 0);
  const FONTHANDLEDATA* record = Font(font);
  const uint32_t color = GetColor(255, 200, 40);
  ASSERT_EQ(0, DrawStringToHandle(100, 50, "Hello", color, font));
  const int width = GetDrawStringWidthToHandle("Hello", -1, font);
  ASSERT_GT(width, 0);
  const auto drawn = Drawn();
  ASSERT_GT(drawn.size(), 50u);
  // The cell starts half the height correction above the draw y; with a correction of 4 and y = 50
  // the box spans rows 48 to 48 + cellHeight - 1.
  const int top = 50 - record->heightCorrection / 2;
  for (const auto& [x, y] : drawn) {
    EXPECT_GE(x, 100);
    EXPECT_LT(x, 100 + width);
    EXPECT_GE(y, top);
    EXPECT_LT(y, top + record->cellHeight);
    // A normal font has no blended levels, so every covered pixel must be exactly the colour.
    EXPECT_EQ(color | 0xFF000000, At(x, y));
  }
  // The draw brightness tints the text.
  Clear();
  SetDrawBright(128, 128, 128);
  DrawStringToHandle(100, 50, "H", GetColor(255, 255, 255), font);
  SetDrawBright(255, 255, 255);
  // Brightness 128 scales white to (128, 128, 128); no pixel may stay pure white.
  EXPECT_FALSE(Drawn(0, 0, GetColor(128, 128, 128)).empty());
  EXPECT_TRUE(Drawn(0, 0, GetColor(255, 255, 255)).empty());

  // Nothing to draw, or no font.
  Clear();
  EXPECT_EQ(0, DrawStringToHandle(10, 10, "", color, font));
  EXPECT_EQ(0, DrawStringToHandle(10, 10, nullptr, color, font));
  // Half-width and full-width spaces produce no ink but still return 0, and the next check shows
  // they still have width.
  EXPECT_EQ(0, DrawStringToHandle(10, 10, SJIS("   　"), color, font));
  EXPECT_TRUE(Drawn().empty());
  EXPECT_GT(GetDrawStringWidthToHandle(SJIS("   　"), -1, font), 0);
  // font + 1 is used as a handle no font was made under, so drawing and measuring both fail with
  // -1 and leave a message in the log.
  EXPECT_EQ(-1, DrawStringToHandle(10, 10, "x", color, font + 1));
  EXPECT_EQ(-1, GetDrawStringWidthToHandle("x", -1, font + 1));
  EXPECT_NE(std::string::npos, Log().find(SJIS("フォントハンドル値が異常です")));
}

TEST_F(SoftwareTextTest, EdgesSurroundTheGlyphs) {
  const int font = CreateFontToHandle("", 24, -1, kFontTypeEdge, -1, 1);
  ASSERT_GE(font, 0);
  const uint32_t body = GetColor(255, 255, 255) | 0xFF000000;
  const uint32_t edge = GetColor(0, 0, 255) | 0xFF000000;
  DrawStringToHandle(20, 20, SJIS("Aあ漢"), body, font, edge);
  const auto bodies = Drawn(0, 0, body);
  const auto edges = Drawn(0, 0, edge);
  ASSERT_FALSE(bodies.empty());
  ASSERT_FALSE(edges.empty());
  // Sizes add up only if no pixel is a mix of the two colours.
  EXPECT_EQ(bodies.size() + edges.size(), Drawn().size());
  // Edge size 1: each body pixel's four neighbours are body or edge.
  for (const auto& [x, y] : bodies) {
    // Four-neighbour test: with an edge one pixel wide, the background may never touch a body
    // pixel directly.
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const uint32_t v = At(x + dx, y + dy);
      EXPECT_TRUE(v == body || v == edge) << x + dx << "," << y + dy;
    }
  }
  // And each edge pixel touches a body pixel.
  for (const auto& [x, y] : edges) {
    bool touches = false;
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) touches |= bodies.count({x + dx, y + dy}) > 0;
    EXPECT_TRUE(touches) << x << "," << y;
  }
}

TEST_F(SoftwareTextTest, MeasuringAgreesWithDrawing) {
  const int font = CreateFontToHandle("", 18, -1, kFontTypeNormal);
  ASSERT_GE(font, 0);
  const char* text = SJIS("Ab漢字かな!");
  const int whole = GetDrawStringWidthToHandle(text, -1, font);
  // A string draws as its characters do, each at the sum of the advances
  // before it.
  DrawStringToHandle(10, 40, text, GetColor(255, 255, 255), font);
  const auto together = Drawn();
  Clear();
  int x = 10;
  int sum = 0;
  for (const char* p = text; *p != '\0';) {
    // Shift-JIS lead bytes lie in 0x81-0x9F or 0xE0 and above; such a byte starts a two-byte
    // character, so 漢 is taken as one two-byte piece and A as one byte.
    const int bytes = (static_cast<unsigned char>(*p) >= 0x81 && static_cast<unsigned char>(*p) <= 0x9F) ||
                              static_cast<unsigned char>(*p) >= 0xE0
                          ? 2
                          : 1;
    const std::string one(p, bytes);
    DrawStringToHandle(x, 40, one.c_str(), GetColor(255, 255, 255), font);
    const int w = GetDrawStringWidthToHandle(one.c_str(), -1, font);
    x += w;
    sum += w;
    p += bytes;
  }
  EXPECT_EQ(whole, sum);
  // Pixel sets equal means the whole-string draw puts each glyph at the running advance sum, with
  // nothing like kerning between characters.
  EXPECT_EQ(together, Drawn());
  // A length limit measures the first bytes only; spacing adds to every advance.
  EXPECT_EQ(GetDrawStringWidthToHandle("Ab", -1, font), GetDrawStringWidthToHandle(text, 2, font));
  SetFontSpaceToHandle(3, font);
  // The text is seven characters (A, b, four two-byte ones, !), so spacing 3 adds 3 * 7 = 21 to
  // the width.
  EXPECT_EQ(whole + 3 * 7, GetDrawStringWidthToHandle(text, -1, font));
  // UTF-16 text measures and draws as its Shift-JIS form does.
  SetFontSpaceToHandle(0, font);
  // The UTF-16 form has one unit per character, so a limit of 2 below covers A and b as the byte
  // limit did.
  const WCHAR wide[] = {u'A', u'b', u'漢', u'字', u'か', u'な', u'!', 0};
  EXPECT_EQ(whole, GetDrawStringWidthToHandleW(wide, -1, font));
  EXPECT_EQ(GetDrawStringWidthToHandle("Ab", -1, font), GetDrawStringWidthToHandleW(wide, 2, font));
  Clear();
  DrawStringToHandleW(10, 40, wide, GetColor(255, 255, 255), font);
  EXPECT_EQ(together, Drawn());
}

TEST_F(SoftwareTextTest, VerticalTextIsTurnedAQuarterClockwise) {
  for (int type : {kFontTypeNormal, kFontTypeEdge}) {
    SCOPED_TRACE(type);
    // The sixth argument is edge size 1; for the normal type the edge colour passed below then
    // leaves no rim.
    const int font = CreateFontToHandle("", 22, -1, type, -1, 1);
    ASSERT_GE(font, 0);
    const FONTHANDLEDATA* record = Font(font);
    const char* text = SJIS("縦gL");
    Clear();
    DrawStringToHandle(50, 60, text, GetColor(255, 255, 255), font, GetColor(255, 0, 0));
    const auto across = Drawn(50, 60);
    Clear();
    DrawVStringToHandle(300, 40, text, GetColor(255, 255, 255), font, GetColor(255, 0, 0));
    const auto down = Drawn(300, 40);
    ASSERT_FALSE(across.empty());
    // (h.x, h.y) across becomes (cell height - 2 shift - h.y, h.x) down.
    const int shift = record->heightCorrection / 2;
    std::set<std::pair<int, int>> turned;
    // With cellHeight 24 and correction 4 (shift 2), the across point (3, 5) maps to (24 - 4 - 5,
    // 3) = (15, 3) down.
    for (const auto& [x, y] : across) turned.insert({record->cellHeight - 2 * shift - y, x});
    EXPECT_EQ(turned, down);
    // The extra argument 1 measures the vertical layout; it must give the same advance as
    // horizontal.
    EXPECT_EQ(GetDrawStringWidthToHandle(text, -1, font), GetDrawStringWidthToHandle(text, -1, font, 1));
    DeleteFontToHandle(font);
  }
}

TEST_F(SoftwareTextTest, BlendedTextGoesThroughTheWorkImageAndLeavesTheRestAlone) {
  // A background of its own: blended pixels lie between it and the colour.
  constexpr uint32_t kGround = 0xFF204060;
  // Each of blue, green and red must lie between the two colours, with one step of slack on either
  // side for rounding; alpha is not checked.
  auto between = [](uint32_t v, uint32_t from, uint32_t to) {
    for (int shift : {0, 8, 16}) {
      const int c = static_cast<int>((v >> shift) & 0xFF);
      const int a = static_cast<int>((from >> shift) & 0xFF);
      const int b = static_cast<int>((to >> shift) & 0xFF);
      if (c < std::min(a, b) - 1 || c > std::max(a, b) + 1) return false;
    }
    return true;
  };
  struct Case {
    int type;
    int blendParam;  // 255: no blend
  };
  // Two anti-aliased types drawn opaque, and a plain font drawn at blend parameter 128, so blended
  // levels come from either the font or the blend mode.
  for (const Case& c : {Case{kFontTypeAntialias, 255}, Case{kFontTypeAntialiasEdge, 255}, Case{kFontTypeNormal, 128}}) {
    SCOPED_TRACE(std::to_string(c.type) + " / " + std::to_string(c.blendParam));
    // An edge size above 1 would make any font edged.
    const int font = CreateFontToHandle("", 24, -1, c.type, -1, (c.type & kFontTypeEdge) ? 2 : -1);
    ASSERT_GE(font, 0);
    const FONTHANDLEDATA* record = Font(font);
    FillMemImgRect(Screen(), nullptr, kGround);
    // Blend mode 1 with parameter 128 is set only for the blended case, and mode 0 at 255 is
    // restored right after so measuring and later cases are unaffected.
    if (c.blendParam != 255) SetDrawBlendMode(1, c.blendParam);
    ASSERT_EQ(0, DrawStringToHandle(30, 30, SJIS("Oあ"), GetColor(255, 255, 255), font, GetColor(255, 0, 0)));
    SetDrawBlendMode(0, 255);
    const int width = GetDrawStringWidthToHandle(SJIS("Oあ"), -1, font);
    // Same box rule as the plain test: the cell starts half the height correction above the draw
    // y.
    const int top = 30 - record->heightCorrection / 2;
    int full = 0;
    int partial = 0;
    int rim = 0;
    for (int y = 0; y < Screen()->Height; ++y) {
      for (int x = 0; x < Screen()->Width; ++x) {
        const uint32_t v = At(x, y);
        if (v == kGround) continue;
        // Any changed pixel outside the string's box means blended drawing wrote beyond the text.
        ASSERT_TRUE(x >= 30 && x < 30 + width && y >= top && y < top + record->cellHeight) << x << "," << y;
        if (v == 0xFFFFFFFF) {
          ++full;
        } else if (between(v, kGround, 0xFFFFFFFF)) {
          ++partial;
        } else if ((c.type & kFontTypeEdge) && ((v >> 16) & 0xFF) > 200 && ((v >> 8) & 0xFF) < 60) {
          ++rim;
        } else if (!(c.type & kFontTypeEdge)) {
          ADD_FAILURE() << std::hex << v << " at " << std::dec << x << "," << y;
        }
      }
    }
    EXPECT_GT(partial, 10);
    if (c.blendParam == 255) {
      EXPECT_GT(full, 10);
    } else {
      // At parameter 128 white over 0x204060 lands about halfway, so no pixel can reach
      // 0xFFFFFFFF.
      EXPECT_EQ(0, full) << "half-blended text is never the colour itself";
    }
    if (c.type & kFontTypeEdge) {
      EXPECT_GT(rim, 10);
    }
    DeleteFontToHandle(font);
  }
}

TEST_F(SoftwareTextTest, StringsLongerThanTheCacheDrawWhole) {
  // A large font gets few system-memory slots; a string of more distinct
  // characters than that replaces glyphs while it is drawn.
  const int font = CreateFontToHandle("", 60, -1, kFontTypeNormal);
  ASSERT_GE(font, 0);
  const int slots = Font(font)->slotCount;
  std::string text;
  // Characters run upward from '#', one per slot plus 12 more, so the string holds more distinct
  // glyphs than the cache; eight slots give 20 characters, '#' through '6'.
  for (int i = 0; text.size() < static_cast<size_t>(slots) + 12; ++i) text.push_back(static_cast<char>('#' + i));
  // From '#' to '~' there are 92 characters, so this holds only while slotCount is at most 80.
  ASSERT_LE(text.back(), '~');
  const int width = GetDrawStringWidthToHandle(text.c_str(), -1, font);
  int x = 0;
  std::set<std::pair<int, int>> expected;
  std::vector<int> starts;
  for (char c : text) {
    const char one[] = {c, 0};
    starts.push_back(x);
    x += GetDrawStringWidthToHandle(one, -1, font);
  }
  // The whole-string width must equal the sum of single-character widths.
  EXPECT_EQ(width, x);
  // Draw from an offset that puts the characters past the screen's edge one
  // by one; the visible ones must match their single draws.
  const int origin = -starts[slots + 4];
  DrawStringToHandle(origin, 100, text.c_str(), GetColor(255, 255, 255), font);
  const auto together = Drawn();
  Clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const char one[] = {text[i], 0};
    // Each character is drawn alone at its own running advance sum, so a glyph replaced mid-string
    // would show up as a difference.
    DrawStringToHandle(origin + starts[i], 100, one, GetColor(255, 255, 255), font);
  }
  EXPECT_FALSE(together.empty());
  EXPECT_EQ(Drawn(), together);
}

TEST_F(SoftwareTextTest, FormattedTextUpToItsBufferIsDrawnWhole) {
  const int font = GetDefaultFontHandle();
  // 2047 characters is the longest text expected to pass through formatting uncut.
  const std::string text(2047, 'x');
  const int full = GetDrawStringWidthToHandle(text.c_str(), -1, font);
  EXPECT_EQ(full, GetDrawFormatStringWidth("%s", text.c_str()));
  EXPECT_EQ(full, GetDrawFormatStringWidthToHandle(font, "%s", text.c_str()));
  const std::string longer(3000, 'x');
  // A 3000-character argument measures the same as the 2047 one, so formatted text is cut to that
  // length.
  EXPECT_EQ(full, GetDrawFormatStringWidth("%s", longer.c_str())) << "cut to the buffer";
  EXPECT_EQ(0, DrawFormatString(5, 5, GetColor(255, 255, 255), "%d %s", 42, "x"));
  EXPECT_FALSE(Drawn().empty());
  // Formatting "%d %s" with 42 and "x" measures as the literal "42 x".
  EXPECT_EQ(GetDrawStringWidth("42 x", -1), GetDrawFormatStringWidth("%d %s", 42, "x"));
}

}  // namespace
