/*
 * Forwards each software draw to one software-renderer routine, aimed at the current software draw
 * target and, for image draws, the software blend image. The renderer applies the drawing
 * settings. Float coordinates are truncated to integers, and quads are split into two textured
 * triangles. Every function returns 0 whatever the renderer does.
 */
#include "runtime/graphics/soft_draw.h"

#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_draw.h"

namespace {

// A record in the line set is six words: x1, y1, x2, y2, colour and blend parameter. A box needs
// four records.
constexpr int kLineWords = 6;
constexpr int kBoxLines = 4;

}  // namespace

int DrawGraphSoftware(GRAPHHANDLEDATA* graph, int x, int y, int trans) {
  DrawMemImg(GetSoftDrawTarget(), &graph->softView, x, y, trans, GetSoftBlendImage());
  return 0;
}

int DrawExtendGraphSoftware(GRAPHHANDLEDATA* graph, int x1, int y1, int x2, int y2, int trans) {
  const RECT rect = {x1, y1, x2, y2};
  DrawExtendMemImg(GetSoftDrawTarget(), &graph->softView, &rect, trans, GetSoftBlendImage());
  return 0;
}

int DrawRotateGraphSoftware(GRAPHHANDLEDATA* graph, float x, float y, double scale, double angle, int trans,
                            int turn) {
  // Coordinates are truncated toward zero. The renderer takes angle before scale, the reverse of
  // this function's parameters.
  DrawRotateMemImg(GetSoftDrawTarget(), &graph->softView, static_cast<int>(x), static_cast<int>(y),
                   static_cast<float>(angle), static_cast<float>(scale), trans, turn, GetSoftBlendImage());
  return 0;
}

int DrawQuadGraphSoftware(const float* xs, const float* ys, GRAPHHANDLEDATA* graph, int trans) {
  int ix[4];
  int iy[4];
  // Truncation goes toward zero: 10.7 becomes 10 and -0.5 becomes 0.
  for (int c = 0; c < 4; ++c) {
    ix[c] = static_cast<int>(xs[c]);
    iy[c] = static_cast<int>(ys[c]);
  }
  return DrawQuadGraphSoftwareInt(graph, ix, iy, trans);
}

int DrawQuadGraphSoftwareInt(GRAPHHANDLEDATA* graph, const int* xs, const int* ys, int trans) {
  const int w = graph->width;
  const int h = graph->height;
  // Two triangles meeting on the diagonal from top-right to bottom-left.
  const int32_t first[3][4] = {{xs[0], ys[0], 0, 0}, {xs[1], ys[1], w, 0}, {xs[2], ys[2], 0, h}};
  const int32_t second[3][4] = {{xs[1], ys[1], w, 0}, {xs[2], ys[2], 0, h}, {xs[3], ys[3], w, h}};
  DrawPolygonMemImg(GetSoftDrawTarget(), &graph->softView, first, trans, GetSoftBlendImage(), 0);
  DrawPolygonMemImg(GetSoftDrawTarget(), &graph->softView, second, trans, GetSoftBlendImage(), 0);
  return 0;
}

int DrawFillBoxSoftware(int x1, int y1, int x2, int y2, uint32_t color) {
  const RECT rect = {x1, y1, x2, y2};
  DrawFillBoxMemImg(GetSoftDrawTarget(), &rect, color);
  return 0;
}

int DrawLineBoxSoftware(int x1, int y1, int x2, int y2, uint32_t color) {
  // The edges run clockwise (top, right, bottom, left), each from one corner to the next. They use
  // x2 - 1 and y2 - 1 so the outline covers the same pixels as a filled box: with x1 0 and x2 10,
  // the right edge lies on column 9.
  const int32_t c = static_cast<int32_t>(color);
  const int32_t param = DrawSettings.blendParam;
  const int32_t lines[kBoxLines * kLineWords] = {x1,     y1,     x2 - 1, y1,     c, param,  x2 - 1, y1,
                                                 x2 - 1, y2 - 1, c,      param,  x2 - 1, y2 - 1, x1,     y2 - 1,
                                                 c,      param,  x1,     y2 - 1, x1,     y1,     c,      param};
  DrawLineSetMemImg(GetSoftDrawTarget(), lines, kBoxLines);
  return 0;
}

int DrawLineSoftware(int x1, int y1, int x2, int y2, uint32_t color) {
  // The renderer's line leaves out its end point, as the device does.
  DrawLineMemImg(GetSoftDrawTarget(), x1, y1, x2, y2, color);
  return 0;
}

int DrawTriangleSoftware(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t color, int fill) {
  if (fill) {
    // An untextured polygon: no image, zero texture coordinates, no blend image, and the flat
    // colour as the last argument.
    const int32_t corners[3][4] = {{x1, y1, 0, 0}, {x2, y2, 0, 0}, {x3, y3, 0, 0}};
    DrawPolygonMemImg(GetSoftDrawTarget(), nullptr, corners, 0, nullptr, color);
    return 0;
  }
  // Each line leaves out its end point, which is the next edge's start, so every corner is drawn
  // once.
  DrawLineSoftware(x1, y1, x2, y2, color);
  DrawLineSoftware(x2, y2, x3, y3, color);
  DrawLineSoftware(x3, y3, x1, y1, color);
  return 0;
}

int DrawCircleSoftware(int x, int y, int rx, int ry, uint32_t color, int fill) {
  DrawCircleMemImg(GetSoftDrawTarget(), x, y, rx, ry, color, fill);
  return 0;
}
