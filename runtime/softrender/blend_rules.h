// How one source pixel and one destination pixel combine in the image blits
// (plain, transparent-run, stretched, rotated), for every loop key: pixel
// depth, source kind, blend mode, blend image, brightness and transparency.
//
// Everything here is integer arithmetic fixed to the bit, because a software
// screen is presented as it stands. The loops of the blits are generated from
// these templates, one per key, so that an inner loop tests nothing per pixel
// but transparency and the source alpha. Wrapping arithmetic is done in
// unsigned types; products of three factors in 64 bits.
#pragma once

#include <cstdint>
#include <cstring>

namespace memimg {

enum class Source : uint8_t { kPalette, kDirect, kAlpha };

constexpr int kModeCopy = 0;
constexpr int kModeAlpha = 1;
constexpr int kModeAdd = 2;
constexpr int kModeSub = 3;
constexpr int kModeMul = 4;
constexpr int kModeInvert = 10;
constexpr int kModeMulPart = 11;
constexpr int kDrawModes[] = {kModeCopy, kModeAlpha, kModeAdd, kModeSub, kModeMul, kModeInvert, kModeMulPart};
constexpr int kDrawModeCount = 7;

// Which loop draws: the combination the blits choose once per call.
struct LoopKey {
  int bits;  // 16 (R5G6B5) or 32 (X8R8G8B8)
  Source source;
  int mode;
  bool blend;   // a blend image weights every pixel
  bool bright;  // the draw brightness scales the source
  bool trans;   // transparent pixels are skipped
};

// Number of keys, and the key of a table index (depth, source, mode, blend,
// bright, trans from the most significant digit down).
constexpr int kLoopKeyCount = 2 * 3 * kDrawModeCount * 2 * 2 * 2;

constexpr LoopKey KeyOfIndex(int index) {
  LoopKey k{};
  k.trans = (index & 1) != 0;
  k.bright = (index & 2) != 0;
  k.blend = (index & 4) != 0;
  index >>= 3;
  k.mode = kDrawModes[index % kDrawModeCount];
  index /= kDrawModeCount;
  k.source = static_cast<Source>(index % 3);
  k.bits = index / 3 == 0 ? 16 : 32;
  return k;
}

constexpr int ModeIndex(int mode) {
  for (int i = 0; i < kDrawModeCount; ++i) {
    if (kDrawModes[i] == mode) return i;
  }
  return -1;
}

constexpr int IndexOfKey(const LoopKey& k) {
  const int depth = k.bits == 32 ? 1 : 0;
  const int index = (depth * 3 + static_cast<int>(k.source)) * kDrawModeCount + ModeIndex(k.mode);
  return (index << 3) | (k.blend ? 4 : 0) | (k.bright ? 2 : 0) | (k.trans ? 1 : 0);
}

// The tables and values a draw reads, chosen once per call.
struct BlendContext {
  uint32_t param;             // the blend parameter p, 0..255
  const int32_t* signedRow;   // trunc(d x p / 255), indexed by d = -255..255
  const int32_t* scaleRow;    // trunc(x x p / 255)
  const int32_t* brightRow[3];  // trunc(x x bright / 255) for blue, green, red
  const uint8_t* lerpLevel;   // the 64 x 64 slab of the lerp table for p / 4
  const uint8_t* curve;       // blend byte -> weight
  const uint8_t* palette;     // the source's palette block, or null
  uint32_t transKey;          // the transparent cell, cut to the cell's width
};

inline uint32_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store16(uint8_t* p, uint32_t v) {
  const auto w = static_cast<uint16_t>(v);
  std::memcpy(p, &w, 2);
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

template <int Bits>
inline uint32_t LoadDest(const uint8_t* p) {
  if constexpr (Bits == 32) {
    return Load32(p);
  } else {
    return Load16(p);
  }
}
template <int Bits>
inline void StoreDest(uint8_t* p, uint32_t v) {
  if constexpr (Bits == 32) {
    Store32(p, v);
  } else {
    Store16(p, v);
  }
}

// Channel i (0 blue, 1 green, 2 red): its shift and width in a cell.
constexpr int ChannelShift(int bits, int i) { return bits == 32 ? 8 * i : (i == 0 ? 0 : (i == 1 ? 5 : 11)); }
constexpr int ChannelWidth(int bits, int i) { return bits == 32 ? 8 : (i == 1 ? 6 : 5); }

template <LoopKey K>
constexpr int kSourceStride = K.source == Source::kPalette ? 1 : (K.bits == 32 || K.source == Source::kAlpha ? 4 : 2);

// The source cell as the transparency test sees it: a palette index, the
// 16-bit pixel, or the whole 4-byte cell.
template <LoopKey K>
inline uint32_t ReadCell(const uint8_t* p) {
  if constexpr (K.source == Source::kPalette) {
    return *p;
  } else if constexpr (K.bits == 16 && K.source == Source::kDirect) {
    return Load16(p);
  } else {
    return Load32(p);
  }
}

template <LoopKey K>
inline uint32_t AlphaOf(uint32_t cell) {
  return K.bits == 32 ? cell >> 24 : (cell >> 16) & 0xFF;
}

// The colour of a cell: the palette entry, or the cell itself (its low 16
// bits for a 16-bit source with alpha). 32-bit colours keep byte 3.
template <LoopKey K>
inline uint32_t ColourOf(const BlendContext& c, uint32_t cell) {
  if constexpr (K.source == Source::kPalette) {
    return K.bits == 32 ? Load32(c.palette + cell * 4) : Load16(c.palette + cell * 2);
  } else if constexpr (K.bits == 16) {
    return cell & 0xFFFF;
  } else {
    return cell;
  }
}

// d moved towards t by the weight W made of m factors of 0..255:
// d + floor((t - d) x W / 2^(8m)); with p alone in 16-bit cells, the
// parameter lerp d + trunc((t - d) x p / 255) through the signed row.
template <int Bits, int M, bool ParamAlone>
inline uint32_t Lerp(const BlendContext& c, int t, int d, uint32_t weight) {
  if constexpr (Bits == 16 && ParamAlone) {
    return static_cast<uint32_t>(d + c.signedRow[t - d]);
  } else if constexpr (M == 3) {
    return static_cast<uint32_t>(d + static_cast<int>((static_cast<int64_t>(t - d) * weight) >> 24));
  } else {
    return static_cast<uint32_t>(d + (((t - d) * static_cast<int>(weight)) >> (8 * M)));
  }
}

// The packed saturating add and subtract of a contribution C.
inline uint32_t PackedAdd32(uint32_t d, uint32_t c) {
  const uint32_t sum = (d & 0xFEFEFFu) + (c & 0xFEFEFFu);
  const uint32_t k = sum & 0x1010100u;
  return (k - (k >> 8)) | ((d | c) & 0x10100u) | sum;
}
inline uint32_t PackedSub32(uint32_t d, uint32_t c) {
  const uint32_t x = (d | 0x1010100u) - (c & 0xFEFEFEFFu);
  const uint32_t k = x & 0x1010100u;
  return (k - (k >> 8)) & x;
}
inline uint32_t PackedAdd16(uint32_t d, uint32_t c) {
  const uint32_t sum = (d & 0xF7DFu) + (c & 0xF7DFu);
  const uint32_t k = sum & 0x10820u;
  return ((k - (k >> 5)) | ((d | c) & 0x820u) | sum) & 0xFFFFu;
}
inline uint32_t PackedSub16(uint32_t d, uint32_t c) {
  const uint32_t x = (d | 0x10820u) - (c & 0xF7DFu);
  const uint32_t k = x & 0x10820u;
  return (k - (k >> 5)) & x & 0xFFFFu;
}

// The general rule of a mode: the new destination cell from the source colour
// S, the destination cell D, the blend weight w and (with A) the alpha a.
template <LoopKey K, bool A>
inline uint32_t Blend(const BlendContext& c, uint32_t s, uint32_t d, uint32_t w, uint32_t a) {
  constexpr int kExtra = (K.blend ? 1 : 0) + (A ? 1 : 0);  // factors besides p
  uint32_t weight = 1;
  if constexpr (K.blend) weight *= w;
  if constexpr (A) weight *= a;

  if constexpr (K.mode == kModeCopy && kExtra == 0 && !K.bright) {
    return K.bits == 32 ? s : s & 0xFFFF;
  } else {
    uint32_t out = K.bits == 32 ? (d & 0xFF000000u) : 0;
    uint32_t contribution = 0;
    for (int i = 0; i < 3; ++i) {
      const int shift = ChannelShift(K.bits, i);
      const uint32_t max = (1u << ChannelWidth(K.bits, i)) - 1;
      const uint32_t sc = (s >> shift) & max;
      const uint32_t dc = (d >> shift) & max;
      const uint32_t lit = K.bright ? static_cast<uint32_t>(c.brightRow[i][sc]) : sc;
      uint32_t value = 0;
      if constexpr (K.mode == kModeCopy) {
        if constexpr (kExtra == 0) {
          value = lit;
        } else {
          value = Lerp<K.bits, kExtra, false>(c, static_cast<int>(lit), static_cast<int>(dc), weight);
        }
      } else if constexpr (K.mode == kModeAlpha || K.mode == kModeInvert || K.mode == kModeMulPart) {
        uint32_t target = lit;
        if constexpr (K.mode == kModeInvert) {
          target = K.bright ? static_cast<uint32_t>(c.brightRow[i][max - sc]) : max - sc;
        } else if constexpr (K.mode == kModeMulPart) {
          target = (lit * dc) >> ChannelWidth(K.bits, i);
        }
        value = Lerp<K.bits, kExtra + 1, kExtra == 0>(c, static_cast<int>(target), static_cast<int>(dc),
                                                        c.param * weight);
      } else if constexpr (K.mode == kModeAdd || K.mode == kModeSub) {
        uint32_t share = 0;
        if constexpr (K.bits == 16) {
          share = static_cast<uint32_t>(c.scaleRow[(lit * weight) >> (8 * kExtra)]);
        } else if constexpr (kExtra == 0) {
          share = static_cast<uint32_t>(c.scaleRow[lit]);
        } else {
          // At most 255^4, below 2^32.
          share = (lit * c.param * weight) >> (8 * (kExtra + 1));
        }
        contribution |= share << shift;
      } else if constexpr (K.mode == kModeMul) {
        value = (lit * dc * weight) >> (ChannelWidth(K.bits, i) + 8 * kExtra);
      }
      out |= value << shift;
    }
    if constexpr (K.mode == kModeAdd) {
      return K.bits == 32 ? PackedAdd32(d, contribution) : PackedAdd16(d, contribution);
    } else if constexpr (K.mode == kModeSub) {
      return K.bits == 32 ? PackedSub32(d, contribution) : PackedSub16(d, contribution);
    } else {
      return out;
    }
  }
}

// The blits' rules: Blend, and every clear alpha texel skipped under the
// trans flag (modes 10 and 11 would leave it as it is anyway).
struct BlitRules {
  template <LoopKey K, bool A>
  static uint32_t Apply(const BlendContext& c, uint32_t s, uint32_t d, uint32_t w, uint32_t a) {
    return Blend<K, A>(c, s, d, w, a);
  }
  static constexpr bool SkipsClearAlpha(int) { return true; }
};

// One pixel by the general rules with the transparency step in front: a cell
// equal to the transparent key is skipped; an alpha source with the trans
// flag leaves the alpha factor out at 255 and skips alpha 0 where the rules
// say so.
template <LoopKey K, class Rules = BlitRules>
inline void Pixel(const BlendContext& c, const uint8_t* sp, uint8_t* dp, const uint8_t* bp) {
  const uint32_t cell = ReadCell<K>(sp);
  uint32_t w = 0;
  if constexpr (K.blend) w = c.curve[*bp];
  if constexpr (K.source != Source::kAlpha) {
    if constexpr (K.trans) {
      if (cell == c.transKey) return;
    }
    StoreDest<K.bits>(dp, Rules::template Apply<K, false>(c, ColourOf<K>(c, cell), LoadDest<K.bits>(dp), w, 0));
  } else {
    const uint32_t a = AlphaOf<K>(cell);
    if constexpr (K.trans) {
      if (Rules::SkipsClearAlpha(K.mode) && a == 0) return;
      if (a == 255) {
        StoreDest<K.bits>(dp, Rules::template Apply<K, false>(c, ColourOf<K>(c, cell), LoadDest<K.bits>(dp), w, 0));
        return;
      }
    }
    StoreDest<K.bits>(dp, Rules::template Apply<K, true>(c, ColourOf<K>(c, cell), LoadDest<K.bits>(dp), w, a));
  }
}

// The special forms of the plain draw (no blend image, full bright, no
// source alpha), each for one cell unless it says otherwise.

// Mode 1 at p 128: both halved and added; byte 3 of a 32-bit cell becomes 0.
inline uint32_t Halve32(uint32_t s, uint32_t d) { return ((s >> 1) & 0x7F7F7Fu) + ((d >> 1) & 0x7F7F7Fu); }
inline uint32_t Halve16(uint32_t s, uint32_t d) { return ((s >> 1) & 0x7BEFu) + ((d >> 1) & 0x7BEFu); }

// 16-bit mode 1: ((p/4) x s + (63 - p/4) x d) / 63 per field, from the table.
inline uint32_t LerpTable16(const BlendContext& c, uint32_t s, uint32_t d) {
  const uint8_t* t = c.lerpLevel;
  const uint32_t b = t[((s & 0x1F) << 6) | (d & 0x1F)];
  const uint32_t g = t[(((s >> 5) & 0x3F) << 6) | ((d >> 5) & 0x3F)];
  const uint32_t r = t[((s >> 11) << 6) | (d >> 11)];
  return (r << 11) | (g << 5) | b;
}

// Each of the four bytes saturating on its own, byte 3 included.
inline uint32_t SaturateAddBytes(uint32_t d, uint32_t s) {
  uint32_t out = 0;
  for (int i = 0; i < 32; i += 8) {
    const uint32_t v = ((d >> i) & 0xFF) + ((s >> i) & 0xFF);
    out |= (v > 255 ? 255u : v) << i;
  }
  return out;
}
inline uint32_t SaturateSubBytes(uint32_t d, uint32_t s) {
  uint32_t out = 0;
  for (int i = 0; i < 32; i += 8) {
    const uint32_t dv = (d >> i) & 0xFF;
    const uint32_t sv = (s >> i) & 0xFF;
    out |= (dv > sv ? dv - sv : 0u) << i;
  }
  return out;
}

// 32-bit add and subtract at p 255 on the packed word, the source as it is.
inline uint32_t ShortAdd32(uint32_t d, uint32_t s) {
  const uint32_t sum = (d & 0xFEFEFFu) + (s & 0xFEFEFFu);
  const uint32_t k = sum & 0x1010100u;
  return (k - (k >> 8)) | sum;
}
inline uint32_t FullSub32(uint32_t d, uint32_t s) {
  const uint32_t x = (d | 0x1010100u) - (s & 0xFEFEFFu);
  const uint32_t k = x & 0x1010100u;
  return (k - (k >> 8)) & x;
}

// 16-bit add and subtract at p 255 on two cells held in one word (the first
// in the low half); a single cell goes through with the high half 0. Inside
// a pair the second cell's lowest blue bit guards the first cell's red.
inline uint32_t PairAdd16(uint32_t d, uint32_t s) {
  const uint64_t sum = static_cast<uint64_t>(d & 0xF7DEF7DFu) + (s & 0xF7DEF7DFu);
  const uint64_t k = (sum & 0x8210820u) | (sum & 0x100000000u);
  return static_cast<uint32_t>((k - (k >> 5)) | sum);
}
inline uint32_t PairSub16(uint32_t d, uint32_t s) {
  const uint32_t guarded = d | 0x8210820u;
  const uint32_t taken = s & 0xF7DEF7DFu;
  const uint32_t x = guarded - taken;
  const uint32_t k = x & 0x8210820u;
  const uint32_t top = guarded >= taken ? 0xF8000000u : 0u;
  return ((k - (k >> 5)) | top) & x;
}

}  // namespace memimg
