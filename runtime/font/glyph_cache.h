// The glyph cache of a font: square cells of the font's cell width in a
// texture (a graphic of the graphics core, written through a base-image copy)
// or in system memory, a direct map from each 16-bit character code to its
// slot, and a first-in, first-out ring of slots. Strings are looked up and
// their missing glyphs made in one batch before drawing.
#pragma once

#include <cstdint>

#include "runtime/font/font_handle.h"

// Texture caches start at this side and grow until they hold this many
// cells.
constexpr int kFontTextureCacheSide = 512;
constexpr int kFontTextureCacheMinSlots = 10;
// A system-memory cache holds about this many pixels of cells.
constexpr int kFontSoftCachePixels = 327680;
constexpr int kFontSoftCacheMinSlots = 20;
// Strings up to this many bytes use static working storage.
constexpr int kFontStaticRecords = 256;

// One character as strings hand it to the cache: first byte, second byte
// (0 for a single-byte character), and a byte written as 0.
struct FONTCHARRECORD {
  uint8_t first;
  uint8_t second;
  uint8_t unused;
};
static_assert(sizeof(FONTCHARRECORD) == 3, "character records are 3 bytes");

// The 16-bit code of a record: first byte + 256 x second byte.
inline int FontCharCode(const FONTCHARRECORD& record) { return record.first | (record.second << 8); }

// Sizes the cache of a font being created (texture or system memory), then
// empties it. 0, or -1 when its memory cannot be had (logged).
int SetupFontCache(FONTHANDLEDATA* font, int async);
int ClearFontCache(int handle, int async);
void ClearFontCacheRecord(FONTHANDLEDATA* font);
// Makes the cache graphic when the cache-lost flag is set; 0, or -1.
int MakeFontCacheGraph(int handle, int async);
// Walks the string into character records (when records is given, room for
// one record per byte) and makes every glyph not yet cached in one batch.
int PrepareFontGlyphs(int length, const char* text, int handle, FONTCHARRECORD* records, int* recordCount);

// A glyph's bitmap: one bit per pixel (rows from the high bit) or, grey,
// one coverage level 0..16 per pixel.
struct GLYPHBITMAP {
  const uint8_t* rows;
  int pitch;
  int width;
  int height;
  int grey;
};

// Empties the slot's cell and writes the bitmap (null: no pixels) into it,
// with the font's edge, in the cache's format; a texture cache also
// transfers the cell into the cache graphic. Sets the slot's black box to
// the bitmap's size as far as it fits the cell (the edge not included).
void WriteGlyphBitmap(FONTHANDLEDATA* font, FONTSLOT* slot, const GLYPHBITMAP* bitmap);

// Rasterises the characters into the font's cache at the ring position. The
// slot taken for the last character, or null for an invalid font, no
// display, or drawing suppressed.
FONTSLOT* MakeFontGlyphs(int handle, int count, const FONTCHARRECORD* records);

// How many glyphs have been rasterised since the process started (for
// measurements).
int64_t GetFontGlyphMakeCount();
