/*
 * Keeps the restore callback and the two reset hooks in one file-local record and drives a reset
 * in a fixed order. It waits until no loading task is left, calls the before hook, and releases
 * what the device owns: the system-memory work textures, the textures of each hardware shared
 * image, and the programmable-stage objects. It then ends the graphics system, applies a new
 * screen mode if one was asked for, and starts again. Without a device it converts the graphics to
 * software; with one it rebuilds the objects, redraws, refills the graphics and puts back the
 * camera and extra render targets.
 */
#include "runtime/graphics/device_restore.h"

#include "platform/kernel/threads.h"
#include "runtime/core/area_services.h"
#include "runtime/core/async_load.h"
#include "runtime/core/handle_manager.h"
#include "runtime/core/log.h"
#include "runtime/core/startup.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/thread.h"
#include "runtime/core/timer.h"
#include "runtime/graphics/camera.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_forward.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/draw_area.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/draw_states.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graph_load.h"
#include "runtime/graphics/graphics_users.h"
#include "runtime/graphics/lights.h"
#include "runtime/graphics/mask.h"
#include "runtime/graphics/programmable_stage.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/graphics/vertex_batch.h"
#include "runtime/softrender/memimg_state.h"

namespace {

// A one-processor machine gives the workers time between checks.
constexpr DWORD kSingleProcessorWaitMs = 2;

// The callback stays null until SetRestoreGraphCallback is called, and RunRestoreCallbacks then
// falls back to RestoreGraph. Both hooks are optional and are skipped while they are null.
struct RestoreState {
  RESTOREGRAPHCALLBACK callback = nullptr;
  DEVICEHOOK before = nullptr;
  void* beforeData = nullptr;
  DEVICEHOOK after = nullptr;
  void* afterData = nullptr;
};

// The one instance read by the reset path; every setter in this file writes straight into it.
RestoreState gRestore;

}  // namespace

// A null argument still leaves a callback stored, so after any call here CheckRestoreGraphCallback
// reports 1.
int SetRestoreGraphCallback(RESTOREGRAPHCALLBACK callback) {
  gRestore.callback = callback != nullptr ? callback : RestoreGraph;
  return 0;
}

int CheckRestoreGraphCallback() { return gRestore.callback != nullptr ? 1 : 0; }

int SetDeviceResetHooks(DEVICEHOOK before, void* beforeData, DEVICEHOOK after, void* afterData) {
  gRestore.before = before;
  gRestore.beforeData = beforeData;
  gRestore.after = after;
  gRestore.afterData = afterData;
  return 0;
}

// The record keeps the caller's pointer itself, so the int must stay valid as long as the record
// holds it, or until the pointer is replaced with null.
int SetGraphLostFlag(int graph, int* lostFlag) {
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, 0);
  if (record == nullptr) return -1;
  record->lostFlag = lostFlag;
  if (lostFlag != nullptr) *lostFlag = 0;
  return 0;
}

int ReleaseAllDeviceResources() {
  // Only the texture is dropped. inTable, size, levels and slot stay in the entry, and
  // RestoreDeviceObjects uses them to build the same texture again.
  for (MEMTEXTURE& entry : MemTextureTable) {
    if (entry.texture != nullptr) {
      ComRelease(entry.texture);
      entry.texture = nullptr;
    }
  }
  // Software images have no device textures and are passed over. Each movie is told that its
  // surface is gone.
  ForEachRecord(GraphHandleManage, [](HANDLEINFO* info) {
    auto* record = reinterpret_cast<GRAPHHANDLEDATA*>(info);
    if (record->orig != nullptr && !record->orig->request.software) ReleaseGraphOrigTextures(record->orig);
    if (record->movieHandle != -1) RuntimeGraphMovies().surfaceLost(record->movieHandle);
  });
  RuntimeProgrammableStage().releaseDeviceObjects();
  return 0;
}

int RestoreDeviceObjects() {
  for (MEMTEXTURE& entry : MemTextureTable) {
    // Unused entries are skipped, and so are entries that already hold a texture, so a second call
    // makes no duplicates.
    if (!entry.inTable || entry.texture != nullptr) continue;
    // On failure the error is logged, the entry keeps a null texture and the loop goes on; the
    // function still returns 0.
    if (FAILED(Direct3DDevice9_CreateTexture(entry.width, entry.height, entry.levels, D3DUSAGE_DYNAMIC,
                                             DeviceCaps.slotFormat[entry.slot], D3DPOOL_SYSTEMMEM, &entry.texture,
                                             nullptr))) {
      ErrorLogAdd(SJIS("メモリテクスチャの作成に失敗しました\n"));
    }
  }
  // Each shared image once, however many graphics view it.
  ForEachRecord(GraphHandleManage, [](HANDLEINFO* info) {
    auto* record = reinterpret_cast<GRAPHHANDLEDATA*>(info);
    GRAPHORIG* orig = record->orig;
    // A non-null first texture means the image was already rebuilt through another handle. An
    // image with no texture slots (textureCount 0) is left alone.
    if (orig == nullptr || orig->request.software || orig->textureCount < 1 || orig->textures[0].texture != nullptr) {
      return;
    }
    CreateGraphTextures(orig, 0);
  });
  // Buffers only where the device processes vertices for them.
  const int buffers = DeviceCaps.vertexShader20 || D3DLayer.mixedVertexProcessing ? 1 : 0;
  RuntimeProgrammableStage().restoreDeviceObjects(buffers);
  return 0;
}

// Once an end has been requested this does nothing. In software mode nothing is released, but the
// graphics system is still ended.
void ReleaseDeviceTextures() {
  if (GetEndRequestFlag()) return;
  if (IsHardwareMode()) {
    ReleaseMaskScreen();
    ReleaseAllDeviceResources();
  }
  EndGraphicsSystem();
}

int ResetGraphicsDevice() { return ResetGraphicsDeviceCore(-1, 0, -1, -1, -1); }

// The values act only when change is 1. Example: with a 640 x 480 screen, (-1, 1, 800, -1, -1)
// gives 800 x 480 and keeps the colour depth and refresh rate.
int ResetGraphicsDeviceCore(int colorBits, int change, int width, int height, int refreshRate) {
  if (!IsGraphicsInitialized()) return 0;
  // No worker may touch a half-released device: serve their main-thread
  // calls until every loading task has ended.
  while (GetAsyncTaskCount() > 0) {
    // Running main-thread calls lets waiting workers finish. A sleep of 0 only yields, while a
    // single processor waits kSingleProcessorWaitMs.
    RunMainThreadCalls();
    SleepWrap(SystemInfo.logicalProcessors > 1 ? 0 : kSingleProcessorWaitMs);
  }
  // The before hook runs even when the program is ending.
  if (gRestore.before != nullptr) gRestore.before(gRestore.beforeData);
  // While ending, nothing is released or restarted, but a requested mode change is still stored
  // before the early return.
  const bool ending = GetEndRequestFlag() != 0;
  if (!ending) {
    if (IsHardwareMode()) {
      ReleaseMaskScreen();
      ReleaseAllDeviceResources();
    }
    ForgetCachedRenderTargets();
    EndGraphicsSystem();
  }
  if (change) {
    int oldWidth = 0;
    int oldHeight = 0;
    GetScreenSize(&oldWidth, &oldHeight);
    SetMainScreenSize(width != -1 ? width : oldWidth, height != -1 ? height : oldHeight);
    if (colorBits != -1) ScreenMode.colorBits = colorBits;
    if (refreshRate != -1) ScreenMode.refreshRate = refreshRate;
    // A 32-bit screen selects default format 1; any other depth selects 0.
    SetMemImgDefaultFormat(GetScreenColorBitDepth() == 32 ? 1 : 0);
  } else {
    TellAreas(&AreaService::deviceReset);
  }
  if (ending) return 0;
  StartGraphicsSystem();
  if (!IsHardwareMode()) {
    // No device again: the handles stay and are refilled into software images.
    ConvertGraphsToSoftware();
    SetupSoftwareScreens();
    SetDrawScreen(GetDrawScreen());
    RunRestoreCallbacks();
    if (gRestore.after != nullptr) gRestore.after(gRestore.afterData);
    return 0;
  }
  RestoreDeviceObjects();
  RestoreMask();
  // Copies taken before InitDeviceDrawStates resets these states. They are put back further down
  // only when change is 0, since after a mode change the new screen values stand.
  const MATRIX view = Camera.view;
  const MATRIX projection = Camera.deviceProjection;
  const MATRIX viewport = Camera.viewportMatrix;
  const RECT area = DrawArea.requested;
  InitDeviceDrawStates();
  SetDrawScreen(GetDrawScreen());
  ReapplyDeviceDrawStates();
  // Two clear-and-flip rounds run before any graphic is refilled.
  for (int i = 0; i < 2; ++i) {
    ClearDrawScreen(nullptr);
    ScreenFlipCore(nullptr);
  }
  // The graphics are refilled, then the after hook runs, and only then are the cached device
  // states, users and lights pushed again.
  RunRestoreCallbacks();
  if (gRestore.after != nullptr) gRestore.after(gRestore.afterData);
  ReapplyAllDeviceStates();
  TellGraphicsUsers(&GraphicsUser::deviceRestored);
  ForceLightsRewrite();
  if (!change) {
    SetDrawAreaAndProjection(area.left, area.top, area.right, area.bottom);
    SetWorldMatrix(&Camera.world);
    SetViewMatrix(&view);
    SetProjectionMatrix(&projection);
    Camera.viewportMatrix = viewport;
    CreateInverseMatrix(&Camera.inverseViewportMatrix, &Camera.viewportMatrix);
  }
  // Slot 0 is skipped here. Later slots are limited by both the device's count and the fixed
  // maximum, and each one gets the first texture surface of its graph bound again.
  for (int slot = 1; slot < DeviceCaps.simultaneousRenderTargets && slot < kMaxSimultaneousRenderTargets; ++slot) {
    const int graph = GetRenderTargetGraph(slot);
    if (graph != 0) {
      GRAPHHANDLEDATA* record = GetGraphRecord(graph, 0);
      if (record != nullptr && record->orig->textureCount > 0) {
        SetRenderTargetCached(record->orig->textures[0].surface, slot);
      }
    }
  }
  return 0;
}

int RunRestoreCallbacks() {
  const int async = GetAsyncLoadDefault();
  // Async loading is off during the refill, so every reload ends inside the callback. The earlier
  // setting is restored afterwards.
  SetAsyncLoadDefault(0);
  if (gRestore.callback != nullptr) {
    gRestore.callback();
  } else {
    RestoreGraph();
  }
  TellGraphicsUsers(&GraphicsUser::graphsRestored);
  SetAsyncLoadDefault(async);
  return 0;
}

