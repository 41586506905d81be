// Bitmap-font files (".sff") from outside: whatever the bytes, laying a text
// out reads only inside the file and gives glyphs that lie inside it.
//
// The input is spread over a font so that a fuzzer reaches the records
// without writing 128 KiB of map: byte 0 is the line height, then up to 64
// (unit, glyph index) pairs of 4 bytes set map entries (the rest have no
// glyph), and whatever follows is the record area, which may end anywhere.
// The text laid out is the mapped units, line breaks and spaces. The raw
// input is laid out as a font file too.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "application/framework/sff_font.h"

namespace {

constexpr size_t kMaxPairs = 64;

void LayOut(const SffFont& font, const std::u16string& text) {
  const SffTextBox box = LayOutSffText(font, text.c_str(), [&](const SffGlyph& g, int penX, int lineTop) {
    if (g.width < 0 || g.width > 255 || g.height < 0 || g.height > 255 || penX < 0 || lineTop < 0) std::abort();
  });
  if (box.width < 0 || box.height < 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size && text.size() < 64; i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  }
  LayOut(SffFont(std::vector<uint8_t>(data, data + size)), text);

  if (size == 0) return 0;
  std::vector<uint8_t> bytes(kSffRecordOffset, 0);
  bytes[kSffLineHeightOffset] = data[0];
  for (size_t unit = 0; unit < 0x10000; ++unit) {
    bytes[kSffMapOffset + 2 * unit] = 0xFF;
    bytes[kSffMapOffset + 2 * unit + 1] = 0xFF;
  }
  size_t at = 1;
  std::u16string mapped;
  for (size_t pair = 0; pair < kMaxPairs && at + 4 <= size; ++pair, at += 4) {
    const char16_t unit = static_cast<char16_t>(data[at] | data[at + 1] << 8);
    bytes[kSffMapOffset + 2 * unit] = data[at + 2];
    bytes[kSffMapOffset + 2 * unit + 1] = data[at + 3];
    mapped.push_back(unit);
    if (pair % 5 == 4) mapped += u"\n ";
  }
  bytes.insert(bytes.end(), data + at, data + size);
  LayOut(SffFont(std::move(bytes)), mapped + mapped);
  return 0;
}
