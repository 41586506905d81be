// Fonts and text: font handles in any installed font, glyphs rasterised
// (plain, edged, anti-aliased) into a per-font glyph cache, and strings drawn
// from that cache, horizontally or vertically, in any colour.
//
// Owns: the font handle manager (at most 40 fonts), every font's GDI font
// and glyph cache (a graphic of the graphics core when graphics run on the
// device, else system memory), and the default font that DrawFormatString
// uses. Calls below it: GDI fonts and glyph outlines, the graphics core's
// graphic handles, image transfer and drawing functions, the software
// renderer's images in software mode.
//
// Text is Shift-JIS (or the double-byte set of the font's character set);
// the W forms take UTF-16 and draw it through the font's code page. Strings
// are one line: no byte has a meaning of its own. Formatted text is at most
// 2,047 bytes.
//
// This header holds the public functions an application calls.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"

// Font types: bit 0 an edge (outline) around each glyph, bit 1 anti-aliasing.
constexpr int kFontTypeNormal = 0;
constexpr int kFontTypeEdge = 1;
constexpr int kFontTypeAntialias = 2;
constexpr int kFontTypeAntialiasEdge = 3;

// Character-set codes (those of the string functions).
constexpr int kFontCharSetDefault = 0;
constexpr int kFontCharSetShiftJis = 1;
constexpr int kFontCharSetHangul = 2;
constexpr int kFontCharSetBig5 = 3;
constexpr int kFontCharSetGb2312 = 4;

// The runtime's font-creation settings, copied by callers that create fonts.
struct FONTCREATESETTINGS {
  int keepInSystemMemory;
  int cacheGlyphCount;
};

void GetFontCacheSettings(FONTCREATESETTINGS* settings);

// The new font handle, or -1. -1 for size, thickness, font type, character
// set and edge size takes the default; a null or empty face is the default
// face. With the asynchronous flag the font is made on a loading worker and
// the handle is not usable until that is done.
int CreateFontToHandle(const FONTCREATESETTINGS* settings, const char* faceName, int size, int thickness,
                       int fontType, int charSet, int edgeSize, int italic, int requestedHandle, int async);
// The same with the runtime's settings and the asynchronous-loading default.
int CreateFontToHandle(const char* faceName, int size, int thickness, int fontType = -1, int charSet = -1,
                       int edgeSize = -1, int italic = 0, int requestedHandle = -1);
int DeleteFontToHandle(int handle);
// 1 for a usable font handle, else 0.
int CheckFontHandleValid(int handle);
// Each out pointer may be null; the face buffer takes up to 256 bytes.
int GetFontStateToHandle(char* faceName, int* size, int* thickness, int handle);
int GetFontSizeToHandle(int handle);
// Pixels added to every advance.
int SetFontSpaceToHandle(int spacing, int handle);
// Stores the pointer and writes 0 through it; the int is set to 1 when the
// handle is deleted. -1 for an invalid handle.
int SetFontLostFlag(int handle, int* lostFlag);
int GetDefaultFontHandle();
// The default font's face (null = the default face), size and thickness
// (-1 = the defaults, 16 and 6).
int SetDefaultFontState(const char* faceName, int size, int thickness);
// Distinct names of installed fonts of a face in a character set (negative =
// any) into 64-byte entries (null: only counted); maxCount 0 = no limit.
int EnumFontName(char* nameBuffer, int maxCount, const char* faceName, int charSet);

// Font files (a path, as file functions take it) whose fonts are then named
// like installed ones, for this program only. 0, or -1 when the file cannot
// be read as a font (or, removing, was not added).
int AddFontFile(const char* path);
int RemoveFontFile(const char* path);

// Drawing. Colours are colour values of the draw screen (GetColor); the edge
// colour is used by edged fonts. Vertical text runs downward, each glyph
// turned a quarter turn clockwise. 0, or -1 for an invalid font handle.
int DrawString(int x, int y, const char* text, uint32_t color, uint32_t edgeColor = 0);
int DrawVString(int x, int y, const char* text, uint32_t color, uint32_t edgeColor = 0);
int DrawStringToHandle(int x, int y, const char* text, uint32_t color, int fontHandle, uint32_t edgeColor = 0,
                       int verticalFlag = 0);
int DrawVStringToHandle(int x, int y, const char* text, uint32_t color, int fontHandle, uint32_t edgeColor = 0);
int DrawFormatString(int x, int y, uint32_t color, const char* format, ...) __attribute__((format(printf, 4, 5)));
int DrawFormatVString(int x, int y, uint32_t color, const char* format, ...) __attribute__((format(printf, 4, 5)));
int DrawFormatStringToHandle(int x, int y, uint32_t color, int fontHandle, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int DrawFormatVStringToHandle(int x, int y, uint32_t color, int fontHandle, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Measuring: the advance of the first `length` bytes (-1 = the whole
// string) in pixels, spacing included; -1 for an invalid font handle.
int GetDrawStringWidth(const char* text, int length, int verticalFlag = 0);
int GetDrawStringWidthToHandle(const char* text, int length, int fontHandle, int verticalFlag = 0);
int GetDrawFormatStringWidth(const char* format, ...) __attribute__((format(printf, 1, 2)));
int GetDrawFormatStringWidthToHandle(int fontHandle, const char* format, ...) __attribute__((format(printf, 2, 3)));

// UTF-16 text (lengths in units). A character the font's code page has no
// form for is drawn as "?".
int DrawStringW(int x, int y, const WCHAR* text, uint32_t color, uint32_t edgeColor = 0);
int DrawVStringW(int x, int y, const WCHAR* text, uint32_t color, uint32_t edgeColor = 0);
int DrawStringToHandleW(int x, int y, const WCHAR* text, uint32_t color, int fontHandle, uint32_t edgeColor = 0,
                        int verticalFlag = 0);
int GetDrawStringWidthW(const WCHAR* text, int length, int verticalFlag = 0);
int GetDrawStringWidthToHandleW(const WCHAR* text, int length, int fontHandle, int verticalFlag = 0);
