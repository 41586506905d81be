// The game's bitmap fonts: a ".sff" table file and one DDS glyph page per
// font, rendered through FreeType from the Japanese gothic.
//
// The table: byte 8 the line height; at 0xA0 a map of 65,536 glyph indices,
// one per UTF-16 code unit (0xFFFF: none); at 0x200A0 ten bytes per glyph
// (page x and y, width and height). Every glyph is as tall as the line and
// drawn from its top; its width is its advance. The page is a 32-bit DDS
// picture whose colour, edge and anti-aliasing are the text's look.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct BitmapFontStyle {
  const char* name;    // "font_normal" ...
  int pixelSize;       // em size of the outline font
  int edge;            // width of the dark rim around each glyph, 0 for none
  bool warm;           // white to gold from top to bottom, with a shadow
};

extern const BitmapFontStyle kBitmapFonts[4];

constexpr uint32_t kSffLineHeightOffset = 8;
constexpr uint32_t kSffMapOffset = 0xA0;
constexpr uint32_t kSffRecordOffset = 0x200A0;
constexpr uint32_t kSffRecordSize = 10;
constexpr uint16_t kSffNoGlyph = 0xFFFF;

struct BitmapFontFiles {
  std::vector<uint8_t> table;  // the ".sff" file
  std::vector<uint8_t> page;   // the DDS glyph page
};

// Renders the font from the outline font file; false with a reason.
bool RenderBitmapFont(const std::string& fontFile, const BitmapFontStyle& style,
                      const std::vector<char16_t>& characters, BitmapFontFiles* out, std::string* error);

}  // namespace assetgen
