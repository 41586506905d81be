// How a texel of a textured triangle combines with the destination pixel.
// The triangles share the blits' rules (blend_rules.h) in every mode and
// loop key but three:
// - add and subtract on 16-bit pixels with the source alpha as the only
//   factor scale the texel by its alpha before the bright, not after;
// - multiply skips no texel of an alpha source: alpha 0 turns the pixel
//   black under the trans flag too;
// - partial multiply of a 16-bit alpha source without blend image or bright
//   keeps five more fraction bits in green's product.
#pragma once

#include <cstdint>

#include "runtime/softrender/blend_rules.h"

namespace memimg {

template <LoopKey K, bool A>
inline uint32_t TexelBlend(const BlendContext& c, uint32_t s, uint32_t d, uint32_t w, uint32_t a) {
  if constexpr (K.bits == 16 && A && !K.blend && (K.mode == kModeAdd || K.mode == kModeSub)) {
    uint32_t contribution = 0;
    for (int i = 0; i < 3; ++i) {
      const int shift = ChannelShift(16, i);
      const uint32_t max = (1u << ChannelWidth(16, i)) - 1;
      uint32_t y = (((s >> shift) & max) * a) >> 8;
      if constexpr (K.bright) y = static_cast<uint32_t>(c.brightRow[i][y]);
      contribution |= static_cast<uint32_t>(c.scaleRow[y]) << shift;
    }
    return K.mode == kModeAdd ? PackedAdd16(d, contribution) : PackedSub16(d, contribution);
  } else if constexpr (K.bits == 16 && K.source == Source::kAlpha && K.mode == kModeMulPart && !K.blend &&
                       !K.bright && A) {
    constexpr uint32_t kGreen = 0x07E0;
    const uint32_t out = Blend<K, A>(c, s, d, w, a);
    const uint32_t sg = (s >> 5) & 63;
    const uint32_t dg = (d >> 5) & 63;
    // d x 2^21 + (floor(s x d / 2) - 32 d) x p x a, never negative.
    const int64_t sum = (static_cast<int64_t>(dg) << 21) +
                        (static_cast<int64_t>((sg * dg) >> 1) - 32 * static_cast<int64_t>(dg)) * c.param * a;
    return (out & ~kGreen) | (static_cast<uint32_t>(sum >> 21) << 5);
  } else {
    return Blend<K, A>(c, s, d, w, a);
  }
}

struct TexelRules {
  template <LoopKey K, bool A>
  static uint32_t Apply(const BlendContext& c, uint32_t s, uint32_t d, uint32_t w, uint32_t a) {
    return TexelBlend<K, A>(c, s, d, w, a);
  }
  static constexpr bool SkipsClearAlpha(int mode) { return mode != kModeMul; }
};

}  // namespace memimg
