/*
 * Collects screen-space quads in VertexBatch's per-format arrays and sends each run to the device
 * in a single DrawPrimitiveUP. A flush happens when the texture count, dimension or primitive type
 * changes, or when the next quad would reach the format's limit. The graph draws apply the draw
 * states first, then per piece select the textures (re-applying blend states when the cache
 * flagged them), compute the corners, clip and append. Free quadrilaterals, user primitives, 3-D
 * polygons and vertex grids flush the batch and draw directly. gDrawCalls counts every device draw
 * made here.
 */
#include "runtime/graphics/vertex_batch.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "runtime/core/startup.h"
#include "runtime/graphics/blend_states.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_forward.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/draw_area.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/draw_states.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/lights.h"
#include "runtime/graphics/mask.h"
#include "runtime/graphics/programmable_stage.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/graphics/state_cache.h"

VERTEXBATCH VertexBatch;

namespace {

// Indexed by CurrentFormat(): 0 to 2 are screen-space with 0, 1 or 2 texture sets, 3 and 4 the 3-D
// formats; kStride and kLimit share the index.
constexpr DWORD kFvf[kVertexFormats] = {0x44, 0x144, 0x2C4, 0x42, 0x142};
constexpr int kStride[kVertexFormats] = {20, 28, 40, 16, 24};
// Each limit fills the 64 KB array, or just under.
constexpr int kLimit[kVertexFormats] = {3225, 2340, 1638, 4096, 2730};
constexpr DWORD kWhiteSpecular = 0xFFFFFFFFu;
constexpr DWORD kPrimitiveFvf = 0x144;
// XYZ, normal, diffuse, specular, two two-float coordinate sets: VERTEX3D.
constexpr DWORD kPolygon3dFvf = 0x2D2;
static_assert(sizeof(VERTEX3D) == 48, "the 3-D vertex is the 48-byte layout of the fixed declaration 0");
constexpr int kPrimitiveStride = 28;
constexpr int kGridSide = 8;
constexpr float kGridInset = 0.001f;
constexpr float kGridBorderLow = 0.000001f;
constexpr float kGridBorderHigh = 0.99999f;
constexpr float kParallelogramTolerance = 1.0f;

// Device draw calls made by this file since ClearVertexBatchDrawCount.
int64_t gDrawCalls = 0;

// Vertices to primitives for DrawPrimitiveUP; other types, such as point lists, get one per
// vertex. Six triangle-list vertices give 2, a strip of four gives 2, and a line strip of one
// vertex gives 0.
int PrimitiveCount(D3DPRIMITIVETYPE type, int count) {
  switch (type) {
    case D3DPT_TRIANGLELIST:
      return count / 3;
    case D3DPT_LINELIST:
      return count / 2;
    case D3DPT_LINESTRIP:
      return count - 1;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
      return count - 2;
    default:
      return count;
  }
}

// 3-D batches fill the single array3d; screen-space batches fill the array of their texture count.
uint8_t* ArrayStart() {
  return VertexBatch.dimension ? VertexBatch.array3d : VertexBatch.arrays[VertexBatch.textureCount];
}

// For example, screen-space with one texture is 1, and 3-D with one texture is 4.
int CurrentFormat() { return VertexBatch.dimension * 3 + VertexBatch.textureCount; }

// Makes room for `vertices` more screen-space triangle-list vertices of the
// given texture count.
void PrepareTriangles(int textureCount, int vertices) {
  // A texture-count change flushes and resets the batch first. The batch then also flushes when it
  // is 3-D, holds another primitive type, or would reach the limit. With one texture, 2334 queued
  // plus 6 reaches 2340 and flushes, so that format never holds more than 2339 vertices.
  if (VertexBatch.textureCount != textureCount) SetVertexBatchTextureCount(textureCount);
  if (VertexBatch.dimension != 0 || VertexBatch.primitiveType != D3DPT_TRIANGLELIST ||
      VertexBatch.count + vertices >= kLimit[CurrentFormat()]) {
    RenderVertexBuffer(0);
  }
  VertexBatch.dimension = 0;
  VertexBatch.primitiveType = D3DPT_TRIANGLELIST;
  // The pointer is set after the dimension is stored, so an empty batch that was last 3-D now
  // writes into the screen-space array.
  if (VertexBatch.count == 0) VertexBatch.write = ArrayStart();
}

// Corner order of a quad: top-left, top-right, bottom-left, bottom-right;
// the two triangles are TL-TR-BL and BR-BL-TR.
constexpr int kQuadOrder[kQuadVertices] = {0, 1, 2, 3, 2, 1};
// Each triangle taken the other way round (TL-BL-TR, BR-TR-BL), which reverses its winding.
constexpr int kQuadOrderSwapped[kQuadVertices] = {0, 2, 1, 3, 1, 2};

// Corners in the order top-left, top-right, bottom-left, bottom-right; u and v are the graphic's
// texture coordinates, bu and bv the blend texture's.
struct QuadCorners {
  float x[4], y[4];
  float u[4], v[4];
  float bu[4], bv[4];
};

// Writes six vertices in place at the batch write pointer. Only position, z, colour and
// coordinates are stored. rhw, and the specular of the two-texture format, stay as
// PrefillVertexBatch left them.
void AddQuad(const QuadCorners& q, int textureCount, uint32_t color, bool swapped = false) {
  PrepareTriangles(textureCount, kQuadVertices);
  const int* order = swapped ? kQuadOrderSwapped : kQuadOrder;
  const float z = DrawSettings.drawZ;
  for (int i = 0; i < kQuadVertices; ++i) {
    const int c = order[i];
    const bool colored = i == 0 || i == 3;
    if (textureCount == 0) {
      auto* v = reinterpret_cast<VERTEX2DCOLOR*>(VertexBatch.write);
      v->x = q.x[c];
      v->y = q.y[c];
      v->z = z;
      if (colored) v->color = color;
    } else if (textureCount == 1) {
      auto* v = reinterpret_cast<VERTEX2DTEX*>(VertexBatch.write);
      v->x = q.x[c];
      v->y = q.y[c];
      v->z = z;
      if (colored) v->color = color;
      v->u = q.u[c];
      v->v = q.v[c];
    } else {
      auto* v = reinterpret_cast<VERTEX2DBLEND*>(VertexBatch.write);
      v->x = q.x[c];
      v->y = q.y[c];
      v->z = z;
      if (colored) v->color = color;
      // The first coordinate set carries the blend texture, the second the graphic's own.
      v->u1 = q.bu[c];
      v->v1 = q.bv[c];
      v->u2 = q.u[c];
      v->v2 = q.v[c];
    }
    // The texture count can index the stride directly because PrepareTriangles made the batch
    // screen-space.
    VertexBatch.write += kStride[textureCount];
  }
  VertexBatch.count += kQuadVertices;
}

// Selects a piece's texture (and the blend piece's) and re-applies the
// blend states when that changed anything.
void SelectPieceTextures(const GRAPHDRAWPIECE& piece, const GRAPHDRAWPIECE* blendPiece) {
  SetDrawTexture(piece.texture->texture);
  if (blendPiece != nullptr) {
    SetBlendTexture(blendPiece->texture->texture, blendPiece->texture->textureWidth,
                    blendPiece->texture->textureHeight);
  }
  if (StateCache.blendStatesDirty || StateCache.texturesDirty) ApplyBlendStates(1, nullptr, 0);
}

// Gives no blend piece when there is no blend graph, the blend graph is software, or it has no
// pieces. With equal piece counts, piece i pairs with blend piece i; otherwise every piece uses
// blend piece 0.
const GRAPHDRAWPIECE* BlendPieceFor(const GRAPHHANDLEDATA* graph, const GRAPHHANDLEDATA* blend, int index) {
  if (blend == nullptr || blend->orig->request.software || blend->pieceCount < 1) return nullptr;
  return &blend->pieces[blend->pieceCount == graph->pieceCount ? index : 0];
}

// Blend-texture coordinates of graphic-local positions.
void BlendCoords(QuadCorners* q, const GRAPHDRAWPIECE* bp, const float* localX, const float* localY) {
  if (bp == nullptr) return;
  const float tw = static_cast<float>(bp->texture->textureWidth);
  const float th = static_cast<float>(bp->texture->textureHeight);
  for (int c = 0; c < 4; ++c) {
    q->bu[c] = (localX[c] - static_cast<float>(bp->destX - bp->srcX)) / tw;
    q->bv[c] = (localY[c] - static_cast<float>(bp->destY - bp->srcY)) / th;
  }
}

// Clamps an axis-aligned quad to a rectangle, moving the texture
// coordinates with the cut; false when nothing is left.
bool ClipQuad(QuadCorners* q, float left, float top, float right, float bottom) {
  // Keep the corners ordered left to right and top to bottom on screen.
  auto swapColumns = [q]() {
    const int pairs[2][2] = {{0, 1}, {2, 3}};
    for (const auto& p : pairs) {
      std::swap(q->x[p[0]], q->x[p[1]]);
      std::swap(q->u[p[0]], q->u[p[1]]);
      std::swap(q->v[p[0]], q->v[p[1]]);
      std::swap(q->bu[p[0]], q->bu[p[1]]);
      std::swap(q->bv[p[0]], q->bv[p[1]]);
    }
  };
  auto swapRows = [q]() {
    const int pairs[2][2] = {{0, 2}, {1, 3}};
    for (const auto& p : pairs) {
      std::swap(q->y[p[0]], q->y[p[1]]);
      std::swap(q->u[p[0]], q->u[p[1]]);
      std::swap(q->v[p[0]], q->v[p[1]]);
      std::swap(q->bu[p[0]], q->bu[p[1]]);
      std::swap(q->bv[p[0]], q->bv[p[1]]);
    }
  };
  if (q->x[0] > q->x[1]) swapColumns();
  if (q->y[0] > q->y[2]) swapRows();
  const float width = q->x[1] - q->x[0];
  const float height = q->y[2] - q->y[0];
  // A zero-size or degenerate quad draws nothing.
  if (width <= 0.0f || height <= 0.0f) return false;
  // Per unit of x, u (and the blend u) change by these.
  const float du = (q->u[1] - q->u[0]) / width;
  const float dbu = (q->bu[1] - q->bu[0]) / width;
  const float dv = (q->v[2] - q->v[0]) / height;
  const float dbv = (q->bv[2] - q->bv[0]) / height;
  // Coordinates move linearly with the cut: x from 0 to 100 with u from 0 to 1, cut at left 25,
  // gives du 0.01 and u[0] 0.25.
  if (q->x[0] < left) {
    const float d = left - q->x[0];
    q->x[0] = q->x[2] = left;
    q->u[0] = q->u[2] = q->u[0] + d * du;
    q->bu[0] = q->bu[2] = q->bu[0] + d * dbu;
  }
  if (q->x[1] > right) {
    const float d = q->x[1] - right;
    q->x[1] = q->x[3] = right;
    q->u[1] = q->u[3] = q->u[1] - d * du;
    q->bu[1] = q->bu[3] = q->bu[1] - d * dbu;
  }
  if (q->y[0] < top) {
    const float d = top - q->y[0];
    q->y[0] = q->y[1] = top;
    q->v[0] = q->v[1] = q->v[0] + d * dv;
    q->bv[0] = q->bv[1] = q->bv[0] + d * dbv;
  }
  if (q->y[2] > bottom) {
    const float d = q->y[2] - bottom;
    q->y[2] = q->y[3] = bottom;
    q->v[2] = q->v[3] = q->v[2] - d * dv;
    q->bv[2] = q->bv[3] = q->bv[2] - d * dbv;
  }
  // A quad wholly outside fails here: one left of the area gets x[0] raised to left, past its
  // x[1].
  return q->x[0] < q->x[1] && q->y[0] < q->y[2];
}


// An untextured rectangle in format 0; its texture coordinates are unused zeros.
void AddColorRect(float x1, float y1, float x2, float y2, uint32_t color) {
  QuadCorners q = {};
  q.x[0] = q.x[2] = x1;
  q.x[1] = q.x[3] = x2;
  q.y[0] = q.y[1] = y1;
  q.y[2] = q.y[3] = y2;
  AddQuad(q, 0, color);
}

int TextureCountFor(const GRAPHDRAWPIECE* blendPiece) { return blendPiece != nullptr ? 2 : 1; }

// Each piece corner holds graphic-local x, y and texture u, v; callers turn the local position
// into a screen position.
void PieceCorners(QuadCorners* q, const GRAPHDRAWPIECE& p, float* localX, float* localY) {
  for (int c = 0; c < 4; ++c) {
    localX[c] = p.corners[c][0];
    localY[c] = p.corners[c][1];
    q->u[c] = p.corners[c][2];
    q->v[c] = p.corners[c][3];
  }
}

// Where a point of the graphic (fractions fx, fy of its width and height)
// lands on the quadrilateral of corners top-left, top-right, bottom-left,
// bottom-right: by the affine map of the triangle it lies in, the one on the
// top-left corner and its two edges or the one on the bottom-right corner,
// as the quadrilateral's two triangles draw it. The two maps meet on the
// diagonal, so the pieces of a graphic join without gaps.
void PlaceInQuad(const int* xs, const int* ys, float fx, float fy, float* x, float* y) {
  // The fx + fy test picks the triangle. The four corners map exactly: (1, 0) gives corner 1 from
  // the first branch, and (1, 1) gives corner 3 from the second.
  if (fx + fy <= 1.0f) {
    *x = static_cast<float>(xs[0]) + static_cast<float>(xs[1] - xs[0]) * fx + static_cast<float>(xs[2] - xs[0]) * fy;
    *y = static_cast<float>(ys[0]) + static_cast<float>(ys[1] - ys[0]) * fx + static_cast<float>(ys[2] - ys[0]) * fy;
  } else {
    const float gx = 1.0f - fx;
    const float gy = 1.0f - fy;
    *x = static_cast<float>(xs[3]) + static_cast<float>(xs[2] - xs[3]) * gx + static_cast<float>(xs[1] - xs[3]) * gy;
    *y = static_cast<float>(ys[3]) + static_cast<float>(ys[2] - ys[3]) * gx + static_cast<float>(ys[1] - ys[3]) * gy;
  }
}

}  // namespace

// Scales each channel by the diffuse colour's channel over 255 and takes the diffuse alpha. Red
// 200 under diffuse red 128 gives 200 * 128 / 255 = 100 in integer division.
uint32_t ShapeColor(uint32_t color) {
  int red = 0;
  int green = 0;
  int blue = 0;
  GetColorRGB(color, &red, &green, &blue);
  const uint32_t diffuse = DrawSettings.diffuseColor;
  red = red * static_cast<int>((diffuse >> 16) & 0xFF) / 255;
  green = green * static_cast<int>((diffuse >> 8) & 0xFF) / 255;
  blue = blue * static_cast<int>(diffuse & 0xFF) / 255;
  return (diffuse & 0xFF000000u) | (static_cast<uint32_t>(red) << 16) | (static_cast<uint32_t>(green) << 8) |
         static_cast<uint32_t>(blue);
}

// These accessors do no range check; the index must be below kVertexFormats.
DWORD GetVertexBatchFvf(int index) { return kFvf[index]; }
int GetVertexBatchStride(int index) { return kStride[index]; }
int GetVertexBatchLimit(int index) { return kLimit[index]; }
int64_t GetVertexBatchDrawCount() { return gDrawCalls; }
void ClearVertexBatchDrawCount() { gDrawCalls = 0; }

// The work runs through ForwardToMainThread. An invalid device returns -1 with the queue
// untouched. When the end-request flag or skipDrawing is set, the queued vertices are dropped
// without a draw, since the count is reset either way.
int RenderVertexBuffer(int post) {
  return ForwardToMainThread(post, [] {
    if (!IsD3DDeviceValid()) return -1;
    if (VertexBatch.count > 0 && !GetEndRequestFlag()) {
      BeginSceneIfNeeded();
      const int format = CurrentFormat();
      if (!VertexBatch.skipDrawing) {
        SetFvfCached(kFvf[format]);
        Direct3DDevice9_DrawPrimitiveUP(VertexBatch.primitiveType,
                                        PrimitiveCount(VertexBatch.primitiveType, VertexBatch.count), ArrayStart(),
                                        kStride[format]);
        ++gDrawCalls;
      }
    }
    VertexBatch.count = 0;
    VertexBatch.write = ArrayStart();
    return 0;
  });
}

// The arrays differ per texture count, so queued vertices are flushed first. They are dropped, not
// carried over, if that flush fails.
void SetVertexBatchTextureCount(int count) {
  if (VertexBatch.textureCount == count) return;
  if (VertexBatch.count > 0) RenderVertexBuffer(0);
  VertexBatch.textureCount = count;
  VertexBatch.count = 0;
  VertexBatch.write = ArrayStart();
}

// Writes z 0 and rhw 1 into every slot of the three screen-space arrays, and white specular into
// the two-texture one. AddQuad never writes these fields, so it relies on this having run.
void PrefillVertexBatch() {
  for (int f = 0; f < 3; ++f) {
    for (int i = 0; i < kLimit[f]; ++i) {
      auto* v = reinterpret_cast<float*>(VertexBatch.arrays[f] + i * kStride[f]);
      v[2] = 0.0f;
      v[3] = 1.0f;
      if (f == 2) reinterpret_cast<VERTEX2DBLEND*>(v)->specular = kWhiteSpecular;
    }
  }
  VertexBatch.count = 0;
  VertexBatch.dimension = 0;
  VertexBatch.primitiveType = D3DPT_TRIANGLELIST;
  VertexBatch.write = ArrayStart();
}

int DrawGraphHardware(int x, int y, float xf, float yf, GRAPHHANDLEDATA* graph, int trans, int keepKind,
                      GRAPHHANDLEDATA* blend) {
  if (!IsD3DDeviceValid()) return -1;
  BeginSceneIfNeeded();
  ApplyDrawStates(graph->orig, graph->pieces[0].texture->texture,
                  (trans ? kDrawTransparent : 0) | (keepKind ? kDrawKeepTransparencyKind : 0));
  const uint32_t color = DrawSettings.diffuseColor;
  const RECT& a = DrawArea.area;
  // A graphic wholly inside the draw area skips clipping piece by piece.
  const bool inside = x >= a.left && y >= a.top && x + graph->width <= a.right && y + graph->height <= a.bottom;
  // Half a pixel back, so texel centres fall on pixel centres under Direct3D 9's pixel addressing.
  const float px = xf - 0.5f;
  const float py = yf - 0.5f;
  for (int i = 0; i < graph->pieceCount; ++i) {
    const GRAPHDRAWPIECE& p = graph->pieces[i];
    const GRAPHDRAWPIECE* bp = BlendPieceFor(graph, blend, i);
    SelectPieceTextures(p, bp);
    QuadCorners q = {};
    float localX[4];
    float localY[4];
    PieceCorners(&q, p, localX, localY);
    BlendCoords(&q, bp, localX, localY);
    for (int c = 0; c < 4; ++c) {
      q.x[c] = px + localX[c];
      q.y[c] = py + localY[c];
    }
    if (!inside && !ClipQuad(&q, DrawArea.areaF[0], DrawArea.areaF[1], DrawArea.areaF[2], DrawArea.areaF[3])) {
      continue;
    }
    AddQuad(q, TextureCountFor(bp), color);
  }
  return 0;
}

int DrawExtendGraphHardware(int x1, int y1, int x2, int y2, float x1f, float y1f, float x2f, float y2f,
                            GRAPHHANDLEDATA* graph, int trans, int integerFlag, GRAPHHANDLEDATA* blend) {
  if (!IsD3DDeviceValid()) return -1;
  // A zero-width or zero-height destination is refused.
  if (x1f == x2f || y1f == y2f) return -1;
  BeginSceneIfNeeded();
  const int flags = (trans ? kDrawTransparent : 0) |
                    (integerFlag && DrawSettings.drawMode != 1 ? kDrawKeepTransparencyKind : 0);
  ApplyDrawStates(graph->orig, graph->pieces[0].texture->texture, flags);
  const uint32_t color = DrawSettings.diffuseColor;
  // Scale per local unit: a graphic 100 wide drawn from 10 to 210 gives sx 2; reversed ends give a
  // negative scale and a mirrored image.
  const float sx = (x2f - x1f) / static_cast<float>(graph->width);
  const float sy = (y2f - y1f) / static_cast<float>(graph->height);
  const RECT& a = DrawArea.area;
  const int left = x1 < x2 ? x1 : x2;
  const int right = x1 < x2 ? x2 : x1;
  const int top = y1 < y2 ? y1 : y2;
  const int bottom = y1 < y2 ? y2 : y1;
  const bool inside = left >= a.left && top >= a.top && right <= a.right && bottom <= a.bottom;
  for (int i = 0; i < graph->pieceCount; ++i) {
    const GRAPHDRAWPIECE& p = graph->pieces[i];
    const GRAPHDRAWPIECE* bp = BlendPieceFor(graph, blend, i);
    SelectPieceTextures(p, bp);
    QuadCorners q = {};
    float localX[4];
    float localY[4];
    PieceCorners(&q, p, localX, localY);
    BlendCoords(&q, bp, localX, localY);
    for (int c = 0; c < 4; ++c) {
      q.x[c] = x1f + localX[c] * sx - 0.5f;
      q.y[c] = y1f + localY[c] * sy - 0.5f;
    }
    // The clip rectangle takes the same half-pixel shift as the vertices.
    if (!inside && !ClipQuad(&q, DrawArea.areaF[0] - 0.5f, DrawArea.areaF[1] - 0.5f, DrawArea.areaF[2] - 0.5f,
                             DrawArea.areaF[3] - 0.5f)) {
      continue;
    }
    AddQuad(q, TextureCountFor(bp), color);
  }
  return 0;
}

int DrawRotateGraphHardware(int x, int y, float xf, float yf, double scale, double angle, GRAPHHANDLEDATA* graph,
                            int trans, int turn, int integerFlag, GRAPHHANDLEDATA* blend) {
  if (!IsD3DDeviceValid()) return -1;
  BeginSceneIfNeeded();
  ApplyDrawStates(graph->orig, graph->pieces[0].texture->texture, trans ? kDrawTransparent : 0);
  const uint32_t color = DrawSettings.diffuseColor;
  const int w = graph->width;
  const int h = graph->height;
  float halfW = static_cast<float>(w) / 2.0f;
  float halfH = static_cast<float>(h) / 2.0f;
  float cx = xf;
  float cy = yf;
  const bool fractional = xf - static_cast<float>(x) >= 0.00001f || xf - static_cast<float>(x) <= -0.00001f ||
                          yf - static_cast<float>(y) >= 0.00001f || yf - static_cast<float>(y) <= -0.00001f;
  // Fractional positions under an integer flag or draw mode 0 keep the exact centre.
  if (!integerFlag && DrawSettings.drawMode != 0) {
    cx -= 0.5f;
    cy -= 0.5f;
  } else if (!fractional) {
    // Width 4 at x 10 gives cx 9.5 and corners at 7.5 and 11.5, covering pixels 8 to 11. Width 3
    // gives cx 10 and corners 8.5 to 11.5, centred on pixel 10.
    if (scale == 1.0) {
      const bool evenW = w % 2 == 0;
      const bool evenH = h % 2 == 0;
      // An even side centres between pixels, an odd one on a pixel.
      if (evenW) cx -= 0.5f;
      if (evenH) cy -= 0.5f;
      if (evenW) halfW = static_cast<float>(w / 2);
      if (evenH) halfH = static_cast<float>(h / 2);
    } else {
      cx -= 0.5f;
      cy -= 0.5f;
    }
  }
  const double sinA = angle != 0.0 ? std::sin(angle) : 0.0;
  const double cosA = angle != 0.0 ? std::cos(angle) : 1.0;
  // Near a right angle an odd-sized graphic at a whole position keeps its
  // corners on pixel edges.
  bool snap = false;
  // Snaps when the angle is within kSnapRange radians of a whole number of quarter turns. Angle
  // 1.58 gives turns 1.0059 and an offset of about 0.0092, so it snaps.
  if (integerFlag && !fractional && scale == 1.0 && (w % 2 != 0 || h % 2 != 0)) {
    constexpr double kSnapRange = 0.0698132;
    constexpr double kQuarter = 1.5707963267948966;
    const double turns = angle / kQuarter;
    // Rounds half away from zero through the integer cast.
    const double nearest = static_cast<double>(static_cast<long long>(turns + (turns >= 0 ? 0.5 : -0.5)));
    snap = std::fabs((turns - nearest) * kQuarter) <= kSnapRange;
  }
  // Mirroring negates the offset from the centre before rotation, flipping the graphic
  // horizontally about its centre.
  const float mirror = turn ? -1.0f : 1.0f;
  for (int i = 0; i < graph->pieceCount; ++i) {
    const GRAPHDRAWPIECE& p = graph->pieces[i];
    const GRAPHDRAWPIECE* bp = BlendPieceFor(graph, blend, i);
    SelectPieceTextures(p, bp);
    QuadCorners q = {};
    float localX[4];
    float localY[4];
    PieceCorners(&q, p, localX, localY);
    BlendCoords(&q, bp, localX, localY);
    for (int c = 0; c < 4; ++c) {
      const double ox = (localX[c] - halfW) * mirror * scale;
      const double oy = (localY[c] - halfH) * scale;
      double rx = ox * cosA - oy * sinA + cx;
      double ry = ox * sinA + oy * cosA + cy;
      if (snap) {
        // Onto the nearest pixel edge (x.5 in these coordinates) when close.
        const double ex = std::floor(rx) + 0.5;
        const double ey = std::floor(ry) + 0.5;
        if (std::fabs(rx - ex) < 0.01) rx = ex;
        if (std::fabs(ry - ey) < 0.01) ry = ey;
      }
      q.x[c] = static_cast<float>(rx);
      q.y[c] = static_cast<float>(ry);
    }
    // Rotated quads are not clipped; the device clips them.
    AddQuad(q, TextureCountFor(bp), color);
  }
  return 0;
}

// Neither begins a scene nor applies draw states; the caller must have done both. Edges count as
// parallel when opposite edges differ by under one pixel in each component, and plain forces the
// two-triangle path.
int DrawQuadPieceHardware(const float* xs, const float* ys, const GRAPHDRAWPIECE* piece, int plain) {
  if (!IsD3DDeviceValid()) return -1;
  SelectPieceTextures(*piece, nullptr);
  const uint32_t color = DrawSettings.diffuseColor;
  auto near = [](float a, float b) { return a - b < kParallelogramTolerance && b - a < kParallelogramTolerance; };
  const bool parallelogram = plain || (near(xs[1] - xs[0], xs[3] - xs[2]) && near(ys[1] - ys[0], ys[3] - ys[2]) &&
                                       near(xs[2] - xs[0], xs[3] - xs[1]) && near(ys[2] - ys[0], ys[3] - ys[1]));
  if (parallelogram) {
    QuadCorners q = {};
    for (int c = 0; c < 4; ++c) {
      q.x[c] = xs[c];
      q.y[c] = ys[c];
      q.u[c] = piece->corners[c][2];
      q.v[c] = piece->corners[c][3];
    }
    // Cross products of the two default triangles. When both are non-positive, as in a mirrored
    // quad, the swapped order draws them with the other winding.
    const float cross1 = (xs[1] - xs[0]) * (ys[2] - ys[0]) - (ys[1] - ys[0]) * (xs[2] - xs[0]);
    const float cross2 = (xs[2] - xs[3]) * (ys[1] - ys[3]) - (ys[2] - ys[3]) * (xs[1] - xs[3]);
    AddQuad(q, 1, color, cross1 <= 0.0f && cross2 <= 0.0f);
    return 0;
  }
  // Any other quadrilateral: an 8 x 8 grid of vertices.
  const GRAPHTEXTURE& t = *piece->texture;
  float u0 = piece->corners[0][2];
  float u1 = piece->corners[1][2];
  float v0 = piece->corners[0][3];
  float v1 = piece->corners[2][3];
  // Coordinates are pulled inward by a thousandth of a texel, except ones at the texture's 0 or 1
  // edge. For a 256-wide texture the pull is about 0.0000039.
  if (u0 >= kGridBorderLow) u0 += kGridInset / static_cast<float>(t.textureWidth);
  if (u1 <= kGridBorderHigh) u1 -= kGridInset / static_cast<float>(t.textureWidth);
  if (v0 >= kGridBorderLow) v0 += kGridInset / static_cast<float>(t.textureHeight);
  if (v1 <= kGridBorderHigh) v1 -= kGridInset / static_cast<float>(t.textureHeight);
  VERTEX2DTEX grid[kGridSide * kGridSide];
  const float cells = static_cast<float>(kGridSide - 1);
  // Row r lies at r / 7 between the top and bottom edges, and column c at c / 7 along that row.
  // Texture coordinates are linear in both, so they assume axis-aligned piece coordinates.
  for (int r = 0; r < kGridSide; ++r) {
    const float fr = static_cast<float>(r) / cells;
    const float lx = xs[0] + (xs[2] - xs[0]) * fr;
    const float ly = ys[0] + (ys[2] - ys[0]) * fr;
    const float rx = xs[1] + (xs[3] - xs[1]) * fr;
    const float ry = ys[1] + (ys[3] - ys[1]) * fr;
    for (int c = 0; c < kGridSide; ++c) {
      const float fc = static_cast<float>(c) / cells;
      VERTEX2DTEX& v = grid[r * kGridSide + c];
      v.x = lx + (rx - lx) * fc;
      v.y = ly + (ry - ly) * fc;
      v.z = DrawSettings.drawZ;
      v.rhw = 1.0f;
      v.color = color;
      v.u = u0 + (u1 - u0) * fc;
      v.v = v0 + (v1 - v0) * fr;
    }
  }
  return DrawVertexGrid(grid, kGridSide, kGridSide);
}

int DrawQuadGraphHardware(const float* xs, const float* ys, GRAPHHANDLEDATA* graph, int trans,
                          GRAPHHANDLEDATA* blend) {
  if (!IsD3DDeviceValid()) return -1;
  // With a blend graph, the corners are truncated toward zero and the integer path draws; that
  // path never calls back here with a blend, so there is no cycle.
  if (blend != nullptr) {
    int ix[4];
    int iy[4];
    for (int c = 0; c < 4; ++c) {
      ix[c] = static_cast<int>(xs[c]);
      iy[c] = static_cast<int>(ys[c]);
    }
    return DrawQuadBlendGraphHardware(ix, iy, graph, trans, blend);
  }
  BeginSceneIfNeeded();
  ApplyDrawStates(graph->orig, graph->pieces[0].texture->texture, trans ? kDrawTransparent : 0);
  // A single piece gives its corners directly. With more pieces, each piece corner is placed by
  // bilinear interpolation and may itself be drawn as a grid.
  if (graph->pieceCount == 1) return DrawQuadPieceHardware(xs, ys, &graph->pieces[0], 0);
  const float w = static_cast<float>(graph->width);
  const float h = static_cast<float>(graph->height);
  for (int i = 0; i < graph->pieceCount; ++i) {
    const GRAPHDRAWPIECE& p = graph->pieces[i];
    float px[4];
    float py[4];
    for (int c = 0; c < 4; ++c) {
      // Bilinear position of the piece corner inside the quadrilateral.
      const float fx = p.corners[c][0] / w;
      const float fy = p.corners[c][1] / h;
      const float lx = xs[0] + (xs[2] - xs[0]) * fy;
      const float ly = ys[0] + (ys[2] - ys[0]) * fy;
      const float rx = xs[1] + (xs[3] - xs[1]) * fy;
      const float ry = ys[1] + (ys[3] - ys[1]) * fy;
      px[c] = lx + (rx - lx) * fx;
      py[c] = ly + (ry - ly) * fx;
    }
    DrawQuadPieceHardware(px, py, &p, 0);
  }
  return 0;
}

int DrawQuadBlendGraphHardware(const int* xs, const int* ys, GRAPHHANDLEDATA* graph, int trans,
                               GRAPHHANDLEDATA* blend) {
  if (!IsD3DDeviceValid()) return -1;
  // An axis-aligned integer rectangle becomes an extended draw from corner 0 to corner 3.
  if (xs[0] == xs[2] && xs[1] == xs[3] && ys[0] == ys[1] && ys[2] == ys[3]) {
    return DrawExtendGraphHardware(xs[0], ys[0], xs[3], ys[3], static_cast<float>(xs[0]), static_cast<float>(ys[0]),
                                   static_cast<float>(xs[3]), static_cast<float>(ys[3]), graph, trans, 1, blend);
  }
  // Without a blend graph or an active mask, the float path draws, and may use the grid.
  if (blend == nullptr && !IsMaskDrawActive()) {
    float fx[4];
    float fy[4];
    for (int c = 0; c < 4; ++c) {
      fx[c] = static_cast<float>(xs[c]);
      fy[c] = static_cast<float>(ys[c]);
    }
    return DrawQuadGraphHardware(fx, fy, graph, trans, nullptr);
  }
  // Each piece draws immediately, so queued quads go first.
  RenderVertexBuffer(0);
  BeginSceneIfNeeded();
  ApplyDrawStates(graph->orig, graph->pieces[0].texture->texture,
                  (trans ? kDrawTransparent : 0) | kDrawKeepTransparencyKind);
  const uint32_t color = DrawSettings.diffuseColor;
  const float w = static_cast<float>(graph->width);
  const float h = static_cast<float>(graph->height);
  for (int i = 0; i < graph->pieceCount; ++i) {
    const GRAPHDRAWPIECE& p = graph->pieces[i];
    const GRAPHDRAWPIECE* bp = BlendPieceFor(graph, blend, i);
    SelectPieceTextures(p, bp);
    QuadCorners q = {};
    float localX[4];
    float localY[4];
    PieceCorners(&q, p, localX, localY);
    BlendCoords(&q, bp, localX, localY);
    for (int c = 0; c < 4; ++c) {
      PlaceInQuad(xs, ys, localX[c] / w, localY[c] / h, &q.x[c], &q.y[c]);
      q.x[c] -= 0.5f;
      q.y[c] -= 0.5f;
    }
    // Drawn at once as a strip of four (top-left, top-right, bottom-left,
    // bottom-right), wound as the other quads are: a strip that would turn
    // clockwise takes its second and third corners the other way round.
    const float cross = (q.x[1] - q.x[0]) * (q.y[2] - q.y[0]) - (q.y[1] - q.y[0]) * (q.x[2] - q.x[0]);
    const int order[4] = {0, cross <= 0.0f ? 2 : 1, cross <= 0.0f ? 1 : 2, 3};
    if (bp != nullptr) {
      VERTEX2DBLEND v[4];
      for (int i = 0; i < 4; ++i) {
        const int c = order[i];
        // Specular is written here because these vertices are built on the stack, not taken from
        // the prefilled arrays.
        v[i] = VERTEX2DBLEND{q.x[c], q.y[c], DrawSettings.drawZ, 1.0f, color, kWhiteSpecular,
                             q.bu[c], q.bv[c], q.u[c], q.v[c]};
      }
      SetFvfCached(kFvf[2]);
      Direct3DDevice9_DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, kStride[2]);
    } else {
      VERTEX2DTEX v[4];
      for (int i = 0; i < 4; ++i) {
        const int c = order[i];
        v[i] = VERTEX2DTEX{q.x[c], q.y[c], DrawSettings.drawZ, 1.0f, color, q.u[c], q.v[c]};
      }
      DrawQuadPrepared(v);
    }
    // One count per piece, whichever of the two paths drew it.
    ++gDrawCalls;
  }
  return 0;
}

int DrawFillBoxHardware(int x1, int y1, int x2, int y2, uint32_t color) {
  if (!IsD3DDeviceValid()) return -1;
  // Corners are put in order first, so (10, 10)-(5, 20) becomes left 5, right 10. An empty clipped
  // rectangle draws nothing and still returns 0.
  RECT r = {x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
  ClipRect(&r, &DrawArea.area);
  if (r.left == r.right || r.top == r.bottom) return 0;
  BeginSceneIfNeeded();
  ApplyDrawStates(nullptr, nullptr, kDrawColorModulate);
  AddColorRect(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
               static_cast<float>(r.bottom), ShapeColor(color));
  return 0;
}

int DrawLineBoxHardware(int x1, int y1, int x2, int y2, uint32_t color) {
  if (!IsD3DDeviceValid()) return -1;
  BeginSceneIfNeeded();
  ApplyDrawStates(nullptr, nullptr, kDrawColorModulate);
  const uint32_t c = ShapeColor(color);
  // Makes room for the whole outline before the four rectangles go in.
  PrepareTriangles(0, kLineBoxVertices);
  const float l = static_cast<float>(x1);
  const float t = static_cast<float>(y1);
  const float r = static_cast<float>(x2);
  const float b = static_cast<float>(y2);
  // Four one-pixel strips that don't overlap. For (10, 10)-(20, 20): the top row is 10 to 20, the
  // right column and left column run from 11 down to 20, and the bottom row is 11 to 19.
  AddColorRect(l, t, r, t + 1.0f, c);
  AddColorRect(r - 1.0f, t + 1.0f, r, b, c);
  AddColorRect(l, t + 1.0f, l + 1.0f, b, c);
  AddColorRect(l + 1.0f, b - 1.0f, r - 1.0f, b, c);
  return 0;
}

int DrawPrimitive2DHardware(const void* vertices, int count, D3DPRIMITIVETYPE type, GRAPHHANDLEDATA* graph,
                            int pieceIndex, int trans, int fillUv, int turn, int userStates, int threeD) {
  if (!IsD3DDeviceValid()) return -1;
  RenderVertexBuffer(0);
  // With no scene begun, the remembered draw-state arguments are forgotten before the states are
  // applied.
  if (!D3DLayer.sceneBegun) ForgetLastDrawStateArgs();
  BeginSceneIfNeeded();
  // User primitives draw with the one-texture format, so any blend texture is cleared.
  SetBlendTexture(nullptr, 0, 0);
  IDirect3DBaseTexture9* texture = nullptr;
  if (graph != nullptr && pieceIndex >= 0 && pieceIndex < graph->pieceCount) {
    texture = graph->pieces[pieceIndex].texture->texture;
  }
  int flags = trans ? kDrawTransparent : 0;
  if (userStates) {
    flags |= kDrawUserAddress;
  } else {
    flags |= 0x5078 | (threeD ? 0x880 : 0);
  }
  ApplyDrawStates(graph != nullptr ? graph->orig : nullptr, texture, flags);
  // Rewrites u and v in the caller's array, using piece 0, for each full group of six vertices;
  // trailing vertices are left as given. Odd corners (1, 3) take the right-hand u, and turn swaps
  // left and right for a mirrored image.
  if (fillUv && graph != nullptr && graph->pieceCount > 0) {
    auto* v = static_cast<VERTEX2DTEX*>(const_cast<void*>(vertices));
    const GRAPHDRAWPIECE& p = graph->pieces[0];
    const float uLeft = turn ? p.corners[1][2] : p.corners[0][2];
    const float uRight = turn ? p.corners[0][2] : p.corners[1][2];
    // Each group of six vertices is one quad in the batch's corner order.
    static constexpr int kCorner[kQuadVertices] = {0, 1, 2, 3, 2, 1};
    for (int i = 0; i + kQuadVertices <= count; i += kQuadVertices) {
      for (int k = 0; k < kQuadVertices; ++k) {
        const int c = kCorner[k];
        v[i + k].u = (c & 1) ? uRight : uLeft;
        v[i + k].v = p.corners[c][3];
      }
    }
  }
  const int primitives = PrimitiveCount(type, count);
  // Too few vertices for one primitive returns 0 without a draw.
  if (primitives <= 0) return 0;
  SetFvfCached(kPrimitiveFvf);
  Direct3DDevice9_DrawPrimitiveUP(type, static_cast<UINT>(primitives), vertices, kPrimitiveStride);
  ++gDrawCalls;
  return 0;
}

// polygonCount is the number of triangles, so the array holds three vertices for each.
int DrawPolygon3DHardware(const VERTEX3D* vertices, int polygonCount, GRAPHHANDLEDATA* graph, int trans) {
  if (!IsD3DDeviceValid()) return -1;
  RenderVertexBuffer(0);
  if (!D3DLayer.sceneBegun) ForgetLastDrawStateArgs();
  BeginSceneIfNeeded();
  SetBlendTexture(nullptr, 0, 0);
  IDirect3DBaseTexture9* texture = graph != nullptr && graph->pieceCount > 0 ? graph->pieces[0].texture->texture : nullptr;
  // The texture is modulated by the lit colour; the vertex shader is chosen
  // below, once the draw's lighting, fog and specular states are known.
  const ProgrammableStage& stage = RuntimeProgrammableStage();
  const bool base = stage.baseInUse() != 0;
  int flags = (trans ? kDrawTransparent : 0) | kDrawGouraud | kDrawColorModulate | kDrawAlphaModulate | kDrawUserFog |
              kDrawLighting | kDrawSpecular | kDraw3dZ | kDrawUserAddress | kDrawUserCull;
  // With the base stage in use, ApplyDrawStates leaves the shaders alone so the 3-D vertex shader
  // below can be set. That shader needs declaration 0 as well; if either is missing, fixed
  // function with kPolygon3dFvf draws.
  if (base) flags |= kDrawKeepShaders;
  ApplyDrawStates(graph != nullptr ? graph->orig : nullptr, texture, flags);
  IDirect3DVertexShader9* shader = base ? stage.polygon3dVertexShader() : nullptr;
  IDirect3DVertexDeclaration9* declaration = stage.fixedVertexDeclaration(0);
  if (shader != nullptr && declaration != nullptr) {
    // The lighting constants are written before the shader goes on the device.
    WriteLightingShaderConstants();
    SetVertexShaderCached(shader);
    SetVertexDeclarationCached(declaration);
  } else {
    SetVertexShaderCached(nullptr);
    SetFvfCached(kPolygon3dFvf);
  }
  Direct3DDevice9_DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(polygonCount), vertices, sizeof(VERTEX3D));
  ++gDrawCalls;
  return 0;
}

int UseSubBackBuffer() {
  // Does nothing when the sub back buffer already exists. A failed creation returns -1 after the
  // scene has already ended.
  if (GetSubBackBuffer() != nullptr) return 0;
  RenderVertexBuffer(0);
  EndSceneIfBegun();
  if (CreateSubBackBuffer() != 0) return -1;
  // The sub buffer starts as a copy of the back buffer's current image.
  Direct3DDevice9_StretchRect(GetBackBufferSurface(), nullptr, GetSubBackBuffer(), nullptr, D3DTEXF_NONE);
  // The force flag makes the cache write the render target whatever it last recorded, and is
  // cleared at once.
  SetStateForceFlag(1);
  SetRenderTargetCached(GetSubBackBuffer(), 0);
  SetStateForceFlag(0);
  return 0;
}

int DrawVertexGrid(const VERTEX2DTEX* vertices, int columns, int rows) {
  // Grids run from 2 to kGridSide in each direction, so the index array always fits.
  if (!IsD3DDeviceValid() || columns < 2 || rows < 2 || columns > kGridSide || rows > kGridSide) return -1;
  RenderVertexBuffer(0);
  BeginSceneIfNeeded();
  // One strip over every row pair, joined by repeated indices.
  uint16_t indices[(kGridSide * 2 + 2) * kGridSide];
  int n = 0;
  // Each row pair adds two indices per column. The repeats at row ends join pairs with zero-area
  // triangles. An 8 by 8 grid gives 7 * 16 + 12 = 124 indices and 122 triangles, and a 2 by 2 grid
  // gives 4 indices and 2 triangles.
  for (int r = 0; r + 1 < rows; ++r) {
    if (r > 0) indices[n++] = static_cast<uint16_t>(r * columns);
    for (int c = 0; c < columns; ++c) {
      indices[n++] = static_cast<uint16_t>(r * columns + c);
      indices[n++] = static_cast<uint16_t>((r + 1) * columns + c);
    }
    if (r + 2 < rows) indices[n++] = static_cast<uint16_t>((r + 1) * columns + columns - 1);
  }
  SetFvfCached(kPrimitiveFvf);
  Direct3DDevice9_DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 0, static_cast<UINT>(columns * rows),
                                         static_cast<UINT>(n - 2), indices, D3DFMT_INDEX16, vertices,
                                         kPrimitiveStride);
  ++gDrawCalls;
  return 0;
}
