/*
 * Starts and ends the model system: the base and instance handle managers, whose delete callbacks
 * do the freeing, the sine table and the shared state. It also answers which device path the model
 * buffers take. Ending deletes instances before bases, then frees the work buffer and fixed
 * graphics, and ends the managers.
 */
#include "runtime/model/model_system.h"

#include "runtime/core/debug_alloc.h"
#include "runtime/core/math_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/model/model_records.h"
#include "runtime/model/model_release.h"
#include "runtime/shader/shader_state.h"

MODELSYSTEMSTATE ModelSystem;
HANDLEMANAGE ModelBaseHandleManage;
HANDLEMANAGE ModelHandleManage;
float ModelSineTable[kModelSineTableSize];

namespace {

constexpr float kLimitAngle = 1.5620697f;  // 89.5 degrees
constexpr float kPi = 3.1415927f;
constexpr float kTableStep = 1.0f / kModelSineTableSize;

struct DevicePathOverride {
  // -1 means not pinned; 0 or 1 replaces the device query.
  int hardwareVertexPath = -1;
  int programmableShaders = -1;
};

DevicePathOverride gOverride;

}  // namespace

int InitModelSystem() {
  // Returns 0 both when skipped and when started.
  if (ModelSystem.initialized || !IsHardwareMode()) return 0;
  InitHandleManager(&ModelBaseHandleManage, kHandleKindModelBase, sizeof(MODELBASEDATA), kMaxModelHandles,
                    NoOpHandleCallback, DeleteModelBaseCallback, SJIS("３Ｄモデル"));
  InitHandleManager(&ModelHandleManage, kHandleKindModel, sizeof(MODELDATA), kMaxModelHandles, NoOpHandleCallback,
                    DeleteModelInstanceCallback, SJIS("３Ｄモデル"));
  for (int i = 0; i < kModelSineTableSize; ++i) {
    // Rounded to single precision before the sine is taken.
    const float angle = static_cast<float>(i) * kPi * 2.0f * kTableStep;
    float cosine = 0.0f;
    SinCos(angle, &ModelSineTable[i], &cosine);
  }
  ModelSystem.limitAngle = kLimitAngle;
  for (int32_t& word : ModelSystem.sharedWords) word = 0;
  // Set last, once the managers and table are ready.
  ModelSystem.initialized = 1;
  return 0;
}

int TermModelSystem() {
  if (!ModelSystem.initialized) return 0;
  // Instances first: each holds a reference to its base.
  DeleteAllModels();
  DeleteAllModelBases();
  if (ModelSystem.workBuffer != nullptr) MemFree(ModelSystem.workBuffer);
  ModelSystem.workBuffer = nullptr;
  ModelSystem.workBufferSize = 0;
  for (int& graph : ModelSystem.fixedGraphs) {
    DeleteGraph(graph);
    graph = 0;
  }
  // Instance manager first, matching the deletion order.
  TermHandleManager(&ModelHandleManage);
  TermHandleManager(&ModelBaseHandleManage);
  ModelSystem.initialized = 0;
  return 0;
}

int DeleteAllModelBases() { return DeleteAllHandles(&ModelBaseHandleManage, nullptr); }

int DeleteAllModels() { return DeleteAllHandles(&ModelHandleManage, nullptr); }

void SetModelDevicePathForTest(int hardwareVertexPath, int programmableShaders) {
  gOverride.hardwareVertexPath = hardwareVertexPath;
  gOverride.programmableShaders = programmableShaders;
}

int IsModelHardwareVertexPath() {
  // Software mode gives 0 even with an override; the programmable query below skips this check.
  if (!IsHardwareMode()) return 0;
  if (gOverride.hardwareVertexPath >= 0) return gOverride.hardwareVertexPath;
  // Either capability alone is enough.
  return D3DLayer.mixedVertexProcessing || DeviceCaps.vertexShader20 ? 1 : 0;
}

int IsModelProgrammableShader() {
  if (gOverride.programmableShaders >= 0) return gOverride.programmableShaders;
  return IsProgrammableShaderInUse();
}
