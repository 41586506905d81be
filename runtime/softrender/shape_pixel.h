// The shape-pixel blend: how one pixel of a flat shape (triangle, box, line,
// ellipse) combines the shape's prepared colour with the destination under
// each blend mode. It is the blits' rule for a direct source with the
// parameter as the only factor, the colour standing for the source pixel;
// the shapes prepare that colour with the draw bright in one of two ways.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "runtime/softrender/blend_rules.h"
#include "runtime/softrender/blend_vector.h"

struct MEMIMG;

namespace memimg {

template <int Bits, int Mode>
constexpr LoopKey kFlatKey{Bits, Source::kDirect, Mode, false, false, false};

// count pixels of a row from dp on, each replaced by the blend of colour.
template <int Bits, int Mode>
inline void FlatRow(const BlendContext& c, uint32_t colour, uint8_t* dp, int count) {
  int done = 0;
#if defined(MEMIMG_VECTOR_LOOPS)
  if constexpr (Bits == 32 && Mode == kModeAlpha) {
    // d + floor((s - d) x p / 256) is the lerp with the weight p x 256.
    const __m128i s = _mm_set1_epi32(static_cast<int>(colour));
    const __m128i weights = _mm_set1_epi32(static_cast<int>(c.param << 8));
    for (; done + kVectorCells <= count; done += kVectorCells, dp += 16) {
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), LerpCells(s, d, weights));
    }
  }
#endif
  for (; done < count; ++done, dp += Bits / 8) {
    StoreDest<Bits>(dp, Blend<kFlatKey<Bits, Mode>, false>(c, colour, LoadDest<Bits>(dp), 0, 0));
  }
}

// The colour scaled channel by channel through the scale table rows of the
// bright's bytes, whatever the bright (flat triangles: row 255 changes
// nothing). A 32-bit colour keeps its byte 3.
uint32_t BrightByTable(int bits, uint32_t colour);
// The colour's channels each times the bright's byte, shifted right by 8,
// unless the bright is full (boxes, lines, ellipses: a byte of 255 still
// takes a full channel one step down).
uint32_t BrightByShift(int bits, uint32_t colour);

// A table of one flat template over the two depths and seven modes:
// Loop<Bits, Mode>::Run for each.
constexpr int kFlatKeyCount = 2 * kDrawModeCount;

constexpr int FlatIndex(int bits, int mode) { return (bits == 32 ? kDrawModeCount : 0) + ModeIndex(mode); }

template <template <int, int> class Loop, class Fn, std::size_t... I>
constexpr std::array<Fn, sizeof...(I)> MakeFlatTable(std::index_sequence<I...>) {
  return {&Loop<(I >= kDrawModeCount ? 32 : 16), kDrawModes[I % kDrawModeCount]>::Run...};
}

template <template <int, int> class Loop, class Fn>
constexpr std::array<Fn, kFlatKeyCount> FlatLoopTable() {
  return MakeFlatTable<Loop, Fn>(std::make_index_sequence<kFlatKeyCount>());
}

// What a flat shape checks before its first pixel: a live destination of
// format 0 or 1 without palette or alpha, whose cells are 2 or 4 bytes.
bool CheckShapeDestination(const MEMIMG* dest);

}  // namespace memimg
