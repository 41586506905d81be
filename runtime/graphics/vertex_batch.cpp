#include "runtime/graphics/vertex_batch.h"

#include "runtime/graphics/device_forward.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/core/startup.h"

VERTEXBATCH VertexBatch;

namespace {

constexpr DWORD kFvf[kVertexFormats] = {0x44, 0x144, 0x2C4, 0x42, 0x142};
constexpr int kStride[kVertexFormats] = {20, 28, 40, 16, 24};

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

uint8_t* ArrayStart() {
  return VertexBatch.dimension ? VertexBatch.array3d : VertexBatch.arrays[VertexBatch.textureCount];
}

}  // namespace

DWORD GetVertexBatchFvf(int index) { return kFvf[index]; }
int GetVertexBatchStride(int index) { return kStride[index]; }

int RenderVertexBuffer(int post) {
  return ForwardToMainThread(post, [] {
    if (!IsD3DDeviceValid()) return -1;
    if (VertexBatch.count > 0 && !GetEndRequestFlag()) {
      BeginSceneIfNeeded();
      const int format = VertexBatch.dimension * 3 + VertexBatch.textureCount;
      if (!VertexBatch.skipDrawing) {
        SetFvfCached(kFvf[format]);
        Direct3DDevice9_DrawPrimitiveUP(VertexBatch.primitiveType,
                                        PrimitiveCount(VertexBatch.primitiveType, VertexBatch.count), ArrayStart(),
                                        kStride[format]);
      }
    }
    VertexBatch.count = 0;
    VertexBatch.write = ArrayStart();
    return 0;
  });
}
