// A source read through texture coordinates, as the rotated draw and the
// textured triangles read it: u and v in 14.18 fixed point, stepped along a
// destination span; a coordinate outside the source, negative ones included
// (the test is unsigned), leaves its destination pixel as it is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/softrender/blend_rules.h"
#include "runtime/softrender/memimg.h"

namespace memimg {

constexpr int kFixedShift = 18;

struct MappedSource {
  const uint8_t* pixels;
  int pitch;
  const uint8_t* blend;  // the blend image on the source's grid, or null
  int blendPitch;
  uint32_t uLimit;  // the source's width and height in 14.18
  uint32_t vLimit;
};

// The source's width and height must be below 16384 for its limits to fit.
inline MappedSource MapSource(const MEMIMG* src, const MEMIMG* blendImage) {
  MappedSource s{};
  s.pixels = src->Pixels;
  s.pitch = src->Base->Pitch;
  if (blendImage != nullptr) {
    s.blend = blendImage->Pixels;
    s.blendPitch = blendImage->Base->Pitch;
  }
  s.uLimit = static_cast<uint32_t>(src->Width) << kFixedShift;
  s.vLimit = static_cast<uint32_t>(src->Height) << kFixedShift;
  return s;
}

// count destination pixels from dp on, the first reading the source at
// (u, v) and each next one (dudx, dvdx) further.
template <LoopKey K, class Rules = BlitRules>
inline void MappedSpan(const MappedSource& s, const BlendContext& c, uint32_t u, uint32_t v, uint32_t dudx,
                       uint32_t dvdx, uint8_t* dp, int count) {
  for (int i = 0; i < count; ++i, u += dudx, v += dvdx, dp += K.bits / 8) {
    if (u >= s.uLimit || v >= s.vLimit) continue;
    const uint32_t row = v >> kFixedShift;
    const uint32_t col = u >> kFixedShift;
    const uint8_t* sp = s.pixels + static_cast<ptrdiff_t>(row) * s.pitch + col * kSourceStride<K>;
    const uint8_t* bp = nullptr;
    if constexpr (K.blend) bp = s.blend + static_cast<ptrdiff_t>(row) * s.blendPitch + col;
    Pixel<K, Rules>(c, sp, dp, bp);
  }
}

}  // namespace memimg
