// The pixel-format conversion blitter: every rectangle of pixels that changes
// layout (pictures into textures, base images into each other, software
// images) comes through ConvertPixelFormatBlt.
//
// The paths are tried in a fixed order and the first that applies does the
// whole rectangle: palette remapping, colour to palette, index copy, copies
// between equal layouts, the keyed 32-bit copy, transparent-to-alpha in
// place, the fast conversions between the common 16-, 24- and 32-bit
// layouts, and the general path, which handles every pair of mask formats
// with colour keys, alpha pictures and dithering. The fast paths give the
// same bits as they always have, which is not always what the general path
// would give (the 5-6-5 to XRGB8 copy leaves the top byte 0, for one).
//
// DXT and channel formats are not converted here: callers decode DXT first,
// and channel formats are only copied between equal layouts.
#include <cstring>

#include "runtime/image/image_api.h"
#include "runtime/image/pixel_access.h"

namespace {

constexpr uint32_t kRgb8Red = 0x00FF0000;
constexpr uint32_t kRgb8Green = 0x0000FF00;
constexpr uint32_t kRgb8Blue = 0x000000FF;
constexpr uint32_t kAlpha8 = 0xFF000000;
constexpr uint32_t kLow24 = 0x00FFFFFF;

constexpr int kDitherMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// One call's settings after the flags have been reconciled.
struct BltJob {
  uint8_t* dest;  // the destination pixel of the rectangle's top-left
  int destPitch;
  const COLORDATA* dc;
  const uint8_t* src;  // the source rectangle's top-left pixel
  int srcPitch;
  const COLORDATA* sc;
  const uint8_t* alpha;  // the alpha image's pixel at the same place, or null
  int alphaPitch;
  const COLORDATA* ac;
  int width;
  int height;
  bool reverse;
  bool transToAlpha;
  uint32_t transColor;
  int ditherMode;
  bool alphaOnly;
  bool alphaFromRed;
  bool transSkip;
  bool paletteConvert;
  bool alphaImageIsSource;
};

uint32_t LowBits(int bits) {
  if (bits <= 0) return 0;
  if (bits >= 32) return 0xFFFFFFFFu;
  return (1u << bits) - 1;
}

bool HasAlpha(const COLORDATA& c) { return c.AlphaWidth != 0; }

bool IsChannelFormat(const COLORDATA& c) { return c.ChannelCount != 0 && c.ChannelBits != 0; }

bool Is565(const COLORDATA& c) {
  return c.ColorBitDepth == 16 && c.RedMask == 0xF800 && c.GreenMask == 0x07E0 && c.BlueMask == 0x001F &&
         c.AlphaMask == 0;
}

bool Is1555(const COLORDATA& c) {
  return c.ColorBitDepth == 16 && c.RedMask == 0x7C00 && c.GreenMask == 0x03E0 && c.BlueMask == 0x001F &&
         (c.AlphaMask == 0x8000 || c.AlphaMask == 0);
}

bool IsRgb8Masks(const COLORDATA& c) {
  return c.RedMask == kRgb8Red && c.GreenMask == kRgb8Green && c.BlueMask == kRgb8Blue;
}

bool Is24(const COLORDATA& c) { return c.ColorBitDepth == 24 && IsRgb8Masks(c); }
bool Is32(const COLORDATA& c) { return c.ColorBitDepth == 32 && IsRgb8Masks(c); }
bool IsPalette(const COLORDATA& c) { return c.ColorBitDepth == 8 && c.PixelByte == 1; }

uint32_t PaletteValue(const COLORDATA& c, uint8_t index) {
  const COLORPALETTE& e = c.Palette[index];
  return static_cast<uint32_t>(e.Blue) | (static_cast<uint32_t>(e.Green) << 8) |
         (static_cast<uint32_t>(e.Red) << 16) | (static_cast<uint32_t>(e.Alpha) << 24);
}

// Where pixel i of a destination row goes, honouring the mirror.
uint8_t* DestPixel(const BltJob& j, uint8_t* row, int i, int bytes) {
  return j.reverse ? row + static_cast<ptrdiff_t>(j.width - 1 - i) * bytes : row + static_cast<ptrdiff_t>(i) * bytes;
}

// Runs fn(sourcePixelPointer, destinationPixelPointer) over the rectangle.
template <typename Fn>
void ForEachPixel(const BltJob& j, int srcBytes, int destBytes, Fn fn) {
  const uint8_t* srow = j.src;
  uint8_t* drow = j.dest;
  for (int y = 0; y < j.height; ++y) {
    for (int x = 0; x < j.width; ++x) fn(srow + static_cast<ptrdiff_t>(x) * srcBytes, DestPixel(j, drow, x, destBytes));
    srow += j.srcPitch;
    drow += j.destPitch;
  }
}

// Path 1: both sides palette images with differing palettes: every index is
// mapped to the nearest colour of the destination palette.
bool PaletteToPalette(const BltJob& j, int* result) {
  if (!j.paletteConvert || j.sc->PixelByte != 1 || j.dc->PixelByte != 1 || j.reverse) return false;
  if (std::memcmp(j.sc->Palette, j.dc->Palette, sizeof(j.sc->Palette)) == 0) return false;
  uint8_t map[kPaletteSize];
  for (int i = 0; i < kPaletteSize; ++i) {
    const COLORPALETTE& e = j.sc->Palette[i];
    map[i] = static_cast<uint8_t>(GetColorValue(j.dc, e.Red, e.Green, e.Blue, 0));
  }
  ForEachPixel(j, 1, 1, [&](const uint8_t* s, uint8_t* d) { *d = map[*s]; });
  *result = 0;
  return true;
}

// Path 2: a colour picture into a palette image, nearest entry per pixel. The
// channel fields go in as they stand, not widened to 8 bits.
bool ColorToPalette(const BltJob& j, int* result) {
  if (j.dc->ColorBitDepth != 8 || j.sc->ColorBitDepth == 8 || j.alphaFromRed || j.reverse) return false;
  *result = 0;
  int depth = j.sc->ColorBitDepth;
  if (depth != 16 && depth != 24 && depth != 32) return true;
  const COLORDATA& s = *j.sc;
  int bytes = depth / 8;
  // Pictures repeat colours in runs; the search over 256 entries need not.
  uint32_t lastPixel = 0;
  uint8_t lastIndex = 0;
  bool haveLast = false;
  ForEachPixel(j, bytes, 1, [&](const uint8_t* sp, uint8_t* d) {
    uint32_t p = ReadPixelValue(sp, bytes);
    if (!haveLast || p != lastPixel) {
      lastIndex = static_cast<uint8_t>(GetColorValue(
          j.dc, static_cast<int>((p & s.RedMask) >> s.RedShift), static_cast<int>((p & s.GreenMask) >> s.GreenShift),
          static_cast<int>((p & s.BlueMask) >> s.BlueShift), static_cast<int>((p & s.AlphaMask) >> s.AlphaShift)));
      lastPixel = p;
      haveLast = true;
    }
    *d = lastIndex;
  });
  return true;
}

// Path 3: indices copied as they are; the result tells the caller how much of
// the palette is in use.
bool IndexCopy(const BltJob& j, int* result) {
  if (j.dc->ColorBitDepth != 8 || j.alphaOnly || j.transSkip || j.alphaFromRed || j.reverse) return false;
  if (j.sc->ColorBitDepth != 8) {
    *result = -1;
    return true;
  }
  int highest = 0;
  const uint8_t* srow = j.src;
  uint8_t* drow = j.dest;
  for (int y = 0; y < j.height; ++y) {
    for (int x = 0; x < j.width; ++x) {
      uint8_t v = srow[x];
      drow[x] = v;
      if (v > highest) highest = v;
    }
    srow += j.srcPitch;
    drow += j.destPitch;
  }
  *result = highest;
  return true;
}

bool SameChannelLayout(const COLORDATA& a, const COLORDATA& b) {
  return a.ChannelCount == b.ChannelCount && a.ChannelBits == b.ChannelBits && a.FloatFlag == b.FloatFlag;
}

// Path 4: equal layouts, copied by rows, mirrored, or with the key skipped.
bool SameLayout(const BltJob& j, int* result) {
  if (j.alphaImageIsSource || j.transToAlpha || j.alphaOnly || j.alphaFromRed) return false;
  const COLORDATA& s = *j.sc;
  const COLORDATA& d = *j.dc;
  if (s.ColorBitDepth != d.ColorBitDepth || s.PixelByte != d.PixelByte || s.RedMask != d.RedMask ||
      s.GreenMask != d.GreenMask || s.BlueMask != d.BlueMask || s.AlphaMask != d.AlphaMask ||
      !SameChannelLayout(s, d)) {
    return false;
  }
  int bytes = s.PixelByte;
  *result = 0;
  if (j.reverse) {
    ForEachPixel(j, bytes, bytes, [&](const uint8_t* sp, uint8_t* dp) { std::memcpy(dp, sp, bytes); });
  } else if (j.transSkip && bytes >= 1 && bytes <= 4) {
    uint32_t key = j.transColor & LowBits(bytes * 8);
    ForEachPixel(j, bytes, bytes, [&](const uint8_t* sp, uint8_t* dp) {
      if (ReadPixelValue(sp, bytes) != key) std::memcpy(dp, sp, bytes);
    });
  } else {
    size_t rowBytes = static_cast<size_t>(j.width) * bytes;
    const uint8_t* srow = j.src;
    uint8_t* drow = j.dest;
    for (int y = 0; y < j.height; ++y) {
      std::memmove(drow, srow, rowBytes);
      srow += j.srcPitch;
      drow += j.destPitch;
    }
  }
  return true;
}

// Path 5: XRGB8 into ARGB8 with the key skipped, the rest made opaque.
bool Keyed32(const BltJob& j, int* result) {
  if (!j.transSkip || j.transToAlpha || j.alphaOnly || j.alphaFromRed || j.alphaImageIsSource) return false;
  if (!Is32(*j.sc) || j.sc->AlphaMask != 0 || !Is32(*j.dc) || j.dc->AlphaMask != kAlpha8) return false;
  uint32_t key = j.transColor & kLow24;
  ForEachPixel(j, 4, 4, [&](const uint8_t* sp, uint8_t* dp) {
    uint32_t p = ReadU32(sp) & kLow24;
    if (p != key) WriteU32(dp, p | kAlpha8);
  });
  *result = 0;
  return true;
}

// Path 6: the same colour layout, the destination's alpha bits cleared on the
// key and set everywhere else.
bool TransparentToAlphaInPlace(const BltJob& j, int* result) {
  const COLORDATA& s = *j.sc;
  const COLORDATA& d = *j.dc;
  if (j.transSkip || !HasAlpha(d) || !j.transToAlpha || j.alphaOnly || j.alphaFromRed) return false;
  if (s.ColorBitDepth != d.ColorBitDepth || s.PixelByte != d.PixelByte || s.RedMask != d.RedMask ||
      s.GreenMask != d.GreenMask || s.BlueMask != d.BlueMask) {
    return false;
  }
  int bytes = d.PixelByte;
  if (bytes < 1 || bytes > 4) return false;
  uint32_t key = GetColorValue(&d, (j.transColor >> 16) & 0xFF, (j.transColor >> 8) & 0xFF, j.transColor & 0xFF, 255);
  // 32-bit pixels are compared with every bit outside the colour set, as the
  // key has its alpha and unused bits set.
  uint32_t fill = bytes == 4 ? ~(d.RedMask | d.GreenMask | d.BlueMask) : 0;
  ForEachPixel(j, bytes, bytes, [&](const uint8_t* sp, uint8_t* dp) {
    uint32_t p = ReadPixelValue(sp, bytes) | fill;
    WritePixelValue(dp, bytes, p == key ? (p & ~d.AlphaMask) : (p | d.AlphaMask));
  });
  *result = 0;
  return true;
}

// The 5-6-5 and 1-5-5-5 values of 8-bit red, green and blue.
inline uint32_t To565(uint32_t r, uint32_t g, uint32_t b) { return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3); }
inline uint32_t To555(uint32_t r, uint32_t g, uint32_t b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); }
inline uint32_t Reduce565To555(uint32_t p) { return ((p & 0xFFC0) >> 1) | (p & 0x1F); }
inline uint32_t Widen565To32(uint32_t p) { return ((p & 0x1F) << 3) | ((p & 0x07E0) << 5) | ((p & 0xF800) << 8); }

template <typename Fn>
void Fast(const BltJob& j, int srcBytes, int destBytes, Fn fn) {
  const uint8_t* srow = j.src;
  uint8_t* drow = j.dest;
  for (int y = 0; y < j.height; ++y) {
    const uint8_t* sp = srow;
    uint8_t* dp = drow;
    for (int x = 0; x < j.width; ++x) {
      fn(sp, dp);
      sp += srcBytes;
      dp += destBytes;
    }
    srow += j.srcPitch;
    drow += j.destPitch;
  }
}

// Path 7: the common layouts without per-channel arithmetic.
bool FastConversion(const BltJob& j, int* result) {
  if (j.transSkip || j.ditherMode != kDitherNone || j.alphaOnly || j.alphaFromRed || j.reverse || j.alpha != nullptr) {
    return false;
  }
  const COLORDATA& s = *j.sc;
  const COLORDATA& d = *j.dc;
  const uint32_t trans = j.transColor;
  *result = 0;
  if (!j.transToAlpha) {
    if (IsPalette(s)) {
      const COLORDATA* pal = j.sc;
      if (Is565(d)) {
        Fast(j, 1, 2, [&](const uint8_t* sp, uint8_t* dp) {
          const COLORPALETTE& e = pal->Palette[*sp];
          WriteU16(dp, To565(e.Red, e.Green, e.Blue));
        });
        return true;
      }
      if (Is1555(d) && d.AlphaMask == 0) {
        Fast(j, 1, 2, [&](const uint8_t* sp, uint8_t* dp) {
          const COLORPALETTE& e = pal->Palette[*sp];
          WriteU16(dp, To555(e.Red, e.Green, e.Blue) | 0x8000);
        });
        return true;
      }
      if (Is32(d) && d.AlphaMask == 0) {
        Fast(j, 1, 4, [&](const uint8_t* sp, uint8_t* dp) { WriteU32(dp, PaletteValue(*pal, *sp) | kAlpha8); });
        return true;
      }
    }
    if (Is24(s)) {
      if (Is565(d)) {
        Fast(j, 3, 2, [](const uint8_t* sp, uint8_t* dp) { WriteU16(dp, To565(sp[2], sp[1], sp[0])); });
        return true;
      }
      if (Is1555(d) && d.AlphaMask == 0) {
        Fast(j, 3, 2, [](const uint8_t* sp, uint8_t* dp) { WriteU16(dp, To555(sp[2], sp[1], sp[0]) | 0x8000); });
        return true;
      }
      if (Is32(d)) {
        Fast(j, 3, 4, [](const uint8_t* sp, uint8_t* dp) { WriteU32(dp, ReadPixelValue(sp, 3) | kAlpha8); });
        return true;
      }
    }
    if (Is32(s) && s.AlphaMask == 0 && Is565(d)) {
      Fast(j, 4, 2, [](const uint8_t* sp, uint8_t* dp) {
        uint32_t p = ReadU32(sp);
        WriteU16(dp, ((p & 0xF8) >> 3) | ((p & 0xFC00) >> 5) | ((p >> 8) & 0xF800));
      });
      return true;
    }
    if (Is565(s)) {
      if (Is24(d)) {
        Fast(j, 2, 3, [](const uint8_t* sp, uint8_t* dp) {
          uint32_t p = ReadU16(sp);
          dp[0] = static_cast<uint8_t>((p & 0x1F) << 3);
          dp[1] = static_cast<uint8_t>((p & 0x07E0) >> 3);
          dp[2] = static_cast<uint8_t>((p >> 8) & 0xF8);
        });
        return true;
      }
      if (Is32(d) && d.AlphaMask == 0) {
        Fast(j, 2, 4, [](const uint8_t* sp, uint8_t* dp) { WriteU32(dp, Widen565To32(ReadU16(sp))); });
        return true;
      }
      if (Is1555(d) && d.AlphaMask == 0) {
        Fast(j, 2, 2, [](const uint8_t* sp, uint8_t* dp) { WriteU16(dp, Reduce565To555(ReadU16(sp))); });
        return true;
      }
    }
    if (Is1555(s) && s.AlphaMask == 0 && Is565(d)) {
      // The new low green bit repeats the old one.
      Fast(j, 2, 2, [](const uint8_t* sp, uint8_t* dp) {
        uint32_t p = ReadU16(sp);
        WriteU16(dp, ((p & 0x7FE0) << 1) | (p & 0x3F));
      });
      return true;
    }
    return false;
  }

  // Transparent to alpha: the key becomes alpha 0, everything else opaque.
  if (IsPalette(s)) {
    const COLORDATA* pal = j.sc;
    if (Is1555(d) && d.AlphaMask == 0x8000) {
      Fast(j, 1, 2, [&](const uint8_t* sp, uint8_t* dp) {
        const COLORPALETTE& e = pal->Palette[*sp];
        uint32_t v = To555(e.Red, e.Green, e.Blue);
        WriteU16(dp, PaletteValue(*pal, *sp) == trans ? v : (v | 0x8000));
      });
      return true;
    }
    if (Is32(d) && d.AlphaMask == kAlpha8) {
      Fast(j, 1, 4, [&](const uint8_t* sp, uint8_t* dp) {
        uint32_t e = PaletteValue(*pal, *sp);
        WriteU32(dp, e == trans ? e : (e | kAlpha8));
      });
      return true;
    }
  }
  if (Is24(s)) {
    if (Is1555(d) && d.AlphaMask == 0x8000) {
      Fast(j, 3, 2, [&](const uint8_t* sp, uint8_t* dp) {
        uint32_t v = To555(sp[2], sp[1], sp[0]);
        WriteU16(dp, ReadPixelValue(sp, 3) == trans ? v : (v | 0x8000));
      });
      return true;
    }
    if (Is32(d) && d.AlphaMask == kAlpha8) {
      Fast(j, 3, 4, [&](const uint8_t* sp, uint8_t* dp) {
        uint32_t p = ReadPixelValue(sp, 3);
        WriteU32(dp, p == trans ? p : (p | kAlpha8));
      });
      return true;
    }
  }
  if (Is565(s)) {
    uint32_t key = To555((trans >> 16) & 0xFF, (trans >> 8) & 0xFF, trans & 0xFF);
    if (Is1555(d) && d.AlphaMask == 0x8000) {
      Fast(j, 2, 2, [&](const uint8_t* sp, uint8_t* dp) {
        uint32_t v = Reduce565To555(ReadU16(sp));
        WriteU16(dp, v == key ? v : (v | 0x8000));
      });
      return true;
    }
    if (Is32(d) && d.AlphaMask == kAlpha8) {
      Fast(j, 2, 4, [&](const uint8_t* sp, uint8_t* dp) {
        uint32_t p = ReadU16(sp);
        uint32_t v = Widen565To32(p);
        WriteU32(dp, Reduce565To555(p) == key ? v : (v | kAlpha8));
      });
      return true;
    }
  }
  return false;
}

// A channel's width change: lost bits are cut; gained bits map the source
// maximum onto the destination maximum.
inline uint32_t ConvertWidth(uint32_t v, int srcWidth, int destWidth) {
  int k = srcWidth - destWidth;
  if (k > 0) return static_cast<uint32_t>(static_cast<uint64_t>(v) >> k);
  if (k == 0) return v;
  if (srcWidth == 0) return 0;
  int gain = -k;
  uint64_t wide = (static_cast<uint64_t>(v) << gain) +
                  static_cast<uint64_t>(v) * ((uint64_t{1} << gain) - 1) / ((uint64_t{1} << srcWidth) - 1);
  return static_cast<uint32_t>(wide);
}

// One channel of the general path: where it comes from, where it goes, and
// the dither state of the bits it loses.
struct Channel {
  uint32_t srcMask = 0;
  int srcShift = 0;
  int srcWidth = 0;
  int destShift = 0;
  int destWidth = 0;
  uint32_t destMask = 0;
  int lost = 0;  // source bits cut off (0 when none)
  uint32_t carry = 0;

  // The converted value of a field, dithered at rectangle position (x, y).
  uint32_t Convert(uint32_t field, int ditherMode, int x, int y) {
    uint32_t v = ConvertWidth(field, srcWidth, destWidth);
    if (lost <= 0 || ditherMode == kDitherNone) return v;
    uint32_t lostMask = LowBits(lost);
    uint32_t lostBits = field & lostMask;
    bool raise = false;
    if (ditherMode == kDitherOrdered) {
      uint64_t threshold = (static_cast<uint64_t>(kDitherMatrix[y & 3][x & 3]) << lost) / 16;
      raise = lostBits > threshold;
    } else if (ditherMode == kDitherCarry) {
      uint64_t sum = static_cast<uint64_t>(carry) + lostBits;
      if (sum > lostMask) raise = true;
      carry = static_cast<uint32_t>(sum & lostMask);
    }
    if (raise && v < LowBits(destWidth)) ++v;
    return v;
  }
};

Channel MakeChannel(uint32_t srcMask, int srcShift, int srcWidth, uint32_t destMask, int destShift, int destWidth) {
  Channel c;
  c.srcMask = srcMask;
  c.srcShift = srcShift;
  c.srcWidth = srcWidth;
  c.destMask = destMask;
  c.destShift = destShift;
  c.destWidth = destWidth;
  c.lost = srcWidth - destWidth;
  return c;
}

enum class AlphaFrom { kNone, kFull, kKey, kImage, kSource, kRed };

// Path 8: every other pair of mask formats, channel by channel.
int GeneralPath(const BltJob& j) {
  const COLORDATA& s = *j.sc;
  const COLORDATA& d = *j.dc;
  int srcDepth = s.ColorBitDepth;
  int destDepth = d.ColorBitDepth;
  if (srcDepth != 8 && srcDepth != 16 && srcDepth != 24 && srcDepth != 32) return -1;
  if (destDepth != 8 && destDepth != 16 && destDepth != 24 && destDepth != 32) return -1;
  int srcBytes = srcDepth / 8;
  int destBytes = destDepth / 8;
  bool srcPalette = srcBytes == 1;

  Channel red = MakeChannel(s.RedMask, s.RedShift, s.RedWidth, d.RedMask, d.RedShift, d.RedWidth);
  Channel green = MakeChannel(s.GreenMask, s.GreenShift, s.GreenWidth, d.GreenMask, d.GreenShift, d.GreenWidth);
  Channel blue = MakeChannel(s.BlueMask, s.BlueShift, s.BlueWidth, d.BlueMask, d.BlueShift, d.BlueWidth);

  AlphaFrom alphaFrom = AlphaFrom::kNone;
  int alphaSrcWidth = 0;
  if (HasAlpha(d)) {
    if (j.alphaFromRed) {
      alphaFrom = AlphaFrom::kRed;
      alphaSrcWidth = s.RedWidth;
    } else if (j.transToAlpha) {
      alphaFrom = AlphaFrom::kKey;
    } else if (j.alphaImageIsSource) {
      alphaFrom = AlphaFrom::kImage;
      alphaSrcWidth = j.ac->RedWidth;
    } else if (HasAlpha(s)) {
      alphaFrom = AlphaFrom::kSource;
      alphaSrcWidth = s.AlphaWidth;
    } else {
      alphaFrom = AlphaFrom::kFull;
    }
  }
  Channel alpha = MakeChannel(0, 0, alphaSrcWidth, d.AlphaMask, d.AlphaShift, d.AlphaWidth);
  const uint32_t fullAlpha = LowBits(d.AlphaWidth);

  // The key of the skip, cut to what a source pixel can hold.
  uint32_t skipKey = j.transColor & LowBits(srcDepth);
  if (!srcPalette) skipKey &= s.RedMask | s.GreenMask | s.BlueMask | s.AlphaMask;

  // The key of transparent-to-alpha, as source fields.
  uint32_t keyRed = 0, keyGreen = 0, keyBlue = 0;
  if (alphaFrom == AlphaFrom::kKey) {
    uint32_t key = GetColorValue(&s, (j.transColor >> 16) & 0xFF, (j.transColor >> 8) & 0xFF, j.transColor & 0xFF, 255);
    if (srcPalette) key = PaletteValue(s, static_cast<uint8_t>(key));
    keyRed = (key & s.RedMask) >> s.RedShift;
    keyGreen = (key & s.GreenMask) >> s.GreenShift;
    keyBlue = (key & s.BlueMask) >> s.BlueShift;
  }

  const int alphaBytes = j.alpha != nullptr ? j.ac->PixelByte : 0;
  const uint8_t* srow = j.src;
  const uint8_t* arow = j.alpha;
  uint8_t* drow = j.dest;
  for (int y = 0; y < j.height; ++y) {
    for (int x = 0; x < j.width; ++x) {
      const uint8_t* sp = srow + static_cast<ptrdiff_t>(x) * srcBytes;
      uint32_t raw = ReadPixelValue(sp, srcBytes);
      if (j.transSkip) {
        uint32_t compared = srcPalette ? raw : raw & (s.RedMask | s.GreenMask | s.BlueMask | s.AlphaMask);
        if (compared == skipKey) continue;
      }
      uint32_t p = srcPalette ? PaletteValue(s, static_cast<uint8_t>(raw)) : raw;
      uint32_t r = (p & s.RedMask) >> s.RedShift;
      uint32_t g = (p & s.GreenMask) >> s.GreenShift;
      uint32_t b = (p & s.BlueMask) >> s.BlueShift;

      uint32_t a = 0;
      switch (alphaFrom) {
        case AlphaFrom::kNone: break;
        case AlphaFrom::kFull: a = fullAlpha; break;
        case AlphaFrom::kKey: a = (r == keyRed && g == keyGreen && b == keyBlue) ? 0 : fullAlpha; break;
        case AlphaFrom::kImage: {
          const uint8_t* ap = arow + static_cast<ptrdiff_t>(x) * alphaBytes;
          uint32_t av = alphaBytes == 1 ? PaletteValue(*j.ac, *ap) : ReadPixelValue(ap, alphaBytes);
          a = alpha.Convert((av & j.ac->RedMask) >> j.ac->RedShift, j.ditherMode, x, y);
          break;
        }
        case AlphaFrom::kSource: a = alpha.Convert((p & s.AlphaMask) >> s.AlphaShift, j.ditherMode, x, y); break;
        case AlphaFrom::kRed: a = alpha.Convert(r, j.ditherMode, x, y); break;
      }

      uint32_t value;
      if (j.alphaOnly) {
        value = 0;
      } else {
        value = ((red.Convert(r, j.ditherMode, x, y) << red.destShift) & red.destMask) |
                ((green.Convert(g, j.ditherMode, x, y) << green.destShift) & green.destMask) |
                ((blue.Convert(b, j.ditherMode, x, y) << blue.destShift) & blue.destMask);
      }
      if (alphaFrom != AlphaFrom::kNone) value |= (a << d.AlphaShift) & d.AlphaMask;

      uint8_t* dp = DestPixel(j, drow, x, destBytes);
      if (destBytes == 2 || destBytes == 4) value |= d.UnusedMask;
      WritePixelValue(dp, destBytes, value);
    }
    srow += j.srcPitch;
    drow += j.destPitch;
    if (arow != nullptr) arow += j.alphaPitch;
  }
  return 0;
}

}  // namespace

int ConvertPixelFormatBlt(void* destPixels, int destPitch, const COLORDATA* destColorData, const void* srcPixels,
                          int srcPitch, const COLORDATA* srcColorData, const void* alphaPixels, int alphaPitch,
                          const COLORDATA* alphaColorData, int destX, int destY, const RECT* srcRect,
                          int reverseFlag, int transparentToAlphaFlag, uint32_t transColor, int ditherMode,
                          int alphaOnlyFlag, int alphaFromRedFlag, int transparentSkipFlag, int paletteConvertFlag) {
  if (destPixels == nullptr || srcPixels == nullptr || destColorData == nullptr || srcColorData == nullptr ||
      srcRect == nullptr) {
    return -1;
  }
  // Working copies: the caller's records may change under a worker.
  const COLORDATA dc = *destColorData;
  const COLORDATA sc = *srcColorData;
  COLORDATA ac{};
  if (alphaPixels != nullptr) {
    if (alphaColorData == nullptr) return -1;
    ac = *alphaColorData;
  }

  int width = srcRect->right - srcRect->left;
  int height = srcRect->bottom - srcRect->top;
  if (width <= 0 || height <= 0) return -1;
  if (dc.Format != kColorFormatPlain || sc.Format != kColorFormatPlain) return -1;
  if (alphaPixels != nullptr && (ac.Format != kColorFormatPlain || IsChannelFormat(ac))) return -1;

  BltJob j;
  j.dc = &dc;
  j.sc = &sc;
  j.ac = &ac;
  j.dest = static_cast<uint8_t*>(destPixels) + static_cast<ptrdiff_t>(destY) * destPitch +
           static_cast<ptrdiff_t>(destX) * dc.PixelByte;
  j.destPitch = destPitch;
  j.src = static_cast<const uint8_t*>(srcPixels) + static_cast<ptrdiff_t>(srcRect->top) * srcPitch +
          static_cast<ptrdiff_t>(srcRect->left) * sc.PixelByte;
  j.srcPitch = srcPitch;
  j.alpha = alphaPixels == nullptr ? nullptr
                                   : static_cast<const uint8_t*>(alphaPixels) +
                                         static_cast<ptrdiff_t>(srcRect->top) * alphaPitch +
                                         static_cast<ptrdiff_t>(srcRect->left) * ac.PixelByte;
  j.alphaPitch = alphaPitch;
  j.width = width;
  j.height = height;
  j.transColor = transColor;
  j.ditherMode = ditherMode;
  j.alphaOnly = alphaOnlyFlag != 0;
  j.alphaFromRed = alphaFromRedFlag != 0;
  j.paletteConvert = paletteConvertFlag != 0;
  j.reverse = reverseFlag == 1;

  bool alphaProduced = HasAlpha(dc) && (alphaPixels != nullptr || HasAlpha(sc));
  j.alphaImageIsSource = HasAlpha(dc) && alphaPixels != nullptr && !HasAlpha(sc);
  j.transToAlpha = transparentToAlphaFlag != 0 && !alphaProduced && HasAlpha(dc) && !j.alphaFromRed;
  j.transSkip = transparentSkipFlag != 0 && !j.reverse;

  // Channel formats carry no masks: only a copy between equal layouts.
  if (IsChannelFormat(dc) || IsChannelFormat(sc)) {
    int result = -1;
    if (!SameLayout(j, &result)) return -1;
    return result;
  }

  int result = 0;
  if (PaletteToPalette(j, &result)) return result;
  if (ColorToPalette(j, &result)) return result;
  if (IndexCopy(j, &result)) return result;
  if (SameLayout(j, &result)) return result;
  if (Keyed32(j, &result)) return result;
  if (TransparentToAlphaInPlace(j, &result)) return result;
  if (FastConversion(j, &result)) return result;
  return GeneralPath(j);
}
