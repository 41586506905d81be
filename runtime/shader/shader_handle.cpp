/*
 * Makes and deletes shader handles from files, from memory or from the built-in filter archive.
 * Every path takes a handle with NewHandle and fills it through SetupShaderHandle, which checks
 * the code with ReadShaderCodeTable, creates the Direct3D shader and keeps a private copy of the
 * code. The handle is deleted again when setup fails. Asynchronous creation packs the arguments
 * into a load task, and the worker then runs the same setup. The freeCode flag passes ownership of
 * the caller's buffer to these functions, and they free it on every path once it is taken.
 */
#include "runtime/shader/shader_handle.h"

#include <cstring>

#include "platform/d3d9/shader_code.h"
#include "runtime/core/async_load.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/file/file_api.h"
#include "runtime/graphics/device_forward.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/shader/shader_pack.h"
#include "runtime/shader/shader_state.h"

// The manager of every shader handle, registered by StartShaderHandleManagers.
HANDLEMANAGE ShaderHandleManage;

namespace {

// Shader files larger than this are refused before they are read.
constexpr int64_t kMaxShaderFileBytes = int64_t{16} << 20;

// Reads the arguments in the order the pack lambda in CreateShaderHandleFromMem wrote them:
// handle, isVertex, code, size, freeCode. The setup runs with onWorker 1, so the record is found
// among loading handles. The result is stored on the handle before the load count drops, and a
// failed handle is deleted.
void CreateShaderAsyncTask(ASYNCLOADDATA* task) {
  int offset = 0;
  const int handle = ReadTaskInt(task, &offset);
  const int isVertex = ReadTaskInt(task, &offset);
  const void* code = ReadTaskPointer(task, &offset);
  const int size = ReadTaskInt(task, &offset);
  const int freeCode = ReadTaskInt(task, &offset);
  const int result = SetupShaderHandle(handle, isVertex, code, size, freeCode, 1);
  HANDLEINFO* info = GetHandleInfoLoading(&ShaderHandleManage, handle);
  if (info != nullptr) info->asyncLoadResult = result;
  DecHandleLoadCount(&ShaderHandleManage, handle);
  if (result != 0) DeleteHandle(&ShaderHandleManage, handle);
}

bool ShadersUsable() { return IsD3DDeviceValid() && IsProgrammableShaderInUse() && IsGraphicsInitialized(); }

// An empty file, or one over 16 MiB, is refused before anything is allocated. The byte count
// actually read, not the file length, is passed on, so the code check sees only real data.
int LoadShaderFile(const char* fileName, int isVertex) {
  if (fileName == nullptr || !ShadersUsable()) return -1;
  STREAMHANDLE file = FileFuncOpen(fileName, 0, 1, 0);
  if (file == 0) {
    ErrorLogFmtAdd(SJIS("シェーダーファイルのオープンに失敗しました：%s"), fileName);
    return -1;
  }
  FileFuncSeek(file, 0, kSeekEnd);
  const int64_t length = FileFuncTell(file);
  FileFuncSeek(file, 0, kSeekSet);
  void* code = length > 0 && length <= kMaxShaderFileBytes ? MemAlloc(static_cast<size_t>(length)) : nullptr;
  if (code == nullptr) {
    FileFuncClose(file);
    ErrorLogFmtAdd(SJIS("シェーダーファイルの読み込みに失敗しました：%s"), fileName);
    return -1;
  }
  const size_t read = FileFuncRead(code, 1, static_cast<size_t>(length), file);
  FileFuncClose(file);
  // The handle takes the code over (and frees it), whether it succeeds or
  // not.
  return CreateShaderHandleFromMem(isVertex, code, static_cast<int>(read), 1, GetAsyncLoadDefault(), 0);
}

}  // namespace

// Clears the current vertex or pixel shader when it is this handle, then frees the code copy and
// the shader object. Both pointers are nulled.
int TermShaderHandleCallback(HANDLEINFO* info) {
  auto* record = reinterpret_cast<SHADERHANDLEDATA*>(info);
  if (GetUseVertexShaderHandle() == info->handle) SetUseVertexShader(0);
  if (GetUsePixelShaderHandle() == info->handle) SetUsePixelShader(0);
  if (record->code != nullptr) {
    MemFree(record->code);
    record->code = nullptr;
  }
  if (record->shader != nullptr) {
    // The device may still have it set: the device keeps what it uses alive
    // on its own reference, so releasing ours is safe either way.
    ComRelease(record->shader);
    record->shader = nullptr;
  }
  return 0;
}

// The local shader holds the new object until the record takes it. Any path that does not store it
// releases it at the end. isVertex is narrowed to 1 or 0, so the code check never runs with -1
// (either kind). On success, constantTable points into the record's own copy; for example, first
// 40 gives the copy plus 40. A first of 0 means the code has no table.
int SetupShaderHandle(int handle, int isVertex, const void* code, int size, int freeCode, int onWorker) {
  auto* record = reinterpret_cast<SHADERHANDLEDATA*>(onWorker ? GetHandleInfoLoading(&ShaderHandleManage, handle)
                                                              : GetHandleInfo(&ShaderHandleManage, handle));
  int result = -1;
  int constants = 0;
  size_t first = 0;
  IUnknown* shader = nullptr;
  // A null record means the handle is neither valid nor loading. An error is logged only when
  // there was a record and code to reject.
  if (record == nullptr || code == nullptr || size <= 0 ||
      ReadShaderCodeTable(code, static_cast<size_t>(size), isVertex ? 1 : 0, &constants, &first) != 0) {
    if (record != nullptr && code != nullptr) {
      ErrorLogAdd(isVertex ? SJIS("頂点シェーダーの作成に失敗しました\n") : SJIS("ピクセルシェーダーの作成に失敗しました\n"));
    }
  } else {
    const DWORD* function = static_cast<const DWORD*>(code);
    HRESULT hr;
    if (isVertex) {
      IDirect3DVertexShader9* vertex = nullptr;
      hr = CreateVertexShaderOnMainThread(function, &vertex, onWorker);
      shader = vertex;
    } else {
      IDirect3DPixelShader9* pixel = nullptr;
      hr = Direct3DDevice9_CreatePixelShader_Marshal(function, &pixel, onWorker);
      shader = pixel;
    }
    if (FAILED(hr) || shader == nullptr) {
      if (isVertex) ErrorLogAdd(SJIS("頂点シェーダーの作成に失敗しました\n"));
      shader = nullptr;
    } else if ((record->code = MemAlloc(static_cast<size_t>(size))) == nullptr) {
      ErrorLogAdd(SJIS("メモリの確保に失敗しました\n"));
    } else {
      std::memcpy(record->code, code, static_cast<size_t>(size));
      record->isVertex = isVertex ? 1 : 0;
      record->shader = shader;
      record->constantCount = constants;
      record->constantTable = first != 0 ? static_cast<uint8_t*>(record->code) + first : nullptr;
      shader = nullptr;
      result = 0;
    }
  }
  if (shader != nullptr) ReleaseDirect3DObject(shader, onWorker);
  // With freeCode set, the caller's buffer is freed whatever the result, since the record keeps
  // its own copy.
  if (freeCode && code != nullptr) MemFree(const_cast<void*>(code));
  return result;
}

// A call that is already on a worker sets up directly instead of queueing a second task.
int CreateShaderHandleFromMem(int isVertex, const void* code, int size, int freeCode, int async, int onWorker) {
  if (!ShadersUsable()) {
    if (freeCode && code != nullptr) MemFree(const_cast<void*>(code));
    return -1;
  }
  const int handle = NewHandle(&ShaderHandleManage, -1);
  if (handle < 0) {
    if (freeCode && code != nullptr) MemFree(const_cast<void*>(code));
    return -1;
  }
  if (async && !onWorker) {
    auto pack = [&](ASYNCLOADDATA* task, int* offset) {
      return WriteTaskInt(task, offset, handle) == 0 && WriteTaskInt(task, offset, isVertex) == 0 &&
             WriteTaskPointer(task, offset, code) == 0 && WriteTaskInt(task, offset, size) == 0 &&
             WriteTaskInt(task, offset, freeCode) == 0;
    };
    // On success, the handle comes back at once while it is still loading, and the task will free
    // the code. When queueing fails, the handle is deleted and the code freed here, because no
    // task will do it.
    if (QueuePackedHandleTask(&ShaderHandleManage, handle, CreateShaderAsyncTask, pack)) return handle;
    DeleteHandle(&ShaderHandleManage, handle);
    if (freeCode && code != nullptr) MemFree(const_cast<void*>(code));
    return -1;
  }
  if (SetupShaderHandle(handle, isVertex, code, size, freeCode, onWorker) != 0) {
    DeleteHandle(&ShaderHandleManage, handle);
    return -1;
  }
  return handle;
}

// The code lies inside the archive image owned by the pack, so freeCode is 0. SetupShaderHandle
// copies it.
int LoadFilterShader(const char* name, int isVertex) {
  size_t size = 0;
  const void* code = GetFilterShaderMember(name, &size);
  if (code == nullptr || !ShadersUsable()) return -1;
  const int handle = NewHandle(&ShaderHandleManage, -1);
  if (handle < 0) return -1;
  if (SetupShaderHandle(handle, isVertex, code, static_cast<int>(size), 0, 0) != 0) {
    DeleteHandle(&ShaderHandleManage, handle);
    return -1;
  }
  return handle;
}

int LoadVertexShader(const char* fileName) { return LoadShaderFile(fileName, 1); }

int LoadPixelShader(const char* fileName) { return LoadShaderFile(fileName, 0); }

// freeCode 0 and synchronous: the caller keeps its buffer and gets a ready handle or -1.
int LoadVertexShaderFromMem(const void* code, int size) {
  return CreateShaderHandleFromMem(1, code, size, 0, 0, 0);
}

int LoadPixelShaderFromMem(const void* code, int size) {
  return CreateShaderHandleFromMem(0, code, size, 0, 0, 0);
}

int DeleteShader(int handle) { return DeleteHandle(&ShaderHandleManage, handle); }
