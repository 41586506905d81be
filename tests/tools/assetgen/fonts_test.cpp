// The four bitmap fonts: their tables point inside their glyph pages, every
// glyph is a full line high, and the texts the game shows are covered.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/image/image_loader.h"
#include "tests/tools/assetgen/asset_archives.h"

namespace {

using asset_test::AssetArchive;

// The layout of a .sff table has a line-height byte at 8, and from 0xA0 a map of 0x10000
// little-endian 16-bit glyph indices, one per UTF-16 code unit. The records therefore start at
// 0xA0 + 2 x 0x10000 = 0x200A0, each 10 bytes long.
constexpr size_t kLineHeightAt = 8;
constexpr size_t kMapAt = 0xA0;
constexpr size_t kRecordsAt = 0x200A0;
constexpr size_t kRecordSize = 10;
constexpr uint16_t kNoGlyph = 0xFFFF;

// Little-endian reads; U32 joins two U16 halves.
uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

// A glyph page's size and its pixels as stored, 4 bytes a pixel in B, G, R, A order, as the masks
// checked in ParseDds imply.
struct Page {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bgra;
};

// The DDS form that the picture loader reads as 32-bit colour with alpha:
// RGB pixel-format flags with alpha, the ARGB masks, a pitch of 4 x width.
bool ParseDds(const std::vector<uint8_t>& dds, Page* page) {
  if (dds.size() < 128 || dds[0] != 'D' || dds[1] != 'D' || dds[2] != 'S') return false;
  // h skips the 4-byte magic. Offsets below are into the 124-byte header, whose pixel format
  // begins at 72: flags at 76, bit count at 84, and the R, G, B and A masks at 88 to 100.
  const size_t h = 4;
  if (U32(dds, h) != 124 || (U32(dds, h + 76) & 0x40) == 0 || U32(dds, h + 84) != 32) return false;
  if (U32(dds, h + 88) != 0x00FF0000 || U32(dds, h + 92) != 0x0000FF00 || U32(dds, h + 96) != 0x000000FF ||
      U32(dds, h + 100) != 0xFF000000) {
    return false;
  }
  page->height = U32(dds, h + 8);
  page->width = U32(dds, h + 12);
  // Header flag 0x8 says the field at 16 is a pitch, and here it must be 4 x width bytes.
  if ((U32(dds, h + 4) & 0x8) == 0 || U32(dds, h + 16) != page->width * 4) return false;
  // Nothing follows the pixels: a 256 x 256 page is exactly 128 + 262144 bytes.
  if (dds.size() != 128 + static_cast<size_t>(page->width) * page->height * 4) return false;
  page->bgra.assign(dds.begin() + 128, dds.end());
  // The runtime's loader reads it as the same 32-bit picture with alpha.
  STREAMDATA stream;
  if (!OpenMemoryStreamData(dds.data(), dds.size(), &stream)) return false;
  BASEIMAGE image{};
  const int result = LoadDdsImage(&stream, &image);
  stream.Functions.Close(stream.Stream);
  if (result != 0) return false;
  // The page counts only if the loader's picture matches the bytes parsed above, pixel for pixel.
  const bool same = image.Width == static_cast<int>(page->width) && image.Height == static_cast<int>(page->height) &&
                    image.ColorData.PixelByte == 4 && image.ColorData.AlphaWidth == 8 &&
                    image.Pitch == static_cast<int>(page->width * 4) &&
                    std::memcmp(image.Pixels, page->bgra.data(), page->bgra.size()) == 0;
  ReleaseBaseImage(&image);
  return same;
}

struct Font {
  std::vector<uint8_t> table;
  Page page;
};

// Failures are reported with EXPECT and loading goes on, so one bad font shows every problem. Only
// the first page, name_00.dds, is checked.
Font LoadFont(const std::string& name) {
  AssetArchive archive("font");
  EXPECT_TRUE(archive.ok());
  Font font;
  std::vector<uint8_t> dds;
  EXPECT_TRUE(archive.Read(name + ".sff", &font.table)) << name;
  EXPECT_TRUE(archive.Read(name + "_00.dds", &dds)) << name;
  EXPECT_TRUE(ParseDds(dds, &font.page)) << name;
  return font;
}

const char* const kFonts[] = {"font_normal", "font_normal_e", "font_title", "font_title_e"};

// Decodes one- to three-byte UTF-8 sequences into one UTF-16 unit each. A lead byte from 0xE0
// brings two continuation bytes and keeps its low 4 bits, one from 0xC0 brings one and keeps 5,
// and each continuation byte adds 6 bits.
std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    uint8_t b = static_cast<uint8_t>(utf8[i]);
    int extra = b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    uint32_t code = extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
    for (int k = 1; k <= extra; ++k) code = code << 6 | (utf8[i + k] & 0x3F);
    out.push_back(static_cast<char16_t>(code));
    i += extra + 1;
  }
  return out;
}

TEST(AssetFonts, TablesPointInsideTheirPagesWithFullLineHeight) {
  for (const char* name : kFonts) {
    Font font = LoadFont(name);
    ASSERT_GE(font.table.size(), kRecordsAt) << name;
    ASSERT_EQ((font.table.size() - kRecordsAt) % kRecordSize, 0u) << name;
    // For example, a table of 0x200A0 + 500 bytes holds 50 glyphs.
    const size_t glyphs = (font.table.size() - kRecordsAt) / kRecordSize;
    const uint32_t line = font.table[kLineHeightAt];
    EXPECT_GE(line, 12u) << name;
    size_t mapped = 0;
    // Walks every code unit of the map; each mapped index must name a record whose cell fits in
    // the page and is one line high.
    for (uint32_t code = 0; code < 0x10000; ++code) {
      uint32_t index = U16(font.table, kMapAt + 2 * code);
      if (index == kNoGlyph) continue;
      ++mapped;
      ASSERT_LT(index, glyphs) << name << " U+" << std::hex << code;
      size_t r = kRecordsAt + kRecordSize * index;
      uint32_t x = U16(font.table, r), y = U16(font.table, r + 2);
      uint32_t w = font.table[r + 4], h = font.table[r + 5];
      EXPECT_GT(w, 0u) << name << " U+" << std::hex << code;
      EXPECT_EQ(h, line) << name << " U+" << std::hex << code;
      EXPECT_LE(x + w, font.page.width) << name << " U+" << std::hex << code;
      EXPECT_LE(y + h, font.page.height) << name << " U+" << std::hex << code;
    }
    EXPECT_EQ(mapped, glyphs) << name << ": every glyph is reached from the map";
    // The characters that the text functions advance over need no glyph.
    EXPECT_EQ(U16(font.table, kMapAt + 2 * 0x20), kNoGlyph) << name;
    EXPECT_EQ(U16(font.table, kMapAt + 2 * 0x3000), kNoGlyph) << name;
  }
}

TEST(AssetFonts, TheGamesTextsAreCoveredAndInked) {
  const std::string texts[] = {
      "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~",
      "ルームオーナーが操作しています。しばらくおまちください。",
      "（大吉）エネルギーが３倍（吉）エネルギーが＋１",
      "（凶）エネルギーはえられない（大凶）隣接プレイヤーはエネルギーを全て失う",
      "ＯＮＯＦＦＮＯＮＥ？？？",
      "呪いエネルギーを他のプレイヤーに与えます",
      "ヴァルダイドリスペスクタヴィホリンルーメ",
      "接続受付中...クライアントの人にグローバルIPアドレスと開放されたUDPポート番号を教えてください",
      "土木火金水",
      "ぁあぃいぅうぇえぉおかがきぎくぐけげこごさざしじすずせぜそぞただちぢっつづてでとどなにぬねのはばぱひびぴふぶぷへべぺほぼぽまみむめもゃやゅゆょよらりるれろゎわゐゑをん",
      "ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトドナニヌネノハバパヒビピフブプヘベペホボポマミムメモャヤュユョヨラリルレロヮワヰヱヲンヴヵヶ・ー",
  };
  for (const char* name : kFonts) {
    Font font = LoadFont(name);
    for (const std::string& text : texts) {
      // Each code unit of each text must be mapped, and its cell must hold at least one pixel with
      // alpha above 128.
      for (char16_t code : Utf16(text)) {
        uint32_t index = U16(font.table, kMapAt + 2 * code);
        ASSERT_NE(index, kNoGlyph) << name << " lacks U+" << std::hex << static_cast<int>(code);
        // The glyph's cell holds visible pixels.
        size_t r = kRecordsAt + kRecordSize * index;
        uint32_t x0 = U16(font.table, r), y0 = U16(font.table, r + 2);
        uint32_t w = font.table[r + 4], h = font.table[r + 5];
        int inked = 0;
        for (uint32_t y = y0; y < y0 + h; ++y) {
          // Alpha is the fourth byte of each pixel, and rows are page.width pixels long.
          for (uint32_t x = x0; x < x0 + w; ++x) inked += font.page.bgra[(y * font.page.width + x) * 4 + 3] > 128;
        }
        EXPECT_GT(inked, 0) << name << " U+" << std::hex << static_cast<int>(code);
      }
    }
  }
}

TEST(AssetFonts, EdgedFontsCarryADarkRim) {
  // Around the letters of the edged fonts lie dark opaque pixels; the plain
  // fonts are light wherever they are visible.
  for (const char* name : kFonts) {
    Font font = LoadFont(name);
    // Two of the four names contain "_e": font_normal_e and font_title_e.
    const bool edged = std::string(name).find("_e") != std::string::npos;
    size_t dark = 0, visible = 0;
    for (size_t i = 0; i < font.page.bgra.size(); i += 4) {
      // Only nearly opaque pixels, alpha 200 or more, are weighed.
      if (font.page.bgra[i + 3] < 200) continue;
      ++visible;
      // Dark means B + G + R below 180, an average under 60 a channel.
      dark += font.page.bgra[i] + font.page.bgra[i + 1] + font.page.bgra[i + 2] < 3 * 60;
    }
    ASSERT_GT(visible, 0u) << name;
    if (edged) {
      // Edged fonts need more than a quarter of their visible pixels dark, plain ones fewer than a
      // twentieth: with 1000 visible, that is over 250 against under 50.
      EXPECT_GT(dark * 4, visible) << name;
    } else {
      EXPECT_LT(dark * 20, visible) << name;
    }
  }
}

}  // namespace
