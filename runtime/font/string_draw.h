// String drawing: one core walks a string's characters, finds each glyph in
// the font's cache and either draws it through the graphics core (texture
// cache) or writes its pixels into a software image (system-memory cache);
// the same core measures.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"

struct MEMIMG;

// Formatted text is cut to this many bytes, terminator included.
constexpr int kFormatStringBufferSize = 2048;

// The total advance in pixels (0 for an empty string), or -1 for no display,
// an invalid font or a glyph that cannot be made. With drawFlag 0 it only
// measures. dest null draws through the graphics core (texture caches); clip
// (left, top, right, bottom) bounds the software path. size, when given,
// receives the line's width and height (swapped for vertical text).
int DrawFontString(int drawFlag, int x, int y, const char* text, uint32_t color, MEMIMG* dest, const RECT* clip,
                   int keepBackground, int fontHandle, uint32_t edgeColor, int length, int verticalFlag, int* size);
int DrawFontStringToGraph(int x, int y, const char* text, uint32_t color, uint32_t edgeColor, int verticalFlag,
                          int fontHandle);
int DrawFontStringToSoftScreen(int x, int y, const char* text, uint32_t color, uint32_t edgeColor, int verticalFlag,
                               int fontHandle);
