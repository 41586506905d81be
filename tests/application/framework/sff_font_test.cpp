/*
 * Builds small font images in memory and checks how the SFF text layout measures lines and places
 * glyphs. MakeFont writes the byte layout that SffFont reads. Lay runs LayOutSffText and records
 * every glyph its callback draws, so each test compares the returned box with the pen positions.
 * The damaged-font test cuts or corrupts those bytes and checks that lookups and layout stay
 * within what is there.
 */
#include "application/framework/sff_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One glyph to place in a test font: the UTF-16 unit that maps to it, and its source rectangle in
// the glyph sheet.
struct TestGlyph {
  char16_t unit;
  int srcX, srcY, width, height;
};

constexpr int kLineHeight = 20;

// A font file with the given glyphs, numbered in order.
std::vector<uint8_t> MakeFont(const std::vector<TestGlyph>& glyphs, int lineHeight = kLineHeight) {
  // Zero-filled and sized to end exactly after the last record, so resizing it down by one byte
  // (as the damaged test does) cuts the final record.
  std::vector<uint8_t> bytes(kSffRecordOffset + kSffRecordSize * glyphs.size(), 0);
  // A single byte, so line heights above 255 would wrap.
  bytes[kSffLineHeightOffset] = static_cast<uint8_t>(lineHeight);
  auto put16 = [&](size_t at, int v) {
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  // Every one of the 65536 map slots first says "no glyph", so any unit not given below looks up
  // as missing.
  for (int code = 0; code < 0x10000; ++code) put16(kSffMapOffset + 2 * code, kSffNoGlyph);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    // The map entry of a unit is the glyph's index, little-endian; with two glyphs, 'A' maps to 0
    // and 'B' to 1.
    put16(kSffMapOffset + 2 * glyphs[i].unit, static_cast<int>(i));
    const size_t r = kSffRecordOffset + kSffRecordSize * i;
    put16(r, glyphs[i].srcX);
    put16(r + 2, glyphs[i].srcY);
    bytes[r + 4] = static_cast<uint8_t>(glyphs[i].width);
    bytes[r + 5] = static_cast<uint8_t>(glyphs[i].height);
  }
  return bytes;
}

// What the layout callback received for one glyph; the defaulted == lets EXPECT_EQ compare whole
// vectors.
struct Drawn {
  int srcX, penX, lineTop, width;
  bool operator==(const Drawn&) const = default;
};

struct Layout {
  SffTextBox box;
  std::vector<Drawn> drawn;
};

Layout Lay(const SffFont& font, const std::u16string& text) {
  Layout out{};
  out.box = LayOutSffText(font, text.c_str(), [&](const SffGlyph& g, int penX, int lineTop) {
    out.drawn.push_back({g.srcX, penX, lineTop, g.width});
  });
  return out;
}

const SffFont& AbFont() {
  // Built once and shared by every test: 'A' is 12 wide at sheet x 0 and 'B' is 9 wide at sheet x
  // 12, both one line tall.
  static const SffFont font(MakeFont({{u'A', 0, 0, 12, 20}, {u'B', 12, 0, 9, 20}}));
  return font;
}

TEST(SffText, LaysOutLinesSpacesAndMissingGlyphs) {
  struct Case {
    const char* name;
    std::u16string text;
    int width, height;
    std::vector<Drawn> drawn;
  };
  // Widths add up the advances: a space adds half the line height (10), while an ideographic space
  // or a unit with no glyph adds a whole line height (20). A line break adds line height plus 2,
  // even when it is the last unit.
  const Case cases[] = {
      {"empty", u"", 0, kLineHeight, {}},
      // The wider of the two glyphs (the last line counts too), two lines
      // apart by the height and 2.
      {"two lines", u"B\nA", 12, 2 * kLineHeight + 2, {{12, 0, 0, 9}, {0, 0, kLineHeight + 2, 12}}},
      {"one line", u"AB", 21, kLineHeight, {{0, 0, 0, 12}, {12, 12, 0, 9}}},
      {"space is half a line", u"A B", 12 + 10 + 9, kLineHeight, {{0, 0, 0, 12}, {12, 22, 0, 9}}},
      {"ideographic space is a line", u"A\u3000B", 12 + 20 + 9, kLineHeight, {{0, 0, 0, 12}, {12, 32, 0, 9}}},
      {"missing glyph advances a line height", u"AzB", 12 + 20 + 9, kLineHeight, {{0, 0, 0, 12}, {12, 32, 0, 9}}},
      {"trailing line break", u"AB\n", 21, 2 * kLineHeight + 2, {{0, 0, 0, 12}, {12, 12, 0, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Layout got = Lay(AbFont(), c.text);
    EXPECT_EQ(got.box.width, c.width);
    EXPECT_EQ(got.box.height, c.height);
    EXPECT_EQ(got.drawn, c.drawn);
  }
}

TEST(SffText, ALongLineIsCutAfterItsLimit) {
  // 1200 units of 'B' go well past the per-line limit.
  const std::u16string text(1200, u'B');
  const Layout got = Lay(AbFont(), text);
  EXPECT_EQ(got.drawn.size(), static_cast<size_t>(kSffMaxUnits));
  // Only the first kSffMaxUnits units are placed: the last B's pen sits at (kSffMaxUnits - 1) * 9
  // and the box ends 9 later.
  EXPECT_EQ(got.drawn.back().penX, (kSffMaxUnits - 1) * 9);
  EXPECT_EQ(got.box.width, kSffMaxUnits * 9);
}

TEST(SffText, DamagedFontsNeverReadPastTheirData) {
  // A glyph index past the records, a record cut short, a map cut short and
  // a file without even a line height.
  std::vector<uint8_t> bytes = MakeFont({{u'A', 0, 0, 12, 20}, {u'B', 12, 0, 9, 20}});
  // Maps 'C' to index 0x1234, far past the two records.
  bytes[kSffMapOffset + 2 * u'C'] = 0x34;
  bytes[kSffMapOffset + 2 * u'C' + 1] = 0x12;
  // B is glyph 1, the last record, so losing the final byte leaves its record short.
  bytes.resize(bytes.size() - 1);  // B's record is now short
  const SffFont damaged(bytes);
  SffGlyph glyph{};
  EXPECT_EQ(damaged.FindGlyph(u'A', &glyph), SffFont::Lookup::kFound);
  EXPECT_EQ(damaged.FindGlyph(u'B', &glyph), SffFont::Lookup::kBad);
  EXPECT_EQ(damaged.FindGlyph(u'C', &glyph), SffFont::Lookup::kBad);
  EXPECT_EQ(damaged.FindGlyph(u'z', &glyph), SffFont::Lookup::kMissing);
  // A bad glyph draws nothing and advances nothing.
  const Layout got = Lay(damaged, u"ABCA\n");
  // B and C are bad, so the second A is drawn at pen 12, right after the first; bad units add no
  // width.
  EXPECT_EQ(got.drawn, (std::vector<Drawn>{{0, 0, 0, 12}, {0, 12, 0, 12}}));
  EXPECT_EQ(got.box.width, 24);
  // A damaged font is still measured as far as it can be read.
  EXPECT_EQ(Lay(damaged, u"").box.height, kLineHeight);

  // The map stops after five entries, well before 'A''s slot.
  const SffFont shortMap(std::vector<uint8_t>(kSffMapOffset + 10, 0));
  EXPECT_EQ(shortMap.FindGlyph(u'A', &glyph), SffFont::Lookup::kBad);
  const SffFont empty;
  EXPECT_EQ(empty.LineHeight(), 0);
  const Layout none = Lay(empty, u"AB\nC");
  EXPECT_TRUE(none.drawn.empty());
  EXPECT_EQ(none.box.width, 0);
  // With no data the line height is 0, so the two lines of "AB\nC" measure only the 2-unit gap
  // between them.
  EXPECT_EQ(none.box.height, 2);
}

}  // namespace
