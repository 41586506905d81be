/*
 * Lays out and draws text in bitmap fonts. Each font file handle is read once, whole, into an
 * SffFont kept in a map by handle; LayOutSffText then measures or places the glyphs, and drawing
 * copies each glyph's rectangle from a glyph page through DrawImageRect, so text is held in an
 * open draw pass like other pictures. ForgetFontFiles empties the map.
 */
#include "application/framework/game_text.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "application/framework/game_draw.h"
#include "runtime/runtime.h"

FontPair LabelFont;

namespace {

constexpr int kReadChunk = 64 * 1024;
constexpr int kNumberUnits = 12;

std::map<int, SffFont>& FontFiles() {
  static std::map<int, SffFont> files;
  return files;
}

// Reads a font file from its start up to its end (never more than any
// glyph can reach).
std::vector<uint8_t> ReadWholeFontFile(int handle) {
  std::vector<uint8_t> bytes;
  // Handle 0 or -1, or a failed seek, gives no bytes, and FontFileOf caches that empty font under
  // the handle.
  if (handle == 0 || handle == -1 || SeekFileHandle(handle, 0, kSeekSet) != 0) return bytes;
  while (bytes.size() < kSffMaxFileSize) {
    const size_t at = bytes.size();
    const size_t want = std::min<size_t>(kReadChunk, kSffMaxFileSize - at);
    bytes.resize(at + want);
    const int got = ReadFileHandle(bytes.data() + at, static_cast<int>(want), handle);
    if (got <= 0) {
      bytes.resize(at);
      break;
    }
    bytes.resize(at + static_cast<size_t>(got));
    // A short read marks the file's end; otherwise reading goes on in 64 KiB chunks up to
    // kSffMaxFileSize.
    if (static_cast<size_t>(got) < want) break;
  }
  return bytes;
}

}  // namespace

const SffFont& FontFileOf(int fileHandle) {
  auto& files = FontFiles();
  auto found = files.find(fileHandle);
  if (found != files.end()) return found->second;
  // Read only on first use: the same handle is not read again until ForgetFontFiles.
  return files.emplace(fileHandle, SffFont(ReadWholeFontFile(fileHandle))).first->second;
}

void ForgetFontFiles() { FontFiles().clear(); }

void GetTextBoxSize(int fontFile, const char16_t* text, int* width, int* height) {
  const SffTextBox box = LayOutSffText(FontFileOf(fontFile), text, [](const SffGlyph&, int, int) {});
  if (width != nullptr) *width = box.width;
  if (height != nullptr) *height = box.height;
}

int DrawTextBox(int fontFile, int glyphPage, int x, int y, const char16_t* text) {
  const SffTextBox box = LayOutSffText(FontFileOf(fontFile), text, [&](const SffGlyph& glyph, int penX, int lineTop) {
    DrawImageRect(glyphPage, x + penX, y + lineTop, glyph.srcX, glyph.srcY, glyph.width, glyph.height, 1.0f);
  });
  return box.width;
}

void DrawTextCentered(const FontPair& font, int x, int y, const char16_t* text) {
  int w = 0;
  int h = 0;
  GetTextBoxSize(font.file, text, &w, &h);
  // Centres on (x, y) with one more pixel up and left; e.g. a 30 × 12 box at (100, 50) starts at
  // (84, 43).
  DrawTextBox(font.file, font.page, x - w / 2 - 1, y - h / 2 - 1, text);
}

void DrawNumberCentered(int value, int x, int y, const FontPair& font) {
  char digits[kNumberUnits];
  // Twelve units hold any int: "-2147483648" is 11 characters plus the terminator.
  std::snprintf(digits, sizeof(digits), "%d", value);
  char16_t text[kNumberUnits] = {};
  for (int i = 0; i < kNumberUnits - 1 && digits[i] != 0; ++i) text[i] = static_cast<char16_t>(digits[i]);
  DrawTextCentered(font, x, y, text);
}

void CopyText(char16_t* dest, size_t units, const char16_t* source) {
  if (units == 0) return;
  size_t i = 0;
  // Copies at most units - 1 units and zero-fills the rest, so dest always ends in 0; a null
  // source leaves it all zeros.
  for (; source != nullptr && i + 1 < units && source[i] != 0; ++i) dest[i] = source[i];
  for (; i < units; ++i) dest[i] = 0;
}
