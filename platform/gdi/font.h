// GDI fonts: creation from a LOGFONTA, text metrics, font enumeration, glyph
// outlines as bitmaps, and private font files.
//
// Carried on FreeType with fontconfig. A face name (Shift-JIS bytes, as the
// runtime keeps it) resolves through fontconfig to an installed font; the
// Japanese system faces ("ＭＳ ゴシック" and its kin) and any face asked for
// in a Japanese character set that is not installed come out in IPAGothic, the
// outline font Debian ships, and so does an empty face name. Heights map as GDI
// maps them: negative = character (em) height in pixels, positive = cell
// height (ascent + descent). A weight of 600 or more asks for bold, emboldened
// by FreeType when the family has no bold face; italic is slanted likewise.
//
// Every call is thread-safe; FreeType and fontconfig are used under one lock.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/gdi/dib.h"  // GDI_ERROR

constexpr int LF_FACESIZE = 32;
constexpr int LF_FULLFACESIZE = 64;

struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;  // average character width; 0 (the only value the runtime uses) = natural
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

struct NEWTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};

struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};

struct NEWTEXTMETRICEXA {
  NEWTEXTMETRICA ntmTm;
  FONTSIGNATURE ntmFontSig;
};

struct ENUMLOGFONTEXA {
  LOGFONTA elfLogFont;
  BYTE elfFullName[LF_FULLFACESIZE];
  BYTE elfStyle[LF_FACESIZE];
  BYTE elfScript[LF_FACESIZE];
};

// 16.16 fixed point as GDI writes it: the fraction first.
struct FIXED {
  WORD fract;
  SHORT value;
};

struct MAT2 {
  FIXED eM11;
  FIXED eM12;
  FIXED eM21;
  FIXED eM22;
};

struct GLYPHMETRICS {
  UINT gmBlackBoxX;
  UINT gmBlackBoxY;
  POINT gmptGlyphOrigin;  // top-left of the black box, y up from the baseline
  SHORT gmCellIncX;
  SHORT gmCellIncY;
};

// Character sets.
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE HANGUL_CHARSET = 129;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;
constexpr BYTE OEM_CHARSET = 255;

// Weights.
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_SEMIBOLD = 600;
constexpr LONG FW_BOLD = 700;

// Qualities and pitches.
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;

// tmPitchAndFamily bits. TMPF_FIXED_PITCH set means a variable-pitch font.
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

// Enumerated font types.
constexpr DWORD RASTER_FONTTYPE = 0x1;
constexpr DWORD DEVICE_FONTTYPE = 0x2;
constexpr DWORD TRUETYPE_FONTTYPE = 0x4;

// GetGlyphOutline formats. The grey bitmaps hold one byte per pixel with the
// levels 0..4, 0..16 and 0..64; every bitmap row is padded to 4 bytes.
constexpr UINT GGO_METRICS = 0;
constexpr UINT GGO_BITMAP = 1;
constexpr UINT GGO_NATIVE = 2;
constexpr UINT GGO_GRAY2_BITMAP = 4;
constexpr UINT GGO_GRAY4_BITMAP = 5;
constexpr UINT GGO_GRAY8_BITMAP = 6;
constexpr UINT GGO_GLYPH_INDEX = 0x80;
constexpr UINT GGO_UNHINTED = 0x100;

// Private font files.
constexpr DWORD FR_PRIVATE = 0x10;
constexpr DWORD FR_NOT_ENUM = 0x20;

using FONTENUMPROCA = int(CALLBACK*)(const LOGFONTA* font, const TEXTMETRICA* metrics,
                                     DWORD fontType, LPARAM lParam);

// Creation fails (null) only when no font file can be read for the request or
// the height is beyond 16,384 pixels; an unknown face is substituted.
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);

// Metrics and face of the font selected into a DC.
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
int GetTextFaceA(HDC dc, int count, LPSTR faceName);

// Enumerates installed faces: with an empty lfFaceName one entry per family and
// character set, with a face name every style of that family. lfCharSet
// DEFAULT_CHARSET takes every character set, any other value only fonts that
// cover it. The callback gets an ENUMLOGFONTEXA and a NEWTEXTMETRICEXA; its
// zero result stops the enumeration. Returns the last callback result (1 when
// it never ran).
int EnumFontFamiliesExA(HDC dc, LOGFONTA* font, FONTENUMPROCA proc, LPARAM lParam, DWORD flags);

// The A form takes a character of the font's character set's code page:
// lead byte x 256 + trail byte for a double-byte character (Shift-JIS for
// SHIFTJIS_CHARSET and, on this system, DEFAULT_CHARSET). The W form takes a
// UTF-16 unit. With a null buffer or a zero size the bitmap formats answer the
// buffer size they need; a glyph without pixels (a space) needs 0 bytes and
// reports a 1 x 1 black box; GGO_METRICS answers 0. GDI_ERROR (as a DWORD)
// for a bad DC, a missing MAT2 or GLYPHMETRICS, an unsupported format or a
// buffer that is too small.
DWORD GetGlyphOutlineA(HDC dc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize,
                       LPVOID buffer, const MAT2* matrix);
DWORD GetGlyphOutlineW(HDC dc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize,
                       LPVOID buffer, const MAT2* matrix);

// Font files made available to this process (FR_PRIVATE is implied). The name
// is a file path; the result is the number of fonts added, 0 when the file
// cannot be read as a font.
int AddFontResourceExA(LPCSTR fileName, DWORD flags, PVOID reserved);
BOOL RemoveFontResourceExA(LPCSTR fileName, DWORD flags, PVOID reserved);
