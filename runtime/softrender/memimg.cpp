/*
 * Creates, views, fills and copies software images. A MEMIMG view points into a MEMIMGBASE that
 * holds the pixel block, the optional palette, the premultiplied copy and the run table, plus a
 * pointer into a table of ten colour descriptors that is built on first use. CreateMemImg fills a
 * base and tags the view valid only once every block is obtained. DeriveMemImg adds views onto the
 * same base and raises its count, and ReleaseMemImg drops a view and frees the blocks with the
 * last one. Fill and blit check the tag first and work from the view's own pixel pointer, so a
 * derived view draws at its offset.
 */
#include "runtime/softrender/memimg.h"

#include <climits>
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/core/math3d.h"
#include "runtime/softrender/memimg_state.h"

namespace {

// Row padding for derived pitches: a pitch of -1 is rounded up to a multiple of this, so 20 bytes
// become 32.
constexpr int kPitchAlign = 16;

// Index format x 4 + alpha x 2 + palette for formats 0 and 1; formats 2 and
// 3 take one record each after them.
constexpr int kDescriptorCount = 10;

// Maps the three choices to a slot of the descriptor table, and any flag other than 0 counts as
// set. For example, format 1 with alpha and no palette is 4 + 2 + 0 = 6, and format 3 is 8 + 1 =
// 9.
int DescriptorIndex(int format, int useAlpha, int usePalette) {
  if (format >= 2) return 8 + (format - 2);
  return format * 4 + (useAlpha ? 2 : 0) + (usePalette ? 1 : 0);
}

// Formats 2 and 3 get a single value of 8 or 16 bits, repeated in every channel mask. Formats 0
// and 1 go through CreateColorData with R5G6B5 or X8R8G8B8 masks, with the alpha byte at bits
// 16-23 or 24-31 when asked for, and with a depth of 8 whenever a palette is used.
void BuildDescriptor(COLORDATA* out, int format, int useAlpha, int usePalette) {
  // Zeroed first so that every field the plain path does not set reads as 0.
  std::memset(out, 0, sizeof(*out));
  if (format == 2 || format == 3) {
    const uint32_t mask = format == 2 ? 0xFF : 0xFFFF;
    const uint8_t bits = format == 2 ? 8 : 16;
    out->Format = kColorFormatPlain;
    out->PixelByte = static_cast<uint8_t>(bits / 8);
    out->ColorBitDepth = bits;
    out->RedWidth = out->GreenWidth = out->BlueWidth = out->AlphaWidth = bits;
    out->RedMask = out->GreenMask = out->BlueMask = out->AlphaMask = mask;
    return;
  }
  uint32_t red = 0x00FF0000;
  uint32_t green = 0x0000FF00;
  uint32_t blue = 0x000000FF;
  uint32_t alpha = useAlpha ? 0xFF000000u : 0;
  int bits = 32;
  if (format == 0) {
    red = 0xF800;
    green = 0x07E0;
    blue = 0x001F;
    alpha = useAlpha ? 0x00FF0000u : 0;
    // Format 0 grows to 32 bits only to carry the alpha byte above its 16 colour bits.
    bits = useAlpha ? 32 : 16;
  }
  if (usePalette) bits = 8;
  CreateColorData(out, bits, red, green, blue, alpha);
}

// All ten built together on the first request, by whichever thread asks
// first (a loading worker may), and kept for the life of the process.
const COLORDATA* Descriptors() {
  // A function-local static, so its constructor runs once and the language makes concurrent first
  // callers wait for it to finish.
  static const struct Table {
    COLORDATA records[kDescriptorCount];
    Table() : records() {
      for (int format = 0; format < 2; ++format) {
        for (int alpha = 0; alpha < 2; ++alpha) {
          for (int palette = 0; palette < 2; ++palette) {
            BuildDescriptor(&records[DescriptorIndex(format, alpha, palette)], format, alpha, palette);
          }
        }
      }
      // Formats 2 and 3 ignore both flags, so each has one record, in slots 8 and 9.
      BuildDescriptor(&records[DescriptorIndex(2, 0, 0)], 2, 0, 0);
      BuildDescriptor(&records[DescriptorIndex(3, 0, 0)], 3, 0, 0);
    }
  } table;
  return table.records;
}

// Storage size of one pixel. Its argument order differs from DescriptorIndex. A palette always
// means one index byte, whatever the format.
int BytesPerPixel(int format, int usePalette, int useAlpha) {
  if (usePalette) return 1;
  switch (format) {
    case 0:
      return useAlpha ? 4 : 2;
    case 1:
      return 4;
    case 2:
      return 1;
    default:
      return 2;
  }
}

}  // namespace

// Returns null for a format outside 0..3. Otherwise it returns a pointer into the shared table,
// which stays valid for the life of the process and is never freed by the caller.
const COLORDATA* GetMemImgColorData(int format, int useAlpha, int usePalette) {
  if (static_cast<unsigned>(format) >= kMemImgFormatCount) return nullptr;
  return &Descriptors()[DescriptorIndex(format, useAlpha, usePalette)];
}

int CreateMemImg(MEMIMG* image, int width, int height, int pitch, uint32_t transColor, int format, int usePalette,
                 int useAlpha, int drawAids, void* userPixels) {
  // A view already tagged valid is refused; it has to be released, or zeroed as InitMemImg does,
  // before it can be created again.
  if (image->ValidTag == kMemImgValidTag) return -1;
  // Sizes the draws can address: no negative sizes, rows at least as long as
  // their pixels, and blocks the allocator can give.
  if (static_cast<unsigned>(format) >= kMemImgFormatCount || width < 0 || height < 0 || pitch < -1) return -1;
  int palette = usePalette ? 1 : 0;
  // A palette wins over alpha, so setting both flags gives a palette image without alpha.
  int alpha = palette ? 0 : (useAlpha ? 1 : 0);
  // Formats 2 and 3 carry a single value, so neither flag survives for them.
  if (format == 2 || format == 3) palette = alpha = 0;
  const int bytes = BytesPerPixel(format, palette, alpha);
  // A pitch of -1 derives the row length from the width; an explicit pitch is kept exactly as
  // given, unrounded.
  const int64_t row = pitch != -1 ? pitch : static_cast<int64_t>(bytes) * width;
  // Rejects an explicit pitch shorter than one row of pixels, and any row whose rounding could
  // pass INT32_MAX.
  if (row < static_cast<int64_t>(bytes) * width || row + kPitchAlign > INT32_MAX) return -1;
  // For example, format 0 without alpha at width 10 has 2 bytes a pixel, a row of 20, rounded up
  // to 32.
  const int64_t rounded = pitch != -1 ? pitch : (row + kPitchAlign - 1) & ~static_cast<int64_t>(kPitchAlign - 1);
  // Both the pixel block and the run table (width + kMemImgRunRowExtra bytes a row) must fit
  // kMemMaxUserSize. The products are taken in 64 bits so that a large height cannot wrap.
  if (rounded * height > static_cast<int64_t>(kMemMaxUserSize) ||
      static_cast<int64_t>(width + kMemImgRunRowExtra) * height > static_cast<int64_t>(kMemMaxUserSize)) {
    return -1;
  }
  // A base left on the view by an earlier failed call is reused rather than allocated again.
  if (image->Base == nullptr) {
    image->Base = static_cast<MEMIMGBASE*>(MemCalloc(sizeof(MEMIMGBASE)));
    if (image->Base == nullptr) return -1;
  }
  MEMIMGBASE* base = image->Base;
  base->Width = width;
  base->Height = height;
  base->RefCount = 1;
  base->TransColor = transColor;
  base->Format = format;
  base->UsePalette = palette;
  base->UseAlpha = alpha;
  // The premultiplied copy and the run table are marked out of date; their blocks may still be
  // reused below.
  base->PremulValid = 0;
  base->RunTableValid = 0;
  // Blocks left by an earlier failed creation are obtained anew.
  if (base->Palette != nullptr) MemFree(base->Palette);
  base->Palette = nullptr;
  base->PaletteCopy = nullptr;
  if (palette) {
    base->Palette = static_cast<uint8_t*>(MemCalloc(kMemImgPaletteBlockSize));
    if (base->Palette == nullptr) return -1;
    // The palette and its copy share one block, each taking half of it.
    base->PaletteCopy = base->Palette + kMemImgPaletteBlockSize / 2;
  }
  // Finds the smallest power of two not below the unrounded row. Width 128 at 4 bytes gives a row
  // of 512, power 512 and shift 9, so PitchShift is 9. Width 100 gives a row of 400, and
  // PitchShift is -1.
  int64_t power = 1;
  int shift = 0;
  while (power < row) {
    power <<= 1;
    ++shift;
  }
  base->Pitch = static_cast<int32_t>(rounded);
  base->PitchShift = base->Pitch == power ? shift : -1;
  base->ColorData = GetMemImgColorData(format, alpha, palette);
  const size_t blockSize = static_cast<size_t>(base->Pitch) * static_cast<size_t>(height);
  // Caller-supplied pixels are not freed here or in ReleaseMemImg; only a block allocated in this
  // file is.
  if (base->PixelBlock != nullptr && !base->UserPixels) MemFree(base->PixelBlock);
  base->PixelBlock = nullptr;
  if (userPixels != nullptr) {
    base->PixelBlock = static_cast<uint8_t*>(userPixels);
    base->UserPixels = 1;
  } else {
    base->UserPixels = 0;
    base->PixelBlock = static_cast<uint8_t*>(MemAlloc(blockSize));
    if (base->PixelBlock == nullptr) return -1;
  }
  // A premultiplied copy is made only for alpha images, and only when drawAids asks for one.
  if (alpha && base->PremulBlock == nullptr && drawAids) {
    base->PremulBlock = static_cast<uint8_t*>(MemAlloc(blockSize));
    if (base->PremulBlock == nullptr) return -1;
  }
  // Format 2 gets no run table. Its size is width + kMemImgRunRowExtra bytes for each row.
  if (format != 2 && base->RunTable == nullptr && drawAids) {
    base->RunTable = static_cast<uint8_t*>(
        MemAlloc(static_cast<size_t>(width + kMemImgRunRowExtra) * static_cast<size_t>(height)));
    if (base->RunTable == nullptr) return -1;
  }
  // The view is tagged valid only here. After any earlier -1, CheckValidMemImg rejects the view
  // and ReleaseMemImg leaves it alone.
  image->ValidTag = kMemImgValidTag;
  image->Width = width;
  image->Height = height;
  image->Pixels = base->PixelBlock;
  image->PremulPixels = base->PremulBlock;
  return 0;
}

int InitMemImg(MEMIMG* image, int width, int height, int format) {
  // Zeroed so that no stale tag or base pointer reaches CreateMemImg. The result has a derived
  // pitch and no palette, alpha, draw aids or transparent colour.
  std::memset(image, 0, sizeof(*image));
  if (format == -1) format = MemImgState.DefaultFormat;
  return CreateMemImg(image, width, height, -1, 0, format, 0, 0, 0, nullptr);
}

void DeriveMemImg(MEMIMG* dest, const MEMIMG* source, int x, int y, int width, int height) {
  // Bounds are checked against the source view, not its base, so a view of a view stays inside its
  // parent. A refused call leaves dest unchanged.
  if (source->Base == nullptr || source->Base->ColorData == nullptr || width < 0 || height < 0) return;
  if (x < 0 || y < 0 || static_cast<int64_t>(x) + width > source->Width ||
      static_cast<int64_t>(y) + height > source->Height) {
    return;
  }
  dest->Width = width;
  dest->Height = height;
  dest->ValidTag = kMemImgValidTag;
  MEMIMGBASE* base = source->Base;
  // Byte offset of (x, y) within the shared block. For example, x 3 and y 2 with 4-byte pixels and
  // pitch 512 give 12 + 1024 = 1036.
  const int64_t offset = static_cast<int64_t>(x) * base->ColorData->PixelByte + static_cast<int64_t>(y) * base->Pitch;
  dest->Pixels = source->Pixels + offset;
  dest->PremulPixels = base->PremulBlock != nullptr ? source->PremulPixels + offset : nullptr;
  dest->Base = base;
  // Each derived view holds a reference and needs its own ReleaseMemImg.
  ++base->RefCount;
}

int CheckValidMemImg(const MEMIMG* image) {
  return image->ValidTag == kMemImgValidTag && image->Base != nullptr ? 1 : 0;
}

void ReleaseMemImg(MEMIMG* image) {
  if (image->ValidTag != kMemImgValidTag) return;
  MEMIMGBASE* base = image->Base;
  // Only the last view frees the blocks and the base; earlier ones just lower the count.
  if (base != nullptr && --base->RefCount == 0) {
    if (base->PixelBlock != nullptr && !base->UserPixels) MemFree(base->PixelBlock);
    if (base->PremulBlock != nullptr) MemFree(base->PremulBlock);
    if (base->RunTable != nullptr) MemFree(base->RunTable);
    if (base->Palette != nullptr) MemFree(base->Palette);
    MemFree(base);
  }
  // The view is cleared in every case, so releasing it a second time does nothing.
  image->Base = nullptr;
  image->ValidTag = 0;
}

void FillMemImgRect(MEMIMG* image, const RECT* rect, uint32_t color) {
  if (!CheckValidMemImg(image) || image->Base->ColorData == nullptr) return;
  RECT area = {0, 0, image->Width, image->Height};
  if (rect != nullptr) {
    RECT clipped = *rect;
    // ClipRect cuts the requested rectangle to the view; an empty result stops at the next check.
    ClipRect(&clipped, &area);
    area = clipped;
  }
  if (area.right <= area.left || area.bottom <= area.top) return;
  const int bytes = image->Base->ColorData->PixelByte;
  const int pitch = image->Base->Pitch;
  // Starts at the view's own pixel pointer, so a derived view fills relative to its offset.
  uint8_t* row = image->Pixels + static_cast<int64_t>(area.top) * pitch + static_cast<int64_t>(area.left) * bytes;
  const int count = area.right - area.left;
  for (int y = area.top; y < area.bottom; ++y, row += pitch) {
    switch (bytes) {
      case 1:
        std::memset(row, static_cast<int>(color & 0xFF), count);
        break;
      case 2: {
        const auto value = static_cast<uint16_t>(color);
        // memcpy stores the value at any alignment. The colour is a raw pixel value, of which only
        // the low 2 or 4 bytes are used.
        for (int x = 0; x < count; ++x) std::memcpy(row + x * 2, &value, 2);
        break;
      }
      case 4:
        for (int x = 0; x < count; ++x) std::memcpy(row + x * 4, &color, 4);
        break;
      default:
        // Pixel sizes other than 1, 2 and 4 fill nothing.
        return;
    }
  }
}

int BltMemImg(MEMIMG* dest, const MEMIMG* source, const RECT* sourceRect, int destX, int destY) {
  if (!CheckValidMemImg(dest) || !CheckValidMemImg(source)) return -1;
  // The caller keeps both rectangles inside the images; what lies outside
  // is cut off here, the rest lands where it would have.
  const RECT asked = sourceRect != nullptr ? *sourceRect : RECT{0, 0, source->Width, source->Height};
  int64_t left = asked.left;
  int64_t top = asked.top;
  int64_t right = asked.right;
  int64_t bottom = asked.bottom;
  int64_t x = destX;
  int64_t y = destY;
  // Clips one axis. A negative source start moves the destination along by the same amount, and a
  // negative destination start moves the source. The end is then cut to the source size and to the
  // room left in the destination. For example, left -5, right 20, destX 2, source width 30 and
  // dest width 12 give x 7, left 0 and right 5, so source columns 0..4 land at 7..11.
  auto cut = [](int64_t* low, int64_t* high, int64_t* to, int64_t limit, int64_t destLimit) {
    if (*low < 0) {
      *to -= *low;
      *low = 0;
    }
    if (*to < 0) {
      *low -= *to;
      *to = 0;
    }
    if (*high > limit) *high = limit;
    if (*high - *low > destLimit - *to) *high = *low + destLimit - *to;
  };
  cut(&left, &right, &x, source->Width, dest->Width);
  cut(&top, &bottom, &y, source->Height, dest->Height);
  // Nothing left after clipping is reported as -1.
  if (right <= left || bottom <= top) return -1;
  const RECT rect = {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                     static_cast<LONG>(bottom)};
  // The conversion's result is returned as it is.
  return ConvertPixelFormatBlt(dest->Pixels, dest->Base->Pitch, dest->Base->ColorData, source->Pixels,
                               source->Base->Pitch, source->Base->ColorData, nullptr, 0, nullptr, static_cast<int>(x),
                               static_cast<int>(y), &rect, 0, 0, 0, kDitherNone, 0, 0, 0, 0);
}
