/*
 * Sets up, clears and ends the handle managers of shaders and of vertex and index buffers, and
 * carries their Direct3D objects across a device loss. ReleaseShaderDeviceObjects drops every
 * Direct3D buffer and shader but leaves each record with what is needed to rebuild it: the element
 * size, count and format plus the kept system copy for buffers, and the kept code for shaders.
 * RestoreShaderDeviceObjects then makes the objects again from those records, buffers first and
 * only on request. Deleting a handle runs the manager's term callback, which frees that handle's
 * own resources.
 */
#include "runtime/shader/shader_area.h"

#include "runtime/core/handle_manager.h"
#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_forward.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/shader/buffer_handle.h"
#include "runtime/shader/shader_handle.h"

namespace {

// Serves both buffer managers, since both hold BUFFERHANDLEDATA records. Nulling the pointer keeps
// a second release from touching the object again, and tells a later restore that the buffer is
// gone.
void ReleaseBuffer(HANDLEINFO* info) {
  auto* record = reinterpret_cast<BUFFERHANDLEDATA*>(info);
  if (record->buffer != nullptr) ComRelease(record->buffer);
  record->buffer = nullptr;
}

// The length is elementSize × elementCount; for example, 100 vertices of 32 bytes give 3,200
// bytes. A write-only default-pool buffer loses its contents with the device, so the data has to
// be written again from systemCopy. Returns -1 after logging when creation fails, and 0 otherwise.
int RecreateBuffer(BUFFERHANDLEDATA* record, bool vertex) {
  const UINT length = static_cast<UINT>(record->elementSize) * static_cast<UINT>(record->elementCount);
  int result;
  if (vertex) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    result = Direct3DDevice9_CreateVertexBuffer_Marshal(length, D3DUSAGE_WRITEONLY, record->format, D3DPOOL_DEFAULT,
                                                        &buffer, 0);
    record->buffer = buffer;
  } else {
    IDirect3DIndexBuffer9* buffer = nullptr;
    result = Direct3DDevice9_CreateIndexBuffer_Marshal(length, D3DUSAGE_WRITEONLY,
                                                       static_cast<D3DFORMAT>(record->format), D3DPOOL_DEFAULT,
                                                       &buffer, 0);
    record->buffer = buffer;
  }
  if (result != 0) {
    ErrorLogAdd(vertex ? SJIS("頂点バッファの作成に失敗しました\n") : SJIS("インデックスバッファの作成に失敗しました\n"));
    return -1;
  }
  // Refills from element 0 with all elementCount elements, under the handle's own number, so the
  // new buffer holds the kept copy again. A buffer without a system copy comes back empty.
  if (record->systemCopy != nullptr) {
    if (vertex) {
      SetVertexBufferData(0, record->systemCopy, record->elementCount, record->info.handle);
    } else {
      SetIndexBufferData(0, record->systemCopy, record->elementCount, record->info.handle);
    }
  }
  return 0;
}

}  // namespace

// No init callback is given. Both buffer kinds share TermBufferHandleCallback, and shaders use
// TermShaderHandleCallback.
void StartShaderHandleManagers() {
  InitHandleManager(&ShaderHandleManage, kHandleKindShader, sizeof(SHADERHANDLEDATA), kMaxShaderHandles, nullptr,
                    TermShaderHandleCallback, SJIS("シェーダー"));
  InitHandleManager(&VertexBufferHandleManage, kHandleKindVertexBuffer, sizeof(BUFFERHANDLEDATA),
                    kMaxVertexBufferHandles, nullptr, TermBufferHandleCallback, SJIS("頂点バッファ"));
  InitHandleManager(&IndexBufferHandleManage, kHandleKindIndexBuffer, sizeof(BUFFERHANDLEDATA), kMaxIndexBufferHandles,
                    nullptr, TermBufferHandleCallback, SJIS("インデックスバッファ"));
}

void DeleteAllShaderHandles() {
  DeleteAllHandles(&VertexBufferHandleManage, nullptr);
  DeleteAllHandles(&IndexBufferHandleManage, nullptr);
  DeleteAllHandles(&ShaderHandleManage, nullptr);
}

void EndShaderHandleManagers() {
  TermHandleManager(&ShaderHandleManage);
  TermHandleManager(&VertexBufferHandleManage);
  TermHandleManager(&IndexBufferHandleManage);
}

// Only the COM objects go. The records, kept code and system copies stay, so
// RestoreShaderDeviceObjects can rebuild every object.
void ReleaseShaderDeviceObjects() {
  ForEachRecord(VertexBufferHandleManage, ReleaseBuffer);
  ForEachRecord(IndexBufferHandleManage, ReleaseBuffer);
  ForEachRecord(ShaderHandleManage, [](HANDLEINFO* info) {
    auto* record = reinterpret_cast<SHADERHANDLEDATA*>(info);
    if (record->shader != nullptr) ComRelease(record->shader);
    record->shader = nullptr;
  });
}

// When buffers is 0, buffer records stay without a Direct3D buffer. Shader records that never got
// code are skipped. The trailing 0 marks each call as made off the loader worker.
void RestoreShaderDeviceObjects(int buffers) {
  if (buffers) {
    ForEachRecord(VertexBufferHandleManage,
                  [](HANDLEINFO* info) { RecreateBuffer(reinterpret_cast<BUFFERHANDLEDATA*>(info), true); });
    ForEachRecord(IndexBufferHandleManage,
                  [](HANDLEINFO* info) { RecreateBuffer(reinterpret_cast<BUFFERHANDLEDATA*>(info), false); });
  }
  ForEachRecord(ShaderHandleManage, [](HANDLEINFO* info) {
    auto* record = reinterpret_cast<SHADERHANDLEDATA*>(info);
    if (record->code == nullptr) return;
    if (record->isVertex) {
      IDirect3DVertexShader9* shader = nullptr;
      CreateVertexShaderOnMainThread(static_cast<const DWORD*>(record->code), &shader, 0);
      record->shader = shader;
    } else {
      IDirect3DPixelShader9* shader = nullptr;
      Direct3DDevice9_CreatePixelShader_Marshal(static_cast<const DWORD*>(record->code), &shader, 0);
      record->shader = shader;
    }
  });
}
