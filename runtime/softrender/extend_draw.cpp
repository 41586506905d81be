// The stretched image draw: a whole source fitted into a rectangle given by
// two corners, mirrored when the first corner lies right of or below the
// second. Every destination pixel takes one source pixel, chosen by a 16.16
// counter per row and per column; nothing is filtered.
//
// The general loops advance the counter while it is at or below 0, the fast
// loops (the plain copy, and subtract at p 255) only while it is below 0, so
// that a shrinking fast loop may take the source pixel before the one the
// general loops take. A rectangle of the source's own size, not mirrored, is
// drawn by the plain image draw.
#include "runtime/core/math3d.h"
#include "runtime/softrender/draw_common.h"
#include "runtime/softrender/memimg_draw.h"
#include "runtime/softrender/memimg_state.h"

namespace memimg {

namespace {

constexpr int64_t kOne = 65536;
// Sizes and scales the 16.16 counters hold.
constexpr int64_t kMaxSide = 65535;
constexpr uint32_t kFullParam = 255;

struct ExtendWalk {
  const uint8_t* src;    // the source's top-left pixel
  const uint8_t* blend;  // the blend image's top-left byte, or null
  uint8_t* dst;          // first drawn destination pixel
  int srcPitch;
  int blendPitch;
  int dstPitch;
  int width;   // destination pixels drawn per row
  int height;  // destination rows drawn
  int firstCol;
  int firstRow;
  int dirX;  // +1, or -1 when mirrored
  int dirY;
  int64_t scaleX;  // destination pixels per source pixel, 16.16
  int64_t scaleY;
  int64_t colStart;  // the counters at the first drawn pixel and row
  int64_t rowStart;
};

// Walks the destination left to right, top to bottom; px(source cell,
// destination pixel, blend byte) draws one pixel.
template <bool Fast, int SrcStride, int DstStride, class Px>
void Walk(const ExtendWalk& e, Px px) {
  int64_t rowCounter = e.rowStart;
  int row = e.firstRow;
  for (int j = 0; j < e.height; ++j) {
    const uint8_t* srow = e.src + static_cast<ptrdiff_t>(row) * e.srcPitch;
    const uint8_t* brow = e.blend != nullptr ? e.blend + static_cast<ptrdiff_t>(row) * e.blendPitch : nullptr;
    uint8_t* dp = e.dst + static_cast<ptrdiff_t>(j) * e.dstPitch;
    int64_t counter = e.colStart;
    int col = e.firstCol;
    for (int i = 0;;) {
      px(srow + static_cast<ptrdiff_t>(col) * SrcStride, dp, brow != nullptr ? brow + col : nullptr);
      dp += DstStride;
      if (++i == e.width) break;
      counter -= kOne;
      if (counter <= 0) {
        do {
          counter += e.scaleX;
          col += e.dirX;
        } while (Fast ? counter < 0 : counter <= 0);
      }
    }
    rowCounter -= kOne;
    if (rowCounter <= 0) {
      do {
        rowCounter += e.scaleY;
        row += e.dirY;
      } while (Fast ? rowCounter < 0 : rowCounter <= 0);
    }
  }
}

template <LoopKey K>
struct ExtendLoop {
  static void Run(const ExtendWalk& e, const BlendContext& c) {
    Walk<false, kSourceStride<K>, K.bits / 8>(
        e, [&c](const uint8_t* sp, uint8_t* dp, const uint8_t* bp) { Pixel<K>(c, sp, dp, bp); });
  }
};

using ExtendFn = void (*)(const ExtendWalk&, const BlendContext&);
constexpr auto kExtendLoops = LoopTable<ExtendLoop, ExtendFn>();

// The fast loops: op(d, s) for every pixel that is not transparent.
template <int Bits, Source Src, bool Trans, class Op>
void FastWalk(const ExtendWalk& e, const BlendContext& c, Op op) {
  constexpr LoopKey K{Bits, Src, kModeCopy, false, false, Trans};
  Walk<true, kSourceStride<K>, Bits / 8>(e, [&](const uint8_t* sp, uint8_t* dp, const uint8_t*) {
    const uint32_t cell = ReadCell<K>(sp);
    if (Trans && cell == c.transKey) return;
    StoreDest<Bits>(dp, op(LoadDest<Bits>(dp), ColourOf<K>(c, cell)));
  });
}

template <int Bits, Source Src, bool Trans>
void DrawFast(const ExtendWalk& e, const BlendContext& c, bool copy) {
  if (copy) {
    FastWalk<Bits, Src, Trans>(e, c, [](uint32_t, uint32_t s) { return s; });
  } else if (Bits == 32 && MmxUsable) {
    FastWalk<Bits, Src, Trans>(e, c, SaturateSubBytes);
  } else if (Bits == 32) {
    FastWalk<Bits, Src, Trans>(e, c, FullSub32);
  } else {
    FastWalk<Bits, Src, Trans>(e, c, PackedSub16);
  }
}

template <int Bits>
void DrawFastFor(const ExtendWalk& e, const BlendContext& c, bool palette, bool trans, bool copy) {
  if (palette) {
    trans ? DrawFast<Bits, Source::kPalette, true>(e, c, copy) : DrawFast<Bits, Source::kPalette, false>(e, c, copy);
  } else {
    trans ? DrawFast<Bits, Source::kDirect, true>(e, c, copy) : DrawFast<Bits, Source::kDirect, false>(e, c, copy);
  }
}

}  // namespace

}  // namespace memimg

void DrawExtendMemImg(MEMIMG* dest, const MEMIMG* src, const RECT* corners, int transFlag, const MEMIMG* blendImage) {
  using namespace memimg;
  if (corners == nullptr || !CheckBlitImages(dest, src)) return;
  const int64_t x1 = corners->left;
  const int64_t y1 = corners->top;
  const int64_t x2 = corners->right;
  const int64_t y2 = corners->bottom;
  const int dirX = x1 <= x2 ? 1 : -1;
  const int dirY = y1 <= y2 ? 1 : -1;
  const int64_t left = dirX > 0 ? x1 : x2;
  const int64_t top = dirY > 0 ? y1 : y2;
  const int64_t width = dirX > 0 ? x2 - x1 : x1 - x2;
  const int64_t height = dirY > 0 ? y2 - y1 : y1 - y2;
  if (width == 0 || height == 0) return;
  if (width == src->Width && height == src->Height && dirX > 0 && dirY > 0) {
    DrawMemImg(dest, src, static_cast<int>(left), static_cast<int>(top), transFlag, blendImage);
    return;
  }
  // The counters are 16.16 values of 32 bits.
  if (src->Width < 1 || src->Height < 1 || src->Width > kMaxSide || src->Height > kMaxSide || width > kMaxSide ||
      height > kMaxSide) {
    return;
  }
  if (blendImage != nullptr && !BlendImageCovers(blendImage, src->Width, src->Height)) return;
  RECT area;
  if (!DrawAreaIn(dest, &area)) return;
  ExtendWalk e{};
  e.scaleX = width * kOne / src->Width;
  e.scaleY = height * kOne / src->Height;
  RECT r = RectAt(left, top, width, height);
  ClipRect(&r, &area);
  e.width = r.right - r.left;
  e.height = r.bottom - r.top;
  if (e.width <= 0 || e.height <= 0) return;
  const int64_t skipX = (r.left - left) * kOne / e.scaleX;
  const int64_t skipY = (r.top - top) * kOne / e.scaleY;
  e.colStart = e.scaleX - (r.left - left) * kOne % e.scaleX;
  e.rowStart = e.scaleY - (r.top - top) * kOne % e.scaleY;
  e.dirX = dirX;
  e.dirY = dirY;
  e.firstCol = static_cast<int>(dirX > 0 ? skipX : src->Width - 1 - skipX);
  e.firstRow = static_cast<int>(dirY > 0 ? skipY : src->Height - 1 - skipY);

  const MEMIMGBASE* sb = src->Base;
  const bool palette = sb->UsePalette != 0;
  const int mode = LoopModeNow(palette);
  if (mode < 0) return;
  e.src = src->Pixels;
  e.srcPitch = sb->Pitch;
  if (blendImage != nullptr) {
    e.blend = blendImage->Pixels;
    e.blendPitch = blendImage->Base->Pitch;
  }
  e.dstPitch = dest->Base->Pitch;
  e.dst = dest->Pixels + static_cast<ptrdiff_t>(r.top) * e.dstPitch +
          static_cast<ptrdiff_t>(r.left) * dest->Base->ColorData->PixelByte;

  const BlendContext c = MakeBlendContext(src);
  const LoopKey key{DepthOf(sb), SourceOf(sb), mode, blendImage != nullptr, !FullBrightNow(), transFlag != 0};
  if (!key.blend && !key.bright && key.source != Source::kAlpha) {
    const bool copy = mode == kModeCopy;
    if (copy || (mode == kModeSub && c.param == kFullParam)) {
      key.bits == 32 ? DrawFastFor<32>(e, c, palette, key.trans, copy) : DrawFastFor<16>(e, c, palette, key.trans, copy);
      return;
    }
  }
  kExtendLoops[static_cast<size_t>(IndexOfKey(key))](e, c);
}
