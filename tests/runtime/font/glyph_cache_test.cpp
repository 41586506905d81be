// The glyph cache: glyph bitmaps written into system-memory and texture
// caches (edges, levels, clipping to the cell), cache sizing, reuse of
// cached glyphs and the first-in, first-out replacement.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/char_set.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/text_encoding.h"
#include "runtime/font/font_api.h"
#include "runtime/font/glyph_cache.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/image/image_api.h"
#include "tests/runtime/font/font_test_support.h"

namespace {

// A font record of the test's own, with its cache and nothing else.
struct FontRecord {
  // make_unique value-initialises the record, so every field starts at zero until Soft or Texture
  // sets the ones the cache code reads.
  std::unique_ptr<FONTHANDLEDATA> font = std::make_unique<FONTHANDLEDATA>();

  // Frees whichever cache Soft or Texture set up; the soft cache memory goes back through MemFree.
  ~FontRecord() {
    if (font->softCache != nullptr) MemFree(font->softCache);
    ReleaseBaseImage(&font->cacheImage);
  }

  // System-memory cache of cells `cell` pixels wide.
  void Soft(int type, int edge, int cell) {
    // No graphics are involved: cacheGraph and edgeGraph stay -1, and SetupFontCache with
    // textureCache 0 sets up softCache and its slots.
    font->fontType = type;
    font->edgeSize = edge;
    font->cellWidth = cell;
    font->textureCache = 0;
    font->cacheGraph = -1;
    font->edgeGraph = -1;
    ASSERT_EQ(0, SetupFontCache(font.get(), 0));
  }

  // A texture cache's base image of two cells across and down, in the given
  // format; no graphic behind it.
  void Texture(int type, int edge, int cell, const COLORDATA& format) {
    // Sizes the cache by hand as a 2 x 2 grid of cells (4 slots) instead of calling
    // SetupFontCache; an edge type doubles the width to make a right half for the edges.
    font->fontType = type;
    font->edgeSize = edge;
    font->cellWidth = cell;
    font->textureCache = 1;
    font->cacheGraph = -1;
    font->edgeGraph = -1;
    font->cacheWidth = 2 * cell;
    font->cacheHeight = 2 * cell;
    font->cellsPerColumn = 2;
    font->slotCount = 4;
    BASEIMAGE& image = font->cacheImage;
    image.ColorData = format;
    image.Width = font->cacheWidth * ((type & kFontTypeEdge) ? 2 : 1);
    image.Height = font->cacheHeight;
    image.Pitch = image.Width * format.PixelByte;
    // Pixels start zeroed, so any cell that is never written reads as 0.
    image.Pixels = MemCalloc(static_cast<size_t>(image.Pitch) * image.Height);
    ClearFontCacheRecord(font.get());
  }

  // A soft cache pixel of slot 0's cell.
  int Soft8(int x, int y) const { return font->softCache[y * font->softPitch + x]; }
  // Copies PixelByte bytes of the pixel into the low bytes of v; on a little-endian host that is
  // the pixel's value, as the expected numbers assume.
  uint32_t Texel(int x, int y) const {
    const uint8_t* row = static_cast<const uint8_t*>(font->cacheImage.Pixels) + y * font->cacheImage.Pitch;
    uint32_t v = 0;
    std::memcpy(&v, row + x * font->cacheImage.ColorData.PixelByte, font->cacheImage.ColorData.PixelByte);
    return v;
  }
};

// Bitmaps in GDI's layouts: rows padded to 4 bytes.
struct Bitmap {
  std::vector<uint8_t> bytes;
  GLYPHBITMAP bits = {};

  // One byte per pixel holding a level, with the pitch rounded up to 4 (a width of 5 gives pitch
  // 8); the last GLYPHBITMAP field is 1 here and 0 in Mono.
  static Bitmap Grey(const std::vector<std::vector<int>>& levels) {
    Bitmap b;
    const int width = static_cast<int>(levels[0].size());
    const int pitch = (width + 3) & ~3;
    b.bytes.assign(static_cast<size_t>(pitch) * levels.size(), 0);
    for (size_t y = 0; y < levels.size(); ++y) {
      for (int x = 0; x < width; ++x) b.bytes[y * pitch + x] = static_cast<uint8_t>(levels[y][x]);
    }
    b.bits = {b.bytes.data(), pitch, width, static_cast<int>(levels.size()), 1};
    return b;
  }

  // One bit per pixel, the leftmost in bit 7, rows padded to 32 bits; a width of 10 gives pitch 4,
  // and each '#' sets a bit.
  static Bitmap Mono(const std::vector<std::string>& rows) {
    Bitmap b;
    const int width = static_cast<int>(rows[0].size());
    const int pitch = ((width + 31) / 32) * 4;
    b.bytes.assign(static_cast<size_t>(pitch) * rows.size(), 0);
    for (size_t y = 0; y < rows.size(); ++y) {
      for (int x = 0; x < width; ++x) {
        if (rows[y][x] == '#') b.bytes[y * pitch + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
    b.bits = {b.bytes.data(), pitch, width, static_cast<int>(rows.size()), 0};
    return b;
  }
};

// Takes alpha first, while CreateColorData takes it last.
COLORDATA Format(int bits, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  COLORDATA format;
  CreateColorData(&format, bits, r, g, b, a);
  return format;
}

TEST(GlyphBitmap, EdgeBrushesHaveTheirShapes) {
  // Row widths of the brushes of edges 2 to 4, top to bottom, centred; edge
  // 1 is the four neighbours, edge 5 and up the full square.
  const std::vector<std::vector<int>> rows = {{3, 5, 5, 5, 3}, {1, 5, 5, 7, 5, 5, 1}, {5, 7, 9, 9, 9, 9, 9, 7, 5}};
  // Each edge from 1 to 5 writes one dot into a plain edged soft cache, where the body is 1 and
  // the edge is 2; the dot sits at (edge, edge), one edge in from the cell's corner.
  for (int edge = 1; edge <= 5; ++edge) {
    SCOPED_TRACE(edge);
    FontRecord record;
    record.Soft(kFontTypeEdge, edge, 16);
    Bitmap dot = Bitmap::Mono({"#"});
    WriteGlyphBitmap(record.font.get(), &record.font->slots[0], &dot.bits);
    EXPECT_EQ(1, record.font->slots[0].blackBoxWidth);
    // The loops reach one pixel beyond the brush on every side, and those pixels must stay 0.
    for (int dy = -edge - 1; dy <= edge + 1; ++dy) {
      for (int dx = -edge - 1; dx <= edge + 1; ++dx) {
        bool brush = false;
        if (std::abs(dy) <= edge && std::abs(dx) <= edge) {
          if (edge == 1) {
            brush = std::abs(dx) + std::abs(dy) == 1;
          } else if (edge <= 4) {
            // For edge 2, dy = -2 looks up width 3, so only |dx| <= 1 is edge on the top row.
            brush = std::abs(dx) <= rows[edge - 2][dy + edge] / 2;
          } else {
            brush = true;
          }
        }
        const int want = dx == 0 && dy == 0 ? 1 : (brush ? 2 : 0);
        const int x = edge + dx;
        const int y = edge + dy;
        // Positions left of the cell are skipped.
        if (x < 0 || y < 0) continue;
        EXPECT_EQ(want, record.Soft8(x, y)) << dx << "," << dy;
      }
    }
  }
}

TEST(GlyphBitmap, SoftCacheLevelsAndEdges) {
  {
    FontRecord record;  // anti-aliased: level L becomes L - 1
    record.Soft(kFontTypeAntialias, 1, 16);
    // Levels 0 and 1 both give 0 and 16 gives 15, so every level fits in four bits.
    Bitmap row = Bitmap::Grey({{0, 1, 2, 8, 16}});
    WriteGlyphBitmap(record.font.get(), &record.font->slots[0], &row.bits);
    const int want[] = {0, 0, 1, 7, 15};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(want[x], record.Soft8(x, 0)) << x;
  }
  {
    FontRecord record;  // anti-aliased and edged: body low nibble, edge high nibble
    record.Soft(kFontTypeAntialiasEdge, 1, 16);
    // With edge 1 the dot lands at (1, 1), and its four neighbours carry the full edge 0xF0.
    Bitmap dot = Bitmap::Grey({{16}});
    WriteGlyphBitmap(record.font.get(), &record.font->slots[0], &dot.bits);
    EXPECT_EQ(0x0F, record.Soft8(1, 1)) << "the pixel's own edge stays 0";
    for (auto [x, y] : {std::pair{1, 0}, {0, 1}, {2, 1}, {1, 2}}) EXPECT_EQ(0xF0, record.Soft8(x, y));
    EXPECT_EQ(0, record.Soft8(0, 0));
  }
  {
    FontRecord record;
    record.Soft(kFontTypeAntialiasEdge, 1, 16);
    // Two level-8 pixels sit at (1, 1) and (2, 1); each has body 7 and lies in the other's edge,
    // which shows as 7 in its high nibble.
    Bitmap pair = Bitmap::Grey({{8, 8}});
    WriteGlyphBitmap(record.font.get(), &record.font->slots[0], &pair.bits);
    EXPECT_EQ(0x77, record.Soft8(1, 1)) << "a neighbour covers the body's edge";
    EXPECT_EQ(0x70, record.Soft8(1, 0));
  }
  {
    FontRecord record;  // plain: the rows as GDI gave them
    record.Soft(0, 1, 16);
    // A plain font's soft cache keeps one bit per pixel.
    EXPECT_EQ(1, record.font->softBits);
    Bitmap mono = Bitmap::Mono({"#.#.#.#.##", "##########"});
    WriteGlyphBitmap(record.font.get(), &record.font->slots[0], &mono.bits);
    // The first row's bytes are copied as GDI gave them: 0xAA, then 0xC0 for its last two pixels.
    EXPECT_EQ(0xAA, record.Soft8(0, 0));
    EXPECT_EQ(0xC0, record.Soft8(1, 0));
    EXPECT_EQ(0xFF, record.Soft8(0, 1));
  }
}

TEST(GlyphBitmap, TextureCacheLevelsFollowTheFormat) {
  struct Case {
    const char* name;
    COLORDATA format;
    int type;
    std::vector<uint32_t> want;  // for levels 0, 1, 8, 16
  };
  // The colour bits are all set, giving white, and the alpha follows the level. For 4 bits it is
  // the level minus one (1 to 0, 8 to 7, 16 to 15); for 8 bits it is 16 x level - 1 (1 to 0x0F, 8
  // to 0x7F); a set mono pixel sets the single alpha bit. Level 0 gives alpha 0.
  const Case cases[] = {
      {"4-bit alpha", Format(16, 0xF000, 0x0F00, 0x00F0, 0x000F), kFontTypeAntialias, {0x0FFF, 0x0FFF, 0x7FFF, 0xFFFF}},
      {"8-bit alpha", Format(32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF), kFontTypeAntialias,
       {0x00FFFFFF, 0x0FFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF}},
      {"1-bit alpha", Format(16, 0x8000, 0x7C00, 0x03E0, 0x001F), 0, {0x7FFF, 0xFFFF, 0xFFFF, 0xFFFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FontRecord record;
    record.Texture(c.type, 1, 16, c.format);
    Bitmap row = c.type == 0 ? Bitmap::Mono({".###"}) : Bitmap::Grey({{0, 1, 8, 16}});
    WriteGlyphBitmap(record.font.get(), &record.font->slots[0], &row.bits);
    // A texture cache puts the glyph one pixel in from its cell's corner.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(c.want[x], record.Texel(1 + x, 1)) << x;
    // The cell's background outside the glyph is written too, as transparent white rather than the
    // zero the image started with.
    EXPECT_EQ(c.want[0], record.Texel(0, 0));
  }
}

TEST(GlyphBitmap, TextureCacheEdgesLandInTheRightHalf) {
  FontRecord record;
  record.Texture(kFontTypeAntialiasEdge, 2, 16, Format(16, 0xF000, 0x0F00, 0x00F0, 0x000F));
  Bitmap pair = Bitmap::Grey({{8, 8}});
  WriteGlyphBitmap(record.font.get(), &record.font->slots[0], &pair.bits);
  // The black box is the glyph's own width, without its edge.
  EXPECT_EQ(2, record.font->slots[0].blackBoxWidth);
  // The edge half starts one cache width to the right of the body half.
  const int half = record.font->cacheWidth;
  // Body at (3, 3) and (4, 3): one pixel in, plus the edge of 2.
  EXPECT_EQ(0x7FFFu, record.Texel(3, 3));
  EXPECT_EQ(0x7FFFu, record.Texel(4, 3));
  // (5, 3), right of the body, is transparent white in the body half.
  EXPECT_EQ(0x0FFFu, record.Texel(5, 3));
  // Under both brushes: (256 - (16 - 8) x (16 - 8)) / 16 = 12.
  EXPECT_EQ(0xBFFFu, record.Texel(half + 3, 2));
  EXPECT_EQ(0xBFFFu, record.Texel(half + 4, 3));
  // Under one brush only: 8.
  EXPECT_EQ(0x7FFFu, record.Texel(half + 1, 3));
  // Outside the brushes: white, transparent.
  EXPECT_EQ(0x0FFFu, record.Texel(half + 1, 1));
}

TEST(GlyphBitmap, GlyphsLargerThanTheirCellStayInIt) {
  // A 40 x 40 glyph at full level is clipped to its cell.
  std::vector<std::vector<int>> big(40, std::vector<int>(40, 16));
  Bitmap full = Bitmap::Grey(big);
  {
    FontRecord record;
    record.Soft(kFontTypeAntialiasEdge, 2, 16);
    const int last = record.font->slotCount - 1;
    FONTSLOT* slot = &record.font->slots[last];
    WriteGlyphBitmap(record.font.get(), slot, &full.bits);
    // 12 is the 16-pixel cell less an edge of 2 on each side, in both directions.
    EXPECT_EQ(12, slot->blackBoxWidth);
    EXPECT_EQ(12, slot->blackBoxHeight);
    // The cell before the last one is untouched.
    for (int y = (last - 1) * 16; y < last * 16; ++y) {
      for (int x = 0; x < 16; ++x) ASSERT_EQ(0, record.Soft8(x, y));
    }
  }
  {
    FontRecord record;
    record.Texture(kFontTypeAntialiasEdge, 2, 16, Format(32, 0xFF000000, 0xFF0000, 0xFF00, 0xFF));
    FONTSLOT* slot = &record.font->slots[3];  // the bottom-right cell
    WriteGlyphBitmap(record.font.get(), slot, &full.bits);
    // In a texture cell the glyph starts at 1 + 2 = 3, which leaves 16 - 3 - 2 = 11 pixels before
    // its right-hand edge reaches the cell's last column.
    EXPECT_EQ(11, slot->blackBoxWidth);
    // The image is 64 pixels wide, two 32-pixel halves of two 16-pixel cells each; every texel
    // outside slot 3's cell in either half must stay 0.
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 64; ++x) {
        if ((x % 32) >= 16 && y >= 16) continue;  // slot 3's cell in either half
        ASSERT_EQ(0u, record.Texel(x, y)) << x << "," << y;
      }
    }
  }
}

class GlyphCacheTest : public FontRuntimeTest {
 protected:
  // GetFontGlyphMakeCount only grows, so the tests compare it before and after a call.
  static int Made() { return static_cast<int>(GetFontGlyphMakeCount()); }
  // charMap is indexed by character code, a double-byte character being lead | trail << 8; its
  // slot pointer gives the index into slots.
  static int SlotOf(FONTHANDLEDATA* font, int code) {
    return font->charMap[code].inUse ? static_cast<int>(font->charMap[code].slot - font->slots) : -1;
  }
};

TEST_F(GlyphCacheTest, CachedGlyphsAreNotMadeAgain) {
  StartRuntime(true);
  const int handle = CreateFontToHandle("", 16, -1, kFontTypeAntialias);
  ASSERT_GE(handle, 0);
  FONTHANDLEDATA* font = Font(handle);

  int before = Made();
  FONTCHARRECORD records[32];
  int count = 0;
  // "Hello" gives 5 records but only 4 glyphs, because the second 'l' reuses the first.
  ASSERT_EQ(0, PrepareFontGlyphs(-1, "Hello", handle, records, &count));
  EXPECT_EQ(5, count);
  EXPECT_EQ(4, Made() - before);
  before = Made();
  PrepareFontGlyphs(-1, "Hello", handle, nullptr, nullptr);
  EXPECT_EQ(0, Made() - before);

  const std::string same(100, 'Q');
  // before was not reset here, so the 1 counted is the single 'Q' glyph made for all 100
  // characters.
  PrepareFontGlyphs(-1, same.c_str(), handle, nullptr, nullptr);
  EXPECT_EQ(1, Made() - before);

  // Spaces get slots with their advance and no picture.
  before = Made();
  // An ASCII space and a double-byte space; neither one makes a glyph.
  PrepareFontGlyphs(-1, SJIS(" 　"), handle, records, &count);
  EXPECT_EQ(2, count);
  EXPECT_EQ(0, Made() - before);
  // The second code is the double-byte space's, in charMap's form.
  for (int code : {0x20, 0x81 | (0x40 << 8)}) {
    ASSERT_GE(SlotOf(font, code), 0);
    const FONTSLOT& slot = font->slots[SlotOf(font, code)];
    EXPECT_GT(slot.advance, 0);
    EXPECT_EQ(0, slot.blackBoxWidth);
    EXPECT_EQ(0, slot.blackBoxHeight);
  }
  // A tab is a character like any other.
  PrepareFontGlyphs(-1, "\t", handle, nullptr, nullptr);
  EXPECT_GE(SlotOf(font, '\t'), 0);

  // Double-byte characters, and a lead byte at the end paired with the
  // terminator.
  PrepareFontGlyphs(-1, SJIS("あ漢"), handle, records, &count);
  EXPECT_EQ(2, count);
  EXPECT_EQ(0x82, records[0].first);
  EXPECT_EQ(0xA0, records[0].second);
  EXPECT_GE(SlotOf(font, 0x82 | (0xA0 << 8)), 0);
  // A lead byte right before the terminator is paired with 0 as its second byte, and the string
  // still ends there.
  const char tail[] = {'A', static_cast<char>(0x82), 0};
  PrepareFontGlyphs(-1, tail, handle, records, &count);
  EXPECT_EQ(2, count);
  EXPECT_EQ(0x82, records[1].first);
  EXPECT_EQ(0, records[1].second);
  // handle + 1 is not a created font, so the call is refused.
  EXPECT_EQ(-1, PrepareFontGlyphs(-1, "x", handle + 1, nullptr, nullptr));
}

TEST_F(GlyphCacheTest, TheOldestGlyphIsReplaced) {
  StartRuntime(false);
  // Without the device the font gets a system-memory cache, and at size 60 its slot count is under
  // the 94 printable characters from '!' up.
  const int handle = CreateFontToHandle("", 60, -1, kFontTypeAntialias);
  ASSERT_GE(handle, 0);
  FONTHANDLEDATA* font = Font(handle);
  EXPECT_EQ(0, font->textureCache);
  const int slots = font->slotCount;
  ASSERT_LT(slots, 94);

  // Distinct printable characters, more than the cache holds: one batch
  // makes only as many as there are slots.
  std::string text;
  for (int i = 0; i < slots + 10; ++i) text.push_back(static_cast<char>('!' + i));
  const int before = Made();
  // Characters past the cache's capacity in one batch are neither made nor mapped; the batch fills
  // the slots from 0 in order.
  PrepareFontGlyphs(-1, text.c_str(), handle, nullptr, nullptr);
  EXPECT_EQ(slots, Made() - before);
  EXPECT_EQ(0, SlotOf(font, '!'));
  EXPECT_EQ(-1, SlotOf(font, text[slots]));

  // The next new glyph takes slot 0 from the first one.
  const char next[] = {text[slots], 0};
  // Replacement is first in, first out: slot 0 held the oldest glyph, and nextSlot moves on to 1.
  PrepareFontGlyphs(-1, next, handle, nullptr, nullptr);
  EXPECT_EQ(0, SlotOf(font, text[slots]));
  EXPECT_EQ(-1, SlotOf(font, '!'));
  EXPECT_EQ(1, SlotOf(font, '"'));
  EXPECT_EQ(1, font->nextSlot);
}

TEST_F(GlyphCacheTest, CacheSizes) {
  StartRuntime(true);
  const int handle = CreateFontToHandle("", 16, -1, kFontTypeAntialias);
  ASSERT_GE(handle, 0);
  FONTHANDLEDATA* font = Font(handle);
  struct Case {
    int cell;
    int texture;
    int width, height, slots, perColumn;
  };
  // Texture caches here are 512 high, with 512 / cell cells per column: 16 gives 32 x 32 = 1,024
  // slots; 8 would give 4,096 but stops at 2,024; 200 widens to 1,024 for 5 columns of 2, so 10
  // slots. Memory caches are one cell wide and slots x cell high: 16 x 1,280 = 20,480, 8 x 2,024 =
  // 16,192, 200 x 20 = 4,000.
  const Case cases[] = {
      {16, 1, 512, 512, 1024, 32}, {8, 1, 512, 512, 2024, 64},   {200, 1, 1024, 512, 10, 2},
      {16, 0, 16, 20480, 1280, 1280}, {8, 0, 8, 16192, 2024, 2024}, {200, 0, 200, 4000, 20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cell) + (c.texture ? " texture" : " memory"));
    // Each case first tears down the previous cache, so SetupFontCache starts from nothing.
    DeleteGraph(font->cacheGraph);
    font->cacheGraph = -1;
    ReleaseBaseImage(&font->cacheImage);
    if (font->softCache != nullptr) MemFree(font->softCache);
    font->softCache = nullptr;
    font->cellWidth = c.cell;
    font->textureCache = c.texture;
    ASSERT_EQ(0, SetupFontCache(font, 0));
    EXPECT_EQ(c.texture, font->textureCache);
    EXPECT_EQ(c.width, font->cacheWidth);
    EXPECT_EQ(c.height, font->cacheHeight);
    EXPECT_EQ(c.slots, font->slotCount);
    EXPECT_EQ(c.perColumn, font->cellsPerColumn);
    // The slot after the last one carries index -1.
    EXPECT_EQ(-1, font->slots[c.slots].index);
    if (c.texture) {
      int w = 0;
      int h = 0;
      // A texture cache also makes a graphic of the cache's size.
      GetGraphSize(font->cacheGraph, &w, &h);
      EXPECT_EQ(c.width, w);
      EXPECT_EQ(c.height, h);
    }
  }
}

TEST_F(GlyphCacheTest, ALostCacheGraphicIsMadeAgainEmpty) {
  StartRuntime(true);
  const int handle = CreateFontToHandle("", 16, -1, kFontTypeAntialiasEdge, -1, 2);
  ASSERT_GE(handle, 0);
  FONTHANDLEDATA* font = Font(handle);
  PrepareFontGlyphs(-1, "abc", handle, nullptr, nullptr);
  ASSERT_GE(font->charMap['a'].inUse, 1);
  const int oldGraph = font->cacheGraph;
  // Deleting the cache graphic from outside marks the font's cache as lost.
  DeleteGraph(oldGraph);
  EXPECT_EQ(1, font->cacheLost);
  // Making the graphics again clears the flag, readies both the cache and edge graphics, and
  // empties the cache, so no character stays mapped and filling restarts at slot 0.
  ASSERT_EQ(0, MakeFontCacheGraph(handle, 0));
  EXPECT_EQ(0, font->cacheLost);
  EXPECT_EQ(1, CheckGraphHandleReady(font->cacheGraph));
  EXPECT_EQ(1, CheckGraphHandleReady(font->edgeGraph));
  EXPECT_EQ(0, font->charMap['a'].inUse);
  EXPECT_EQ(0, font->nextSlot);
}

}  // namespace
