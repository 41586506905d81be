// Font handles: the font record, the font handle manager, creation with its
// defaults and fallbacks, the cell-size rule, the default font and the
// re-creation of every font after the graphics device came back.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"
#include "runtime/core/handle_manager.h"
#include "runtime/font/font_api.h"
#include "runtime/image/image_api.h"

constexpr int kMaxFontHandles = 40;
// The glyph cache: at most this many slots in use, plus one terminator entry.
constexpr int kMaxFontCacheSlots = 2024;
constexpr int kFontSlotTableSize = kMaxFontCacheSlots + 1;
// One character-map entry per 16-bit character code.
constexpr int kFontCharMapSize = 65536;
constexpr int kFontFaceNameSize = 256;
// Entries of the name lists EnumFontName fills.
constexpr int kFontNameEntrySize = 64;

// The default font settings.
constexpr int kDefaultFontSize = 16;
constexpr int kDefaultFontThickness = 6;
constexpr int kDefaultFontEdgeSize = 1;

struct FONTCHARMAP;

// One cached glyph.
struct FONTSLOT {
  uint8_t inUse;  // 1 while the slot holds a glyph linked to a character
  int16_t originX;
  int16_t topOffset;
  int16_t advance;
  int32_t index;  // fixed position of the slot in the cache picture; -1 ends the table
  int16_t blackBoxWidth;
  int16_t blackBoxHeight;
  FONTCHARMAP* charMap;  // the map entry that points back at this slot
};

struct FONTCHARMAP {
  int32_t inUse;
  FONTSLOT* slot;
};

struct FONTHANDLEDATA {
  HANDLEINFO info;
  int* lostFlag;  // set to 1 when the handle is deleted
  FONTSLOT slots[kFontSlotTableSize];
  FONTCHARMAP charMap[kFontCharMapSize];
  int nextSlot;  // ring position of the next glyph
  int slotCount;
  // The system-memory cache.
  uint8_t* softCache;
  int softPitch;
  int softBits;  // 1 or 8
  char faceName[kFontFaceNameSize];  // Shift-JIS; empty = the default face
  int thickness;
  int size;
  int cellHeight;
  int heightCorrection;
  int italic;
  int spacing;
  int cellWidth;
  HFONT font;
  int fontType;
  int charSet;
  int edgeSize;
  int cacheWidth;
  int cacheHeight;
  int cellsPerColumn;
  int cacheGraph;  // -1 when absent
  int edgeGraph;   // -1 when absent
  int cacheLost;   // 1: the cache graphic must be made before use
  BASEIMAGE cacheImage;
  int textureCache;  // 1: the cache lives in a graphic
};

extern HANDLEMANAGE FontHandleManage;

// The record of a valid font handle, or null. The first refuses a handle
// still being created on a loading worker; the second (for that worker's
// own task) accepts it.
FONTHANDLEDATA* GetFontRecord(int handle);
FONTHANDLEDATA* GetFontRecordLoading(int handle);

// The font manager's start and end (graphics start and end call them).
int InitFontManager();
int TermFontManager();
int ResetFonts(int endFlag);
int RefreshAllFontHandles();
int RefreshDefaultFont();
// A change of screen mode ends the fonts with graphics and starts them
// again: the program's choice of default face, size and thickness is
// remembered before it (when graphics stood) and set again after it.
void RememberDefaultFontState(int graphicsStarted);
void RestoreRememberedDefaultFontState();
int IsFontManagerInitialized();

int CreateFontToHandleCore(const FONTCREATESETTINGS* settings, int handle, const char* faceName, int size,
                           int thickness, int fontType, int charSet, int edgeSize, int italic, int async);

// The GDI character set for a character-set code.
int FontCharSetToGdi(int charSet);
// The code page of a character-set code, for wide text.
int FontCharSetCodePage(int charSet);
