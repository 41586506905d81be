// The software drawing bridge: when a graphic lives in a software image (or
// the screen itself is one) the drawing functions hand the draw here, and
// each bridge function picks the software draw target and blend image and
// calls one software-renderer routine. The renderer applies the draw area,
// blend mode, parameter, brightness and transparent colour it was given.
#pragma once

#include <cstdint>

struct GRAPHHANDLEDATA;

int DrawGraphSoftware(GRAPHHANDLEDATA* graph, int x, int y, int trans);
// The rectangle reaches the renderer unsorted: x1 > x2 or y1 > y2 mirror.
int DrawExtendGraphSoftware(GRAPHHANDLEDATA* graph, int x1, int y1, int x2, int y2, int trans);
int DrawRotateGraphSoftware(GRAPHHANDLEDATA* graph, float x, float y, double scale, double angle, int trans,
                            int turn);
// Corners top-left, top-right, bottom-left, bottom-right.
int DrawQuadGraphSoftware(const float* xs, const float* ys, GRAPHHANDLEDATA* graph, int trans);
int DrawQuadGraphSoftwareInt(GRAPHHANDLEDATA* graph, const int* xs, const int* ys, int trans);
int DrawFillBoxSoftware(int x1, int y1, int x2, int y2, uint32_t color);
int DrawLineBoxSoftware(int x1, int y1, int x2, int y2, uint32_t color);
int DrawCircleSoftware(int x, int y, int rx, int ry, uint32_t color, int fill);
// A line from (x1, y1) up to the pixel before (x2, y2), as the device draws
// it; nothing when the two points are one.
int DrawLineSoftware(int x1, int y1, int x2, int y2, uint32_t color);
// A flat triangle, or with fill 0 its three edges.
int DrawTriangleSoftware(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t color, int fill);
