// Drawing into software images: the blits (plain, stretched, rotated) and
// the shapes (textured or flat triangles, quadrilaterals, filled boxes, line
// sets, circles and ellipses) that the software drawing paths of the graphics
// core and the font code call.
//
// Every routine draws under the draw state of memimg_state.h (draw area,
// blend mode and parameter, brightness) as it stands at the call, writes only
// destination pixels inside the draw area, and reports nothing: a refused,
// empty or clipped-away draw leaves the destination untouched. Destinations
// have no palette and no alpha; a blit's source has the destination's format.
// Each routine checks its images, the draw area against the destination and
// a blend image against what is read from it, and refuses what does not fit.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"

struct MEMIMG;

// The whole source with its top-left at (x, y). transFlag other than 0 skips
// transparent pixels (exactly 1 also lets a whole source with a current run
// table step over its transparent runs); blendImage, an 8-bit image on the
// source's pixel grid, weights every pixel through the curve table.
void DrawMemImg(MEMIMG* dest, const MEMIMG* src, int x, int y, int transFlag, const MEMIMG* blendImage);
// The whole source stretched onto the corners x1, y1, x2, y2 (right and
// bottom exclusive); x1 > x2 or y1 > y2 mirror.
void DrawExtendMemImg(MEMIMG* dest, const MEMIMG* src, const RECT* corners, int transFlag, const MEMIMG* blendImage);
// The whole source turned by angle (radians, clockwise on the screen) and
// scaled about its centre, which lands on (x, y); turnFlag mirrors it left to
// right first.
void DrawRotateMemImg(MEMIMG* dest, const MEMIMG* src, int x, int y, float angle, float scale, int transFlag,
                      int turnFlag, const MEMIMG* blendImage);
// The whole source onto four points x0, y0 .. x3, y3: its top-left,
// top-right, bottom-left and bottom-right corners, as two textured triangles.
void DrawQuadMemImg(MEMIMG* dest, const MEMIMG* src, const int32_t* points, int transFlag, const MEMIMG* blendImage);
// Three vertices of (x, y, u, v), u and v in source texels; a null source
// draws the triangle flat in `color`.
void DrawPolygonMemImg(MEMIMG* dest, const MEMIMG* src, const int32_t vertices[3][4], int transFlag,
                       const MEMIMG* blendImage, uint32_t color);
// x1 <= x < x2, y1 <= y < y2, the corners in any order; null fills the whole
// image.
void DrawFillBoxMemImg(MEMIMG* dest, const RECT* rect, uint32_t color);
// A line from (x1, y1), drawn, towards (x2, y2), left out.
void DrawLineMemImg(MEMIMG* dest, int x1, int y1, int x2, int y2, uint32_t color);
// Records of six words: x1, y1, x2, y2, colour, and one that is not read.
void DrawLineSetMemImg(MEMIMG* dest, const int32_t* lines, int count);
// An ellipse, filled (each row once) or as its outline; a radius of 0 draws
// nothing, a negative one counts as its magnitude.
void DrawCircleMemImg(MEMIMG* dest, int x, int y, int rx, int ry, uint32_t color, int fill);
