// Running a picture loader over bytes held in memory, and writing the
// little-endian fields of crafted picture files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/image/image_api.h"
#include "runtime/image/image_loader.h"

using Bytes = std::vector<uint8_t>;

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

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void PutBytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline void PutText(Bytes& b, const std::string& s) {
  for (char c : s) b.push_back(static_cast<uint8_t>(c));
}
inline void Set32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
