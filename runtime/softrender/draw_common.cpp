/*
 * Checks a draw's images and turns the shared MemImgState into what the loops read: the clamped
 * draw area, the blend parameter, the loop mode, and a BlendContext of table rows and the
 * transparent key. Draws call CheckBlitImages or BlendImageCovers first, then DrawAreaIn,
 * LoopModeNow and MakeBlendContext.
 */
#include "runtime/softrender/draw_common.h"

#include <climits>

#include "runtime/softrender/memimg_state.h"

namespace memimg {

namespace {

constexpr uint32_t kMaxParam = 255;
// The signed row pointer sits 256 entries into row p, so a negative offset reads the row's lower
// part.
constexpr int kSignedRowCentre = 256;
// Four parameter values share one lerp table: p 255 reads table 63.
constexpr int kLerpSlab = 4;

bool Live(const MEMIMG* image) {
  return image != nullptr && CheckValidMemImg(image) && image->Base->ColorData != nullptr && image->Width >= 0 &&
         image->Height >= 0;
}

int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

}  // namespace

// The state's area clamped to the image, e.g. {-5, 0, 800, 600} on a 640 x 480 image gives {0, 0,
// 640, 480}.
bool DrawAreaIn(const MEMIMG* dest, RECT* area) {
  const int32_t* a = MemImgState.DrawArea;
  area->left = a[0] > 0 ? a[0] : 0;
  area->top = a[1] > 0 ? a[1] : 0;
  area->right = a[2] < dest->Width ? a[2] : dest->Width;
  area->bottom = a[3] < dest->Height ? a[3] : dest->Height;
  return area->left < area->right && area->top < area->bottom;
}

bool CheckBlitImages(const MEMIMG* dest, const MEMIMG* src) {
  if (!Live(dest) || !Live(src)) return false;
  const MEMIMGBASE* d = dest->Base;
  const MEMIMGBASE* s = src->Base;
  // Source and destination must share a format, and the destination may have neither palette nor
  // alpha.
  if (s->Format != d->Format || d->UsePalette == 1 || d->UseAlpha == 1) return false;
  if (d->Format != 0 && d->Format != 1) return false;
  const int cell = d->Format == 1 ? 4 : 2;
  if (d->ColorData->PixelByte != cell) return false;
  // A palette source needs a palette and one-byte indices; an alpha source has 4-byte cells even
  // in format 0.
  if (s->UsePalette) return s->Palette != nullptr && s->ColorData->PixelByte == 1;
  return s->ColorData->PixelByte == (s->UseAlpha ? 4 : cell);
}

bool BlendImageCovers(const MEMIMG* blend, int width, int height) {
  return Live(blend) && blend->Base->ColorData->PixelByte == 1 && blend->Width >= width && blend->Height >= height;
}

Source SourceOf(const MEMIMGBASE* base) {
  if (base->UsePalette) return Source::kPalette;
  return base->UseAlpha ? Source::kAlpha : Source::kDirect;
}

int DepthOf(const MEMIMGBASE* base) { return base->Format == 1 ? 32 : 16; }

uint32_t BlendParamNow() {
  const int32_t p = MemImgState.BlendParam;
  // Out-of-range values are clamped: 300 gives 255, -3 gives 0.
  return p < 0 ? 0 : (p > static_cast<int32_t>(kMaxParam) ? kMaxParam : static_cast<uint32_t>(p));
}

// Every bit of the full-bright mask must be set.
bool FullBrightNow() { return (MemImgState.DrawBright & kMemImgFullBright) == kMemImgFullBright; }

BlendContext MakeBlendContext(const MEMIMG* src) {
  BlendContext c{};
  const uint32_t p = BlendParamNow();
  const uint32_t bright = MemImgState.DrawBright;
  c.param = p;
  c.signedRow = &MemImgState.MemImgSignedScaleTable[p][kSignedRowCentre];
  c.scaleRow = MemImgState.MemImgScaleTable[p];
  c.brightRow[0] = MemImgState.MemImgScaleTable[bright & 0xFF];
  c.brightRow[1] = MemImgState.MemImgScaleTable[(bright >> 8) & 0xFF];
  c.brightRow[2] = MemImgState.MemImgScaleTable[(bright >> 16) & 0xFF];
  c.lerpLevel = &MemImgState.MemImgLerpTable[p / kLerpSlab][0][0];
  c.curve = MemImgState.MemImgCurveTable;
  if (src != nullptr) {
    const MEMIMGBASE* base = src->Base;
    c.palette = base->Palette;
    // The key is compared with the cell as the loops read it: a palette
    // index, a 16-bit pixel, or the whole 32-bit cell.
    if (base->UsePalette) {
      c.transKey = base->TransColor & 0xFF;
    } else if (base->Format == 0 && !base->UseAlpha) {
      c.transKey = base->TransColor & 0xFFFF;
    } else {
      c.transKey = base->TransColor;
    }
  }
  return c;
}

int LoopModeNow(bool palette) {
  // Read as unsigned, a negative mode is above kModeMulPart and is refused.
  const auto mode = static_cast<uint32_t>(MemImgState.BlendMode);
  const uint32_t p = BlendParamNow();
  if (mode > static_cast<uint32_t>(kModeMulPart)) return -1;
  if (mode > static_cast<uint32_t>(kModeMul) && mode < static_cast<uint32_t>(kModeInvert)) return -1;
  if (mode == kModeAlpha) {
    if (p == 0) return -1;
    // At p 255 an alpha blend gives the source itself, so the copy loops draw it.
    if (p == kMaxParam) return kModeCopy;
  }
  if (mode == kModeAdd && p == 0) return -1;
  // A palette source still draws subtract at p 0.
  if (mode == kModeSub && p == 0 && !palette) return -1;
  return static_cast<int>(mode);
}

RECT RectAt(int64_t left, int64_t top, int64_t width, int64_t height) {
  // The far edges are summed in 64 bits before clamping, so left + width cannot wrap.
  return RECT{Saturate(left), Saturate(top), Saturate(left + width), Saturate(top + height)};
}

}  // namespace memimg
