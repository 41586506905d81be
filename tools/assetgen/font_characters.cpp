/*
 * Builds the sorted, duplicate-free list of UTF-16 code units the bitmap fonts must hold. A
 * std::set gathers printable ASCII, then each two-byte CP932 code of the symbol and first-level
 * kanji lead rows that iconv turns into exactly one UTF-16 unit, then every unit of each game
 * text. The blanks are erased last. If the CP932 converter cannot be opened, only ASCII and the
 * game texts remain.
 */
#include "tools/assetgen/font_characters.h"

#include <iconv.h>

#include <algorithm>
#include <set>

namespace assetgen {

namespace {

// Shift-JIS lead bytes of the symbol rows and of the first-level kanji,
// which end at 0x9872.
constexpr uint8_t kSymbolLeadFirst = 0x81, kSymbolLeadLast = 0x84;
constexpr uint8_t kKanjiLeadFirst = 0x88, kKanjiLeadLast = 0x98;
constexpr uint16_t kLastFirstLevelKanji = 0x9872;

void AddShiftJisRange(iconv_t cd, uint8_t leadFirst, uint8_t leadLast, std::set<char16_t>& out) {
  for (int lead = leadFirst; lead <= leadLast; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      // Only kanji leads are cut at the last first-level code: lead 0x98 with trail 0x73 forms
      // 0x9873 and is skipped, while the symbol leads 0x81 to 0x84 keep every trail.
      if (lead >= kKanjiLeadFirst && ((lead << 8) | trail) > kLastFirstLevelKanji) continue;
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      char16_t unit = 0;
      char* inp = in;
      size_t inLeft = 2;
      char* outp = reinterpret_cast<char*>(&unit);
      size_t outLeft = sizeof(unit);
      // Resets the converter's shift state so that one failed pair cannot affect the next.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || outLeft != 0) continue;
      out.insert(unit);
    }
  }
}

}  // namespace

std::u16string Utf8ToUtf16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    uint8_t b = static_cast<uint8_t>(utf8[i]);
    uint32_t code = b;
    size_t extra = 0;
    if (b >= 0xF0) {
      code = b & 0x07;
      extra = 3;
    } else if (b >= 0xE0) {
      code = b & 0x0F;
      extra = 2;
    } else if (b >= 0xC0) {
      code = b & 0x1F;
      extra = 1;
    }
    // A sequence cut short by the end of the string keeps only the bits read so far, and i still
    // moves past the end, which ends the loop.
    for (size_t k = 1; k <= extra && i + k < utf8.size(); ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
    i += extra + 1;
    // Code points above 0xFFFF are dropped rather than split into surrogates.
    if (code <= 0xFFFF) out.push_back(static_cast<char16_t>(code));
  }
  return out;
}

std::vector<char16_t> FontCharacters() {
  std::set<char16_t> units;
  for (char16_t c = 0x21; c <= 0x7E; ++c) units.insert(c);
  iconv_t cd = iconv_open("UTF-16LE", "CP932");
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    AddShiftJisRange(cd, kSymbolLeadFirst, kSymbolLeadLast, units);
    AddShiftJisRange(cd, kKanjiLeadFirst, kKanjiLeadLast, units);
    iconv_close(cd);
  }
  for (size_t i = 0; i < kGameTextCount; ++i) {
    for (char16_t c : Utf8ToUtf16(kGameTexts[i])) units.insert(c);
  }
  for (char16_t skip : {u' ', u'\u3000', u'\n'}) units.erase(skip);
  return {units.begin(), units.end()};
}

}  // namespace assetgen
