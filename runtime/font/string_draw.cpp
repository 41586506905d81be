// String drawing and measuring.
//
// Through the graphics core every glyph is one or two rectangle draws of the
// font's white cache texture, the colour carried by the draw brightness, so
// one texture serves every colour and the draws batch. In software mode the
// glyph pixels are written straight into the screen image, or, for
// anti-aliased text and blended draws, into a screen-sized work image that
// is then blitted through the blend mode.
#include "runtime/font/string_draw.h"

#include <cstdarg>
#include <cstring>

#include "platform/kernel/codepage.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/message_pump.h"
#include "runtime/core/string_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/font/font_handle.h"
#include "runtime/font/glyph_cache.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/draw_area.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/mask.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/graphics/sub_blend.h"
#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_draw.h"
#include "runtime/softrender/memimg_state.h"

namespace {

// Values compared with DrawSettings.blendMode and blendParam to choose the software route: no
// blend, or an alpha blend at parameter 255, counts as an unblended draw.
constexpr int kBlendNone = 0;
constexpr int kBlendAlpha = 1;
constexpr int kBlendSubtract = 3;
constexpr int kBlendParamOpaque = 255;
// The rectangle a line may cover reaches this far below its size.
constexpr int kLineRectMargin = 3;
// UTF-16 text converts into this much room before it needs an allocation.
constexpr int kWideStaticBytes = 1024;

// Record buffer for strings of up to kFontStaticRecords bytes; a longer string gets its own array,
// which DrawFontString frees before it returns.
FONTCHARRECORD gRecords[kFontStaticRecords];

// A colour in the two forms the paths take, after the draw brightness.
struct TEXTCOLOR {
  uint32_t screen;  // colour value of the draw screen without alpha bits
  uint32_t vertex;  // 0xFFRRGGBB
  int red, green, blue;
};

// Each channel is scaled by the draw brightness over 255, so the brightness is already part of the
// colour; for example red 200 at brightRed 128 gives 200 * 128 / 255 = 100.
void MakeTextColor(uint32_t color, TEXTCOLOR* out) {
  int red = 0;
  int green = 0;
  int blue = 0;
  GetColorRGB(color, &red, &green, &blue);
  out->red = red * DrawSettings.brightRed / 255;
  out->green = green * DrawSettings.brightGreen / 255;
  out->blue = blue * DrawSettings.brightBlue / 255;
  // Masking with the complement of black's value clears whatever bits GetColor sets even for
  // black, leaving only the colour bits.
  out->screen = GetColor(out->red, out->green, out->blue) & ~GetColor(0, 0, 0);
  // The scaled channels stay within 0..255, so each one fits its byte of the packed value.
  out->vertex = 0xFF000000u | static_cast<uint32_t>(out->red << 16) | static_cast<uint32_t>(out->green << 8) |
                static_cast<uint32_t>(out->blue);
}

// A record whose bytes are 0x20, 0 or 0x81, 0x40 is skipped when drawing but still advances the
// pen.
bool IsSpace(const FONTCHARRECORD& record) {
  return (record.first == 0x20 && record.second == 0) || (record.first == 0x81 && record.second == 0x40);
}

// ---------------------------------------------------------------------------
// Through the graphics core

// The states one string changes, put back when it is done.
struct SAVEDDRAWSTATE {
  int blendGraph;
  int blendMode;
  int blendParam0;
  int blendParam1;
  int red, green, blue;
};

void SaveDrawState(SAVEDDRAWSTATE* saved) {
  saved->blendGraph = DrawArea.blendGraph;
  saved->blendMode = DrawArea.blendMode;
  // The parameter that goes back to SelectBlendGraph is blendParam when blendMode is 0 and
  // borderParam otherwise.
  saved->blendParam0 = DrawArea.blendMode == 0 ? DrawArea.blendParam : DrawArea.borderParam;
  saved->blendParam1 = DrawArea.borderRange;
  saved->red = DrawSettings.brightRed;
  saved->green = DrawSettings.brightGreen;
  saved->blue = DrawSettings.brightBlue;
  // The blend graph is turned off so the glyph draws are not blended through it; RestoreDrawState
  // selects it again with the saved mode and parameters.
  if (saved->blendGraph != -1) SelectBlendGraph(-1, 0, 0, 0);
}

void RestoreDrawState(const SAVEDDRAWSTATE& saved) {
  if (saved.blendGraph != -1) SelectBlendGraph(saved.blendGraph, saved.blendMode, saved.blendParam0, saved.blendParam1);
  // The brightness is always put back, because SetBright changes it for every glyph.
  SetDrawBright(saved.red, saved.green, saved.blue);
}

void SetBright(const TEXTCOLOR& color) { SetDrawBright(color.red, color.green, color.blue); }

// Draws one glyph from the font's cache textures at pen offset `advance` along the line. When the
// font has an edge, the edge texture is drawn first in the edge colour, and the body is drawn on
// top of it.
void DrawGlyphHardware(const FONTHANDLEDATA* font, const FONTSLOT* slot, int x, int y, int advance,
                       const TEXTCOLOR& color, const TEXTCOLOR& edge, int vertical) {
  const int cell = font->cellWidth;
  // A texture cache places each glyph one pixel in from its cell's corner.
  const int cx = (slot->index / font->cellsPerColumn) * cell + 1;
  const int cy = (slot->index % font->cellsPerColumn) * cell + 1;
  const int width = slot->blackBoxWidth;
  const int height = slot->blackBoxHeight;
  // Edging needs both the edge bit in the font type and an edge texture that exists.
  const bool edged = (font->fontType & kFontTypeEdge) && font->edgeGraph >= 0;
  if (!vertical) {
    const int dx = x + advance + slot->originX;
    const int dy = y + slot->topOffset;
    if (edged) {
      SetBright(edge);
      DrawRectGraph(dx, dy, cx, cy, width, height, font->edgeGraph, 1, 0);
    }
    SetBright(color);
    DrawRectGraph(dx, dy, cx, cy, width, height, font->cacheGraph, 1, 0);
    return;
  }
  // Turned a quarter turn clockwise: the glyph's pixel (i, j) lands on
  // (X - j, Y + i). The whole cache picture is mapped so, and the draw area
  // cut down to the glyph.
  const int X = x + font->cellHeight - slot->topOffset;
  const int Y = y + advance + slot->originX;
  const RECT saved = DrawArea.area;
  // The area spans the glyph turned on its side, one pixel wider at each side in x. It is clipped
  // to the current draw area, and an empty result returns before the area is changed, so nothing
  // needs restoring.
  RECT area = {X - height - 1, Y, X + 1, Y + width};
  if (area.left < saved.left) area.left = saved.left;
  if (area.top < saved.top) area.top = saved.top;
  if (area.right > saved.right) area.right = saved.right;
  if (area.bottom > saved.bottom) area.bottom = saved.bottom;
  if (area.left >= area.right || area.top >= area.bottom) return;
  SetDrawAreaAndProjection(area.left, area.top, area.right, area.bottom);
  // Turning mirrors the picture's rows onto the screen's x axis, so a texel
  // row [v, v + 1) covers the screen's [X' - v - 1, X' - v): the quad sits
  // one pixel to the right of X for row j to land on column X - j.
  auto quad = [&](int graph) {
    int w = 0;
    int h = 0;
    GetGraphSize(graph, &w, &h);
    // For example, with X = 100 and cy = 41, left is 142 before the half-pixel shift, and texel
    // row 41 (the glyph's row 0) covers [100, 101), column X. The texel column cx lands on screen
    // row Y.
    const float left = static_cast<float>(X + 1 + cy) - 0.5f;
    const float right = static_cast<float>(X + 1 + cy - h) - 0.5f;
    const float top = static_cast<float>(Y - cx) - 0.5f;
    const float bottom = static_cast<float>(Y - cx + w) - 0.5f;
    // The corners go in the order (left, top), (left, bottom), (right, bottom), (right, top),
    // which turns the picture rather than mirroring it.
    DrawQuadGraphF(left, top, left, bottom, right, bottom, right, top, graph, 1);
  };
  if (edged) {
    SetBright(edge);
    quad(font->edgeGraph);
  }
  SetBright(color);
  quad(font->cacheGraph);
  SetDrawAreaAndProjection(saved.left, saved.top, saved.right, saved.bottom);
}

// ---------------------------------------------------------------------------
// Into software images

struct SOFTTARGET {
  MEMIMG* image;
  int depth;  // 8, 16 or 32: the screen's
  RECT clip;
};

// c + (target - c) x weight / 256 per channel of a 5-6-5 or 8-8-8 value.
uint32_t BlendChannels(uint32_t edge, uint32_t body, int weight, int depth) {
  static constexpr uint32_t kMasks16[3] = {0xF800, 0x07E0, 0x001F};
  static constexpr uint32_t kMasks32[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  // Any depth other than 16 uses the 8-8-8 masks.
  const uint32_t* masks = depth == 16 ? kMasks16 : kMasks32;
  uint32_t out = 0;
  for (int i = 0; i < 3; ++i) {
    const int e = static_cast<int>(edge & masks[i]);
    const int b = static_cast<int>(body & masks[i]);
    out |= static_cast<uint32_t>(e + ((b - e) * weight >> 8)) & masks[i];
  }
  return out;
}

// Writes an opaque colour value at its place.
void PutPixel(const SOFTTARGET& target, int x, int y, uint32_t value) {
  // Rows are Pitch bytes apart, and x is scaled by the bytes per pixel. memcpy writes the value at
  // any alignment.
  uint8_t* row = target.image->Pixels + static_cast<size_t>(y) * target.image->Base->Pitch;
  switch (target.depth) {
    case 8:
      row[x] = static_cast<uint8_t>(value);
      break;
    case 16: {
      const uint16_t v = static_cast<uint16_t>(value);
      std::memcpy(row + x * 2, &v, 2);
      break;
    }
    default:
      std::memcpy(row + x * 4, &value, 4);
      break;
  }
}

// Writes a colour with an alpha 0..255: 32-bit pixels either way, the
// 5-6-5 colour with its alpha in bits 16-23 on 16-bit screens.
void PutAlphaPixel(const SOFTTARGET& target, int x, int y, uint32_t value, int alpha) {
  // The pixel is always four bytes wide, whatever the screen depth; on an 8-bit target this writes
  // nothing.
  uint8_t* row = target.image->Pixels + static_cast<size_t>(y) * target.image->Base->Pitch;
  uint32_t pixel = 0;
  if (target.depth == 16) {
    pixel = (value & 0xFFFF) | (static_cast<uint32_t>(alpha) << 16);
  } else if (target.depth == 32) {
    pixel = (value & 0xFFFFFF) | (static_cast<uint32_t>(alpha) << 24);
  } else {
    return;
  }
  std::memcpy(row + x * 4, &pixel, 4);
}

// Writes one glyph from the font's software cache into the target, pixel by pixel, clipped to
// target.clip. The right and bottom edges of the clip are exclusive.
void DrawGlyphSoftware(const FONTHANDLEDATA* font, const FONTSLOT* slot, int x, int y, int advance,
                       const TEXTCOLOR& color, const TEXTCOLOR& edge, int vertical, const SOFTTARGET& target) {
  const int width = slot->blackBoxWidth;
  const int height = slot->blackBoxHeight;
  // The software cache holds a single column of cells, so glyph row j is cache row index *
  // cellWidth + j.
  const int cellY = slot->index * font->cellWidth;  // one column of cells
  // Where the glyph's pixel (i, j) goes.
  int originX = 0;
  int originY = 0;
  // These origins match the hardware path, including the quarter-turn layout for vertical text.
  if (!vertical) {
    originX = x + advance + slot->originX;
    originY = y + slot->topOffset;
  } else {
    originX = x + font->cellHeight - slot->topOffset;
    originY = y + advance + slot->originX;
  }
  const int type = font->fontType;
  // Anti-aliased fonts draw nothing on 8-bit targets, since those have no alpha form.
  if (target.depth == 8 && (type & kFontTypeAntialias)) return;
  const uint8_t* cache = font->softCache;
  const int pitch = font->softPitch;
  for (int j = 0; j < height; ++j) {
    const uint8_t* row = cache + static_cast<size_t>(cellY + j) * pitch;
    for (int i = 0; i < width; ++i) {
      // In vertical text, the glyph's pixel (i, j) goes to (originX - j, originY + i).
      const int px = vertical ? originX - j : originX + i;
      const int py = vertical ? originY + i : originY + j;
      if (px < target.clip.left || py < target.clip.top || px >= target.clip.right || py >= target.clip.bottom) {
        continue;
      }
      switch (type) {
        case 0:
          // One bit per pixel, most significant bit first; for example, i = 10 reads bit 5 of byte
          // 1.
          if ((row[i >> 3] >> (7 - (i & 7))) & 1) PutPixel(target, px, py, color.screen);
          break;
        case kFontTypeEdge:
          // One byte per pixel: 1 is body, 2 is edge, and any other value leaves the pixel
          // untouched.
          if (row[i] == 1) PutPixel(target, px, py, color.screen);
          if (row[i] == 2) PutPixel(target, px, py, edge.screen);
          break;
        case kFontTypeAntialias:
          // Full coverage is stored as 15; like the body of an edged font
          // it is opaque, not 240.
          if (row[i] != 0) PutAlphaPixel(target, px, py, color.screen, row[i] == 15 ? 255 : row[i] * 16);
          break;
        default: {
          // Edged anti-aliased cells pack body coverage in the low nibble and edge coverage in the
          // high nibble.
          const int body = row[i] & 0x0F;
          const int rim = row[i] >> 4;
          if (body == 0 && rim == 0) break;
          if (body == 0) {
            PutAlphaPixel(target, px, py, edge.screen, rim * 16);
          } else if (body == 15) {
            PutAlphaPixel(target, px, py, color.screen, 255);
          } else {
            // Body is 1..14 here, so alpha is at least 16 and never zero. For example, body 8 and
            // rim 15 give alpha 7 * 15 + 128 = 233 and weight 32768 / 233 = 140, a mix a little
            // over half body.
            const int alpha = (15 - body) * rim + 16 * body;
            const int weight = body * 4096 / alpha;
            PutAlphaPixel(target, px, py, BlendChannels(edge.screen, color.screen, weight, target.depth), alpha);
          }
          break;
        }
      }
    }
  }
}

// When the rectangles do not overlap, the result has left >= right or top >= bottom.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r = a;
  if (r.left < b.left) r.left = b.left;
  if (r.top < b.top) r.top = b.top;
  if (r.right > b.right) r.right = b.right;
  if (r.bottom > b.bottom) r.bottom = b.bottom;
  return r;
}

void SetSoftArea(const RECT& rect) {
  // SetMemImgDrawArea takes the edges as a four-entry array in left, top, right, bottom order.
  const int32_t area[4] = {rect.left, rect.top, rect.right, rect.bottom};
  SetMemImgDrawArea(area);
}

// ---------------------------------------------------------------------------

// UTF-16 text in the font's code page; the buffer is `room` bytes or an
// allocation the caller frees when it is not `room`.
char* WideToFontText(const WCHAR* text, int units, int fontHandle, char* room, int roomBytes) {
  const FONTHANDLEDATA* font = GetFontRecord(fontHandle);
  const UINT codePage = static_cast<UINT>(FontCharSetCodePage(font != nullptr ? font->charSet : 0));
  const int bytes = WideCharToMultiByte(codePage, 0, text, units, nullptr, 0, nullptr, nullptr);
  char* out = room;
  if (bytes + 1 > roomBytes) {
    out = static_cast<char*>(MemAlloc(static_cast<size_t>(bytes) + 1));
    if (out == nullptr) return nullptr;
  }
  const int written = bytes > 0 ? WideCharToMultiByte(codePage, 0, text, units, out, bytes, nullptr, nullptr) : 0;
  out[written > 0 ? written : 0] = '\0';
  return out;
}

int WideUnits(const WCHAR* text, int length) {
  int units = 0;
  while (text[units] != 0 && (length < 0 || units < length)) ++units;
  return units;
}

int DrawStringWideCore(int x, int y, const WCHAR* text, uint32_t color, int fontHandle, uint32_t edgeColor,
                       int vertical) {
  // An empty wide string returns 0 without checking the handle.
  if (text == nullptr || text[0] == 0) return 0;
  char room[kWideStaticBytes];
  char* converted = WideToFontText(text, WideUnits(text, -1), fontHandle, room, sizeof(room));
  if (converted == nullptr) return -1;
  // The converted text is drawn whole, and DrawStringToHandle's result is passed back after the
  // buffer is freed.
  const int result = DrawStringToHandle(x, y, converted, color, fontHandle, edgeColor, vertical);
  if (converted != room) MemFree(converted);
  return result;
}

int MeasureWideCore(const WCHAR* text, int length, int fontHandle, int vertical) {
  // Unlike drawing, measuring an empty string still checks the handle, returning -1 for an invalid
  // one.
  if (text == nullptr || text[0] == 0) return CheckFontHandleValid(fontHandle) ? 0 : -1;
  char room[kWideStaticBytes];
  // `length` limits the UTF-16 units converted, so the measure passes -1 to use all the converted
  // bytes.
  char* converted = WideToFontText(text, WideUnits(text, length), fontHandle, room, sizeof(room));
  if (converted == nullptr) return -1;
  const int result = GetDrawStringWidthToHandle(converted, -1, fontHandle, vertical);
  if (converted != room) MemFree(converted);
  return result;
}

int DrawFormatCore(int x, int y, uint32_t color, int fontHandle, int vertical, const char* format, va_list args) {
  char text[kFormatStringBufferSize];
  FormatStringVS(text, sizeof(text), format, args);
  // Formatted text is always drawn with edge colour 0, into a buffer of kFormatStringBufferSize
  // bytes.
  return DrawStringToHandle(x, y, text, color, fontHandle, 0, vertical);
}

int DefaultFont() {
  // The default font is refreshed before its handle is read, so every default-font call uses its
  // current state.
  RefreshDefaultFont();
  return GetDefaultFontHandle();
}

}  // namespace

// Drawing and measuring share this walk. With drawFlag 0 it only adds up advances. A null dest
// draws through the graphics core, and otherwise it draws into dest. It returns the total advance,
// or -1. `size` gets the string's extent across and along the line.
int DrawFontString(int drawFlag, int x, int y, const char* text, uint32_t color, MEMIMG* dest, const RECT* clip,
                   int keepBackground, int fontHandle, uint32_t edgeColor, int length, int verticalFlag, int* size) {
  (void)keepBackground;  // every caller keeps the background
  // Without a DirectDraw object even measuring fails with -1.
  if (GetDirectDrawObject() == nullptr) return -1;
  FONTHANDLEDATA* font = GetFontRecord(fontHandle);
  if (font == nullptr) return -1;

  // The leading correction made the font taller than asked; half of it is
  // taken back so that the line sits where an uncorrected one would.
  const int shift = font->heightCorrection / 2;
  if (verticalFlag) {
    x -= shift;
  } else {
    y -= shift;
  }
  TEXTCOLOR body;
  TEXTCOLOR edge;
  MakeTextColor(color, &body);
  MakeTextColor(edgeColor, &edge);

  // Empty text returns 0 before `size` is written.
  if (text == nullptr || text[0] == '\0') return 0;
  int bytes = StrLen(text);
  // A length of -1, or one longer than the string, measures the whole string.
  if (length != -1 && length < bytes) bytes = length;
  if (bytes < 0) bytes = 0;
  FONTCHARRECORD* records = gRecords;
  // The record array holds one record per byte of text.
  if (bytes > kFontStaticRecords) {
    records = static_cast<FONTCHARRECORD*>(MemAlloc(static_cast<size_t>(bytes) * sizeof(FONTCHARRECORD)));
    if (records == nullptr) return -1;
  }
  int count = 0;
  if (PrepareFontGlyphs(bytes, text, fontHandle, records, &count) != 0) {
    if (records != gRecords) MemFree(records);
    return -1;
  }

  SOFTTARGET soft = {};
  const bool hardware = dest == nullptr;
  SAVEDDRAWSTATE saved = {};
  // The clip applies only to software targets. Hardware draws are bounded by DrawArea instead,
  // through SetDrawAreaAndProjection in vertical text.
  if (drawFlag && hardware) SaveDrawState(&saved);
  if (drawFlag && !hardware) {
    soft.image = dest;
    soft.depth = GetScreenColorBitDepth();
    soft.clip = {0, 0, dest->Width, dest->Height};
    if (clip != nullptr) soft.clip = Intersect(soft.clip, *clip);
  }
  int advance = 0;
  int result = 0;
  for (int i = 0; i < count; ++i) {
    const FONTCHARRECORD& record = records[i];
    // Each character code's map entry gives its cache slot, but only while the entry is in use.
    const FONTCHARMAP& map = font->charMap[FontCharCode(record)];
    const FONTSLOT* slot = map.inUse ? map.slot : nullptr;
    // Made meanwhile and replaced by a later glyph of the same string.
    if (slot == nullptr) slot = MakeFontGlyphs(fontHandle, 1, &record);
    // A glyph that cannot be made stops the walk; the draw state is still restored and the records
    // freed below.
    if (slot == nullptr) {
      ErrorLogAdd(SJIS("テキストキャッシュの作成に失敗しました"));
      result = -1;
      break;
    }
    // Spaces and glyphs with an empty black box are not drawn but still advance. A software target
    // without a soft cache receives nothing.
    if (drawFlag && !IsSpace(record) && (slot->blackBoxWidth != 0 || slot->blackBoxHeight != 0)) {
      if (hardware) {
        DrawGlyphHardware(font, slot, x, y, advance, body, edge, verticalFlag);
      } else if (font->softCache != nullptr) {
        DrawGlyphSoftware(font, slot, x, y, advance, body, edge, verticalFlag, soft);
      }
    }
    // Spacing is added after every glyph, including the last; for example, three glyphs of advance
    // 10 with spacing 1 give 33.
    advance += slot->advance + font->spacing;
  }
  if (drawFlag && hardware) RestoreDrawState(saved);
  if (records != gRecords) MemFree(records);
  if (result != 0) return result;
  if (size != nullptr) {
    // For horizontal text size is {advance, cellHeight}; for vertical text the two are swapped.
    size[0] = verticalFlag ? font->cellHeight : advance;
    size[1] = verticalFlag ? advance : font->cellHeight;
  }
  return advance;
}

// Builds the cache texture and draws through the hardware path. The draw area passed as the clip
// has no effect there, and the result is always 0, even when drawing fails.
int DrawFontStringToGraph(int x, int y, const char* text, uint32_t color, uint32_t edgeColor, int verticalFlag,
                          int fontHandle) {
  MakeFontCacheGraph(fontHandle, 0);
  const RECT area = DrawArea.area;
  DrawFontString(1, x, y, text, color, nullptr, &area, 1, fontHandle, edgeColor, -1, verticalFlag, nullptr);
  return 0;
}

int DrawFontStringToSoftScreen(int x, int y, const char* text, uint32_t color, uint32_t edgeColor, int verticalFlag,
                               int fontHandle) {
  // Software drawing onto the screen image. The string is measured first, and that size bounds the
  // work image used for anti-aliased or blended text.
  const FONTHANDLEDATA* font = GetFontRecord(fontHandle);
  MEMIMG* screen = GetSoftDrawTarget();
  if (font == nullptr || screen == nullptr || !CheckValidMemImg(screen)) return 0;
  int size[2] = {0, 0};
  if (DrawFontString(0, x, y, text, color, nullptr, nullptr, 1, fontHandle, edgeColor, -1, verticalFlag, size) < 0) {
    return 0;
  }
  const RECT area = DrawArea.area;
  const int antialias = (font->fontType & kFontTypeAntialias) ? 1 : 0;
  // Text that is solid and unblended is written straight into the screen image.
  if (!antialias && (DrawSettings.blendMode == kBlendNone ||
                     (DrawSettings.blendMode == kBlendAlpha && DrawSettings.blendParam == kBlendParamOpaque))) {
    DrawFontString(1, x, y, text, color, screen, &area, 1, fontHandle, edgeColor, -1, verticalFlag, nullptr);
    return 0;
  }

  // The anti-aliased work image holds alpha pixels, hence the separate image argument.
  MEMIMG* work = GetSoftScreenWorkImage(antialias ? 1 : 0);
  if (work == nullptr || !CheckValidMemImg(work)) return 0;
  const uint8_t savedRed = DrawSettings.brightRed;
  const uint8_t savedGreen = DrawSettings.brightGreen;
  const uint8_t savedBlue = DrawSettings.brightBlue;
  // Only the text's extent, cut to the work image, is cleared and drawn into.
  RECT workRect = Intersect({0, 0, size[0], size[1]}, {0, 0, work->Width, work->Height});
  SetSoftArea(workRect);
  if (antialias) {
    // Anti-aliased pixels carry their own alpha, so colour 0 is transparent and the rectangle is
    // cleared to it.
    work->Base->TransColor = 0;
    FillMemImgRect(work, &workRect, 0);
  } else {
    TEXTCOLOR body;
    TEXTCOLOR edge;
    MakeTextColor(color, &body);
    MakeTextColor(edgeColor, &edge);
    uint32_t trans = work->Base->TransColor;
    while (trans == body.screen || trans == edge.screen) ++trans;
    work->Base->TransColor = trans;
    FillMemImgRect(work, &workRect, trans);
  }
  DrawFontString(1, 0, 0, text, color, work, &workRect, 1, fontHandle, edgeColor, -1, verticalFlag, nullptr);
  // The line's shift already placed it within the work image, so the
  // image's top-left goes to (x, y).
  SetSoftArea(Intersect({x, y, x + size[0], y + size[1]}, area));
  // The glyph colours already carry the draw brightness from MakeTextColor, so the blit runs at
  // full brightness to avoid applying it twice. The caller's area and brightness are restored
  // afterwards.
  SetDrawBright(255, 255, 255);
  DrawMemImg(screen, work, x, y, 1, GetSoftBlendImage());
  SetSoftArea(area);
  SetDrawBright(savedRed, savedGreen, savedBlue);
  return 0;
}

// The main drawing entry point. It returns 0 for empty text or an empty draw area, and -1 with an
// error-log entry for a bad handle. It chooses the texture route or the software-screen route,
// wrapping the chosen route in mask drawing or subtraction emulation as needed.
int DrawStringToHandle(int x, int y, const char* text, uint32_t color, int fontHandle, uint32_t edgeColor,
                       int verticalFlag) {
  if (text == nullptr || text[0] == '\0' || DrawArea.empty) return 0;
  const FONTHANDLEDATA* font = GetFontRecord(fontHandle);
  if (font == nullptr) {
    ErrorLogAdd(SJIS("フォントハンドル値が異常です\n"));
    return -1;
  }
  WaitWindowActive();
  const int half = font->heightCorrection / 2;
  const int texture = font->textureCache;
  const int subtract = DrawSettings.blendMode == kBlendSubtract;
  const int masked = IsMaskDrawActive();
  RECT rect = {0, 0, 0, 0};
  // The line rectangle is set only when subtraction with a texture cache, mask drawing or the
  // front screen needs it. It runs from the pen to the draw area's far edge and is font size plus
  // kLineRectMargin deep, shifted like the line.
  if ((subtract && texture) || masked || GetDrawScreen() == kDrawScreenFront) {
    if (!verticalFlag) {
      rect = {x, y - half, DrawArea.area.right, y - half + font->size + kLineRectMargin};
    } else {
      rect = {x - half, y, x - half + font->size + kLineRectMargin, DrawArea.area.bottom};
    }
    // A line that starts at or past the draw area's right edge draws nothing and never begins the
    // mask.
    if (rect.left >= DrawArea.area.right) return 0;
    if (masked) MaskDrawBegin(rect.left, rect.top, rect.right, rect.bottom);
  }
  // Without native subtraction in hardware mode, texture-cached text is drawn between
  // SubBlendEmulationBegin and End over the line rectangle, which is always set in that case.
  // Software-cached text takes the same route as before.
  if (subtract && !DeviceCaps.nativeSubtract && IsHardwareMode()) {
    if (texture) {
      SubBlendEmulationBegin(rect.left, rect.top, rect.right, rect.bottom);
      DrawFontStringToGraph(x, y, text, color, edgeColor, verticalFlag, fontHandle);
      SubBlendEmulationEnd(rect.left, rect.top, rect.right, rect.bottom);
    } else {
      DrawFontStringToSoftScreen(x, y, text, color, edgeColor, verticalFlag, fontHandle);
    }
  } else if (texture) {
    DrawFontStringToGraph(x, y, text, color, edgeColor, verticalFlag, fontHandle);
  } else {
    DrawFontStringToSoftScreen(x, y, text, color, edgeColor, verticalFlag, fontHandle);
  }
  // The mask is ended over the same rectangle it began with.
  if (masked) MaskDrawEnd(rect.left, rect.top, rect.right, rect.bottom);
  return 0;
}

int DrawVStringToHandle(int x, int y, const char* text, uint32_t color, int fontHandle, uint32_t edgeColor) {
  // Vertical drawing with a chosen font and edge colour.
  return DrawStringToHandle(x, y, text, color, fontHandle, edgeColor, 1);
}

int DrawString(int x, int y, const char* text, uint32_t color, uint32_t edgeColor) {
  // The default-font forms draw horizontally or vertically with the given edge colour.
  return DrawStringToHandle(x, y, text, color, DefaultFont(), edgeColor, 0);
}

int DrawVString(int x, int y, const char* text, uint32_t color, uint32_t edgeColor) {
  return DrawStringToHandle(x, y, text, color, DefaultFont(), edgeColor, 1);
}

// The format forms expand into a fixed buffer and draw with no edge colour; the V forms draw
// vertically.
int DrawFormatString(int x, int y, uint32_t color, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = DrawFormatCore(x, y, color, DefaultFont(), 0, format, args);
  va_end(args);
  return result;
}

int DrawFormatVString(int x, int y, uint32_t color, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = DrawFormatCore(x, y, color, DefaultFont(), 1, format, args);
  va_end(args);
  return result;
}

int DrawFormatStringToHandle(int x, int y, uint32_t color, int fontHandle, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = DrawFormatCore(x, y, color, fontHandle, 0, format, args);
  va_end(args);
  return result;
}

int DrawFormatVStringToHandle(int x, int y, uint32_t color, int fontHandle, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = DrawFormatCore(x, y, color, fontHandle, 1, format, args);
  va_end(args);
  return result;
}

// Measures through DrawFontString with drawFlag 0: the total advance, or -1. In vertical text this
// is the length down the screen.
int GetDrawStringWidthToHandle(const char* text, int length, int fontHandle, int verticalFlag) {
  return DrawFontString(0, 0, 0, text, 0, nullptr, nullptr, 1, fontHandle, 0, length, verticalFlag, nullptr);
}

int GetDrawStringWidth(const char* text, int length, int verticalFlag) {
  return GetDrawStringWidthToHandle(text, length, DefaultFont(), verticalFlag);
}

// Format measuring is always horizontal.
int GetDrawFormatStringWidth(const char* format, ...) {
  char text[kFormatStringBufferSize];
  va_list args;
  va_start(args, format);
  FormatStringVS(text, sizeof(text), format, args);
  va_end(args);
  return GetDrawStringWidthToHandle(text, -1, DefaultFont(), 0);
}

int GetDrawFormatStringWidthToHandle(int fontHandle, const char* format, ...) {
  char text[kFormatStringBufferSize];
  va_list args;
  va_start(args, format);
  FormatStringVS(text, sizeof(text), format, args);
  va_end(args);
  return GetDrawStringWidthToHandle(text, -1, fontHandle, 0);
}

// Wide forms convert to the font's code page and then draw through DrawStringToHandle.
int DrawStringToHandleW(int x, int y, const WCHAR* text, uint32_t color, int fontHandle, uint32_t edgeColor,
                        int verticalFlag) {
  return DrawStringWideCore(x, y, text, color, fontHandle, edgeColor, verticalFlag);
}

int DrawStringW(int x, int y, const WCHAR* text, uint32_t color, uint32_t edgeColor) {
  return DrawStringWideCore(x, y, text, color, DefaultFont(), edgeColor, 0);
}

int DrawVStringW(int x, int y, const WCHAR* text, uint32_t color, uint32_t edgeColor) {
  return DrawStringWideCore(x, y, text, color, DefaultFont(), edgeColor, 1);
}

// Wide measuring counts at most `length` UTF-16 units, or up to the terminator when length is
// negative.
int GetDrawStringWidthToHandleW(const WCHAR* text, int length, int fontHandle, int verticalFlag) {
  return MeasureWideCore(text, length, fontHandle, verticalFlag);
}

int GetDrawStringWidthW(const WCHAR* text, int length, int verticalFlag) {
  return MeasureWideCore(text, length, DefaultFont(), verticalFlag);
}
