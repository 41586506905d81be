/*
 * Keeps the screen mode in ScreenMode and brings graphics down and up again around it.
 * SetGraphMode and ChangeGraphModeCore end graphics, store the new mode with StoreMode and restart
 * with InitGraph, falling back to older or default modes when a start fails. InitGraph runs
 * StartGraphicsSystem, which sets hardwareMode when a Direct3D device and Z buffer can be made and
 * otherwise leaves drawing to software MEMIMG screens; it then starts the handles, states, masks
 * and colour self-test. TerminateGraphics undoes these steps in reverse.
 */
#include "runtime/graphics/screen_mode.h"

#include <cstring>

#include "platform/kernel/threads.h"
#include "platform/user/display.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/main_window.h"
#include "runtime/core/startup.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/timer.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/blend_states.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/draw_states.h"
#include "runtime/graphics/lights.h"
#include "runtime/graphics/mask.h"
#include "runtime/graphics/projection.h"
#include "runtime/graphics/draw_area.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/graphics_users.h"
#include "runtime/graphics/graph_transfer.h"
#include "runtime/graphics/programmable_stage.h"
#include "runtime/graphics/shader_constant_cache.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/graphics/vertex_batch.h"
#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_state.h"

// width and height hold the real screen size, and logicalWidth and logicalHeight the size the
// program is given; the two differ only under 320 x 240 emulation.
SCREENMODESTATE ScreenMode;

namespace {

constexpr int kSelfTestSize = 8;
constexpr int kSelfTestPixels = 4;
constexpr int kSoftWorkImages = 2;
constexpr int kDevModeSize = 156;

// The software screen and two work images at the real screen size, remade by SetupSoftwareScreens
// and released by TerminateGraphics.
MEMIMG gSoftScreen;
MEMIMG gSoftWork[kSoftWorkImages];

// Makes two passes: the first counts modes of 16 bits or more, and the second fills an array of
// that many, stopping at the array's end. modesListed keeps the list until FreeDisplayModeList;
// when no mode is found, modes stays null and modeCount stays 0.
void BuildDisplayModeList() {
  if (ScreenMode.modesListed) return;
  DEVMODEA mode = {};
  mode.dmSize = kDevModeSize;
  int count = 0;
  for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
    if (mode.dmBitsPerPel >= 16) ++count;
  }
  ScreenMode.modes = count > 0 ? static_cast<DISPLAYMODEDATA*>(MemAlloc(sizeof(DISPLAYMODEDATA) * count)) : nullptr;
  int n = 0;
  for (DWORD i = 0; ScreenMode.modes != nullptr && n < count && EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
    if (mode.dmBitsPerPel < 16) continue;
    ScreenMode.modes[n++] = DISPLAYMODEDATA{static_cast<int>(mode.dmPelsWidth), static_cast<int>(mode.dmPelsHeight),
                                            static_cast<int>(mode.dmBitsPerPel),
                                            static_cast<int>(mode.dmDisplayFrequency)};
  }
  ScreenMode.modeCount = n;
  ScreenMode.modesListed = 1;
}

void FreeDisplayModeList() {
  if (ScreenMode.modes != nullptr) MemFree(ScreenMode.modes);
  ScreenMode.modes = nullptr;
  ScreenMode.modeCount = 0;
  ScreenMode.modesListed = 0;
}

// Only records the mode; neither the device nor the display is touched. Only 32 bits gives the
// MEMIMG default format 1, and any other depth gives 0.
void StoreMode(int width, int height, int bits, int refresh) {
  SetMainScreenSize(width, height);
  ScreenMode.colorBits = bits;
  ScreenMode.refreshRate = refresh;
  SetMemImgDefaultFormat(bits == 32 ? 1 : 0);
}

}  // namespace

int GetMainScreenSize(int* width, int* height) {
  if (width != nullptr) *width = ScreenMode.logicalWidth > 0 ? ScreenMode.logicalWidth : kDefaultScreenWidth;
  if (height != nullptr) *height = ScreenMode.logicalHeight > 0 ? ScreenMode.logicalHeight : kDefaultScreenHeight;
  return 0;
}

// Under emulation, a screen of the default width and height is shown to the program as
// kEmulationWidth x kEmulationHeight, while width and height stay at the default. Any other size
// passes through, with 0 standing for the default, and the projection aspect follows the logical
// size.
void SetMainScreenSize(int width, int height) {
  ScreenMode.width = width;
  ScreenMode.height = height;
  if (IsEmulation320x240() && width == kDefaultScreenWidth) {
    if (height == kDefaultScreenHeight) {
      ScreenMode.logicalWidth = kEmulationWidth;
      ScreenMode.logicalHeight = kEmulationHeight;
    } else {
      ScreenMode.logicalWidth = width;
      ScreenMode.logicalHeight = height != 0 ? height : kDefaultScreenHeight;
    }
  } else {
    ScreenMode.logicalWidth = width != 0 ? width : kDefaultScreenWidth;
    ScreenMode.logicalHeight = height != 0 ? height : kDefaultScreenHeight;
  }
  SetDefaultAspectScreenSize(ScreenMode.logicalWidth, ScreenMode.logicalHeight);
}

void GetScreenSize(int* width, int* height) {
  if (width != nullptr) *width = ScreenMode.width > 0 ? ScreenMode.width : kDefaultScreenWidth;
  if (height != nullptr) *height = ScreenMode.height > 0 ? ScreenMode.height : kDefaultScreenHeight;
}

int GetScreenColorBitDepth() { return ScreenMode.colorBits > 0 ? ScreenMode.colorBits : kDefaultScreenColorBits; }

int GetScreenState(int* width, int* height, int* colorBits) {
  if (IsEmulation320x240()) {
    if (width != nullptr) *width = kEmulationWidth;
    if (height != nullptr) *height = kEmulationHeight;
  } else {
    GetScreenSize(width, height);
  }
  if (colorBits != nullptr) *colorBits = GetScreenColorBitDepth();
  return 0;
}

int IsEmulation320x240() { return ScreenMode.userEmulation320x240 || ScreenMode.autoEmulation320x240 ? 1 : 0; }
int GetFullScreenFlag() { return GetWindowModeFlag() ? 0 : 1; }
int IsHardwareMode() { return ScreenMode.hardwareMode; }
int IsGraphicsInitialized() { return ScreenMode.initialized; }

int GetUseHardwareFlag() { return ScreenMode.noHardwareRequest ? 0 : 1; }

// Allowed only before the library is initialised; after that the request is refused with -1 and
// hardware use stays as it was.
int SetUseHardwareFlag(int flag) {
  if (IsLibraryInitialized()) return -1;
  ScreenMode.noHardwareRequest = flag ? 0 : 1;
  return 0;
}

int SetEmulation320x240Flag(int flag) {
  ScreenMode.userEmulation320x240 = flag ? 1 : 0;
  return 0;
}

int GetEmulation320x240Flag() { return ScreenMode.userEmulation320x240; }
int GetHardwareModeFlag() { return ScreenMode.hardwareMode; }

int SetAutoEmulation320x240Flag(int flag) {
  ScreenMode.autoEmulation320x240 = flag ? 1 : 0;
  return 0;
}

int GetAutoEmulation320x240Flag() { return ScreenMode.autoEmulation320x240; }

int GetDisplayModeNum() {
  BuildDisplayModeList();
  return ScreenMode.modeCount;
}

DISPLAYMODEDATA GetDisplayMode(int index) {
  BuildDisplayModeList();
  if (index < 0 || index >= ScreenMode.modeCount) return DISPLAYMODEDATA{-1, -1, -1, -1};
  return ScreenMode.modes[index];
}

int CheckDisplayModeAvailable(int width, int height, int colorBits) {
  BuildDisplayModeList();
  for (int i = 0; i < ScreenMode.modeCount; ++i) {
    const DISPLAYMODEDATA& m = ScreenMode.modes[i];
    if (m.width == width && m.height == height && m.colorBitDepth == colorBits) return 1;
  }
  return 0;
}

MEMIMG* GetSoftScreenImage() { return &gSoftScreen; }
MEMIMG* GetSoftScreenWorkImage(int index) { return &gSoftWork[index]; }

// Before the library is initialised the mode is only stored. After that, the result is read from
// what ChangeGraphModeCore left: 0 when the size was reached (a window also needs the same bits
// and refresh), -2 when the screen ended at the default size as the last fallback leaves it, and
// -1 otherwise.
int SetGraphMode(int width, int height, int colorBits, int refreshRate) {
  if (width <= 0 || height <= 0 || (colorBits != 8 && colorBits != 16 && colorBits != 32)) return -1;
  if (!IsLibraryInitialized()) {
    StoreMode(width, height, colorBits, refreshRate);
    return 0;
  }
  int oldWidth = 0;
  int oldHeight = 0;
  GetScreenSize(&oldWidth, &oldHeight);
  const int oldBits = GetScreenColorBitDepth();
  const int oldRefresh = ScreenMode.refreshRate;
  ChangeGraphModeCore(width, height, colorBits, 0, refreshRate);
  int nowWidth = 0;
  int nowHeight = 0;
  GetScreenSize(&nowWidth, &nowHeight);
  if (nowWidth == width && nowHeight == height) {
    if (GetFullScreenFlag()) return 0;
    if (GetScreenColorBitDepth() == colorBits && ScreenMode.refreshRate == refreshRate) return 0;
  }
  if (nowWidth == oldWidth && nowHeight == oldHeight && GetScreenColorBitDepth() == oldBits &&
      ScreenMode.refreshRate == oldRefresh) {
    return -1;
  }
  if (nowWidth == kDefaultScreenWidth && nowHeight == kDefaultScreenHeight &&
      (GetFullScreenFlag() || (GetScreenColorBitDepth() == 16 && ScreenMode.refreshRate == 0))) {
    return -2;
  }
  return -1;
}

int ChangeGraphModeCore(int width, int height, int colorBits, int force, int refreshRate) {
  RenderVertexBuffer(0);
  const bool wasInitialized = ScreenMode.initialized != 0;
  int curWidth = 0;
  int curHeight = 0;
  GetScreenSize(&curWidth, &curHeight);
  // A full-screen request for the emulation size turns on auto emulation and asks for the default
  // size instead. Any other request clears auto emulation, except a forced windowed re-run at the
  // default size, which keeps it.
  if (GetFullScreenFlag() && width == kEmulationWidth && height == kEmulationHeight) {
    ScreenMode.autoEmulation320x240 = 1;
    width = kDefaultScreenWidth;
    height = kDefaultScreenHeight;
  } else if (!(!GetFullScreenFlag() && force == 1 && ScreenMode.autoEmulation320x240 &&
               curWidth == kDefaultScreenWidth && curHeight == kDefaultScreenHeight)) {
    ScreenMode.autoEmulation320x240 = 0;
  }
  // -1 keeps that part of the current mode; for example, (-1, -1, 32, -1) changes only the colour
  // depth.
  if (width == -1) width = curWidth;
  if (height == -1) height = curHeight;
  if (colorBits == -1) colorBits = GetScreenColorBitDepth();
  if (refreshRate == -1) refreshRate = ScreenMode.refreshRate;
  if (width == curWidth && height == curHeight && colorBits == GetScreenColorBitDepth() &&
      refreshRate == ScreenMode.refreshRate && force == 0) {
    return 0;
  }
  ErrorLogAdd(SJIS("画面モード変更処理を開始します\n"));
  ErrorLogTabAdd();
  // What the program chose of the areas on graphics (the default font) comes
  // back with them.
  TellGraphicsUsersModeChanging(wasInitialized ? 1 : 0);
  const int oldBits = GetScreenColorBitDepth();
  const int oldRefresh = ScreenMode.refreshRate;
  // When the library is neither started nor starting, 0 is returned and the mode is never stored.
  if (!IsLibraryInitialized() && !IsLibraryStarting()) {
    ErrorLogTabSub();
    return 0;
  }
  // A full-screen mode missing from the display list is refused with 0 and the old mode is kept;
  // SetGraphMode tells this apart from success by comparing sizes.
  if (GetFullScreenFlag() && !CheckDisplayModeAvailable(width, height, colorBits)) {
    ErrorLogTabSub();
    return 0;
  }
  // Graphics must end first, because InitGraph does nothing while initialized is set.
  if (wasInitialized) TerminateGraphics();
  StoreMode(width, height, colorBits, refreshRate);
  // The fallbacks, in order: the emulation size as emulation on the default screen, then the
  // previous mode, then the default size at 16 bits and refresh 0. If all of them fail, the
  // runtime stops with a fatal error.
  if (InitGraph() != 0) {
    bool done = false;
    if (width == kEmulationWidth && height == kEmulationHeight) {
      SetEmulation320x240Flag(1);
      SetMainScreenSize(kDefaultScreenWidth, kDefaultScreenHeight);
      done = InitGraph() == 0;
    }
    if (!done) {
      StoreMode(curWidth, curHeight, oldBits, oldRefresh);
      done = InitGraph() == 0;
    }
    if (!done) {
      StoreMode(kDefaultScreenWidth, kDefaultScreenHeight, 16, 0);
      if (InitGraph() != 0) ErrorExit(SJIS("予期せぬ画面モード変更不能現象が起きました2\n"));
    }
  }
  // Once the new device stands, users are told and the current draw screen is set again on it.
  TellGraphicsUsers(&GraphicsUser::modeChanged);
  ErrorLogTabSub();
  ErrorLogAdd(SJIS("画面モード変更処理は正常に終了しました\n"));
  SetDrawScreen(GetDrawScreen());
  return 0;
}

// The Direct3D library and the DirectDraw object come first, and hardwareMode becomes 1 only when
// the device caps and Z buffer are both made. Without hardware, the device objects are released,
// full screen comes from a display change, and the refresh period is measured.
int StartGraphicsSystem() {
  if (LoadDirect3D9Library() != 0 || CreateDirectDrawObject() != 0) {
    FreeDirect3D9Library();
    return -1;
  }
  ScreenMode.hardwareMode = 0;
  if (ScreenMode.noHardwareRequest) {
    if (GetFullScreenFlag() && ChangeDisplayMode() != 0) return -1;
    MeasureRefreshPeriod();
    return 0;
  }
  bool skipDirect3D = false;
  // Full-screen emulation on the Vista-or-later OS code changes the display mode itself first; if
  // that change fails, Direct3D is not tried.
  if (GetFullScreenFlag() && SystemInfo.osCode >= kOsCodeVistaOrLater && IsEmulation320x240()) {
    skipDirect3D = ChangeDisplayMode() != 0;
  }
  int setup = -1;
  // A result of -2 from SetupDeviceCaps makes the loop create the Direct3D object again and retry;
  // any other result ends the loop.
  while (!skipDirect3D && CreateDirect3D9Object() == 0) {
    setup = SetupDeviceCaps();
    if (setup != -2) break;
  }
  if (setup == 0 && CreateZBuffer() == 0) {
    ScreenMode.hardwareMode = 1;
    const ProgrammableStage& stage = RuntimeProgrammableStage();
    stage.start();
    // The base shaders and the maximum-brightness volume are made only when programmable shaders
    // are in use.
    if (stage.inUse()) {
      stage.createBaseSet();
      CreateMaxBrightnessVolume();
    }
  }
  if (!ScreenMode.hardwareMode) {
    ReleaseDeviceSurfaces();
    ReleaseDirect3DDevice();
    ReleaseDirect3D9Object();
    if (GetFullScreenFlag() && ChangeDisplayMode() != 0) return -1;
    MeasureRefreshPeriod();
  }
  return 0;
}

// Graphics users and the base shaders are let go before the device. Display settings are restored
// only when full screen came from a display change rather than from the hardware device.
int EndGraphicsSystem() {
  TellGraphicsUsers(&GraphicsUser::deviceEnding);
  RuntimeProgrammableStage().releaseBase();
  const bool realFullScreen =
      ScreenMode.hardwareMode && GetFullScreenFlag() && !(SystemInfo.osCode >= kOsCodeVistaOrLater && IsEmulation320x240());
  if (!realFullScreen && GetFullScreenFlag()) ChangeDisplaySettingsA(nullptr, 0);
  ReleaseDeviceSurfaces();
  ReleaseDirect3DDevice();
  D3DLayer.sceneBegun = 0;
  ReleaseDirect3D9Object();
  ReleaseDirectDrawObject();
  FreeDirect3D9Library();
  FreeDisplayModeList();
  ScreenMode.hardwareMode = 0;
  return 0;
}

// Only 16 and 32 bits are handled; any other depth returns -1 and leaves the display unchanged. If
// the change with the refresh rate fails, the refresh rate is stored as 0 and the change is
// retried; an emulation-size request that still fails becomes emulation on the default size.
int ChangeDisplayMode() {
  int width = 0;
  int height = 0;
  GetScreenSize(&width, &height);
  const int bits = GetScreenColorBitDepth();
  ErrorLogFmtAdd(SJIS("画面モードの変更処理を開始します %u x %u  %u bit "), width, height, bits);
  ErrorLogTabAdd();
  int result = -1;
  if (bits == 16 || bits == 32) {
    ErrorLogAdd(SJIS("画面解像度を変更します... "));
    DEVMODEA mode = {};
    mode.dmSize = kDevModeSize;
    mode.dmBitsPerPel = bits;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    if (ScreenMode.refreshRate != 0) {
      mode.dmDisplayFrequency = ScreenMode.refreshRate;
      mode.dmFields |= DM_DISPLAYFREQUENCY;
    }
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) {
      result = 0;
    } else {
      mode.dmFields &= ~DM_DISPLAYFREQUENCY;
      ScreenMode.refreshRate = 0;
      if (ChangeDisplaySettingsA(&mode, 0) == DISP_CHANGE_SUCCESSFUL) {
        result = 0;
      } else if (width == kEmulationWidth && height == kEmulationHeight) {
        SetEmulation320x240Flag(1);
        SetMainScreenSize(kDefaultScreenWidth, kDefaultScreenHeight);
        mode.dmPelsWidth = kDefaultScreenWidth;
        mode.dmPelsHeight = kDefaultScreenHeight;
        if (ChangeDisplaySettingsA(&mode, 0) == DISP_CHANGE_SUCCESSFUL) result = 0;
      }
    }
    if (result == 0) {
      ErrorLogAdd(SJIS("成功しました\n"));
    } else {
      ErrorLogAdd(SJIS("画面モードの変更に失敗しました\n"));
    }
  }
  ErrorLogTabSub();
  return result;
}

// Does nothing while graphics are initialised. An unset size or colour depth becomes the default
// size or 16 bits, and a full-screen emulation size becomes auto emulation before the device
// starts.
int InitGraph() {
  if (ScreenMode.initialized) return 0;
  if (ScreenMode.width <= 0 || ScreenMode.height <= 0) {
    SetMainScreenSize(kDefaultScreenWidth, kDefaultScreenHeight);
  }
  if (ScreenMode.colorBits <= 0) {
    ScreenMode.colorBits = 16;
    SetMemImgDefaultFormat(0);
  }
  if (GetFullScreenFlag() && ScreenMode.width == kEmulationWidth && ScreenMode.height == kEmulationHeight) {
    ScreenMode.autoEmulation320x240 = 1;
    SetMainScreenSize(kDefaultScreenWidth, kDefaultScreenHeight);
  }
  InitShaderConstantCache();
  ApplyShaderConstantSetMask(GetShaderConstantCache(), 1);
  if (StartGraphicsSystem() != 0) {
    // initialized is still 0 at this point, so this call only frees the display mode list.
    TerminateGraphics();
    return -1;
  }
  // The handle managers start after the device: the graphics manager first, then the programmable
  // stage's. TerminateGraphics ends them in the reverse order.
  InitHandleManager(&GraphHandleManage, kHandleKindGraphic, sizeof(GRAPHHANDLEDATA), kMaxGraphHandles,
                    InitGraphCallback, DeleteGraphCallback, SJIS("グラフィック"));
  RuntimeProgrammableStage().startHandles();
  ScreenMode.initialized = 1;
  if (!ScreenMode.hardwareMode) {
    SetupSoftwareScreens();
  } else {
    InitDeviceDrawStates();
  }
  ResetDrawSettings();
  InitMemImgTables();
  InitMask();
  ReapplyAllDeviceStates();
  TellGraphicsUsers(&GraphicsUser::started);
  ScreenMode.shaderSelfTest = 0;
  // The self-test runs only on hardware with programmable shaders; everywhere else shaderSelfTest
  // stays 0.
  if (ScreenMode.hardwareMode && RuntimeProgrammableStage().inUse()) RunColorSelfTest();
  return 0;
}

// Remakes the software screen and work images at the real size, in format 1 for 32 bits and 0
// otherwise; failing to make the screen is fatal. The screen is then cleared to the background
// colour and set as the draw target, with a draw area covering all of it.
void SetupSoftwareScreens() {
  int width = 0;
  int height = 0;
  GetScreenSize(&width, &height);
  const int format = GetScreenColorBitDepth() == 32 ? 1 : 0;
  ReleaseMemImg(&gSoftScreen);
  for (MEMIMG& image : gSoftWork) ReleaseMemImg(&image);
  if (InitMemImg(&gSoftScreen, width, height, format) != 0) {
    ErrorExit(SJIS("プライマリサーフェス用の MEMIMG の作成に失敗しました\n"));
  }
  std::memset(&gSoftWork, 0, sizeof(gSoftWork));
  CreateMemImg(&gSoftWork[0], width, height, -1, 0, format, 0, 0, 0, nullptr);
  CreateMemImg(&gSoftWork[1], width, height, -1, 0, format, 0, 1, 0, nullptr);
  int red = 0;
  int green = 0;
  int blue = 0;
  GetBackgroundColor(&red, &green, &blue);
  FillMemImgRect(&gSoftScreen, nullptr, GetColorValue(gSoftScreen.Base->ColorData, red, green, blue, 0));
  SetSoftDrawTarget(&gSoftScreen);
  const int32_t whole[4] = {0, 0, width, height};
  SetMemImgDrawArea(whole);
}

// Writes four colours on the diagonal of an 8 x 8 drawable graphic, runs the Invert filter on it
// in place, and reads the pixels back through a back-buffer lock. shaderSelfTest is 1 while the
// filter runs, and ends at 1 only if all twelve channels pass. The function returns 0 whenever the
// graphic could be made.
int RunColorSelfTest() {
  static constexpr uint8_t kColors[kSelfTestPixels][3] = {{204, 168, 80}, {128, 100, 245}, {66, 222, 143}, {34, 255, 78}};
  CREATEGRAPHPARAMS settings;
  GetCreateGraphParams(&settings);
  settings.drawable = 1;
  settings.drawableAlpha = 0;
  const int graph = NewHandle(&GraphHandleManage, -1);
  if (graph < 0) return -1;
  if (SetupGraphImage(&settings, graph, kSelfTestSize, kSelfTestSize, 0, 0, 0, -1, 0) != 0) return -1;
  BASEIMAGE written = {};
  BASEIMAGE read = {};
  int passed = 0;
  if (CreateXRGB8ColorBaseImage(kSelfTestSize, kSelfTestSize, &written) == 0 &&
      CreateXRGB8ColorBaseImage(kSelfTestSize, kSelfTestSize, &read) == 0) {
    for (int i = 0; i < kSelfTestPixels; ++i) {
      SetPixelBaseImage(&written, i, i, kColors[i][0], kColors[i][1], kColors[i][2], 255);
    }
    BltBaseImageToGraph(nullptr, nullptr, nullptr, 0, &written, nullptr, 0, 0, graph);
    ScreenMode.shaderSelfTest = 1;
    RuntimeProgrammableStage().invertInPlace(graph);
    ScreenMode.shaderSelfTest = 0;
    const RECT area = {0, 0, kSelfTestSize, kSelfTestSize};
    BASEIMAGE locked = {};
    if (CreateBackBufferLockSurfaces(&area, &locked, graph, 1, 0) == 0) {
      BltBaseImage(0, 0, &locked, &read);
      ReleaseBackBufferLockSurface();
      for (int i = 0; i < kSelfTestPixels; ++i) {
        int rgb[3] = {0, 0, 0};
        GetPixelBaseImage(&read, i, i, &rgb[0], &rgb[1], &rgb[2], nullptr);
        for (int c = 0; c < 3; ++c) {
          // A channel passes when the colour plus the result comes to 255, give or take 1; for
          // example, red 204 must come back as 50 to 52.
          const int sum = kColors[i][c] + rgb[c];
          if (sum >= 254 && sum <= 256) ++passed;
        }
      }
    }
  }
  if (passed == kSelfTestPixels * 3) ScreenMode.shaderSelfTest = 1;
  DeleteGraph(graph, 0);
  ReleaseBaseImage(&written);
  ReleaseBaseImage(&read);
  return 0;
}

// Ends graphics in the reverse order of InitGraph: users, masks, graphics and textures,
// programmable handles and lights, then the device, the software images and shader code, and last
// the handle managers.
int TerminateGraphics() {
  // When graphics were never started, only the display mode list is freed.
  if (!ScreenMode.initialized) {
    FreeDisplayModeList();
    return 0;
  }
  // The fatal stop may end the runtime from another thread. The device and
  // its GL context belong to the main thread, and the process is ending.
  if (WindowState.mainThreadId != 0 && GetCurrentThreadId() != WindowState.mainThreadId) {
    ScreenMode.initialized = 0;
    return 0;
  }
  TellGraphicsUsers(&GraphicsUser::ending);
  EndMask();
  DeleteAllHandles(&GraphHandleManage, nullptr);
  ReleaseWhiteGraph();
  ReleaseAllMemTextures();
  RuntimeProgrammableStage().deleteHandles();
  DeleteEveryLight();
  EndGraphicsSystem();
  ReleaseMemImg(&gSoftScreen);
  for (MEMIMG& image : gSoftWork) ReleaseMemImg(&image);
  SetSoftDrawTarget(nullptr);
  SetSoftBlendImage(nullptr);
  RuntimeProgrammableStage().releaseCode();
  TermHandleManager(&GraphHandleManage);
  RuntimeProgrammableStage().endHandles();
  ScreenMode.initialized = 0;
  return 0;
}
