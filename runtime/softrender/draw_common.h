// What every image draw checks and sets up before its loops: the images it
// accepts, the draw area it may write, the blend mode it runs, the tables it
// reads, and the table of generated loops it picks one from.
//
// The checks refuse what would read or write outside an image (a dead or
// mismatched image, a blend image that does not cover what is read, a draw
// area beyond the destination); they change nothing for valid input.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "platform/base/wintypes.h"
#include "runtime/softrender/blend_rules.h"
#include "runtime/softrender/memimg.h"

namespace memimg {

// The state's draw area inside the destination view; false when that is empty.
bool DrawAreaIn(const MEMIMG* dest, RECT* area);

// A blit's images: both live, of one format 0 or 1, a destination without
// palette or alpha, cells of the size their layout says.
bool CheckBlitImages(const MEMIMG* dest, const MEMIMG* src);

// A blend image of one byte per pixel covering columns below `width` and rows
// below `height` of the source grid.
bool BlendImageCovers(const MEMIMG* blend, int width, int height);

Source SourceOf(const MEMIMGBASE* base);
int DepthOf(const MEMIMGBASE* base);

// The tables and keys of the state and the source.
BlendContext MakeBlendContext(const MEMIMG* src);

// The blend parameter as the loops use it, 0..255.
uint32_t BlendParamNow();
bool FullBrightNow();

// The mode whose loops draw the state's mode and parameter, or -1 when
// nothing is drawn: modes 5 to 9 and above 11, mode 1 or 2 at p 0, mode 3 at
// p 0 from a direct source. Mode 1 at p 255 draws as mode 0.
int LoopModeNow(bool palette);

// A rectangle from a position and a size, kept inside the 32-bit range.
RECT RectAt(int64_t left, int64_t top, int64_t width, int64_t height);

// The table of one loop template over every key: Loop<K>::Run for each.
template <template <LoopKey> class Loop, class Fn, std::size_t... I>
constexpr std::array<Fn, sizeof...(I)> MakeLoopTable(std::index_sequence<I...>) {
  return {&Loop<KeyOfIndex(static_cast<int>(I))>::Run...};
}

template <template <LoopKey> class Loop, class Fn>
constexpr std::array<Fn, kLoopKeyCount> LoopTable() {
  return MakeLoopTable<Loop, Fn>(std::make_index_sequence<kLoopKeyCount>());
}

}  // namespace memimg
