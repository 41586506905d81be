// The shapes' exact values: which pixels a triangle, quadrilateral, box,
// line or ellipse covers, and what the flat shapes' blends and brights give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_draw.h"
#include "runtime/softrender/memimg_state.h"
#include "tests/runtime/softrender/blit_fixture.h"

namespace {

using blitfixture::OwnedImage;
using blitfixture::ReadCell;
using blitfixture::WriteCell;
using Points = std::set<std::pair<int, int>>;

// Drawn() counts a pixel as drawn whenever it differs from this value, so every shape colour in
// these tests must differ from it.
constexpr uint32_t kClear = 0x11223344;
constexpr uint32_t kInk = 0x00FF8040;

// Each test starts from a 64x64 32-bit image filled with kClear, under a draw area that covers
// exactly that image.
class ShapeValues : public blitfixture::RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    // Right and bottom are exclusive: Area(0, 0, 20, 64) lets a line reach column 19 but not
    // column 20.
    Area(0, 0, 64, 64);
    ASSERT_EQ(0, CreateMemImg(&dst_.image, 64, 64, -1, 0, 1, 0, 0, 0, nullptr));
    FillMemImgRect(&dst_.image, nullptr, kClear);
  }
  // The pixels that are no longer the clear colour, shifted by (ox, oy).
  Points Drawn(int ox = 0, int oy = 0) {
    Points out;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        if (ReadCell(dst_.image, x, y) != kClear) out.insert({x - ox, y - oy});
      }
    }
    return out;
  }
  // Draws a flat, untextured triangle in kInk; the texel fields of each vertex stay zero.
  void Triangle(int x0, int y0, int x1, int y1, int x2, int y2) {
    const int32_t v[3][4] = {{x0, y0, 0, 0}, {x1, y1, 0, 0}, {x2, y2, 0, 0}};
    DrawPolygonMemImg(&dst_.image, nullptr, v, 0, nullptr, kInk);
  }
  OwnedImage dst_;
};

TEST_F(ShapeValues, FlatTriangleRowsEndBeforeTheBottomVertex) {
  Triangle(0, 0, 10, 0, 0, 10);
  Points want;
  // Row k spans x from 0 through 10 - k, so row 0 holds eleven pixels and includes the vertex at
  // (10, 0). Row 10, the bottom vertex's row, is not drawn.
  for (int k = 0; k < 10; ++k) {
    for (int x = 0; x <= 10 - k; ++x) want.insert({x, k});
  }
  EXPECT_EQ(want, Drawn());
  // Collinear vertices, or three on one row, draw nothing.
  FillMemImgRect(&dst_.image, nullptr, kClear);
  // Three points on one diagonal enclose no area, so nothing is drawn.
  Triangle(0, 0, 5, 5, 10, 10);
  Triangle(0, 3, 5, 3, 9, 3);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(ShapeValues, TriangleAboveRowZeroRestartsAtTheMiddleVertex) {
  // (5, -3), (0, 2), (8, 6): the top vertex's row counts as -2, so the
  // upper part ends one row low and the lower part starts again on row 2,
  // which add mode shows as two additions there.
  SetMemImgBlendMode(2, 255);
  // A zero background lets each pixel's value count how often it was drawn with colour 1 in add
  // mode.
  FillMemImgRect(&dst_.image, nullptr, 0);
  const int32_t v[3][4] = {{5, -3, 0, 0}, {0, 2, 0, 0}, {8, 6, 0, 0}};
  DrawPolygonMemImg(&dst_.image, nullptr, v, 0, nullptr, 0x00000001);
  int twice = 0;
  for (int y = 0; y < 64; ++y) {
    int drawn = 0;
    for (int x = 0; x < 64; ++x) {
      const uint32_t c = ReadCell(dst_.image, x, y);
      drawn += c != 0 ? 1 : 0;
      // A value of 2 marks a pixel blended twice.
      if (c == 2) {
        EXPECT_EQ(2, y) << x;
        ++twice;
      }
    }
    // Rows 0 through 5 each hold pixels, and row 6, the bottom vertex's row, holds none. Rows
    // above 0 are clipped away.
    EXPECT_EQ(y <= 5, drawn > 0) << y;
  }
  EXPECT_GT(twice, 0);
}

TEST_F(ShapeValues, TexturedTriangleGradientsAndBounds) {
  // (0,0,0,0), (3,0,1,0), (0,3,0,1): du/dx is 262144 / 3 truncated, so the
  // fourth pixel of row 0 still reads texel 0 where the exact value reaches
  // the source's edge.
  OwnedImage src;
  // A 1x1 source, so any texel other than (0, 0) lies outside it.
  ASSERT_EQ(0, CreateMemImg(&src.image, 1, 1, -1, 0, 1, 0, 0, 0, nullptr));
  WriteCell(&src.image, 0, 0, kInk);
  const int32_t v[3][4] = {{0, 0, 0, 0}, {3, 0, 1, 0}, {0, 3, 0, 1}};
  DrawPolygonMemImg(&dst_.image, &src.image, v, 0, nullptr, 0);
  EXPECT_EQ(kInk, ReadCell(dst_.image, 3, 0));
  EXPECT_EQ(kInk, ReadCell(dst_.image, 0, 2));
  // Row 3 is the bottom vertex's row and stays clear, while row 2 is the last row drawn.
  EXPECT_EQ(kClear, ReadCell(dst_.image, 0, 3));
  // Exact gradients of 1 texel per pixel: u = W << 18 is left unchanged.
  FillMemImgRect(&dst_.image, nullptr, kClear);
  OwnedImage wide;
  ASSERT_EQ(0, CreateMemImg(&wide.image, 10, 10, -1, 0, 1, 0, 0, 0, nullptr));
  for (int y = 0; y < 10; ++y) {
    // Each texel holds y * 16 + x, so its hex digits read row then column: 0x91 is row 9, column
    // 1.
    for (int x = 0; x < 10; ++x) WriteCell(&wide.image, x, y, static_cast<uint32_t>(y * 16 + x));
  }
  const int32_t w[3][4] = {{0, 0, 0, 0}, {10, 0, 10, 0}, {0, 10, 0, 10}};
  DrawPolygonMemImg(&dst_.image, &wide.image, w, 0, nullptr, 0);
  EXPECT_EQ(0x00u, ReadCell(dst_.image, 0, 0));
  EXPECT_EQ(0x09u, ReadCell(dst_.image, 9, 0));
  EXPECT_EQ(kClear, ReadCell(dst_.image, 10, 0));  // u = 10 << 18
  // Row 9 spans x from 0 through 1, and its pixel (1, 9) reads texel (1, 9).
  EXPECT_EQ(0x91u, ReadCell(dst_.image, 1, 9));
  // A span starting left of the draw area takes the texel of the area's
  // first column.
  FillMemImgRect(&dst_.image, nullptr, kClear);
  // The area now starts at column 4, so the spans are clipped on their left.
  Area(4, 0, 64, 64);
  DrawPolygonMemImg(&dst_.image, &wide.image, w, 0, nullptr, 0);
  EXPECT_EQ(kClear, ReadCell(dst_.image, 3, 0));
  EXPECT_EQ(0x04u, ReadCell(dst_.image, 4, 0));
  // Pixel (4, 2) reads row 2, column 4, so the texel follows the pixel's column rather than the
  // clipped span's start.
  EXPECT_EQ(0x24u, ReadCell(dst_.image, 4, 2));
}

TEST_F(ShapeValues, TexelWorkedValues) {
  struct Case {
    const char* what;
    int bits, alpha;
    int mode, param, trans;
    uint32_t bright;
    uint32_t texel, dst, expect;
  };
  // The expected values scale by a factor over 256: alpha 128 on white gives 255 * 128 >> 8 = 127
  // (0x7F), alpha 255 gives 254 (0xFE), and p 254 in mode 1 gives 253 (0xFD). In 16 bits, alpha
  // 128 turns red 31, green 63 and blue 31 into 15, 31 and 15.
  const Case cases[] = {
      {"16-bit white at alpha 128", 16, 1, 0, 0, 0, 0xFFFFFF, 0x0080FFFF, 0, (15u << 11) | (31u << 5) | 15u},
      {"16-bit white at bright 128", 16, 0, 0, 0, 0, 0x808080, 0xFFFF, 0, (15u << 11) | (31u << 5) | 15u},
      {"32-bit alpha 128", 32, 1, 0, 0, 0, 0xFFFFFF, 0x80FFFFFF, 0, 0x007F7F7F},
      {"32-bit alpha 255, trans off", 32, 1, 0, 0, 0, 0xFFFFFF, 0xFFFFFFFF, 0, 0x00FEFEFE},
      {"32-bit alpha 255, trans on", 32, 1, 0, 0, 1, 0xFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF},
      {"alpha mode p 254", 32, 0, 1, 254, 0, 0xFFFFFF, 0x00FFFFFF, 0, 0x00FDFDFD},
      {"16-bit add, bright 128, p 128", 16, 0, 2, 128, 0, 0x808080, 0xFFFF, 0, (7u << 11) | (15u << 5) | 7u},
      {"32-bit add at alpha 128", 32, 1, 2, 255, 0, 0xFFFFFF, 0x80FFFFFF, 0, 0x007F7F7F},
      {"multiply by a clear texel blackens", 32, 1, 4, 0, 1, 0xFFFFFF, 0x00FFFFFF, 0xAB808080, 0xAB000000},
      {"multiply by white at alpha 255", 32, 1, 4, 0, 0, 0xFFFFFF, 0xFFFFFFFF, 0x00FFFFFF, 0x00FDFDFD},
      {"inverted black at p 255", 32, 0, 10, 255, 0, 0xFFFFFF, 0, 0, 0x00FEFEFE},
      {"16-bit inverted at p 255 exactly", 16, 0, 10, 255, 0, 0xFFFFFF, 0x1234, 0x5555, 0x1234u ^ 0xFFFFu},
      {"partial multiply, white over 200", 32, 0, 11, 255, 0, 0xFFFFFF, 0x00FFFFFF, 0x00C8C8C8, 0x00C7C7C7},
      {"partial multiply, clear alpha 255", 32, 1, 11, 255, 0, 0xFFFFFF, 0xFF000000, 0x00C8C8C8, 0x00010101},
  };
  for (const Case& c : cases) {
    OwnedImage src;
    OwnedImage img;
    const int format = c.bits == 32 ? 1 : 0;
    ASSERT_EQ(0, CreateMemImg(&src.image, 1, 1, -1, 0x5A5A, format, 0, c.alpha, 0, nullptr));
    WriteCell(&src.image, 0, 0, c.texel);
    ASSERT_EQ(0, CreateMemImg(&img.image, 4, 4, -1, 0, format, 0, 0, 0, nullptr));
    FillMemImgRect(&img.image, nullptr, c.dst);
    Area(0, 0, 4, 4);
    SetMemImgBlendMode(c.mode, c.param);
    SetMemImgDrawBright(c.bright);
    // A two-pixel right triangle whose pixel (0, 0) reads texel (0, 0) of the 1x1 source.
    const int32_t v[3][4] = {{0, 0, 0, 0}, {2, 0, 1, 0}, {0, 2, 0, 1}};
    DrawPolygonMemImg(&img.image, &src.image, v, c.trans, nullptr, 0);
    EXPECT_EQ(c.expect, ReadCell(img.image, 0, 0)) << c.what;
  }
}

TEST_F(ShapeValues, QuadReproducesTheSourceAndBlendsTheDiagonalTwice) {
  OwnedImage src;
  ASSERT_EQ(0, CreateMemImg(&src.image, 10, 10, -1, 0, 1, 0, 0, 0, nullptr));
  for (int y = 0; y < 10; ++y) {
    // Each texel holds y * 10 + x in all three channels, so a pixel's value names the texel it
    // copied.
    for (int x = 0; x < 10; ++x) WriteCell(&src.image, x, y, 0x00010101u * static_cast<uint32_t>(y * 10 + x));
  }
  const int32_t corners[8] = {0, 0, 10, 0, 0, 10, 10, 10};
  DrawQuadMemImg(&dst_.image, &src.image, corners, 0, nullptr);
  // The loops run one past the quad, so row 10 and column 10 must stay clear: the quad's right and
  // bottom edges are exclusive.
  for (int y = 0; y <= 10; ++y) {
    for (int x = 0; x <= 10; ++x) {
      const uint32_t want = x < 10 && y < 10 ? 0x00010101u * static_cast<uint32_t>(y * 10 + x) : kClear;
      ASSERT_EQ(want, ReadCell(dst_.image, x, y)) << x << ", " << y;
    }
  }
  // In add mode the shared diagonal (column 10 - k of row k) is added twice.
  FillMemImgRect(&dst_.image, nullptr, 0);
  FillMemImgRect(&src.image, nullptr, 0x00000001);
  SetMemImgBlendMode(2, 255);
  DrawQuadMemImg(&dst_.image, &src.image, corners, 0, nullptr);
  // Row 3 meets the diagonal at column 10 - 3 = 7, which both halves add to. Its neighbours at
  // columns 6 and 8 are added once.
  EXPECT_EQ(2u, ReadCell(dst_.image, 7, 3));
  EXPECT_EQ(1u, ReadCell(dst_.image, 6, 3));
  EXPECT_EQ(1u, ReadCell(dst_.image, 8, 3) & 0xFF);
  // Beside the draw area nothing is drawn.
  Area(20, 20, 64, 64);
  // This quad spans x from 7 to 17, wholly left of an area that starts at column 20.
  const int32_t left3[8] = {7, 20, 17, 20, 7, 30, 17, 30};
  FillMemImgRect(&dst_.image, nullptr, kClear);
  DrawQuadMemImg(&dst_.image, &src.image, left3, 0, nullptr);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(ShapeValues, BoxesFillTheirCornersInAnyOrder) {
  const RECT forward = {2, 3, 6, 5};
  const RECT backward = {6, 5, 2, 3};
  // Both corner orders must fill x 2..5 and y 3..4: the second corner is exclusive whichever one
  // it is.
  for (const RECT* r : {&forward, &backward}) {
    FillMemImgRect(&dst_.image, nullptr, kClear);
    DrawFillBoxMemImg(&dst_.image, r, kInk);
    Points want;
    for (int y = 3; y < 5; ++y) {
      for (int x = 2; x < 6; ++x) want.insert({x, y});
    }
    EXPECT_EQ(want, Drawn());
  }
  // Null is the whole image, as far as the draw area reaches.
  Area(60, 62, 64, 64);
  FillMemImgRect(&dst_.image, nullptr, kClear);
  DrawFillBoxMemImg(&dst_.image, nullptr, kInk);
  // The area keeps columns 60..63 and rows 62..63 of the image, which makes 4 * 2 = 8 pixels.
  EXPECT_EQ(8u, Drawn().size());
}

TEST_F(ShapeValues, FlatShapeBlendsAndBrights) {
  struct Case {
    const char* what;
    int bits;
    int mode, param;
    uint32_t bright;
    uint32_t colour, dst;
    uint32_t box, triangle;  // what a box and a flat triangle leave
  };
  // A box scales the bright by a shift and a flat triangle through the table. Bright 128 on 255
  // gives 255 * 128 >> 8 = 127 for the box and 255 * 128 / 255 = 128 for the triangle. With bright
  // 0xFFFFFE the blue byte is 254: the box gives 253 and the triangle 254, and the box's full 255
  // channels give 254. Multiply by white gives 255 * 255 >> 8 = 254, while 1 drops to 0.
  const Case cases[] = {
      {"32-bit copy keeps the colour's byte 3", 32, 0, 0, 0xFFFFFF, 0x7F102030, 0x11223344, 0x7F102030, 0x7F102030},
      {"32-bit alpha 128", 32, 1, 128, 0xFFFFFF, 0x000000FF, 0xAB000000, 0xAB00007F, 0xAB00007F},
      {"add with p 255, 3 onto 3", 32, 2, 255, 0xFFFFFF, 0x00030303, 0x00030303, 0x00050506, 0x00050506},
      {"add saturates", 32, 2, 255, 0xFFFFFF, 0x00FFFFFF, 0x00010101, 0x00FFFFFF, 0x00FFFFFF},
      {"add scales by p first", 32, 2, 128, 0xFFFFFF, 0x000000FF, 0, 0x00000080, 0x00000080},
      {"subtract 64 from 128", 32, 3, 255, 0xFFFFFF, 0x00404040, 0x00808080, 0x00414140, 0x00414140},
      {"multiply by white", 32, 4, 0, 0xFFFFFF, 0x00FFFFFF, 0x00FF0001, 0x00FE0000, 0x00FE0000},
      {"mode 10 at 255", 32, 10, 255, 0xFFFFFF, 0, 0, 0x00FEFEFE, 0x00FEFEFE},
      {"bright 128: shift against table", 32, 0, 0, 0x808080, 0x00FFFFFF, 0, 0x007F7F7F, 0x00808080},
      {"bright 0xFFFFFE", 32, 0, 0, 0xFFFFFE, 0x00FFFFFF, 0, 0x00FEFEFD, 0x00FFFFFE},
      {"16-bit alpha 128", 16, 1, 128, 0xFFFFFF, 0x001F, 0, 0x000F, 0x000F},
      {"16-bit add white", 16, 2, 255, 0xFFFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF},
      {"16-bit add green 62", 16, 2, 255, 0xFFFFFF, 0x07C0, 0x07C0, 0x0FC0, 0x0FC0},
      {"16-bit subtract", 16, 3, 255, 0xFFFFFF, 0x4208, 0x8410, 0x4A08, 0x4A08},
      {"16-bit multiply white", 16, 4, 0, 0xFFFFFF, 0xFFFF, 0xFFFF, 0xF7DE, 0xF7DE},
  };
  for (const Case& c : cases) {
    OwnedImage img;
    ASSERT_EQ(0, CreateMemImg(&img.image, 4, 4, -1, 0, c.bits == 32 ? 1 : 0, 0, 0, 0, nullptr));
    Area(0, 0, 4, 4);
    SetMemImgBlendMode(c.mode, c.param);
    SetMemImgDrawBright(c.bright);
    FillMemImgRect(&img.image, nullptr, c.dst);
    // A 1x1 box at the origin and a two-pixel triangle both cover pixel (0, 0), which is the only
    // pixel checked.
    const RECT r = {0, 0, 1, 1};
    DrawFillBoxMemImg(&img.image, &r, c.colour);
    EXPECT_EQ(c.box, ReadCell(img.image, 0, 0)) << c.what << " (box)";
    FillMemImgRect(&img.image, nullptr, c.dst);
    const int32_t v[3][4] = {{0, 0, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0}};
    DrawPolygonMemImg(&img.image, nullptr, v, 0, nullptr, c.colour);
    EXPECT_EQ(c.triangle, ReadCell(img.image, 0, 0)) << c.what << " (triangle)";
  }
}

TEST_F(ShapeValues, LinesLeaveOutTheirEndPoint) {
  struct Case {
    int x1, y1, x2, y2;
    Points want;
  };
  // The end point is left out, so reversing a line changes which pixels are drawn: from (4, 2) the
  // line omits (0, 0) instead. A zero-length line draws nothing.
  const Case cases[] = {
      {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {4, 2, 0, 0, {{4, 2}, {3, 2}, {2, 1}, {1, 1}}},
      {5, 5, 5, 5, {}},
  };
  for (const Case& c : cases) {
    FillMemImgRect(&dst_.image, nullptr, kClear);
    // The offset of 10 keeps the lines inside the image, and Drawn(10, 10) shifts the pixels back.
    DrawLineMemImg(&dst_.image, c.x1 + 10, c.y1 + 10, c.x2 + 10, c.y2 + 10, kInk);
    EXPECT_EQ(c.want, Drawn(10, 10)) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
  // Clipped at the draw area's right edge: up to and including R - 1.
  Area(0, 0, 20, 64);
  FillMemImgRect(&dst_.image, nullptr, kClear);
  DrawLineMemImg(&dst_.image, 15, 5, 40, 5, kInk);
  EXPECT_EQ(kInk, ReadCell(dst_.image, 19, 5));
  EXPECT_EQ(kClear, ReadCell(dst_.image, 20, 5));
  // The line covers columns 15 through 19, which makes five pixels.
  EXPECT_EQ(5u, Drawn().size());
}

TEST_F(ShapeValues, BoxOutlineDrawsEachBorderPixelOnce) {
  // The four records the graphics core makes for the box (10, 10, 20, 15),
  // drawn in add mode with 1: every border pixel is 1, none is 2.
  FillMemImgRect(&dst_.image, nullptr, 0);
  SetMemImgBlendMode(2, 255);
  const int32_t c = 1;
  // Each record ends where the next begins. Since lines leave out their end point, each corner is
  // drawn only by the record that starts there.
  const int32_t lines[24] = {10, 10, 19, 10, c, 255, 19, 10, 19, 14, c, 255,
                             19, 14, 10, 14, c, 255, 10, 14, 10, 10, c, 255};
  DrawLineSetMemImg(&dst_.image, lines, 4);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool border = x >= 10 && x <= 19 && y >= 10 && y <= 14 && (x == 10 || x == 19 || y == 10 || y == 14);
      ASSERT_EQ(border ? 1u : 0u, ReadCell(dst_.image, x, y)) << x << ", " << y;
    }
  }
  // A count of zero and a negative count are also passed; nothing is checked afterwards, so these
  // calls only have to return.
  DrawLineSetMemImg(&dst_.image, lines, 0);
  DrawLineSetMemImg(&dst_.image, lines, -3);
}

TEST_F(ShapeValues, EllipseOutlines) {
  struct Case {
    int rx, ry;
    Points want;  // around the centre (32, 32)
  };
  // With both radii 1 the outline is four pixels, and the centre stays clear.
  const Case cases[] = {
      {1, 1, {{-1, 0}, {1, 0}, {0, -1}, {0, 1}}},
      {2, 2, {{-2, 0}, {2, 0}, {-2, 1}, {2, 1}, {-2, -1}, {2, -1}, {-1, 2}, {1, 2}, {-1, -2}, {1, -2}, {0, 2},
              {0, -2}}},
      {1, 2, {{-1, 0}, {1, 0}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 2}, {1, 2}, {-1, -2}, {1, -2}, {0, -2},
              {0, 2}}},
      {3, 3, {{-3, 0}, {3, 0}, {-3, 1}, {3, 1}, {-3, -1}, {3, -1}, {-2, 2}, {2, 2}, {-2, -2}, {2, -2}, {-1, 3},
              {1, 3}, {-1, -3}, {1, -3}, {0, -3}, {0, 3}}},
  };
  for (const Case& c : cases) {
    FillMemImgRect(&dst_.image, nullptr, kClear);
    DrawCircleMemImg(&dst_.image, 32, 32, c.rx, c.ry, kInk, 0);
    EXPECT_EQ(c.want, Drawn(32, 32)) << c.rx << " x " << c.ry;
    FillMemImgRect(&dst_.image, nullptr, kClear);
    // Negative radii must draw exactly the outline of the positive ones.
    DrawCircleMemImg(&dst_.image, 32, 32, -c.rx, -c.ry, kInk, 0);
    EXPECT_EQ(c.want, Drawn(32, 32)) << "negative " << c.rx << " x " << c.ry;
  }
  // rx 4, ry 2 and rx 2, ry 4 visit different quarters.
  FillMemImgRect(&dst_.image, nullptr, kClear);
  DrawCircleMemImg(&dst_.image, 32, 32, 4, 2, kInk, 0);
  Points wide;
  // Each listed point of one quarter is mirrored across both axes by its signs.
  for (auto p : Points{{4, 0}, {3, 1}, {2, 1}, {1, 2}, {0, 2}}) {
    for (int sx : {-1, 1}) {
      for (int sy : {-1, 1}) wide.insert({p.first * sx, p.second * sy});
    }
  }
  EXPECT_EQ(wide, Drawn(32, 32));
  FillMemImgRect(&dst_.image, nullptr, kClear);
  DrawCircleMemImg(&dst_.image, 32, 32, 2, 4, kInk, 0);
  Points tall;
  for (auto p : Points{{2, 0}, {2, 1}, {2, 2}, {2, 3}, {1, 3}, {1, 4}, {0, 4}}) {
    for (int sx : {-1, 1}) {
      for (int sy : {-1, 1}) tall.insert({p.first * sx, p.second * sy});
    }
  }
  EXPECT_EQ(tall, Drawn(32, 32));
  // Zero radius draws nothing; a centre at the area's corner draws its quarter.
  FillMemImgRect(&dst_.image, nullptr, kClear);
  // A zero radius draws nothing, even when the other radius is nonzero.
  DrawCircleMemImg(&dst_.image, 32, 32, 0, -5, kInk, 0);
  EXPECT_TRUE(Drawn().empty());
  DrawCircleMemImg(&dst_.image, 0, 0, 3, 3, kInk, 0);
  // Only the quarter at x >= 0 and y >= 0 survives the clip, and it matches that quarter of the 3
  // x 3 case above.
  EXPECT_EQ((Points{{3, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 3}}), Drawn());
}

TEST_F(ShapeValues, OutlinesPlotSomePixelsTwiceAndTallOnesRunPastTheirRadius) {
  // rx 2, ry 1 in add mode: (x - 1, y) and (x + 1, y) get the colour twice.
  FillMemImgRect(&dst_.image, nullptr, 0);
  SetMemImgBlendMode(2, 255);
  DrawCircleMemImg(&dst_.image, 32, 32, 2, 1, 1, 0);
  EXPECT_EQ(1u, ReadCell(dst_.image, 30, 32));
  EXPECT_EQ(2u, ReadCell(dst_.image, 31, 32));
  EXPECT_EQ(0u, ReadCell(dst_.image, 32, 32));
  EXPECT_EQ(2u, ReadCell(dst_.image, 33, 32));
  // The top of this outline is drawn only once.
  EXPECT_EQ(1u, ReadCell(dst_.image, 32, 31));
  // Tall thin ellipses reach past ry.
  struct Reach {
    int rx, ry, rows;
  };
  for (const Reach& r : {Reach{1, 5, 6}, Reach{2, 10, 12}, Reach{4, 5, 5}}) {
    FillMemImgRect(&dst_.image, nullptr, 0);
    DrawCircleMemImg(&dst_.image, 32, 32, r.rx, r.ry, 1, 0);
    int lowest = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        // Rows are scanned downward, so lowest ends as the offset of the last row holding a pixel.
        // For example, rx 1 with ry 5 reaches row 6.
        if (ReadCell(dst_.image, x, y) != 0) lowest = y - 32;
      }
    }
    EXPECT_EQ(r.rows, lowest) << r.rx << " x " << r.ry;
  }
}

TEST_F(ShapeValues, FilledEllipseHalfWidthsAndEachPixelOnce) {
  struct Case {
    int rx, ry;
    std::vector<int> halfWidths;  // by distance from the centre row
  };
  // Each list gives the half-width by distance from the centre row; rows past its end must stay
  // empty. For example, 1 x 3 runs to distance 4, beyond ry, and 1 x 1 narrows to the lone centre
  // pixel at distance 1.
  const Case cases[] = {
      {1, 1, {1, 0}},
      {2, 1, {2, 0}},
      {1, 2, {1, 1, 1}},
      {1, 3, {1, 1, 1, 1, 1}},
      {5, 5, {5, 5, 5, 4, 3, 2}},
      {10, 5, {10, 10, 9, 8, 6, 2}},
      {5, 10, {5, 5, 5, 5, 5, 5, 4, 4, 4, 3, 2}},
  };
  for (const Case& c : cases) {
    // In add mode with 1, every pixel blended once reads 1.
    FillMemImgRect(&dst_.image, nullptr, 0);
    SetMemImgBlendMode(2, 255);
    DrawCircleMemImg(&dst_.image, 32, 32, c.rx, c.ry, 1, 1);
    const int rows = static_cast<int>(c.halfWidths.size());
    for (int y = 0; y < 64; ++y) {
      const int distance = y > 32 ? y - 32 : 32 - y;
      const int half = distance < rows ? c.halfWidths[distance] : -1;
      for (int x = 0; x < 64; ++x) {
        const bool inside = half >= 0 && x >= 32 - half && x <= 32 + half;
        // In add mode, a pixel drawn twice would read 2 and fail this check.
        ASSERT_EQ(inside ? 1u : 0u, ReadCell(dst_.image, x, y)) << c.rx << " x " << c.ry << " at " << x << ", " << y;
      }
    }
  }
}

TEST_F(ShapeValues, FilledEllipseCoversTheOutlineRowByRow) {
  // The radii run over 1..22 in steps of 3 and 1..23 in steps of 2, so thin, wide and round
  // ellipses are all compared.
  for (int rx = 1; rx <= 24; rx += 3) {
    for (int ry = 1; ry <= 24; ry += 2) {
      FillMemImgRect(&dst_.image, nullptr, kClear);
      DrawCircleMemImg(&dst_.image, 32, 32, rx, ry, kInk, 0);
      // The pair {99, -99} is an empty range, so rows the outline misses must also stay clear in
      // the fill.
      std::vector<std::pair<int, int>> extent(64, {99, -99});
      for (auto p : Drawn()) {
        extent[p.second].first = std::min(extent[p.second].first, p.first);
        extent[p.second].second = std::max(extent[p.second].second, p.first);
      }
      FillMemImgRect(&dst_.image, nullptr, kClear);
      DrawCircleMemImg(&dst_.image, 32, 32, rx, ry, kInk, 1);
      for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
          const bool inside = x >= extent[y].first && x <= extent[y].second;
          // The fill must cover exactly the span from each row's leftmost to rightmost outline
          // pixel.
          ASSERT_EQ(inside, ReadCell(dst_.image, x, y) != kClear) << rx << " x " << ry << " at " << x << ", " << y;
        }
      }
    }
  }
}


// Every shape entry point once, large and far out, with one colour.
void DrawEveryShape(MEMIMG* dest, const MEMIMG* src, const MEMIMG* blend, uint32_t colour) {
  // The vertices lie hundreds of pixels outside any image used here, so the triangle covers each
  // of them. Texels reach 8, which fits an 8x8 source.
  const int32_t big[3][4] = {{-300, -200, 0, 0}, {400, -100, 8, 0}, {0, 500, 0, 8}};
  DrawPolygonMemImg(dest, nullptr, big, 0, nullptr, colour);
  DrawPolygonMemImg(dest, src, big, 0, blend, colour);
  const int32_t corners[8] = {-90, -70, 300, -40, -60, 280, 250, 260};
  DrawQuadMemImg(dest, src, corners, 1, blend);
  // This box is a single row, y = 5, stretched from x -1000 to 1000.
  const RECT box = {-1000, 5, 1000, 6};
  DrawFillBoxMemImg(dest, &box, colour);
  DrawFillBoxMemImg(dest, nullptr, colour);
  // These end points are the int32 extremes, for the clipping of lines.
  DrawLineMemImg(dest, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, colour);
  DrawLineMemImg(dest, -500, 3, 900, 40, colour);
  const int32_t lines[12] = {-7, 200, 300, -9, static_cast<int32_t>(colour), 0,
                             100, 100, -100, -100, static_cast<int32_t>(colour), 0};
  DrawLineSetMemImg(dest, lines, 2);
  for (int fill : {0, 1}) {
    DrawCircleMemImg(dest, 8, 8, 30, 9, colour, fill);
    DrawCircleMemImg(dest, -20, 40, 45, 60, colour, fill);
    DrawCircleMemImg(dest, 8, 8, 46341, 3, colour, fill);  // a square past 32 bits
    // This radius has no positive int32 counterpart.
    DrawCircleMemImg(dest, 8, 8, INT32_MIN, 5, colour, fill);
  }
}

TEST_F(ShapeValues, RefusalsAndClipsKeepEveryShapeInsideItsImage) {
  OwnedImage src;
  OwnedImage blend;
  OwnedImage smallBlend;
  ASSERT_EQ(0, CreateMemImg(&src.image, 8, 8, -1, 0, 1, 0, 0, 0, nullptr));
  FillMemImgRect(&src.image, nullptr, kInk);
  ASSERT_EQ(0, CreateMemImg(&blend.image, 8, 8, -1, 0, 2, 0, 0, 0, nullptr));
  FillMemImgRect(&blend.image, nullptr, 255);
  ASSERT_EQ(0, CreateMemImg(&smallBlend.image, 4, 4, -1, 0, 2, 0, 0, 0, nullptr));
  // The area reaches far past every image, so only each image's own bounds keep the shapes inside
  // it.
  Area(-100, -100, 1000, 1000);
  auto bytes = [](const MEMIMG& image) {
    const uint8_t* p = image.Base->PixelBlock;
    // Copies the whole pixel block, Pitch * Height bytes, so the comparison also catches writes
    // into the padding at the end of each row.
    return std::vector<uint8_t>(p, p + static_cast<ptrdiff_t>(image.Base->Pitch) * image.Base->Height);
  };

  // Destinations that lines and ellipses would address by the format alone:
  // palette (one byte a pixel) and alpha (a 16-bit pixel of four bytes);
  // and a dead image. Nothing draws on them.
  struct Refused {
    const char* what;
    int format, palette, alpha;
  };
  for (const Refused& r : {Refused{"32-bit palette", 1, 1, 0}, Refused{"16-bit palette", 0, 1, 0},
                           Refused{"16-bit alpha", 0, 0, 1}, Refused{"32-bit alpha", 1, 0, 1}}) {
    OwnedImage dest;
    ASSERT_EQ(0, CreateMemImg(&dest.image, 16, 16, -1, 0, r.format, r.palette, r.alpha, 0, nullptr));
    const std::vector<uint8_t> before = bytes(dest.image);
    // The 32-bit source goes only to the 32-bit destinations; the 16-bit ones get a null source.
    DrawEveryShape(&dest.image, r.format == 1 ? &src.image : nullptr, nullptr, 0x1234);
    EXPECT_EQ(before, bytes(dest.image)) << r.what;
  }
  MEMIMG dead{};
  // A value-initialised image; the test only requires that every call returns.
  DrawEveryShape(&dead, &src.image, nullptr, kInk);

  // A view inside a larger image, under a draw area far beyond it: every
  // shape stays in the view, and the ones that cover it reach its corners.
  OwnedImage whole;
  OwnedImage view;
  ASSERT_EQ(0, CreateMemImg(&whole.image, 40, 40, -1, 0, 1, 0, 0, 0, nullptr));
  FillMemImgRect(&whole.image, nullptr, kClear);
  // The view covers x 12..27 and y 10..25 of the larger image, which the loop below checks
  // against.
  DeriveMemImg(&view.image, &whole.image, 12, 10, 16, 16);
  ASSERT_TRUE(CheckValidMemImg(&view.image));
  for (int mode : {0, 2}) {
    SetMemImgBlendMode(mode, 255);
    DrawEveryShape(&view.image, &src.image, &blend.image, kInk);
  }
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 12 && x < 28 && y >= 10 && y < 26;
      if (!inside) {
        ASSERT_EQ(kClear, ReadCell(whole.image, x, y)) << x << ", " << y;
      }
    }
  }
  // Each corner of the view must have been drawn, which shows the clip reaches the view's edges.
  for (auto corner : {std::pair{0, 0}, std::pair{15, 0}, std::pair{0, 15}, std::pair{15, 15}}) {
    EXPECT_NE(kClear, ReadCell(view.image, corner.first, corner.second));
  }

  // A blend image smaller than the source it weights: the textured shapes
  // refuse it, as they would read past it.
  SetMemImgBlendMode(0, 255);
  FillMemImgRect(&dst_.image, nullptr, kClear);
  // The triangle's texels reach 8 on the 8x8 source, while the weighting image is only 4x4.
  const int32_t v[3][4] = {{0, 0, 0, 0}, {20, 0, 8, 0}, {0, 20, 0, 8}};
  DrawPolygonMemImg(&dst_.image, &src.image, v, 0, &smallBlend.image, 0);
  const int32_t corners[8] = {0, 0, 20, 0, 0, 20, 20, 20};
  DrawQuadMemImg(&dst_.image, &src.image, corners, 0, &smallBlend.image);
  EXPECT_TRUE(Drawn().empty());
  // Vertices beyond what 14.18 holds are refused rather than wrapped.
  const int32_t far[3][4] = {{0, 0, 0, 0}, {9000, 0, 0, 0}, {0, 9, 0, 0}};
  DrawPolygonMemImg(&dst_.image, nullptr, far, 0, nullptr, kInk);
  EXPECT_TRUE(Drawn().empty());
  // An inverted draw area is empty.
  Area(10, 10, 2, 2);
  DrawEveryShape(&dst_.image, &src.image, nullptr, kInk);
  EXPECT_TRUE(Drawn().empty());
}

}  // namespace
