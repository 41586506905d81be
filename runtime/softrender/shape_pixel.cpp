/*
 * Both bright functions rebuild a colour one channel at a time, taking byte 0 of
 * MemImgState.DrawBright for channel 0 up to byte 2 for channel 2; a 32-bit colour's byte 3 passes
 * through untouched and a 16-bit colour starts from zero above its channels.
 */
#include "runtime/softrender/shape_pixel.h"

#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_state.h"

namespace memimg {

namespace {

// Byte i of the draw bright, 0 to 255; callers pass only 0, 1 or 2.
uint32_t BrightByte(int i) { return (MemImgState.DrawBright >> (8 * i)) & 0xFF; }

}  // namespace

uint32_t BrightByTable(int bits, uint32_t colour) {
  uint32_t out = bits == 32 ? colour & 0xFF000000u : 0;
  for (int i = 0; i < 3; ++i) {
    const int shift = ChannelShift(bits, i);
    // All ones across the channel's width, such as 31 for a 5-bit channel or 63 for a 6-bit one.
    const uint32_t max = (1u << ChannelWidth(bits, i)) - 1;
    out |= static_cast<uint32_t>(MemImgState.MemImgScaleTable[BrightByte(i)][(colour >> shift) & max]) << shift;
  }
  return out;
}

uint32_t BrightByShift(int bits, uint32_t colour) {
  if ((MemImgState.DrawBright & kMemImgFullBright) == kMemImgFullBright) return colour;
  uint32_t out = bits == 32 ? colour & 0xFF000000u : 0;
  for (int i = 0; i < 3; ++i) {
    const int shift = ChannelShift(bits, i);
    const uint32_t max = (1u << ChannelWidth(bits, i)) - 1;
    // A byte of 255 still lowers a full channel: 31 x 255 >> 8 is 30, which is why the full bright
    // returns the colour early.
    out |= ((((colour >> shift) & max) * BrightByte(i)) >> 8) << shift;
  }
  return out;
}

bool CheckShapeDestination(const MEMIMG* dest) {
  if (dest == nullptr || !CheckValidMemImg(dest) || dest->Base->ColorData == nullptr) return false;
  const MEMIMGBASE* base = dest->Base;
  if (base->UsePalette == 1 || base->UseAlpha == 1) return false;
  if (base->Format != 0 && base->Format != 1) return false;
  // Format 1 needs 4-byte cells and format 0 needs 2-byte cells; any other cell size fails.
  return base->ColorData->PixelByte == (base->Format == 1 ? 4 : 2);
}

}  // namespace memimg
