// A scalar model of the image blits, written from the blend rules channel by
// channel (divisions done as divisions, packed add and subtract described
// per channel), to compare the generated loops with. It draws into plain
// arrays of cells and knows which special forms each path has.
#pragma once

#include <cstdint>
#include <cstddef>
#include <vector>

namespace reference {

enum class Kind { kPalette, kDirect, kAlpha };
enum class Path { kClipped, kRuns, kExtend, kRotate };

struct State {
  int mode = 0;
  int param = 255;
  uint32_t bright = 0xFFFFFF;
  bool mmx = true;
  uint8_t curve[256] = {};
};

// Cells as the blits read them: palette indices, 16-bit pixels, or 4-byte
// cells (32-bit, and 16-bit with alpha in byte 2).
struct Source {
  int bits = 32;
  Kind kind = Kind::kDirect;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> cells;
  std::vector<uint32_t> palette;  // 256 entries
  uint32_t key = 0;               // the transparent cell, cut to its width
  uint32_t Cell(int x, int y) const { return cells[static_cast<size_t>(y) * width + x]; }
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> cells;
  uint32_t& At(int x, int y) { return cells[static_cast<size_t>(y) * width + x]; }
};

struct Blend {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;
  uint8_t At(int x, int y) const { return bytes[static_cast<size_t>(y) * width + x]; }
};

// The general rule of the state's mode for one pixel: colour s over cell d,
// with the blend weight w and the alpha a where given (negative: absent).
uint32_t GeneralRule(const State& st, int bits, uint32_t s, uint32_t d, int w, int a);

// The plain draw of the whole source at (x, y) inside the area
// (left, top, right, bottom), by the clipped path or the run path.
void DrawPlain(Path path, const State& st, Image* dst, const Source& src, int x, int y, int trans,
               const Blend* blend, const int area[4]);

// The stretched draw onto the corners x1, y1, x2, y2.
void DrawExtend(const State& st, Image* dst, const Source& src, const int corners[4], int trans, const Blend* blend,
                const int area[4]);

// The rotated draw at angle 0 and scale 1, where every source pixel (i, j)
// lands on (x - width / 2 + i, y - height / 2 + j).
void DrawRotateUnturned(const State& st, Image* dst, const Source& src, int x, int y, int trans, const Blend* blend,
                        const int area[4]);

// A textured triangle's pixels, given which source texel (y x width + x) each
// destination pixel takes, or -1 for none: the blits' rules except that add
// and subtract on 16-bit pixels with the alpha alone scale the texel by it
// before the bright, multiply never skips a clear alpha texel, and partial
// multiply of a 16-bit alpha source without blend image or bright keeps
// more of green's product.
void DrawTexels(const State& st, Image* dst, const Source& src, const std::vector<int>& texelOfPixel, int trans,
                const Blend* blend);

}  // namespace reference
