// The characters the game's bitmap fonts carry: printable ASCII, the
// characters of the Japanese standard character set (its symbols, kana,
// Greek, Cyrillic and first-level kanji), and every character of the texts
// that the game shows, so that any text of its message table draws whole.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

// Sorted UTF-16 code units, without the space, the ideographic space and the
// line feed, which the text functions advance over without a glyph.
std::vector<char16_t> FontCharacters();

// Decodes UTF-8 (characters of the Basic Multilingual Plane) to UTF-16.
std::u16string Utf8ToUtf16(const std::string& utf8);

// The texts the game shows: its message table and what the scenes build.
extern const char* const kGameTexts[];
extern const size_t kGameTextCount;

}  // namespace assetgen
