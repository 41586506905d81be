/*
 * Vertex and index buffer handles keep a system-memory copy of their contents next to a Direct3D 9
 * buffer. CreateBufferHandle checks the size, allocates a zeroed copy and then the device buffer;
 * any failure deletes the handle. SetBufferData writes a range of elements through a lock of the
 * device buffer and then into the copy. The termination callback releases both.
 */
#include "runtime/shader/buffer_handle.h"

#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_forward.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_wrappers.h"

HANDLEMANAGE VertexBufferHandleManage;
HANDLEMANAGE IndexBufferHandleManage;

namespace {

// Index buffers use 16-bit indices, two bytes each.
constexpr int kIndexBytes = 2;
// Larger buffers than this are refused before anything is allocated.
constexpr int64_t kMaxBufferBytes = int64_t{256} << 20;

int SetBufferData(HANDLEMANAGE* manager, int start, const void* data, int count, int handle, const char* lockFailure) {
  auto* record = reinterpret_cast<BUFFERHANDLEDATA*>(GetHandleInfo(manager, handle));
  if (record == nullptr || data == nullptr || start < 0 || count < 0) return -1;
  // The sum is taken in 64 bits so that a huge start cannot wrap around. For example, start 10
  // with count 5 on a 12-element buffer is refused.
  if (static_cast<int64_t>(start) + count > record->elementCount) return -1;
  const size_t offset = static_cast<size_t>(start) * record->elementSize;
  const size_t bytes = static_cast<size_t>(count) * record->elementSize;
  // A count of 0 succeeds without locking anything.
  if (bytes == 0) return 0;
  // When there is no device buffer, only the system copy is written.
  if (record->buffer != nullptr) {
    void* locked = nullptr;
    if (Direct3DBuffer9_Lock_Marshal(record->buffer, static_cast<UINT>(offset), static_cast<UINT>(bytes), &locked, 0,
                                     0) != D3D_OK) {
      ErrorLogAdd(lockFailure);
      return -1;
    }
    std::memcpy(locked, data, bytes);
    Direct3DBuffer9_Unlock_Marshal(record->buffer, 0);
  }
  // The copy is always updated, so it holds the same bytes as the device buffer.
  std::memcpy(static_cast<uint8_t*>(record->systemCopy) + offset, data, bytes);
  return 0;
}

int CreateBufferHandle(HANDLEMANAGE* manager, bool vertex, int count) {
  const int elementSize = vertex ? kBufferVertexBytes : kIndexBytes;
  // The product is taken in 64 bits, so a count of 2^30 vertices is caught by the size limit
  // instead of overflowing.
  const int64_t bytes = static_cast<int64_t>(count) * elementSize;
  if (count <= 0 || bytes > kMaxBufferBytes || !IsD3DDeviceValid()) return -1;
  const int handle = NewHandle(manager, -1);
  if (handle < 0) return -1;
  auto* record = reinterpret_cast<BUFFERHANDLEDATA*>(GetHandleInfo(manager, handle));
  record->format = vertex ? kBufferVertexFormat : static_cast<DWORD>(D3DFMT_INDEX16);
  record->elementSize = elementSize;
  record->elementCount = count;
  // The copy starts zeroed. If it cannot be allocated, result stays -1 and no device buffer is
  // requested.
  record->systemCopy = MemCalloc(static_cast<size_t>(bytes));
  int result = -1;
  if (record->systemCopy != nullptr) {
    if (vertex) {
      IDirect3DVertexBuffer9* buffer = nullptr;
      result = Direct3DDevice9_CreateVertexBuffer_Marshal(static_cast<UINT>(bytes), D3DUSAGE_WRITEONLY,
                                                          kBufferVertexFormat, D3DPOOL_DEFAULT, &buffer, 0);
      record->buffer = buffer;
    } else {
      IDirect3DIndexBuffer9* buffer = nullptr;
      result = Direct3DDevice9_CreateIndexBuffer_Marshal(static_cast<UINT>(bytes), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                         D3DPOOL_DEFAULT, &buffer, 0);
      record->buffer = buffer;
    }
  }
  // A failure of either allocation logs an error, deletes the handle and answers -1.
  if (result != 0) {
    ErrorLogAdd(vertex ? SJIS("頂点バッファの作成に失敗しました\n") : SJIS("インデックスバッファの作成に失敗しました\n"));
    DeleteHandle(manager, handle);
    return -1;
  }
  return handle;
}

}  // namespace

// The system-memory copy is a block of its own, so it goes with the handle
// here rather than being left behind when the record is freed.
int TermBufferHandleCallback(HANDLEINFO* info) {
  auto* record = reinterpret_cast<BUFFERHANDLEDATA*>(info);
  // Each resource is cleared after release, so running the callback twice frees nothing twice.
  if (record->buffer != nullptr) {
    ComRelease(record->buffer);
    record->buffer = nullptr;
  }
  if (record->systemCopy != nullptr) {
    MemFree(record->systemCopy);
    record->systemCopy = nullptr;
  }
  return 0;
}

int CreateVertexBufferHandle(int vertexCount) { return CreateBufferHandle(&VertexBufferHandleManage, true, vertexCount); }

int CreateIndexBufferHandle(int indexCount) { return CreateBufferHandle(&IndexBufferHandleManage, false, indexCount); }

int SetVertexBufferData(int start, const void* data, int count, int handle) {
  return SetBufferData(&VertexBufferHandleManage, start, data, count, handle,
                       SJIS("頂点バッファのロックに失敗しました\n"));
}

int SetIndexBufferData(int start, const void* data, int count, int handle) {
  return SetBufferData(&IndexBufferHandleManage, start, data, count, handle,
                       SJIS("インデックスバッファのロックに失敗しました\n"));
}
