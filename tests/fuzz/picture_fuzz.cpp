// The picture loading pipeline as a whole on arbitrary bytes: the input (after
// its first byte, which picks the output) offered from memory to every
// loader in turn, as pictures are loaded from archives, and handed back as a
// base image, mirrored, or as a bitmap. Whatever comes out must hold every
// byte it claims.
#include <cstdint>
#include <vector>

#include "platform/gdi/dib.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/image/base_image.h"
#include "runtime/image/image_api.h"
#include "runtime/image/image_loader.h"

namespace {

void Touch(const void* bytes, int64_t size) {
  volatile uint8_t sink = 0;
  for (int64_t i = 0; i < size; i += 61) sink = sink + static_cast<const uint8_t*>(bytes)[i];
  if (size > 0) sink = sink + static_cast<const uint8_t*>(bytes)[size - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int output = data[0] % 3;
  std::vector<uint8_t> copy(data + 1, data + size);  // exact size: overreads are caught
  if (output == 2) {
    BITMAPINFO* info = nullptr;
    void* bits = nullptr;
    if (CreateGraphImage(nullptr, copy.data(), copy.size(), 1, 1, 0, nullptr, &info, &bits) != 0) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int64_t rowSize = (static_cast<int64_t>(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    Touch(bits, rowSize * (h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight));
    MemFree(bits);
    MemFree(info);
    return 0;
  }
  BASEIMAGE image{};
  if (CreateGraphImage(nullptr, copy.data(), copy.size(), 1, 0, output, &image, nullptr, nullptr) != 0) return 0;
  Touch(image.Pixels, GetBaseImageDataSize(&image));
  ReleaseBaseImage(&image);
  return 0;
}
