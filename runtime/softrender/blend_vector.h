// Four (with AVX2 eight) 32-bit cells at a time for the blits' most common loops: modes 0 and 1
// without blend image or bright step, from 32-bit direct sources and sources
// with alpha. Each of them is a lerp d + floor((s - d) x W / 65536) with one
// weight W below 65536 per cell (p x 256 for p alone, p x a with the alpha,
// a x 256 for the alpha alone, 0 for a skipped cell), which SSE2 computes
// exactly on 16-bit lanes. The results equal the general rules cell for cell;
// the other loops, and the last cells of a row, use the scalar rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/softrender/blend_rules.h"

#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#define MEMIMG_VECTOR_LOOPS 1
#endif

namespace memimg {

template <LoopKey K>
constexpr bool kVectorLoop = K.bits == 32 && !K.blend && !K.bright &&
                             ((K.mode == kModeAlpha && K.source != Source::kPalette) ||
                              (K.mode == kModeCopy && K.source == Source::kAlpha));

constexpr int kVectorCells = 4;

#if defined(MEMIMG_VECTOR_LOOPS)

// The lerp of the three colour bytes of four cells by their weights (one per
// 32-bit lane); byte 3 of d is kept.
inline __m128i LerpCells(__m128i s, __m128i d, __m128i weights) {
  const __m128i zero = _mm_setzero_si128();
  // Each weight in the four 16-bit lanes of its cell.
  __m128i wlo = _mm_unpacklo_epi32(weights, weights);
  wlo = _mm_or_si128(wlo, _mm_slli_epi32(wlo, 16));
  __m128i whi = _mm_unpackhi_epi32(weights, weights);
  whi = _mm_or_si128(whi, _mm_slli_epi32(whi, 16));
  // floor(x x W / 65536) for x = s - d: the signed high half of x times W
  // read as a signed 16-bit value, plus x where that reading took 65536 off.
  auto half = [](__m128i s16, __m128i d16, __m128i w) {
    const __m128i x = _mm_sub_epi16(s16, d16);
    const __m128i step = _mm_add_epi16(_mm_mulhi_epi16(x, w), _mm_and_si128(x, _mm_srai_epi16(w, 15)));
    return _mm_add_epi16(d16, step);
  };
  const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), wlo);
  const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), whi);
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  return _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), colour), _mm_andnot_si128(colour, d));
}

// Four cells of the key's rule: the weights from the cells' alpha or the
// parameter, transparent cells weighted 0, and in mode 0 the cells of alpha
// 255 copied whole.
template <LoopKey K>
inline __m128i VectorCells(const BlendContext& c, __m128i s, __m128i d) {
  const __m128i full = _mm_set1_epi32(255);
  if constexpr (K.source == Source::kDirect) {
    __m128i w = _mm_set1_epi32(static_cast<int>(c.param << 8));
    if constexpr (K.trans) w = _mm_andnot_si128(_mm_cmpeq_epi32(s, _mm_set1_epi32(static_cast<int>(c.transKey))), w);
    return LerpCells(s, d, w);
  } else {
    const __m128i a = _mm_srli_epi32(s, 24);
    const __m128i opaque = _mm_cmpeq_epi32(a, full);
    if constexpr (K.mode == kModeAlpha) {
      // With the trans flag, alpha 255 leaves the alpha factor out: p x 256.
      const __m128i factor = K.trans ? _mm_sub_epi32(a, opaque) : a;
      return LerpCells(s, d, _mm_mullo_epi16(factor, _mm_set1_epi32(static_cast<int>(c.param))));
    } else {
      const __m128i lerp = LerpCells(s, d, _mm_slli_epi32(a, 8));
      if constexpr (!K.trans) return lerp;
      return _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, lerp));
    }
  }
}

// The same eight cells at a time where the processor has AVX2.
__attribute__((target("avx2"))) inline __m256i LerpCells8(__m256i s, __m256i d, __m256i weights) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i wlo = _mm256_unpacklo_epi32(weights, weights);
  wlo = _mm256_or_si256(wlo, _mm256_slli_epi32(wlo, 16));
  __m256i whi = _mm256_unpackhi_epi32(weights, weights);
  whi = _mm256_or_si256(whi, _mm256_slli_epi32(whi, 16));
  const __m256i slo = _mm256_unpacklo_epi8(s, zero);
  const __m256i dlo = _mm256_unpacklo_epi8(d, zero);
  const __m256i shi = _mm256_unpackhi_epi8(s, zero);
  const __m256i dhi = _mm256_unpackhi_epi8(d, zero);
  const __m256i xlo = _mm256_sub_epi16(slo, dlo);
  const __m256i xhi = _mm256_sub_epi16(shi, dhi);
  const __m256i lo = _mm256_add_epi16(
      dlo, _mm256_add_epi16(_mm256_mulhi_epi16(xlo, wlo), _mm256_and_si256(xlo, _mm256_srai_epi16(wlo, 15))));
  const __m256i hi = _mm256_add_epi16(
      dhi, _mm256_add_epi16(_mm256_mulhi_epi16(xhi, whi), _mm256_and_si256(xhi, _mm256_srai_epi16(whi, 15))));
  const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
  return _mm256_or_si256(_mm256_and_si256(_mm256_packus_epi16(lo, hi), colour), _mm256_andnot_si256(colour, d));
}

template <LoopKey K>
__attribute__((target("avx2"))) inline __m256i VectorCells8(const BlendContext& c, __m256i s, __m256i d) {
  const __m256i full = _mm256_set1_epi32(255);
  if constexpr (K.source == Source::kDirect) {
    __m256i w = _mm256_set1_epi32(static_cast<int>(c.param << 8));
    if constexpr (K.trans) {
      w = _mm256_andnot_si256(_mm256_cmpeq_epi32(s, _mm256_set1_epi32(static_cast<int>(c.transKey))), w);
    }
    return LerpCells8(s, d, w);
  } else {
    const __m256i a = _mm256_srli_epi32(s, 24);
    const __m256i opaque = _mm256_cmpeq_epi32(a, full);
    if constexpr (K.mode == kModeAlpha) {
      const __m256i factor = K.trans ? _mm256_sub_epi32(a, opaque) : a;
      return LerpCells8(s, d, _mm256_mullo_epi16(factor, _mm256_set1_epi32(static_cast<int>(c.param))));
    } else {
      const __m256i lerp = LerpCells8(s, d, _mm256_slli_epi32(a, 8));
      if constexpr (!K.trans) return lerp;
      return _mm256_or_si256(_mm256_and_si256(opaque, s), _mm256_andnot_si256(opaque, lerp));
    }
  }
}

template <LoopKey K>
__attribute__((target("avx2"))) int VectorRow8(const BlendContext& c, const uint8_t* sp, uint8_t* dp, int count) {
  constexpr int kCells = 8;
  int done = 0;
  for (; done + kCells <= count; done += kCells, sp += 32, dp += 32) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp));
    if constexpr (K.source == Source::kAlpha && K.trans) {
      const __m256i clear = _mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), _mm256_setzero_si256());
      if (_mm256_movemask_epi8(clear) == -1) continue;
    }
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dp));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp), VectorCells8<K>(c, s, d));
  }
  return done;
}

inline bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// As many whole groups of four (or eight) cells of a row as there are;
// returns the number of cells done.
template <LoopKey K>
inline int VectorRow(const BlendContext& c, const uint8_t* sp, uint8_t* dp, int count) {
  int done = 0;
  if (HasAvx2()) {
    done = VectorRow8<K>(c, sp, dp, count);
    sp += done * 4;
    dp += done * 4;
  }
  for (; done + kVectorCells <= count; done += kVectorCells, sp += 16, dp += 16) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp));
    if constexpr (K.source == Source::kAlpha && K.trans) {
      // Four cells of alpha 0 leave the destination as it is.
      const __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_setzero_si128());
      if (_mm_movemask_epi8(clear) == 0xFFFF) continue;
    }
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), VectorCells<K>(c, s, d));
  }
  return done;
}

// A few bytes, in words where they can.
inline void CopySmall(uint8_t* dst, const uint8_t* src, size_t bytes) {
  size_t done = 0;
  for (; done + 4 <= bytes; done += 4) std::memcpy(dst + done, src + done, 4);
  if (done < bytes) std::memcpy(dst + done, src + done, bytes - done);
}

// Copies rows of pixels between images that do not overlap. Short rows,
// such as a sprite's, go faster inline than through a call per row; stores
// are aligned to 16 bytes so that none of them splits a cache line.
inline void CopyRect(uint8_t* dst, int dstPitch, const uint8_t* src, int srcPitch, size_t bytes, int rows) {
  for (int y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch) {
    size_t lead = (16 - (reinterpret_cast<uintptr_t>(dst) & 15)) & 15;
    if (lead > bytes) lead = bytes;
    CopySmall(dst, src, lead);
    size_t done = lead;
    for (; done + 64 <= bytes; done += 64) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + done));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + done + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + done + 32));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + done + 48));
      _mm_store_si128(reinterpret_cast<__m128i*>(dst + done), a);
      _mm_store_si128(reinterpret_cast<__m128i*>(dst + done + 16), b);
      _mm_store_si128(reinterpret_cast<__m128i*>(dst + done + 32), c);
      _mm_store_si128(reinterpret_cast<__m128i*>(dst + done + 48), d);
    }
    for (; done + 16 <= bytes; done += 16) {
      _mm_store_si128(reinterpret_cast<__m128i*>(dst + done), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + done)));
    }
    CopySmall(dst + done, src + done, bytes - done);
  }
}

#else

template <LoopKey K>
inline int VectorRow(const BlendContext&, const uint8_t*, uint8_t*, int) {
  return 0;
}

inline void CopyRect(uint8_t* dst, int dstPitch, const uint8_t* src, int srcPitch, size_t bytes, int rows) {
  for (int y = 0; y < rows; ++y, dst += dstPitch, src += srcPitch) std::memcpy(dst, src, bytes);
}

#endif

}  // namespace memimg
