/*
 * Builds source, destination and blend images through the renderer's image calls, fills them with
 * seeded random cells, and copies each cell into the matching reference model so both sides start
 * out identical. ReadCell and WriteCell do all cell access. They use the image's cell size and row
 * pitch, so one pair serves 8-, 16- and 32-bit images. A source is first drawn as a picture and
 * then read back, so its model holds what the renderer stored. FirstDifference, SavePng and
 * HashCells only read a finished image.
 */
#include "tests/runtime/softrender/blit_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "runtime/image/image_api.h"
#include "tests/support/picture_encode.h"

namespace blitfixture {

namespace {

// The byte width of one cell comes from the image's colour data, not from its format number.
int CellBytes(const MEMIMG& image) { return image.Base->ColorData->PixelByte; }

}  // namespace

// Rows are stepped by Pitch rather than by width times cell size, so any row padding is skipped.
uint32_t ReadCell(const MEMIMG& image, int x, int y) {
  const int bytes = CellBytes(image);
  // Starting at zero keeps the bytes beyond a narrow cell's width at zero in the result.
  uint32_t v = 0;
  std::memcpy(&v, image.Pixels + static_cast<ptrdiff_t>(y) * image.Base->Pitch + x * bytes, static_cast<size_t>(bytes));
  return v;
}

// Copies only as many bytes of value as one cell of this image holds.
void WriteCell(MEMIMG* image, int x, int y, uint32_t value) {
  const int bytes = CellBytes(*image);
  std::memcpy(image->Pixels + static_cast<ptrdiff_t>(y) * image->Base->Pitch + x * bytes, &value,
              static_cast<size_t>(bytes));
}

// Format 1 is used for 32-bit sources and 0 for every other depth. The key is random, cut to 8
// bits for a palette source and to 16 bits for a 16-bit direct source.
void MakeSource(std::mt19937* rng, int bits, reference::Kind kind, int width, int height, int drawAids,
                OwnedImage* out, reference::Source* model) {
  const int format = bits == 32 ? 1 : 0;
  const bool palette = kind == reference::Kind::kPalette;
  const bool alpha = kind == reference::Kind::kAlpha;
  std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFFFFu);
  uint32_t key = any(*rng);
  if (palette) key &= 0xFF;
  if (bits == 16 && !palette) key &= 0xFFFF;
  ASSERT_EQ(0, CreateMemImg(&out->image, width, height, -1, key, format, palette, alpha, drawAids, nullptr));

  // The decoded picture in the image's own layout; a palette picture's
  // entries are random colours.
  BASEIMAGE picture{};
  picture.ColorData = *GetMemImgColorData(format, alpha, palette);
  const int bytes = picture.ColorData.PixelByte;
  picture.Width = width;
  picture.Height = height;
  picture.Pitch = width * bytes;
  std::vector<uint8_t> pixels(static_cast<size_t>(picture.Pitch) * height);
  picture.Pixels = pixels.data();
  for (COLORPALETTE& e : picture.ColorData.Palette) {
    const uint32_t v = any(*rng);
    e = COLORPALETTE{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), 0};
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t v = any(*rng);
      // With pick = v % 6, a non-alpha cell becomes the exact key one time in six. At 32 bits it
      // is also the key in bytes 0-2 with a random byte 3 one time in six. An alpha cell gets
      // alpha 0 for picks 0-1, 255 for picks 2-3, and otherwise bits 8-15 of v. For example, v =
      // 0x12345678 gives pick 0, so a 32-bit cell becomes 0x00345678.
      const uint32_t pick = v % 6;
      if (palette || !alpha) {
        if (pick == 0) v = key;
        if (pick == 1 && bits == 32) v = (key & 0xFFFFFF) | (v & 0xFF000000u);  // key colour, other byte 3
      } else {
        const uint32_t a = pick < 2 ? 0 : (pick < 4 ? 255 : (v >> 8) & 0xFF);
        v = bits == 32 ? (v & 0xFFFFFF) | (a << 24) : (v & 0xFF00FFFFu) | (a << 16);
      }
      std::memcpy(pixels.data() + static_cast<size_t>(y) * picture.Pitch + x * bytes, &v, static_cast<size_t>(bytes));
    }
  }
  // The renderer's own transfer fills the image, building the run table when drawAids asks for it.
  // The model is then filled from the stored cells, not from the random values.
  ASSERT_EQ(0, BltBaseImageToMemImg(&picture, nullptr, &out->image, 0, 0, width, height, 0, 0, 0));

  model->bits = bits;
  model->kind = kind;
  model->width = width;
  model->height = height;
  model->key = key;
  model->cells.clear();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) model->cells.push_back(ReadCell(out->image, x, y));
  }
  // The palette model always has 256 entries and stays all zero unless the source uses a palette.
  // Each entry is read as bits / 8 bytes from the image's palette.
  model->palette.assign(256, 0);
  if (palette) {
    for (int i = 0; i < 256; ++i) {
      uint32_t v = 0;
      std::memcpy(&v, out->image.Base->Palette + i * (bits / 8), static_cast<size_t>(bits / 8));
      model->palette[i] = v;
    }
  }
}

void MakeDestination(std::mt19937* rng, int bits, int width, int height, OwnedImage* out, reference::Image* model) {
  ASSERT_EQ(0, CreateMemImg(&out->image, width, height, -1, 0, bits == 32 ? 1 : 0, 0, 0, 0, nullptr));
  std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFFFFu);
  model->width = width;
  model->height = height;
  model->cells.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A 32-bit destination gets random bits in byte 3 too, while 16-bit cells are cut to 16
      // bits.
      const uint32_t v = bits == 32 ? any(*rng) : any(*rng) & 0xFFFF;
      WriteCell(&out->image, x, y, v);
      model->At(x, y) = v;
    }
  }
}

void MakeBlend(std::mt19937* rng, int width, int height, OwnedImage* out, reference::Blend* model) {
  ASSERT_EQ(0, CreateMemImg(&out->image, width, height, -1, 0, 2, 0, 0, 0, nullptr));
  std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFFFFu);
  model->width = width;
  model->height = height;
  model->bytes.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t v = any(*rng);
      // With v % 5, a byte is 0 for remainder 0, 255 for remainder 1, and otherwise the low byte
      // of v >> 8. For example, v = 0x1236 has remainder 2 and gives 0x12.
      const uint8_t b = static_cast<uint8_t>(v % 5 == 0 ? 0 : (v % 5 == 1 ? 255 : v >> 8));
      WriteCell(&out->image, x, y, b);
      model->bytes[static_cast<size_t>(y) * width + x] = b;
    }
  }
}

// Scans row by row over the model's size, so the first mismatch reported is the topmost one,
// leftmost within its row.
std::string FirstDifference(const MEMIMG& image, const reference::Image& model) {
  for (int y = 0; y < model.height; ++y) {
    for (int x = 0; x < model.width; ++x) {
      const uint32_t got = ReadCell(image, x, y);
      const uint32_t want = model.cells[static_cast<size_t>(y) * model.width + x];
      if (got != want) {
        std::ostringstream s;
        s << "at (" << x << ", " << y << ") drawn 0x" << std::hex << got << ", model 0x" << want;
        return s.str();
      }
    }
  }
  return {};
}

void SavePng(const MEMIMG& image, const std::string& path) {
  PngSpec spec;
  spec.width = image.Width;
  spec.height = image.Height;
  const bool wide = image.Base->Format == 1;
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      const uint32_t v = ReadCell(image, x, y);
      // Format 1 cells give bytes 2, 1 and 0 in that order. Other cells are split as 5, 6 and 5
      // bits and scaled to 0-255. For example, a 5-bit value of 16 gives 16 * 255 / 31 = 131.
      if (wide) {
        spec.rows.push_back(static_cast<uint8_t>(v >> 16));
        spec.rows.push_back(static_cast<uint8_t>(v >> 8));
        spec.rows.push_back(static_cast<uint8_t>(v));
      } else {
        spec.rows.push_back(static_cast<uint8_t>(((v >> 11) & 31) * 255 / 31));
        spec.rows.push_back(static_cast<uint8_t>(((v >> 5) & 63) * 255 / 63));
        spec.rows.push_back(static_cast<uint8_t>((v & 31) * 255 / 31));
      }
    }
  }
  const std::vector<uint8_t> png = EncodePng(spec);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                              static_cast<std::streamsize>(png.size()));
}

uint64_t HashCells(const MEMIMG& image) {
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      const uint32_t v = ReadCell(image, x, y);
      // Always four bytes per cell, lowest first, so 16-bit cells add two zero bytes each.
      for (int i = 0; i < 4; ++i) {
        h ^= (v >> (8 * i)) & 0xFF;
        h *= 1099511628211ull;
      }
    }
  }
  return h;
}

}  // namespace blitfixture
