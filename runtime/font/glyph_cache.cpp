// The glyph cache: sizing, emptying, the cache graphic and the lookup of a
// string's characters with the batch creation of the missing glyphs.
#include "runtime/font/glyph_cache.h"

#include <cstring>

#include "runtime/core/char_set.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graph_transfer.h"
#include "runtime/graphics/graphics_api.h"

namespace {

// The largest cache picture side: beyond it a cache would not be a texture
// any device holds, and its system-memory form would not be memory any
// machine gives.
constexpr int kMaxFontCacheSide = kMaxImageSide;

// Working storage of PrepareFontGlyphs for strings of up to 256 bytes.
FONTCHARRECORD gStaticRecords[kFontStaticRecords];
// The codes of the characters found missing, kept in the same order as gStaticRecords so that
// entry i of each describes the same character. Every call shares this one pair of buffers.
uint16_t gStaticCodes[kFontStaticRecords];

// A nonzero async picks the lookup that also accepts a handle still being created on a loading
// worker, so that the worker can reach the record it is filling.
FONTHANDLEDATA* GetRecord(int handle, int async) {
  return async ? GetFontRecordLoading(handle) : GetFontRecord(handle);
}

// Lays the cells out as a single column of square cells, so a cell's rows are whole rows of the
// buffer. The slot count is the pixel budget divided by the cell area, clamped to 20..2024. For
// example, a cell of 16 gives 327680 / 256 = 1280 slots, and a cell of 200 gives 8, which is
// raised to 20.
int SetupSoftCache(FONTHANDLEDATA* font) {
  const int cell = font->cellWidth;
  font->softBits = font->fontType == 0 ? 1 : 8;
  int64_t slots = kFontSoftCachePixels / (static_cast<int64_t>(cell) * cell);
  if (slots < kFontSoftCacheMinSlots) slots = kFontSoftCacheMinSlots;
  if (slots > kMaxFontCacheSlots) slots = kMaxFontCacheSlots;
  font->slotCount = static_cast<int>(slots);
  font->cacheWidth = cell;
  font->cellsPerColumn = font->slotCount;
  // The row size is rounded up to whole bytes. A 1-bit cache with a cell of 16 gives (16 + 7) / 8
  // = 2 bytes, so 1280 slots need 20480 rows and 40960 bytes.
  font->softPitch = (cell * font->softBits + 7) / 8;
  const int64_t height = slots * cell;
  const int64_t bytes = height * font->softPitch;
  font->softCache = nullptr;
  // When the height or the byte count is too large, softCache stays null and the failure below is
  // logged.
  if (height <= INT32_MAX && bytes <= kMaxImageBytes) {
    font->cacheHeight = static_cast<int>(height);
    font->softCache = static_cast<uint8_t*>(MemCalloc(static_cast<size_t>(bytes)));
  }
  if (font->softCache == nullptr) {
    ErrorLogAdd(SJIS("フォントのキャッシュ用メモリの確保に失敗しました in CreateFontToHandle"));
    return -1;
  }
  return 0;
}

}  // namespace

// A texture cache starts at 512 x 512 and doubles one side at a time, the width first when the
// sides are equal, until it holds at least 10 cells. For a cell of 200 it starts with 2 x 2 = 4
// cells, then grows to 1024 wide and holds 5 x 2 = 10 cells. Cells are counted down each column,
// so cellsPerColumn is height / cell.
int SetupFontCache(FONTHANDLEDATA* font, int async) {
  const int cell = font->cellWidth;
  if (font->textureCache) {
    int width = kFontTextureCacheSide;
    int height = kFontTextureCacheSide;
    int64_t slots = static_cast<int64_t>(width / cell) * (width / cell);
    while (slots < kFontTextureCacheMinSlots && width <= kMaxFontCacheSide) {
      if (width > height) {
        height *= 2;
      } else {
        width *= 2;
      }
      slots = static_cast<int64_t>(height / cell) * (width / cell);
    }
    if (slots > kMaxFontCacheSlots) slots = kMaxFontCacheSlots;
    font->cacheWidth = width;
    font->cacheHeight = height;
    font->slotCount = static_cast<int>(slots);
    font->cellsPerColumn = height / cell;
    // MakeFontCacheGraph does nothing unless this flag is 1, so setting it here makes the call
    // below build the graphic.
    font->cacheLost = 1;
    const int edged = (font->fontType & kFontTypeEdge) ? 1 : 0;
    // An edged font needs twice the width, with the body in the left half and the edge in the
    // right half. If that is too wide or the graphic fails, the font falls back to the
    // system-memory cache below.
    if ((width << edged) > kMaxFontCacheSide || MakeFontCacheGraph(font->info.handle, async) != 0) {
      ErrorLogAdd(SJIS("テクスチャ文字キャッシュの作成に失敗しました\n"));
      font->textureCache = 0;
    } else {
      const int antialias = (font->fontType & kFontTypeAntialias) ? 1 : 0;
      BASEIMAGE* image = &font->cacheImage;
      std::memset(image, 0, sizeof(*image));
      // The same alpha-channel or alpha-test choice as the graphic made in MakeFontCacheGraph, so
      // transfers need no conversion.
      image->ColorData = *GetGraphFormatColorData(antialias, !antialias, 0, 0);
      image->Width = width << edged;
      image->Height = height;
      image->Pitch = image->ColorData.PixelByte * image->Width;
      image->MipCount = 0;
      image->Pixels = MemCalloc(static_cast<size_t>(image->Pitch) * static_cast<size_t>(height));
      if (image->Pixels == nullptr) {
        ErrorLogAdd(SJIS("文字キャッシュ基本イメージ用のメモリの確保に失敗しました\n"));
        return -1;
      }
    }
  }
  // Runs both for a font that never asked for a texture and for a texture cache that just failed.
  if (!font->textureCache && SetupSoftCache(font) != 0) return -1;
  ClearFontCacheRecord(font);
  return 0;
}

// Zeroing the map and the slot table unlinks every character. Each slot gets back its fixed cell
// position, and a -1 index ends the table at slotCount (the table has one spare entry for a full
// 2024). The pixels are left as they are, since each cell is emptied when a glyph is written into
// it.
void ClearFontCacheRecord(FONTHANDLEDATA* font) {
  std::memset(font->charMap, 0, sizeof(font->charMap));
  std::memset(font->slots, 0, sizeof(font->slots));
  for (int i = 0; i < font->slotCount; ++i) font->slots[i].index = i;
  font->slots[font->slotCount].index = -1;
  font->nextSlot = 0;
}

int ClearFontCache(int handle, int async) {
  FONTHANDLEDATA* font = GetRecord(handle, async);
  if (font == nullptr) return -1;
  ClearFontCacheRecord(font);
  return 0;
}

// The flag is cleared before any work is done, so a failure below leaves it 0 with cacheGraph at
// -1.
int MakeFontCacheGraph(int handle, int async) {
  FONTHANDLEDATA* font = GetRecord(handle, async);
  if (font == nullptr) return -1;
  if (font->cacheLost != 1) return 0;
  font->cacheLost = 0;

  const int antialias = (font->fontType & kFontTypeAntialias) ? 1 : 0;
  const int edged = (font->fontType & kFontTypeEdge) ? 1 : 0;
  CREATEGRAPHPARAMS settings;
  GetCreateGraphParams(&settings);
  settings.colorBits = 16;
  settings.alphaChannel = antialias;
  settings.alphaTestFormat = !antialias;
  // An old cache graphic (the device dropped it) goes first.
  if (font->cacheGraph >= 0) {
    // The old graphic's record is detached from this font's flag before the delete, so it no
    // longer refers to cacheLost.
    GRAPHHANDLEDATA* old = GetGraphRecord(font->cacheGraph, 1);
    if (old != nullptr) old->lostFlag = nullptr;
    DeleteGraph(font->cacheGraph);
    if (font->edgeGraph >= 0) DeleteGraph(font->edgeGraph);
  }
  font->cacheGraph = -1;
  font->edgeGraph = -1;

  const int graph = NewHandle(&GraphHandleManage, -1);
  if (graph < 0) return -1;
  if (SetupGraphImage(&settings, graph, font->cacheWidth << edged, font->cacheHeight, antialias, 0, 0, -1, async,
                      async) != 0) {
    return -1;
  }
  int edgeGraph = -1;
  if (edged) {
    // The edge graphic is a view of the right half of the double-width graphic, starting at x =
    // cacheWidth.
    edgeGraph = CreateSubGraphASync(font->cacheWidth, 0, font->cacheWidth, font->cacheHeight, graph, async);
    if (edgeGraph < 0) {
      DeleteGraph(graph);
      return -1;
    }
  }
  font->cacheGraph = graph;
  font->edgeGraph = edgeGraph;
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, 1);
  // The new graphic's record points its lost flag at cacheLost, which is how the cache learns that
  // the graphic has to be made again.
  if (record != nullptr) record->lostFlag = &font->cacheLost;
  font->cacheLost = 0;
  // Transparent white in every cell. Because the new graphic holds no glyphs, the record is
  // emptied so that every character is made again.
  FillGraph(graph, 255, 255, 255, 0, async);
  ClearFontCacheRecord(font);
  return 0;
}

// A length of -1, or one longer than the string, means the whole string. For "AAB" the count is 3
// but only 'A' and 'B' are listed as missing.
int PrepareFontGlyphs(int length, const char* text, int handle, FONTCHARRECORD* records, int* recordCount) {
  FONTHANDLEDATA* font = GetFontRecord(handle);
  if (font == nullptr) return -1;
  int n = StrLen(text);
  if (length != -1 && length < n) n = length;
  if (n < 0) n = 0;

  FONTCHARRECORD* list = gStaticRecords;
  uint16_t* codes = gStaticCodes;
  void* block = nullptr;
  // Longer strings use one heap block that holds the n codes followed by the n records. The 3-byte
  // records need no alignment, so putting the codes first keeps them 2-byte aligned.
  if (n > kFontStaticRecords) {
    block = MemAlloc(static_cast<size_t>(n) * (sizeof(FONTCHARRECORD) + sizeof(uint16_t)));
    if (block == nullptr) return -1;
    // The codes first, where they are aligned.
    codes = static_cast<uint16_t*>(block);
    list = reinterpret_cast<FONTCHARRECORD*>(static_cast<uint8_t*>(block) + static_cast<size_t>(n) * sizeof(uint16_t));
  }

  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  int count = 0;
  int missing = 0;
  for (int i = 0; i < n;) {
    FONTCHARRECORD record;
    record.first = bytes[i];
    record.unused = 0;
    if (IsLeadByte(bytes[i], font->charSet)) {
      // A lead byte at the end pairs with the byte after it, which for a
      // whole string is its terminator.
      record.second = bytes[i + 1];
      i += 2;
    } else {
      record.second = 0;
      i += 1;
    }
    // count never exceeds n, so a records array with one entry per byte is enough.
    if (records != nullptr) records[count] = record;
    ++count;
    const int code = FontCharCode(record);
    // inUse works here as a "listed in this batch" mark, so a repeated character is listed once.
    // Capping the batch at slotCount keeps one batch from overwriting its own glyphs in the ring.
    if (!font->charMap[code].inUse && missing < font->slotCount) {
      font->charMap[code].inUse = 1;
      codes[missing] = static_cast<uint16_t>(code);
      list[missing] = record;
      ++missing;
    }
  }
  // The marks are removed before the glyphs are made, because MakeFontGlyphs sets inUse only for
  // glyphs it actually made. A character that failed is therefore tried again on the next call.
  for (int i = 0; i < missing; ++i) font->charMap[codes[i]].inUse = 0;
  // The result of MakeFontGlyphs is not checked, so 0 is returned even when no glyph could be made
  // (for example, with no display).
  if (missing > 0) MakeFontGlyphs(handle, missing, list);
  if (recordCount != nullptr) *recordCount = count;
  if (block != nullptr) MemFree(block);
  return 0;
}
