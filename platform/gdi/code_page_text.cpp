/*
 * Maps GDI character sets to code pages and converts face names and single characters between
 * those code pages and UTF-8 or code points, relying on the kernel's converters.
 */
#include "platform/gdi/code_page_text.h"

#include "platform/gdi/font.h"
#include "platform/kernel/codepage.h"

namespace gdi {

// Sets not listed here fall back to 1252, and DEFAULT and OEM both follow the active code page.
UINT CodePageOfCharset(BYTE charset) {
  switch (charset) {
    case SHIFTJIS_CHARSET:
      return 932;
    case DEFAULT_CHARSET:
    case OEM_CHARSET:
      return GetACP();
    case HANGUL_CHARSET:
      return 949;
    case GB2312_CHARSET:
      return 936;
    case CHINESEBIG5_CHARSET:
      return 950;
    case SYMBOL_CHARSET:
      return 0;
    default:
      return 1252;
  }
}

bool AnsiToUtf8(std::string_view bytes, std::string* utf8) {
  bool lossy = false;
  *utf8 = PlatformAnsiToUtf8(bytes, &lossy);
  // The converted text is stored even when the conversion is lossy; the result only reports
  // whether it was exact.
  return !lossy;
}

bool Utf8ToAnsi(std::string_view utf8, std::string* bytes) {
  bool lossy = false;
  *bytes = PlatformUtf8ToAnsi(utf8, &lossy);
  return !lossy;
}

char32_t DecodeCodePageCharacter(UINT codePage, UINT character) {
  // The symbol set passes codes through unchanged as glyph codes.
  if (codePage == 0) return character;
  if (character > 0xFFFF) return 0;
  char bytes[2];
  int length = 0;
  // A double-byte character is sent lead byte first, so 0x82A0 becomes the bytes 0x82 and 0xA0.
  if (character > 0xFF) bytes[length++] = static_cast<char>(character >> 8);
  bytes[length++] = static_cast<char>(character & 0xFF);
  WCHAR unit[2];
  // With MB_ERR_INVALID_CHARS, an invalid sequence produces no units instead of a replacement
  // character, so the result is 0.
  int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, unit, 2);
  // Every character of these code pages is one unit of the basic plane.
  return units == 1 ? unit[0] : 0;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    // Only A to Z are folded, so any byte at 0x80 or above must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace gdi
