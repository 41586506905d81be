// The vertex batch: all two-dimensional hardware drawing is queued here and
// sent with one DrawPrimitiveUP per run of equal states. Every cached state
// setter flushes it before a real change, and so does a change of vertex
// format or primitive type, a full array and the end of the frame. The
// hardware draw paths below turn a graphic's texture pieces (or a box)
// into screen-space triangles and append them.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "runtime/graphics/graphics_api.h"

struct GRAPHHANDLEDATA;
struct GRAPHDRAWPIECE;

constexpr int kVertexBatchBytes = 65536;
constexpr int kVertexFormats = 5;
constexpr int kQuadVertices = 6;
constexpr int kLineBoxVertices = 24;

// The screen-space vertices of the three 2-D formats.
struct VERTEX2DCOLOR {
  float x, y, z, rhw;
  uint32_t color;
};
struct VERTEX2DTEX {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
struct VERTEX2DBLEND {
  float x, y, z, rhw;
  uint32_t color, specular;
  float u1, v1;  // the blend texture
  float u2, v2;  // the draw texture
};

struct VERTEXBATCH {
  uint8_t arrays[3][kVertexBatchBytes];  // the three screen-space formats
  uint8_t array3d[kVertexBatchBytes];    // both 3-D formats
  int dimension;                         // 0 screen space, 1 three-dimensional
  int textureCount;                      // 0, 1 or 2
  D3DPRIMITIVETYPE primitiveType;
  int count;
  uint8_t* write;
  int skipDrawing;
};

extern VERTEXBATCH VertexBatch;

// Format of the batch by dimension x 3 + texture count.
DWORD GetVertexBatchFvf(int index);
int GetVertexBatchStride(int index);
int GetVertexBatchLimit(int index);

// Sends the queued vertices (unless the skip flag is set) and empties the
// batch; 0, or -1 without a device. `post` hands the flush to the main thread.
int RenderVertexBuffer(int post);
// Switches the screen-space texture count; the write position returns to
// the start of that array (the batch is flushed first when it holds any).
void SetVertexBatchTextureCount(int count);
// Every screen-space vertex gets z 0 and rhw 1, the two-texture vertices
// their white specular colour; the batch is emptied.
void PrefillVertexBatch();
// DrawPrimitiveUP calls the batch has made since the count was cleared.
int64_t GetVertexBatchDrawCount();
void ClearVertexBatchDrawCount();
// A shape's colour value split and scaled by the draw brightness, with the
// diffuse colour's alpha (the blend parameter).
uint32_t ShapeColor(uint32_t color);

// The hardware draw paths: 0, or -1 without a device.
int DrawGraphHardware(int x, int y, float xf, float yf, GRAPHHANDLEDATA* graph, int trans, int keepKind,
                      GRAPHHANDLEDATA* blend);
int DrawExtendGraphHardware(int x1, int y1, int x2, int y2, float x1f, float y1f, float x2f, float y2f,
                            GRAPHHANDLEDATA* graph, int trans, int integerFlag, GRAPHHANDLEDATA* blend);
int DrawRotateGraphHardware(int x, int y, float xf, float yf, double scale, double angle, GRAPHHANDLEDATA* graph,
                            int trans, int turn, int integerFlag, GRAPHHANDLEDATA* blend);
// Corners top-left, top-right, bottom-left, bottom-right.
int DrawQuadGraphHardware(const float* xs, const float* ys, GRAPHHANDLEDATA* graph, int trans,
                          GRAPHHANDLEDATA* blend);
int DrawQuadBlendGraphHardware(const int* xs, const int* ys, GRAPHHANDLEDATA* graph, int trans,
                               GRAPHHANDLEDATA* blend);
int DrawQuadPieceHardware(const float* xs, const float* ys, const GRAPHDRAWPIECE* piece, int plain);
int DrawFillBoxHardware(int x1, int y1, int x2, int y2, uint32_t color);
int DrawLineBoxHardware(int x1, int y1, int x2, int y2, uint32_t color);
int DrawPrimitive2DHardware(const void* vertices, int count, D3DPRIMITIVETYPE type, GRAPHHANDLEDATA* graph,
                            int pieceIndex, int trans, int fillUv, int turn, int userStates, int threeD);
// A triangle list of 48-byte 3-D vertices, lit and fogged: through the base
// 3-D vertex shader of the state when base shaders are in use, else the
// fixed-function vertex stage.
int DrawPolygon3DHardware(const VERTEX3D* vertices, int polygonCount, GRAPHHANDLEDATA* graph, int trans);
// 0 when the sub back buffer exists or was made and selected, -1 when it
// cannot be made.
int UseSubBackBuffer();
// Draws an n x m grid of prepared 28-byte vertices as indexed strips.
int DrawVertexGrid(const VERTEX2DTEX* vertices, int columns, int rows);
