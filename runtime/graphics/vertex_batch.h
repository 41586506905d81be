// The vertex batch: all two-dimensional hardware drawing is queued here and
// sent with one DrawPrimitiveUP per run of equal states. Every cached state
// setter flushes it before a real change.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"

constexpr int kVertexBatchBytes = 65536;
constexpr int kVertexFormats = 5;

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

// Sends the queued vertices (unless the skip flag is set) and empties the
// batch; 0, or -1 without a device. `post` hands the flush to the main thread.
int RenderVertexBuffer(int post);
