// Colour formats: building COLORDATA records and moving single colours
// between a format and separate 8-bit channels.
#include <cstring>

#include "runtime/image/image_api.h"

namespace {

// The four 8-bit masks place channels as 0xAARRGGBB in a 32-bit value, the same order as a
// COLORPALETTE entry read as a little-endian u32.
constexpr uint32_t kRed8Mask = 0x00FF0000;
constexpr uint32_t kGreen8Mask = 0x0000FF00;
constexpr uint32_t kBlue8Mask = 0x000000FF;
constexpr uint32_t kAlpha8Mask = 0xFF000000;
// Larger than any squared distance of two colours, so entry 0 always wins
// over the start value.
constexpr int kNoDistance = 16777215;

// Lowest set bit, and the run of set bits from there (a mask with a gap
// counts only its lowest run).
void MaskShiftWidth(uint32_t mask, uint8_t* shift, uint8_t* width) {
  *shift = 0;
  *width = 0;
  if (mask == 0) return;
  int s = __builtin_ctz(mask);
  // Shifting right by the lowest set bit brings the run down to bit 0, and the loop counts ones
  // until the first zero; for example, 0x07E0 gives shift 5 and width 6.
  uint64_t rest = static_cast<uint64_t>(mask) >> s;
  int w = 0;
  while (rest & 1) {
    ++w;
    rest >>= 1;
  }
  *shift = static_cast<uint8_t>(s);
  *width = static_cast<uint8_t>(w);
}

uint32_t PixelBits(int bits) {
  // 1u << 32 is undefined in C++, so a depth of 32 or more returns all ones directly.
  if (bits >= 32) return 0xFFFFFFFFu;
  if (bits <= 0) return 0;
  return (1u << bits) - 1;
}

// The common fields of the five presets: format and channel settings 0, the
// 8-bit red, green and blue of 0x00RRGGBB.
void SetRgb8Fields(COLORDATA* c, int bytes) {
  c->Format = kColorFormatPlain;
  c->ChannelCount = 0;
  c->ChannelBits = 0;
  c->FloatFlag = 0;
  c->PixelByte = static_cast<uint8_t>(bytes);
  c->ColorBitDepth = static_cast<uint8_t>(bytes * 8);
  c->RedMask = kRed8Mask;
  c->GreenMask = kGreen8Mask;
  c->BlueMask = kBlue8Mask;
  c->RedWidth = c->GreenWidth = c->BlueWidth = 8;
  c->RedShift = 16;
  c->GreenShift = 8;
  c->BlueShift = 0;
  c->AlphaMask = 0;
  c->AlphaWidth = 0;
  c->AlphaShift = 0;
}

// field x 255 / (2^width - 1); a channel of width 0 gives 0.
int ScaleTo8(uint32_t field, int width) {
  // max is computed in 64 bits so that width 32 does not overflow. A 5-bit field of 31 gives 255,
  // and 16 gives 16 * 255 / 31 = 131.
  if (width == 0) return 0;
  uint64_t max = (uint64_t{1} << width) - 1;
  return static_cast<int>(static_cast<uint64_t>(field) * 255 / max);
}

}  // namespace

int CreateColorData(COLORDATA* c, int colorBitDepth, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                    uint32_t alphaMask, int channelCount, int channelBits, int floatFlag) {
  // Clearing first leaves the palette and every field that a path does not set at 0.
  std::memset(c, 0, sizeof(*c));
  c->Format = kColorFormatPlain;
  // A channel format records only counts, bits and the float flag, and its masks stay 0. Four
  // channels of 16 bits give PixelByte 8.
  if (channelCount != 0 && channelBits != 0) {
    c->ChannelCount = static_cast<uint8_t>(channelCount);
    c->ChannelBits = static_cast<uint8_t>(channelBits);
    c->FloatFlag = static_cast<uint8_t>(floatFlag);
    c->PixelByte = static_cast<uint8_t>(channelCount * channelBits / 8);
    return 0;
  }
  c->PixelByte = static_cast<uint8_t>(colorBitDepth / 8);
  c->ColorBitDepth = static_cast<uint8_t>(colorBitDepth);
  c->RedMask = redMask;
  c->GreenMask = greenMask;
  c->BlueMask = blueMask;
  c->AlphaMask = alphaMask;
  // Bits within the depth that no channel claims become UnusedMask. For X1R5G5B5, 0xFFFF & ~0x7FFF
  // = 0x8000, so UnusedShift is 15 and UnusedWidth is 1.
  c->UnusedMask = PixelBits(colorBitDepth) & ~(redMask | greenMask | blueMask | alphaMask);
  MaskShiftWidth(redMask, &c->RedShift, &c->RedWidth);
  MaskShiftWidth(greenMask, &c->GreenShift, &c->GreenWidth);
  MaskShiftWidth(blueMask, &c->BlueShift, &c->BlueWidth);
  MaskShiftWidth(alphaMask, &c->AlphaShift, &c->AlphaWidth);
  MaskShiftWidth(c->UnusedMask, &c->UnusedShift, &c->UnusedWidth);
  return 0;
}

void SetColorDataUnusedMask(COLORDATA* c) {
  // When the channel widths fill the whole depth, no bits are left unused; otherwise the mask is
  // recomputed from the channel masks.
  if (c->AlphaWidth + c->BlueWidth + c->GreenWidth + c->RedWidth == c->ColorBitDepth) {
    c->UnusedMask = 0;
  } else {
    c->UnusedMask = PixelBits(c->ColorBitDepth) & ~(c->RedMask | c->GreenMask | c->BlueMask | c->AlphaMask);
  }
}

int CreatePaletteColorData(COLORDATA* c) {
  SetRgb8Fields(c, 1);
  // The masks describe palette entries as 32-bit values, whose top byte holds no channel.
  c->UnusedMask = 0xFF000000;
  return 0;
}

int CreateGrayPaletteColorData(COLORDATA* c) {
  CreatePaletteColorData(c);
  for (int i = 0; i < kPaletteSize; ++i) {
    uint8_t v = static_cast<uint8_t>(i);
    // Entry i is grey level i with an alpha byte of 0.
    c->Palette[i] = COLORPALETTE{v, v, v, 0};
  }
  return 0;
}

int CreateXRGB8ColorData(COLORDATA* c) {
  SetRgb8Fields(c, 4);
  c->UnusedMask = 0xFF000000;
  c->UnusedShift = 24;
  c->UnusedWidth = 8;
  return 0;
}

int CreateARGB8ColorData(COLORDATA* c) {
  SetRgb8Fields(c, 4);
  c->AlphaMask = kAlpha8Mask;
  c->AlphaWidth = 8;
  c->AlphaShift = 24;
  c->UnusedMask = 0;
  return 0;
}

int CreateRGB8ColorData(COLORDATA* c) {
  SetRgb8Fields(c, 3);
  c->UnusedMask = 0;
  return 0;
}

uint32_t GetColorValue(const COLORDATA* c, int red, int green, int blue, int alpha) {
  red &= 0xFF;
  green &= 0xFF;
  blue &= 0xFF;
  alpha &= 0xFF;
  // For a palette format, the result is the nearest entry by squared RGB distance, and alpha is
  // ignored. Because the test is a strict <, a tie keeps the lower index. The largest possible
  // distance, 3 * 255^2 = 195075, is below kNoDistance.
  if (c->PixelByte == 1) {
    int best = kNoDistance;
    uint32_t bestIndex = 0;
    for (int i = 0; i < kPaletteSize; ++i) {
      const COLORPALETTE& e = c->Palette[i];
      int db = e.Blue - blue;
      int dg = e.Green - green;
      int dr = e.Red - red;
      int distance = db * db + dg * dg + dr * dr;
      if (distance < best) {
        best = distance;
        bestIndex = static_cast<uint32_t>(i);
      }
    }
    return bestIndex;
  }
  // Narrowing keeps the top bits of each byte; a channel wider than 8 bits
  // (or absent) receives 0.
  auto narrow = [](int value, int width, int shift) -> uint32_t {
    // Keeping the top bits means width 5 with red 200 gives 200 >> 3 = 25, which is then shifted
    // to the channel's place.
    if (width < 1 || width > 8) return 0;
    return static_cast<uint32_t>(value >> (8 - width)) << shift;
  };
  // Adding UnusedMask sets every unused bit to 1; XRGB8, for example, gets 0xFF in its top byte.
  uint32_t value = narrow(red, c->RedWidth, c->RedShift) + narrow(green, c->GreenWidth, c->GreenShift) +
                   narrow(blue, c->BlueWidth, c->BlueShift) + c->UnusedMask;
  // Alpha is added only when the format has an alpha channel.
  if (c->AlphaWidth != 0) value += narrow(alpha, c->AlphaWidth, c->AlphaShift);
  return value;
}

int SplitColorValue(const COLORDATA* c, uint32_t value, int* red, int* green, int* blue, int* alpha) {
  auto field = [value](uint32_t mask, int shift) -> uint32_t { return (value & mask) >> shift; };
  // When red, green and blue are all 8 bits wide, the fields are taken as they stand. If the
  // format has no alpha, *alpha is left unchanged.
  if (c->RedWidth == 8 && c->GreenWidth == 8 && c->BlueWidth == 8) {
    if (red) *red = static_cast<int>(field(c->RedMask, c->RedShift));
    if (green) *green = static_cast<int>(field(c->GreenMask, c->GreenShift));
    if (blue) *blue = static_cast<int>(field(c->BlueMask, c->BlueShift));
    if (alpha && c->AlphaWidth != 0) {
      uint32_t a = field(c->AlphaMask, c->AlphaShift);
      *alpha = c->AlphaWidth == 8 ? static_cast<int>(a) : ScaleTo8(a, c->AlphaWidth);
    }
    return 0;
  }
  // Other widths are scaled to 0..255. A missing channel, including alpha, comes out as 0.
  if (red) *red = ScaleTo8(field(c->RedMask, c->RedShift), c->RedWidth);
  if (green) *green = ScaleTo8(field(c->GreenMask, c->GreenShift), c->GreenWidth);
  if (blue) *blue = ScaleTo8(field(c->BlueMask, c->BlueShift), c->BlueWidth);
  if (alpha) *alpha = ScaleTo8(field(c->AlphaMask, c->AlphaShift), c->AlphaWidth);
  return 0;
}
