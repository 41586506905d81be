// Text conversions the GDI calls need between the runtime's code pages
// (face names and characters in Shift-JIS and its kin) and the UTF-8 and
// code points that fontconfig and FreeType take. The kernel service's code
// pages do the converting.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/wintypes.h"

namespace gdi {

// The code page of a GDI character set; DEFAULT_CHARSET is the system's own
// (the active code page, 932). 0 for the symbol set, whose character codes
// are glyph codes.
UINT CodePageOfCharset(BYTE charset);

// Face names and file names are in the active code page; false when the text
// has no exact form on the other side.
bool AnsiToUtf8(std::string_view bytes, std::string* utf8);
bool Utf8ToAnsi(std::string_view utf8, std::string* bytes);

// The code point of one character given as GDI's A calls take it (lead byte x
// 256 + trail byte for a double-byte character); 0 when it maps to nothing.
char32_t DecodeCodePageCharacter(UINT codePage, UINT character);

// ASCII-only case folding, as GDI compares face names.
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace gdi
