// Circles and ellipses on the device: rasterised on the processor with an
// integer midpoint walk and sent as point lists (outline) or one-pixel-high
// line lists (filled), in small batches of their own beside the vertex
// batch, so that a shape of any size draws without tessellation.
#pragma once

#include <cstdint>

// 0, or -1 without a device or with a radius of 0; negative radii count as
// their absolute values.
int G_D3D_DrawCircle(int x, int y, int rx, int ry, uint32_t color, int fill);

// Untextured points, lines or triangles (xy holds count x, y pairs) in the
// shape's colour, drawn at once beside the vertex batch; pre-transformed
// vertices are clipped to the viewport, which is the draw area. 0, or -1
// without a device; at most 4 vertices.
int DrawShapeVerticesHardware(const float* xy, int count, int primitiveType, uint32_t color);
