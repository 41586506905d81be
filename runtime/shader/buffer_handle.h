// Vertex-buffer and index-buffer handles: Direct3D buffers (write-only, in
// the default pool) with a copy of their contents in system memory, so that
// a device loss loses nothing: while the device is lost writes go to the
// copy alone, and the restore fills the new buffer from it.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "runtime/core/handle_manager.h"

constexpr int kMaxVertexBufferHandles = 16384;
constexpr int kMaxIndexBufferHandles = 16384;
// The vertex format of the buffers: position, normal, diffuse, specular and
// two coordinate sets (48 bytes); indices are 16-bit.
constexpr DWORD kBufferVertexFormat = 0x2D2;
constexpr int kBufferVertexBytes = 48;

struct BUFFERHANDLEDATA {
  HANDLEINFO info;
  DWORD format;        // vertex format, or the index format
  int elementSize;     // bytes per vertex or per index
  int elementCount;
  void* systemCopy;    // elementSize x elementCount bytes, survives device loss
  IDirect3DResource9* buffer;  // the Direct3D buffer, null while the device is lost
};

extern HANDLEMANAGE VertexBufferHandleManage;
extern HANDLEMANAGE IndexBufferHandleManage;

int TermBufferHandleCallback(HANDLEINFO* info);

// Makes a handle of count elements, zeroed; -1 on failure.
int CreateVertexBufferHandle(int vertexCount);
int CreateIndexBufferHandle(int indexCount);
// Copies count elements into the Direct3D buffer, when there is one, and
// into the system-memory copy; -1 for a bad handle or range.
int SetVertexBufferData(int start, const void* data, int count, int handle);
int SetIndexBufferData(int start, const void* data, int count, int handle);
