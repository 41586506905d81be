// DIB sections: bitmaps with pixels of their own that the caller writes and
// reads directly, and that drawing into a memory DC writes to.
#include "platform/gdi/dib_section.h"

#include <new>

#include "platform/gdi/objects.h"

namespace gdi {
namespace {

// Refuse absurd headers before allocating: GDI itself cannot make sections
// this large, and the picture loaders never need them.
constexpr uint64_t kMaxSectionBytes = uint64_t{1} << 30;

}  // namespace

PLATFORM_DIB_TARGET Bitmap::Target() {
  PLATFORM_DIB_TARGET t{};
  // Drawing walks rows top-down; a bottom-up section is walked backwards.
  t.bits = topDown ? pixels.get() : pixels.get() + stride * static_cast<size_t>(height - 1);
  t.pitch = topDown ? static_cast<int>(stride) : -static_cast<int>(stride);
  t.width = width;
  t.height = height;
  t.bitCount = bitCount;
  t.redMask = masks[0];
  t.greenMask = masks[1];
  t.blueMask = masks[2];
  t.palette = palette.empty() ? nullptr : palette.data();
  t.paletteSize = static_cast<int>(palette.size());
  return t;
}

}  // namespace gdi

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr || offset != 0) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == INT32_MIN || h.biPlanes != 1) {
    return nullptr;
  }
  const int bitCount = h.biBitCount;
  const bool paletted = bitCount == 1 || bitCount == 4 || bitCount == 8;
  const bool fields = h.biCompression == BI_BITFIELDS;
  if (!paletted && bitCount != 16 && bitCount != 24 && bitCount != 32) return nullptr;
  if (h.biCompression != BI_RGB && !(fields && (bitCount == 16 || bitCount == 32))) return nullptr;

  const bool topDown = h.biHeight < 0;
  const int height = topDown ? -h.biHeight : h.biHeight;
  const uint64_t stride = (static_cast<uint64_t>(h.biWidth) * static_cast<uint64_t>(bitCount) + 31) / 32 * 4;
  const uint64_t bytes = stride * static_cast<uint64_t>(height);
  if (bytes > gdi::kMaxSectionBytes) return nullptr;

  auto bitmap = std::make_shared<gdi::Bitmap>();
  bitmap->pixels.reset(new (std::nothrow) uint8_t[bytes]());
  if (bitmap->pixels == nullptr) return nullptr;
  bitmap->width = h.biWidth;
  bitmap->height = height;
  bitmap->topDown = topDown;
  bitmap->bitCount = bitCount;
  bitmap->stride = static_cast<size_t>(stride);
  const BYTE* after = reinterpret_cast<const BYTE*>(info) + h.biSize;
  if (paletted) {
    DWORD entries = 1u << bitCount;
    if (h.biClrUsed != 0 && h.biClrUsed < entries) entries = h.biClrUsed;
    const auto* colours = reinterpret_cast<const RGBQUAD*>(after);
    for (DWORD i = 0; i < entries; ++i) {
      bitmap->palette.push_back(static_cast<DWORD>(colours[i].rgbRed) << 16 |
                                static_cast<DWORD>(colours[i].rgbGreen) << 8 | colours[i].rgbBlue);
    }
  } else if (fields) {
    // Headers longer than the basic one carry the masks inside themselves.
    const BYTE* masks = h.biSize >= 52 ? reinterpret_cast<const BYTE*>(info) + 40 : after;
    std::memcpy(bitmap->masks, masks, sizeof(bitmap->masks));
  } else if (bitCount == 16) {
    bitmap->masks[0] = 0x7C00, bitmap->masks[1] = 0x03E0, bitmap->masks[2] = 0x001F;
  } else {
    bitmap->masks[0] = 0x00FF0000, bitmap->masks[1] = 0x0000FF00, bitmap->masks[2] = 0x000000FF;
  }
  if (bits != nullptr) *bits = bitmap->pixels.get();
  return static_cast<HBITMAP>(gdi::RegisterObject(bitmap));
}
