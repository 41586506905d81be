// Glyph rasterisation: each character's outline bitmap from GDI (one bit per
// pixel, or 17 coverage levels for anti-aliased fonts), the edge grown
// around it with a brush, and the result written into the font's cache in
// the cache's own pixel format.
//
// Every write is clipped to the glyph's cell, so that a glyph larger than
// the font's cell (a face whose widest character is wider than it reports)
// never reaches another cell or past the cache.
#include <cstring>

#include "platform/gdi/gdi.h"
#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/font/glyph_cache.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/draw_area.h"
#include "runtime/graphics/graph_transfer.h"

namespace {

// The largest edge with a brush of its own; wider edges use the full square.
constexpr int kMaxShapedBrush = 4;
// Coverage levels of GGO_GRAY4_BITMAP run 0..16.
constexpr int kFullCoverage = 16;

// Row widths of the shaped brushes, top to bottom, for edge sizes 2 to 4.
constexpr int kBrushRows2[] = {3, 5, 5, 5, 3};
constexpr int kBrushRows3[] = {1, 5, 5, 7, 5, 5, 1};
// Each row is centred on the pixel, and there are 2 * edge + 1 rows. Edge 4 gives 5 + 7 + 9 x 5 +
// 7 + 5 = 69 offsets, and edge 2 gives 21.
constexpr int kBrushRows4[] = {5, 7, 9, 9, 9, 9, 9, 7, 5};

// Counts only glyphs whose pixels were fetched, not blanks and not failed fetches.
int64_t gGlyphMakeCount = 0;

struct BRUSHPOINT {
  int dx;
  int dy;
};

// The brush of an edge size as a list of offsets around a covered pixel.
int BuildBrush(int edge, BRUSHPOINT* points) {
  // Edge 1 is the four-neighbour cross without a centre. Edges 2 to 4 take their row widths from
  // the tables, and wider edges use the full (2e + 1) square, which is the most any call writes.
  // The widths are odd, so each row spans -w/2..w/2 with exactly w points; for example, edge 3
  // gives 29.
  int count = 0;
  if (edge == 1) {
    static constexpr BRUSHPOINT kCross[] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    for (const BRUSHPOINT& p : kCross) points[count++] = p;
    return count;
  }
  const int* rows = nullptr;
  if (edge == 2) rows = kBrushRows2;
  if (edge == 3) rows = kBrushRows3;
  if (edge == kMaxShapedBrush) rows = kBrushRows4;
  for (int dy = -edge; dy <= edge; ++dy) {
    const int width = rows != nullptr ? rows[dy + edge] : 2 * edge + 1;
    for (int dx = -(width / 2); dx <= width / 2; ++dx) points[count++] = {dx, dy};
  }
  return count;
}

// Where one glyph goes: its cell in the cache, the glyph's top-left inside
// it, and how far writes may reach.
struct GLYPHTARGET {
  int cellX, cellY;    // cell corner in the cache (left half for texture caches)
  int originX, originY;  // glyph top-left (without the edge)
  int limitX, limitY;    // exclusive bounds of writes in the left half
};

// The pixel value of coverage level L (0..16) in a texture cache format.
struct LEVELPIXELS {
  uint32_t value[kFullCoverage + 1];
  uint32_t transparent;  // white with alpha 0
  uint32_t opaque;       // white with every alpha bit
};

// Level L goes into the top four bits of the alpha field, and every bit below it is filled in.
// With an 8-bit alpha at shift 24, the shift is 28: level 8 gives 0x7FFFFFFF, and level 16 wraps
// 16 << 28 to 0, so the result is all ones. Without usable alpha bits, only full coverage is
// opaque, which suits an alpha-test format.
void BuildLevelPixels(const COLORDATA& format, LEVELPIXELS* levels) {
  // Keeps values inside the pixel size; two-byte pixels give 0xFFFF.
  const uint32_t width = format.PixelByte >= 4 ? 0xFFFFFFFFu : (1u << (format.PixelByte * 8)) - 1u;
  const uint32_t white = format.RedMask | format.GreenMask | format.BlueMask;
  levels->transparent = white & width;
  levels->opaque = (white | format.AlphaMask) & width;
  levels->value[0] = levels->transparent;
  const int shift = format.AlphaShift + format.AlphaWidth - 4;
  for (int level = 1; level <= kFullCoverage; ++level) {
    if (format.AlphaWidth == 0 || shift < 0 || shift > 28) {
      levels->value[level] = level == kFullCoverage ? levels->opaque : levels->transparent;
    } else {
      levels->value[level] = (((static_cast<uint32_t>(level) << shift) - 1u) | white) & width;
    }
  }
}

// Any format that is not 2-byte is read as 4 bytes. memcpy avoids unaligned loads.
uint32_t ReadPixel(const BASEIMAGE& image, int x, int y) {
  const uint8_t* p = static_cast<const uint8_t*>(image.Pixels) + static_cast<size_t>(y) * image.Pitch;
  if (image.ColorData.PixelByte == 2) {
    uint16_t v;
    std::memcpy(&v, p + x * 2, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, p + x * 4, 4);
  return v;
}

void WritePixel(BASEIMAGE& image, int x, int y, uint32_t value) {
  uint8_t* p = static_cast<uint8_t*>(image.Pixels) + static_cast<size_t>(y) * image.Pitch;
  if (image.ColorData.PixelByte == 2) {
    const uint16_t v = static_cast<uint16_t>(value);
    std::memcpy(p + x * 2, &v, 2);
  } else {
    std::memcpy(p + x * 4, &value, 4);
  }
}

// Nothing is clipped here, so callers pass rectangles that lie inside the image.
void FillImageRect(BASEIMAGE& image, int x, int y, int width, int height, uint32_t value) {
  for (int row = y; row < y + height; ++row) {
    for (int col = x; col < x + width; ++col) WritePixel(image, col, row, value);
  }
}

// Grey levels are clamped to 16. A 1-bit row is read from the high bit, so x = 10 reads byte 1,
// bit 5, and a set bit counts as full coverage.
int LevelAt(const GLYPHBITMAP& bits, int x, int y) {
  const uint8_t* row = bits.rows + static_cast<size_t>(y) * bits.pitch;
  if (bits.grey) return row[x] > kFullCoverage ? kFullCoverage : row[x];
  return (row[x >> 3] >> (7 - (x & 7))) & 1 ? kFullCoverage : 0;
}

// The rectangle is clipped to one half of the cache, then copied from the same place in the base
// image to the graphic. A nonzero half shifts both by cacheWidth, into the edge half.
void TransferToGraph(const FONTHANDLEDATA* font, int x, int y, int width, int height, int half) {
  const int baseX = half ? font->cacheWidth : 0;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x + width > font->cacheWidth) width = font->cacheWidth - x;
  if (y + height > font->cacheHeight) height = font->cacheHeight - y;
  if (width < 1 || height < 1) return;
  const RECT source = {baseX + x, y, baseX + x + width, y + height};
  BltBaseImageToGraphCore(font->cacheGraph, nullptr, nullptr, nullptr, &source, baseX + x, y, 0, &font->cacheImage,
                          nullptr, 0, 0, 0, 0);
}

void WriteTextureGlyph(FONTHANDLEDATA* font, const GLYPHTARGET& target, const GLYPHBITMAP& bits, int edge,
                       const BRUSHPOINT* brush, int brushCount, const LEVELPIXELS& levels) {
  BASEIMAGE& image = font->cacheImage;
  const int type = font->fontType;
  const int half = font->cacheWidth;
  auto inside = [&](int x, int y) { return x >= target.cellX && y >= target.cellY && x < target.limitX && y < target.limitY; };
  // Without an edge, each pixel is written straight in its final format. One-bit fonts use only
  // opaque or transparent.
  if (type == 0 || type == kFontTypeAntialias) {
    for (int y = 0; y < bits.height; ++y) {
      for (int x = 0; x < bits.width; ++x) {
        const int px = target.originX + x;
        const int py = target.originY + y;
        if (!inside(px, py)) continue;
        const int level = LevelAt(bits, x, y);
        WritePixel(image, px, py, type == 0 ? (level ? levels.opaque : levels.transparent) : levels.value[level]);
      }
    }
    const int cell = font->cellWidth;
    TransferToGraph(font, target.originX - edge, target.originY - edge, cell, cell, 0);
    return;
  }
  // Edged: the body in the left half, the edge picture in the right half.
  // Type 3 gathers raw levels first and converts the whole box afterwards.
  for (int y = 0; y < bits.height; ++y) {
    for (int x = 0; x < bits.width; ++x) {
      const int level = LevelAt(bits, x, y);
      if (level == 0) continue;
      const int px = target.originX + x;
      const int py = target.originY + y;
      if (inside(px, py)) WritePixel(image, px, py, type == kFontTypeEdge ? levels.opaque : static_cast<uint32_t>(level));
      for (int i = 0; i < brushCount; ++i) {
        const int bx = px + brush[i].dx;
        const int by = py + brush[i].dy;
        if (!inside(bx, by)) continue;
        if (type == kFontTypeEdge) {
          WritePixel(image, half + bx, by, levels.opaque);
        } else {
          // Merges overlapping edge stamps as 1 - (1 - a)(1 - b) in sixteenths. With old 8 and
          // level 8 this gives (256 - 64) / 16 = 12. It relies on ClearCell having filled this
          // font type with raw 0.
          const int old = static_cast<int>(ReadPixel(image, half + bx, by));
          WritePixel(image, half + bx, by,
                     static_cast<uint32_t>((256 - (kFullCoverage - old) * (kFullCoverage - level)) / kFullCoverage));
        }
      }
    }
  }
  const int boxX = target.originX - edge;
  const int boxY = target.originY - edge;
  const int boxWidth = bits.width + 2 * edge;
  const int boxHeight = bits.height + 2 * edge;
  // Every pixel of the edged box, in both halves, is converted from its raw level. Untouched
  // pixels are 0, which becomes transparent.
  if (type == kFontTypeAntialiasEdge) {
    for (int y = boxY; y < boxY + boxHeight; ++y) {
      for (int x = boxX; x < boxX + boxWidth; ++x) {
        if (!inside(x, y)) continue;
        for (int side = 0; side < 2; ++side) {
          const int ix = x + side * half;
          const uint32_t v = ReadPixel(image, ix, y);
          WritePixel(image, ix, y, levels.value[v > kFullCoverage ? kFullCoverage : v]);
        }
      }
    }
  }
  TransferToGraph(font, boxX, boxY, boxWidth, boxHeight, 0);
  TransferToGraph(font, boxX, boxY, boxWidth, boxHeight, 1);
}

// A system-memory cache is one column, so every cell starts at x = 0 and the bounds test uses 0
// instead of cellX.
void WriteSoftGlyph(FONTHANDLEDATA* font, const GLYPHTARGET& target, const GLYPHBITMAP& bits, const BRUSHPOINT* brush,
                    int brushCount) {
  uint8_t* cache = font->softCache;
  const int pitch = font->softPitch;
  const int type = font->fontType;
  // A plain 1-bit font has no offset or edge, so its origin is x = 0 and whole bitmap bytes can be
  // copied row by row. Only rows are clipped, and the copy is capped at the narrower of the two
  // row sizes.
  if (type == 0) {
    const int bytes = bits.pitch < pitch ? bits.pitch : pitch;
    for (int y = 0; y < bits.height; ++y) {
      const int py = target.originY + y;
      if (py >= target.limitY) break;
      std::memcpy(cache + static_cast<size_t>(py) * pitch, bits.rows + static_cast<size_t>(y) * bits.pitch, bytes);
    }
    return;
  }
  auto at = [&](int x, int y) -> uint8_t& { return cache[static_cast<size_t>(y) * pitch + x]; };
  auto inside = [&](int x, int y) { return x >= 0 && y >= target.cellY && x < target.limitX && y < target.limitY; };
  for (int y = 0; y < bits.height; ++y) {
    for (int x = 0; x < bits.width; ++x) {
      const int level = LevelAt(bits, x, y);
      if (level == 0) continue;
      const int px = target.originX + x;
      const int py = target.originY + y;
      // Anti-aliased levels are stored as level - 1, in the range 0..15.
      if (type == kFontTypeAntialias) {
        if (inside(px, py)) at(px, py) = static_cast<uint8_t>(level - 1);
        continue;
      }
      if (inside(px, py)) {
        if (type == kFontTypeEdge) {
          at(px, py) = 1;
        } else {
          at(px, py) = static_cast<uint8_t>(at(px, py) | (level - 1));
        }
      }
      for (int i = 0; i < brushCount; ++i) {
        const int bx = px + brush[i].dx;
        const int by = py + brush[i].dy;
        if (!inside(bx, by)) continue;
        uint8_t& pixel = at(bx, by);
        // One-byte edged layout: 1 for the body and 2 for the edge, and an edge stamp never
        // overwrites body pixels. The anti-aliased edged form keeps the body level in the low
        // nibble and the strongest edge level in the high nibble.
        if (type == kFontTypeEdge) {
          if (pixel != 1) pixel = 2;
        } else if ((pixel >> 4) < level - 1) {
          pixel = static_cast<uint8_t>(((level - 1) << 4) | (pixel & 0x0F));
        }
      }
    }
  }
}

// Empties a slot's cell before a new glyph goes in.
void ClearCell(FONTHANDLEDATA* font, const GLYPHTARGET& target, const LEVELPIXELS& levels) {
  const int cell = font->cellWidth;
  if (font->textureCache) {
    const uint32_t value = font->fontType == kFontTypeAntialiasEdge ? 0 : levels.transparent;
    FillImageRect(font->cacheImage, target.cellX, target.cellY, cell, cell, value);
    if (font->fontType & kFontTypeEdge) {
      FillImageRect(font->cacheImage, font->cacheWidth + target.cellX, target.cellY, cell, cell, value);
    }
    return;
  }
  std::memset(font->softCache + static_cast<size_t>(target.cellY) * font->softPitch, 0,
              static_cast<size_t>(cell) * font->softPitch);
}

}  // namespace

// Cells run down the columns. With a cell of 32 and 16 cells per column, index 20 lands in column
// 1, row 4, at (32, 128). A texture cell keeps a one-pixel margin before the edge and the glyph.
void WriteGlyphBitmap(FONTHANDLEDATA* font, FONTSLOT* slot, const GLYPHBITMAP* bitmap) {
  const int edge = (font->fontType & kFontTypeEdge) ? font->edgeSize : 0;
  const int offset = font->textureCache ? 1 : 0;
  const int cell = font->cellWidth;
  GLYPHTARGET target;
  target.cellX = (slot->index / font->cellsPerColumn) * cell;
  target.cellY = (slot->index % font->cellsPerColumn) * cell;
  target.originX = target.cellX + offset + edge;
  target.originY = target.cellY + offset + edge;
  target.limitX = target.cellX + cell;
  target.limitY = target.cellY + cell;
  LEVELPIXELS levels = {};
  if (font->textureCache) BuildLevelPixels(font->cacheImage.ColorData, &levels);
  ClearCell(font, target, levels);
  slot->blackBoxWidth = 0;
  slot->blackBoxHeight = 0;
  if (bitmap == nullptr) return;

  GLYPHBITMAP bits = *bitmap;
  // Keeps reads within one row: a grey row holds pitch pixels, and a 1-bit row holds pitch x 8.
  const int readable = bits.grey ? bits.pitch : bits.pitch * 8;
  if (bits.width > readable) bits.width = readable;
  // The black box as drawn never reaches past the cell.
  const int room = cell - offset - 2 * edge > 0 ? cell - offset - 2 * edge : 0;
  slot->blackBoxWidth = static_cast<int16_t>(bits.width < room ? bits.width : room);
  slot->blackBoxHeight = static_cast<int16_t>(bits.height < room ? bits.height : room);

  BRUSHPOINT* brush = nullptr;
  int brushCount = 0;
  if (edge > 0) {
    // Sized for the full (2e + 1) square, the largest brush BuildBrush writes.
    brush = static_cast<BRUSHPOINT*>(MemAlloc(sizeof(BRUSHPOINT) * static_cast<size_t>((2 * edge + 1) * (2 * edge + 1))));
    if (brush == nullptr) ErrorExit(SJIS("アンチエイリアス文字取得用バッファの確保に失敗しました"));
    brushCount = BuildBrush(edge, brush);
  }
  if (font->textureCache) {
    WriteTextureGlyph(font, target, bits, edge, brush, brushCount, levels);
  } else {
    WriteSoftGlyph(font, target, bits, brush, brushCount);
  }
  if (brush != nullptr) MemFree(brush);
}

int64_t GetFontGlyphMakeCount() { return gGlyphMakeCount; }

// Each character takes the ring slot at nextSlot and evicts whatever glyph was there before by
// unlinking its map entry. A character whose fetch fails leaves its slot emptied and unlinked and
// does not advance the ring, so the next character reuses that slot; last may then point at that
// empty slot.
FONTSLOT* MakeFontGlyphs(int handle, int count, const FONTCHARRECORD* records) {
  FONTHANDLEDATA* font = GetFontRecord(handle);
  if (font == nullptr || GetDirectDrawObject() == nullptr || DrawArea.empty) return nullptr;

  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr || SelectObject(dc, ToGdiObject(font->font)) == nullptr) {
    ErrorExit(SJIS("テキストキャッシュサーフェスのＤＣの取得に失敗しました"));
  }
  TEXTMETRICA metrics;
  std::memset(&metrics, 0, sizeof(metrics));
  // Only the ascent is used, to place each glyph's top below the line's top.
  GetTextMetricsA(dc, &metrics);

  const int edge = (font->fontType & kFontTypeEdge) ? font->edgeSize : 0;
  const UINT format = (font->fontType & kFontTypeAntialias) ? GGO_GRAY4_BITMAP : GGO_BITMAP;
  // Identity transform: each MAT2 entry is fixed point with value 1 and fraction 0 on the
  // diagonal.
  const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

  FONTSLOT* last = nullptr;
  for (int i = 0; i < count; ++i) {
    const FONTCHARRECORD& record = records[i];
    FONTSLOT* slot = &font->slots[font->nextSlot];
    if (slot->inUse) {
      slot->charMap->inUse = 0;
      slot->charMap->slot = nullptr;
      slot->charMap = nullptr;
      slot->inUse = 0;
    }
    slot->originX = 0;
    slot->topOffset = 0;
    slot->advance = 0;
    slot->blackBoxWidth = 0;
    slot->blackBoxHeight = 0;
    last = slot;

    // GDI takes a double-byte code with the lead byte high, which is the reverse of FontCharCode's
    // map index. So bytes 0x82, 0xA0 are 0x82A0 here and 0xA082 in the map.
    const UINT code = record.second != 0 ? (static_cast<UINT>(record.first) << 8) | record.second : record.first;
    GLYPHMETRICS gm;
    std::memset(&gm, 0, sizeof(gm));
    // This first call only asks for the buffer size and the metrics.
    const DWORD size = GetGlyphOutlineA(dc, code, format, &gm, 0, nullptr, &identity);
    if (size == static_cast<DWORD>(GDI_ERROR)) {
      ErrorLogAdd(SJIS("GetGlyphOutline 関数が失敗しました\n"));
      continue;
    }
    const bool space = (record.first == 0x20 && record.second == 0) || (record.first == 0x81 && record.second == 0x40);
    // A glyph without pixels (a space, a tab, any control byte) needs no
    // buffer at all; it keeps only its advance.
    if (space || size == 0 || gm.gmBlackBoxY == 0) {
      WriteGlyphBitmap(font, slot, nullptr);
      slot->advance = gm.gmCellIncX;
    } else {
      // GDI rows are padded to 4 bytes, so the size divided by the rows, rounded down to a
      // multiple of 4, gives the pitch. For example, 48 bytes over 12 rows gives 4. The buffer has
      // one spare row before and after the bitmap.
      const size_t pitch = (size / gm.gmBlackBoxY) & ~3u;
      uint8_t* buffer = static_cast<uint8_t*>(MemCalloc(size + 2 * pitch));
      if (buffer == nullptr) ErrorExit(SJIS("アンチエイリアス文字取得用バッファの確保に失敗しました"));
      if (GetGlyphOutlineA(dc, code, format, &gm, size, buffer + pitch, &identity) == static_cast<DWORD>(GDI_ERROR)) {
        ErrorLogAdd(SJIS("GetGlyphOutline 関数が失敗しました\n"));
        MemFree(buffer);
        continue;
      }
      ++gGlyphMakeCount;
      GLYPHBITMAP bits;
      bits.rows = buffer + pitch;
      bits.pitch = static_cast<int>(pitch);
      bits.width = static_cast<int>(gm.gmBlackBoxX);
      bits.height = static_cast<int>(gm.gmBlackBoxY);
      bits.grey = format == GGO_GRAY4_BITMAP ? 1 : 0;
      slot->originX = static_cast<int16_t>(gm.gmptGlyphOrigin.x);
      // For example, an ascent of 14 and a glyph origin 12 above the baseline puts the glyph's top
      // 2 rows below the line's top.
      slot->topOffset = static_cast<int16_t>(metrics.tmAscent - gm.gmptGlyphOrigin.y);
      slot->advance = gm.gmCellIncX;
      WriteGlyphBitmap(font, slot, &bits);
      MemFree(buffer);
    }
    // The edge widens the advance and the black box on both sides; with an edge of 1, an advance
    // of 8 becomes 10.
    if (edge > 0) {
      slot->advance = static_cast<int16_t>(slot->advance + 2 * edge);
      slot->blackBoxWidth = static_cast<int16_t>(slot->blackBoxWidth + 2 * edge);
      slot->blackBoxHeight = static_cast<int16_t>(slot->blackBoxHeight + 2 * edge);
    }
    // The link runs both ways, so that evicting the slot later can clear this map entry.
    FONTCHARMAP* map = &font->charMap[FontCharCode(record)];
    map->inUse = 1;
    map->slot = slot;
    slot->charMap = map;
    slot->inUse = 1;
    // Wraps at slotCount, so the oldest glyph is always the next to be replaced; with 20 slots,
    // slot 19 is followed by slot 0.
    font->nextSlot = font->nextSlot + 1 >= font->slotCount ? 0 : font->nextSlot + 1;
  }
  DeleteDC(dc);
  return last;
}
