// Drawing into software images: the blits (plain, stretched, rotated) and
// the shapes (textured or flat triangles, filled boxes, line sets, circles
// and ellipses) that the software drawing paths of the graphics core call.
// Every routine draws into the destination inside the software renderer's
// clip rectangle (memimg_state.h) and reports nothing back.
//
// Every pixel goes through the draw state's blend mode, parameter and
// brightness (without blending at full brightness it is copied as it is);
// with the transparent flag the transparent colour is skipped and a source
// with alpha is blended by it. The blend image is not applied yet.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"

struct MEMIMG;

// The whole source with its top-left at (x, y).
int DrawMemImg(MEMIMG* dest, const MEMIMG* src, int x, int y, int trans, const MEMIMG* blend);
// Stretched onto x1, y1, x2, y2 (right and bottom exclusive); x1 > x2 or
// y1 > y2 mirror.
int DrawExtendMemImg(MEMIMG* dest, const MEMIMG* src, const RECT* rect, int trans, const MEMIMG* blend);
// Rotated by angle (radians) and scaled about (x, y); turn mirrors first.
int DrawRotateMemImg(MEMIMG* dest, const MEMIMG* src, int x, int y, float angle, float scale, int trans, int turn,
                     const MEMIMG* blend);
// Three vertices of (x, y, u, v), u and v in source texels; a null source
// draws the triangle flat in `color`.
int DrawPolygonMemImg(MEMIMG* dest, const MEMIMG* src, const int32_t vertices[3][4], int trans, const MEMIMG* blend,
                      uint32_t color);
// x1 <= x < x2, y1 <= y < y2.
int DrawFillBoxMemImg(MEMIMG* dest, const RECT* rect, uint32_t color);
// Records of six words: x1, y1, x2, y2, colour, and one that is not read.
int DrawLineSetMemImg(MEMIMG* dest, const int32_t* lines, int count);
// An ellipse, filled or as its outline; a radius of 0 draws nothing.
int DrawCircleMemImg(MEMIMG* dest, int x, int y, int rx, int ry, uint32_t color, int fill);
