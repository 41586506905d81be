// The game's bitmap-font files (".sff"): a line height, a map from every
// UTF-16 code unit to a glyph index, and one 10-byte record per glyph with
// its rectangle on the font's one glyph page (a DDS picture loaded apart).
// Little-endian:
//
//   offset 8          line height (also the advance of a missing glyph and
//                     of U+3000, twice the advance of a space)
//   offset 0xA0       65,536 u16 glyph indices, 0xFFFF = no glyph
//   offset 0x200A0    glyph records: u16 source x, u16 source y, u8 width
//                     (also the advance), u8 height, 4 bytes unused
//
// The file is outside data: every index and record is checked against the
// file's real size, and a glyph whose record lies past the end is bad: it
// draws nothing and advances nothing. Layout reads at most kSffMaxUnits
// units of a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kSffLineHeightOffset = 8;
constexpr size_t kSffMapOffset = 0xA0;
constexpr size_t kSffRecordOffset = 0x200A0;
constexpr size_t kSffRecordSize = 10;
constexpr uint16_t kSffNoGlyph = 0xFFFF;
// The largest file that can matter: the records of every index below 0xFFFF.
constexpr size_t kSffMaxFileSize = kSffRecordOffset + kSffRecordSize * kSffNoGlyph;
// A text is taken up to its terminator or this many units.
constexpr int kSffMaxUnits = 1001;
// Extra pixels between lines.
constexpr int kSffLineGap = 2;

struct SffGlyph {
  int srcX;
  int srcY;
  int width;
  int height;
};

// One font file's bytes, read whole.
class SffFont {
 public:
  SffFont() = default;
  explicit SffFont(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  // 0 when the file is too short to hold it.
  int LineHeight() const;
  // The glyph of a code unit: false for a unit without a glyph (kind
  // kMissing) or with a damaged record (kind kBad).
  enum class Lookup { kFound, kMissing, kBad };
  Lookup FindGlyph(char16_t unit, SffGlyph* glyph) const;

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Lays a zero-terminated text out from (0, 0): calls draw(glyph, penX,
// lineTop) for every glyph that is drawn, and gives the widest line's
// advance and the total height (the last line's top plus the line height).
struct SffTextBox {
  int width;
  int height;
};

template <typename DrawGlyph>
SffTextBox LayOutSffText(const SffFont& font, const char16_t* text, DrawGlyph draw) {
  const int lineHeight = font.LineHeight();
  int penX = 0;
  int lineTop = 0;
  int widest = 0;
  for (int i = 0; text != nullptr && i < kSffMaxUnits && text[i] != 0; ++i) {
    if (penX > widest) widest = penX;
    const char16_t unit = text[i];
    if (unit == u'\n') {
      lineTop += lineHeight + kSffLineGap;
      penX = 0;
    } else if (unit == u' ') {
      penX += lineHeight / 2;
    } else if (unit == u'\u3000') {
      penX += lineHeight;
    } else {
      SffGlyph glyph{};
      switch (font.FindGlyph(unit, &glyph)) {
        case SffFont::Lookup::kFound:
          draw(glyph, penX, lineTop);
          penX += glyph.width;
          break;
        case SffFont::Lookup::kMissing:
          penX += lineHeight;
          break;
        case SffFont::Lookup::kBad:
          break;
      }
    }
  }
  if (penX > widest) widest = penX;
  return SffTextBox{widest, lineTop + lineHeight};
}
