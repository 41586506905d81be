// The plain image draw: a whole source at a position, clipped to the draw
// area, in every blend mode. The entry checks, clips and sets up the walk,
// then takes the transparent-run path (image_draw_runs.cpp) for a whole
// source with a current run table and transparency 1, else the clipped path
// here: one generated loop per key, plus the special forms of the plain draw
// (no blend image, full bright, no source alpha) whose arithmetic differs
// from the general rules.
#include <cstring>

#include "runtime/core/math3d.h"
#include "runtime/softrender/blend_vector.h"
#include "runtime/softrender/draw_common.h"
#include "runtime/softrender/image_walk.h"
#include "runtime/softrender/memimg_draw.h"
#include "runtime/softrender/memimg_state.h"

namespace memimg {

namespace {

constexpr uint32_t kHalvingParam = 128;
constexpr uint32_t kFullParam = 255;

template <LoopKey K>
struct ClippedLoop {
  static void Run(const ImageWalk& wk, const BlendContext& c) {
    const uint8_t* srow = wk.src;
    uint8_t* drow = wk.dst;
    const uint8_t* brow = wk.blend;
    for (int y = 0; y < wk.height; ++y) {
      const uint8_t* sp = srow;
      uint8_t* dp = drow;
      const uint8_t* bp = brow;
      int x = 0;
      if constexpr (kVectorLoop<K>) {
        x = VectorRow<K>(c, sp, dp, wk.width);
        sp += x * kSourceStride<K>;
        dp += x * (K.bits / 8);
      }
      for (; x < wk.width; ++x) {
        Pixel<K>(c, sp, dp, bp);
        sp += kSourceStride<K>;
        dp += K.bits / 8;
        if constexpr (K.blend) ++bp;
      }
      srow += wk.srcPitch;
      drow += wk.dstPitch;
      if constexpr (K.blend) brow += wk.blendPitch;
    }
  }
};

using ClippedFn = void (*)(const ImageWalk&, const BlendContext&);
constexpr auto kClippedLoops = LoopTable<ClippedLoop, ClippedFn>();

// One cell at a time: op(d, s) gives the new destination cell from the
// destination cell and the source colour; transparent cells are skipped.
template <int Bits, Source Src, bool Trans, class Op>
void EachPixel(const ImageWalk& wk, const BlendContext& c, Op op) {
  constexpr LoopKey K{Bits, Src, kModeCopy, false, false, Trans};
  for (int y = 0; y < wk.height; ++y) {
    const uint8_t* sp = wk.src + static_cast<ptrdiff_t>(y) * wk.srcPitch;
    uint8_t* dp = wk.dst + static_cast<ptrdiff_t>(y) * wk.dstPitch;
    for (int x = 0; x < wk.width; ++x, sp += kSourceStride<K>, dp += Bits / 8) {
      const uint32_t cell = ReadCell<K>(sp);
      if (Trans && cell == c.transKey) continue;
      StoreDest<Bits>(dp, op(LoadDest<Bits>(dp), ColourOf<K>(c, cell)));
    }
  }
}

// 16-bit cells two at a time, as one word with the first cell in the low
// half; a pair with a transparent cell, and an odd last cell, go one cell
// at a time through the same op with the other half 0.
template <Source Src, bool Trans, class Op>
void EachPair16(const ImageWalk& wk, const BlendContext& c, Op op) {
  constexpr LoopKey K{16, Src, kModeCopy, false, false, Trans};
  constexpr int kStride = kSourceStride<K>;
  for (int y = 0; y < wk.height; ++y) {
    const uint8_t* sp = wk.src + static_cast<ptrdiff_t>(y) * wk.srcPitch;
    uint8_t* dp = wk.dst + static_cast<ptrdiff_t>(y) * wk.dstPitch;
    int x = 0;
    for (; x + 1 < wk.width; x += 2, sp += 2 * kStride, dp += 4) {
      const uint32_t cell0 = ReadCell<K>(sp);
      const uint32_t cell1 = ReadCell<K>(sp + kStride);
      const bool draw0 = !(Trans && cell0 == c.transKey);
      const bool draw1 = !(Trans && cell1 == c.transKey);
      const uint32_t d0 = Load16(dp);
      const uint32_t d1 = Load16(dp + 2);
      if (draw0 && draw1) {
        const uint32_t out = op(d0 | (d1 << 16), ColourOf<K>(c, cell0) | (ColourOf<K>(c, cell1) << 16));
        Store16(dp, out);
        Store16(dp + 2, out >> 16);
      } else if (draw0) {
        Store16(dp, op(d0, ColourOf<K>(c, cell0)));
      } else if (draw1) {
        Store16(dp + 2, op(d1, ColourOf<K>(c, cell1)));
      }
    }
    if (x < wk.width) {
      const uint32_t cell = ReadCell<K>(sp);
      if (!(Trans && cell == c.transKey)) Store16(dp, op(Load16(dp), ColourOf<K>(c, cell)));
    }
  }
}

// The plain copy with transparency off: rows copied as they stand, the alpha
// of an alpha source ignored (16-bit: the colour half of each cell).
template <int Bits, Source Src>
void CopyRows(const ImageWalk& wk, const BlendContext& c) {
  if constexpr (Src == Source::kPalette || (Bits == 16 && Src == Source::kAlpha)) {
    EachPixel<Bits, Src, false>(wk, c, [](uint32_t, uint32_t s) { return s; });
  } else {
    const size_t bytes = static_cast<size_t>(wk.width) * (Bits / 8);
    // Rows of one image may overlap when it is drawn onto itself.
    const auto s0 = reinterpret_cast<uintptr_t>(wk.src);
    const auto d0 = reinterpret_cast<uintptr_t>(wk.dst);
    const bool apart = d0 + static_cast<uintptr_t>(wk.height) * static_cast<uintptr_t>(wk.dstPitch) <= s0 ||
                       s0 + static_cast<uintptr_t>(wk.height) * static_cast<uintptr_t>(wk.srcPitch) <= d0;
    if (apart) {
      CopyRect(wk.dst, wk.dstPitch, wk.src, wk.srcPitch, bytes, wk.height);
      return;
    }
    for (int y = 0; y < wk.height; ++y) {
      std::memmove(wk.dst + static_cast<ptrdiff_t>(y) * wk.dstPitch, wk.src + static_cast<ptrdiff_t>(y) * wk.srcPitch,
                   bytes);
    }
  }
}

// The special forms of a source without alpha, by depth, kind and trans.
template <int Bits, Source Src, bool Trans>
bool DrawSpecialForm(const ImageWalk& wk, const BlendContext& c, int mode) {
  if (mode == kModeAlpha && c.param == kHalvingParam) {
    if constexpr (Bits == 32) {
      EachPixel<32, Src, Trans>(wk, c, [](uint32_t d, uint32_t s) { return Halve32(s, d); });
    } else {
      EachPixel<16, Src, Trans>(wk, c, [](uint32_t d, uint32_t s) { return Halve16(s, d); });
    }
    return true;
  }
  if (mode == kModeAlpha && Bits == 16) {
    EachPixel<16, Src, Trans>(wk, c, [&c](uint32_t d, uint32_t s) { return LerpTable16(c, s, d); });
    return true;
  }
  if ((mode == kModeAdd || mode == kModeSub) && c.param == kFullParam) {
    const bool add = mode == kModeAdd;
    if constexpr (Bits == 32) {
      if (MmxUsable) {
        if (add) {
          EachPixel<32, Src, Trans>(wk, c, SaturateAddBytes);
        } else {
          EachPixel<32, Src, Trans>(wk, c, SaturateSubBytes);
        }
      } else if (add) {
        EachPixel<32, Src, Trans>(wk, c, ShortAdd32);
      } else {
        EachPixel<32, Src, Trans>(wk, c, FullSub32);
      }
    } else if (add) {
      EachPair16<Src, Trans>(wk, c, PairAdd16);
    } else {
      EachPair16<Src, Trans>(wk, c, PairSub16);
    }
    return true;
  }
  return false;
}

template <int Bits>
bool DrawPlainForm(const ImageWalk& wk, const BlendContext& c, const LoopKey& key) {
  if (key.mode == kModeCopy) {
    // With transparency the general copy gives the same pixels.
    if (key.trans) return false;
    switch (key.source) {
      case Source::kPalette:
        CopyRows<Bits, Source::kPalette>(wk, c);
        break;
      case Source::kDirect:
        CopyRows<Bits, Source::kDirect>(wk, c);
        break;
      case Source::kAlpha:
        CopyRows<Bits, Source::kAlpha>(wk, c);
        break;
    }
    return true;
  }
  if (key.source == Source::kAlpha) return false;
  if (key.source == Source::kPalette) {
    return key.trans ? DrawSpecialForm<Bits, Source::kPalette, true>(wk, c, key.mode)
                     : DrawSpecialForm<Bits, Source::kPalette, false>(wk, c, key.mode);
  }
  return key.trans ? DrawSpecialForm<Bits, Source::kDirect, true>(wk, c, key.mode)
                   : DrawSpecialForm<Bits, Source::kDirect, false>(wk, c, key.mode);
}

}  // namespace

}  // namespace memimg

void DrawMemImg(MEMIMG* dest, const MEMIMG* src, int x, int y, int transFlag, const MEMIMG* blendImage) {
  using namespace memimg;
  if (!CheckBlitImages(dest, src)) return;
  RECT area;
  if (!DrawAreaIn(dest, &area)) return;
  RECT r = RectAt(x, y, src->Width, src->Height);
  ClipRect(&r, &area);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  const int sx = static_cast<int>(static_cast<int64_t>(r.left) - x);
  const int sy = static_cast<int>(static_cast<int64_t>(r.top) - y);
  if (blendImage != nullptr && !BlendImageCovers(blendImage, sx + w, sy + h)) return;

  const MEMIMGBASE* sb = src->Base;
  const int mode = LoopModeNow(sb->UsePalette != 0);
  if (mode < 0) return;
  const int srcCell = sb->ColorData->PixelByte;
  const int dstCell = dest->Base->ColorData->PixelByte;
  ImageWalk wk{};
  wk.src = src->Pixels + static_cast<ptrdiff_t>(sy) * sb->Pitch + static_cast<ptrdiff_t>(sx) * srcCell;
  wk.dst = dest->Pixels + static_cast<ptrdiff_t>(r.top) * dest->Base->Pitch + static_cast<ptrdiff_t>(r.left) * dstCell;
  wk.srcPitch = sb->Pitch;
  wk.dstPitch = dest->Base->Pitch;
  if (blendImage != nullptr) {
    wk.blendPitch = blendImage->Base->Pitch;
    wk.blend = blendImage->Pixels + static_cast<ptrdiff_t>(sy) * wk.blendPitch + sx;
  }
  wk.width = w;
  wk.height = h;

  const BlendContext c = MakeBlendContext(src);
  const LoopKey key{DepthOf(sb), SourceOf(sb), mode, blendImage != nullptr, !FullBrightNow(), transFlag != 0};
  const bool whole = w == src->Width && h == src->Height && src->Pixels == sb->PixelBlock &&
                     src->Width == sb->Width && src->Height == sb->Height;
  if (transFlag == 1 && sb->RunTableValid == 1 && sb->RunTable != nullptr && whole) {
    wk.runs = sb->RunTable;
    wk.runBytes = static_cast<size_t>(sb->Width + kMemImgRunRowExtra) * static_cast<size_t>(sb->Height);
    DrawImageRuns(wk, c, key);
    return;
  }
  if (!key.blend && !key.bright) {
    const bool done = key.bits == 32 ? DrawPlainForm<32>(wk, c, key) : DrawPlainForm<16>(wk, c, key);
    if (done) return;
  }
  kClippedLoops[static_cast<size_t>(IndexOfKey(key))](wk, c);
}
