#include "runtime/shader/shader_state.h"

#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_forward.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/shader/shader_constant_cache.h"

HANDLEMANAGE ShaderHandleManage;
HANDLEMANAGE VertexBufferHandleManage;
HANDLEMANAGE IndexBufferHandleManage;

namespace {

struct ShaderState {
  int vertexShader20;
  int pixelShader20;
  int useFlag;
  int userVertexShader;
  int userPixelShader;
};

ShaderState gShader;

constexpr float kVertexConstantZero[4] = {0.0f, 1.0f, 0.0f, 0.0f};
constexpr float kPixelConstantZero[4] = {0.0f, 0.5f, 1.0f, 2.0f};

int SetBufferData(HANDLEMANAGE* manager, int start, const void* data, int count, int handle,
                  const char* lockFailure) {
  auto* record = reinterpret_cast<BUFFERHANDLEDATA*>(GetHandleInfo(manager, handle));
  if (record == nullptr || start < 0 || count < 0) return -1;
  if (static_cast<int64_t>(start) + count > record->elementCount) return -1;
  const size_t offset = static_cast<size_t>(start) * record->elementSize;
  const size_t bytes = static_cast<size_t>(count) * record->elementSize;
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
  std::memcpy(static_cast<uint8_t*>(record->systemCopy) + offset, data, bytes);
  return 0;
}

}  // namespace

int TermShaderHandleCallback(HANDLEINFO* info) {
  auto* record = reinterpret_cast<SHADERHANDLEDATA*>(info);
  if (gShader.userVertexShader == info->handle) gShader.userVertexShader = 0;
  if (gShader.userPixelShader == info->handle) gShader.userPixelShader = 0;
  if (record->code != nullptr) {
    MemFree(record->code);
    record->code = nullptr;
  }
  if (record->shader != nullptr) {
    ComRelease(record->shader);
    record->shader = nullptr;
  }
  return 0;
}

// The system-memory copy is a block of its own, so it goes with the handle
// here rather than being left behind when the record is freed.
int TermBufferHandleCallback(HANDLEINFO* info) {
  auto* record = reinterpret_cast<BUFFERHANDLEDATA*>(info);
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

void SetShaderCapabilityFlags(int vertexShader20, int pixelShader20) {
  gShader.vertexShader20 = vertexShader20 ? 1 : 0;
  gShader.pixelShader20 = pixelShader20 ? 1 : 0;
}

int IsProgrammableShaderInUse() { return gShader.useFlag; }

int IsBaseShaderInUse() { return 0; }

int InitProgrammableShader() {
  ReleasePixelShaders();
  gShader.useFlag = 0;
  // The base shaders come from the built-in pack, which is not carried: the
  // device's shader capabilities alone cannot turn them on.
  ErrorLogAdd(SJIS("プログラマブルシェーダーを使用しません\n"));
  ShaderConstantCache* cache = GetShaderConstantCache();
  SetShaderConstantRange(cache, kShaderConstantVertexFloat, 0, 0, kVertexConstantZero, 1, 1);
  SetShaderConstantRange(cache, kShaderConstantPixelFloat, 0, 0, kPixelConstantZero, 1, 1);
  return 0;
}

int CreateBaseShaderSet() {
  ReleaseVertexShaders();
  return 0;
}

int ReleaseVertexShaders() {
  if (!IsD3DDeviceValid()) return 0;
  Direct3DDevice9_SetVertexShader(nullptr);
  ForgetCachedVertexShaderState();
  return 0;
}

int ReleasePixelShaders() {
  if (!IsD3DDeviceValid()) return 0;
  Direct3DDevice9_SetPixelShader(nullptr);
  return 0;
}

int ReleaseShaderCode() { return 1; }

int UpdateLightingShaderIndex() { return 0; }

int GetUseVertexShaderHandle() { return gShader.userVertexShader; }
int GetUsePixelShaderHandle() { return gShader.userPixelShader; }

int SetUseVertexShader(int handle) {
  if (handle <= 0) {
    gShader.userVertexShader = 0;
    return 0;
  }
  auto* record = reinterpret_cast<SHADERHANDLEDATA*>(GetHandleInfo(&ShaderHandleManage, handle));
  if (record == nullptr || record->isVertex == 0) return -1;
  gShader.userVertexShader = handle;
  return 0;
}

int SetUsePixelShader(int handle) {
  if (handle <= 0) {
    gShader.userPixelShader = 0;
    return 0;
  }
  auto* record = reinterpret_cast<SHADERHANDLEDATA*>(GetHandleInfo(&ShaderHandleManage, handle));
  if (record == nullptr || record->isVertex == 1) return -1;
  gShader.userPixelShader = handle;
  return 0;
}

int SetVertexBufferData(int start, const void* data, int count, int handle) {
  return SetBufferData(&VertexBufferHandleManage, start, data, count, handle,
                       SJIS("頂点バッファのロックに失敗しました\n"));
}

int SetIndexBufferData(int start, const void* data, int count, int handle) {
  return SetBufferData(&IndexBufferHandleManage, start, data, count, handle,
                       SJIS("インデックスバッファのロックに失敗しました\n"));
}

int GraphFilter(int, int, ...) { return -1; }
