/*
 * Reads a font file's line height and glyph records, checking every offset against the file's real
 * size, so a short file gives a height of 0 and a damaged glyph gives kBad.
 */
#include "application/framework/sff_font.h"

namespace {

uint16_t ReadU16(const std::vector<uint8_t>& bytes, size_t at) {
  // Low byte first.
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

int SffFont::LineHeight() const {
  if (bytes_.size() <= kSffLineHeightOffset) return 0;
  return bytes_[kSffLineHeightOffset];
}

SffFont::Lookup SffFont::FindGlyph(char16_t unit, SffGlyph* glyph) const {
  // For unit U+0041 the index is read at 0xA0 + 0x82 = 0x122.
  const size_t mapEntry = kSffMapOffset + 2 * static_cast<size_t>(unit);
  if (mapEntry + 2 > bytes_.size()) return Lookup::kBad;
  const uint16_t index = ReadU16(bytes_, mapEntry);
  if (index == kSffNoGlyph) return Lookup::kMissing;
  const size_t record = kSffRecordOffset + kSffRecordSize * index;
  // The drawer reads the first seven bytes of a record.
  if (record + kSffRecordSize > bytes_.size()) return Lookup::kBad;
  glyph->srcX = ReadU16(bytes_, record);
  glyph->srcY = ReadU16(bytes_, record + 2);
  glyph->width = bytes_[record + 4];
  glyph->height = bytes_[record + 5];
  return Lookup::kFound;
}
