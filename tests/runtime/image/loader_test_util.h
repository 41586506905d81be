// Running a picture loader over bytes held in memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/image/image_api.h"
#include "runtime/image/image_loader.h"
#include "tests/support/picture_bytes.h"

// A loader's result and the image it made (released with the holder).
struct Loaded {
  int result = -1;
  BASEIMAGE image{};
  Loaded() = default;
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  ~Loaded() { ReleaseBaseImage(&image); }
  const uint8_t* Row(int y) const {
    return static_cast<const uint8_t*>(image.Pixels) + static_cast<ptrdiff_t>(y) * image.Pitch;
  }
};

inline void RunLoader(IMAGELOADFUNC loader, const Bytes& bytes, Loaded* out) {
  STREAMDATA stream;
  ASSERT_TRUE(OpenMemoryStreamData(bytes.data(), bytes.size(), &stream));
  out->result = loader(&stream, &out->image);
  stream.Functions.Close(stream.Stream);
}

// A band reader (BeginPngRows, BeginDdsRows...) over the bytes gives the
// description of the whole decoding and, two rows at a time into rows
// `extra` bytes wider than the picture's, its rows; then none are left.
template <typename Reader>
void ExpectBandsAreTheWholePicture(const Bytes& bytes, const Loaded& whole, Reader* (*begin)(STREAMDATA*, BASEIMAGE*),
                                   int (*read)(Reader*, int, void*, int), void (*end)(Reader*), int extra) {
  STREAMDATA stream;
  ASSERT_TRUE(OpenMemoryStreamData(bytes.data(), bytes.size(), &stream));
  BASEIMAGE header{};
  Reader* reader = begin(&stream, &header);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(header.Pixels, nullptr);
  EXPECT_EQ(header.Width, whole.image.Width);
  EXPECT_EQ(header.Height, whole.image.Height);
  EXPECT_EQ(header.Pitch, whole.image.Pitch);
  EXPECT_EQ(header.MipCount, whole.image.MipCount);
  EXPECT_EQ(0, std::memcmp(&header.ColorData, &whole.image.ColorData, sizeof(COLORDATA)));
  const int pitch = header.Pitch + extra;
  Bytes rows(static_cast<size_t>(pitch) * header.Height, 0xEE);
  for (int y = 0; y < header.Height; y += 2) {
    const int count = std::min(2, header.Height - y);
    ASSERT_EQ(0, read(reader, count, rows.data() + static_cast<size_t>(y) * pitch, pitch)) << y;
  }
  EXPECT_EQ(-1, read(reader, 1, rows.data(), pitch));  // none left
  for (int y = 0; y < header.Height; ++y) {
    EXPECT_EQ(Bytes(whole.Row(y), whole.Row(y) + header.Pitch),
              Bytes(rows.begin() + y * pitch, rows.begin() + y * pitch + header.Pitch))
        << "row " << y << ", pitch " << pitch;
  }
  end(reader);
  stream.Functions.Close(stream.Stream);
}
