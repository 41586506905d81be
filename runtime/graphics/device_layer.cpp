/*
 * Holds the Direct3D 9 layer's global state and the steps that build it: loading d3d9.dll,
 * creating the IDirect3D9 or Ex object, a DirectDraw object used for vertical-blank waits, and the
 * device with its swap chain. Each frame is then presented to the window, either by Present on the
 * swap chain or, in software mode, by copying the soft-rendered screen image through GDI. The
 * library must be loaded before CreateDirect3D9Object, because that function looks up its entry
 * points in the library handle. The object must exist before CreateDirect3DDevice.
 * MeasureRefreshPeriod and WaitVSync share refreshPeriod and lastVerticalBlank, which pace
 * presents to the display's blank.
 */
#include "runtime/graphics/device_layer.h"

#include <cstring>

#include "platform/com/com.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/dib.h"
#include "platform/kernel/module.h"
#include "platform/kernel/threads.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "runtime/core/core_api.h"
#include "runtime/core/log.h"
#include "runtime/core/main_window.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/core/timer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/graphics/vertex_batch.h"
#include "runtime/softrender/memimg.h"
#include "runtime/softrender/memimg_state.h"

D3DLAYERSTATE D3DLayer = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -1, 0, 0, 0, 0, 0, {}, {}};
D3DDEVICESETTINGS D3DSettings;

namespace {

// WaitVSync uses this threshold while no refresh period has been measured (refreshPeriod below 0).
constexpr int64_t kUnmeasuredThreshold = 4000;
// This margin is taken off the measured period, so the sleep loop in WaitVSync ends before the
// blank and the blocking wait catches it.
constexpr int64_t kVSyncMargin = 3000;
// Two successive blank intervals differing by less than this count are treated as the same
// interval.
constexpr int64_t kSameIntervalTolerance = 1000;
// Measuring stops after 60 blank waits, or sooner once 10 matching intervals have been seen in a
// row.
constexpr int kRefreshMeasureWaits = 60;
constexpr int kRefreshMeasureStreak = 10;
// A Present returning within this many counts of its start is followed by WaitVSync (see
// PresentHardware).
constexpr int64_t kFastPresent = 500;
// The device is cleared this many times at creation, with a Present after each clear but the last.
constexpr int kStartupClears = 4;

using DIRECT3DCREATE9 = IDirect3D9*(WINAPI*)(UINT sdkVersion);
using DIRECT3DCREATE9EX = HRESULT(WINAPI*)(UINT sdkVersion, IDirect3D9Ex** out);

// The flag is kept even when no hardware device exists; SetDialogBoxModeFlag applies it to the
// device only when one is valid.
int gDialogBoxMode = 0;

// The back-buffer format of a full screen: 16 bits prefer 5-6-5 where the
// adapter lists any mode in it.
D3DFORMAT FullScreenFormat(int colorBits) {
  // Any colorBits other than 32 takes the 16-bit path; CreateDirect3DDevice passes only 16 or 32.
  if (colorBits == 32) return D3DFMT_X8R8G8B8;
  if (Direct3D9_GetAdapterModeCount(GetD3DAdapter(), D3DFMT_R5G6B5) > 0) return D3DFMT_R5G6B5;
  return D3DFMT_X1R5G5B5;
}

// When this is true, CreateDirect3DDevice makes a full screen as a windowed device on Vista or
// later, whenever either 320x240 emulation flag is set.
bool FullScreenThroughDesktop() {
  return SystemInfo.osCode >= kOsCodeVistaOrLater && (ScreenMode.userEmulation320x240 || ScreenMode.autoEmulation320x240);
}

// lastVerticalBlank is stamped even without DirectDraw, so WaitVSync then paces from the moment
// this returned rather than from a real blank.
void WaitVerticalBlankNow() {
  if (D3DLayer.directDraw != nullptr) D3DLayer.directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
  D3DLayer.lastVerticalBlank = GetNowHiPerformanceCount();
}

// Copies the software screen image to the window through GDI. It returns 0 even when the image is
// invalid or no DC is available.
int PresentSoftware(const RECT* rect) {
  MEMIMG* screen = GetSoftScreenImage();
  if (CheckValidMemImg(screen) == 0) return 0;
  if (!D3DSettings.noWaitVSync) WaitVSync();
  const COLORDATA* format = screen->Base->ColorData;
  const int bytesPerPixel = format->PixelByte;
  int screenWidth = 0;
  int screenHeight = 0;
  GetScreenSize(&screenWidth, &screenHeight);
  struct {
    BITMAPINFOHEADER header;
    DWORD masks[3];
  } info = {};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  // The width comes from the pitch, so each DIB row matches a memory row including its padding.
  // For example, pitch 2560 at 4 bytes per pixel gives 640.
  info.header.biWidth = screen->Base->Pitch / bytesPerPixel;
  // A negative height makes the DIB top-down, so the image's first row is drawn at the top.
  info.header.biHeight = -screenHeight;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(format->ColorBitDepth);
  // BI_BITFIELDS with the image's own masks lets GDI read 16-bit and 32-bit layouts as stored.
  info.header.biCompression = BI_BITFIELDS;
  info.masks[0] = format->RedMask;
  info.masks[1] = format->GreenMask;
  info.masks[2] = format->BlueMask;
  const auto* bitmapInfo = reinterpret_cast<const BITMAPINFO*>(&info);

  HWND window = GetDrawTargetWindow();
  HDC dc = GetDC(window);
  if (dc == nullptr) return 0;
  RECT client = {};
  GetClientRect(window, &client);
  const int clientWidth = client.right - client.left;
  const int clientHeight = client.bottom - client.top;
  const void* bits = screen->Pixels;
  if (IsEmulation320x240()) {
    // Only the emulation-size corner of the image is stretched, onto the default screen size.
    StretchDIBits(dc, 0, 0, kDefaultScreenWidth, kDefaultScreenHeight, 0, 0, kEmulationWidth, kEmulationHeight, bits,
                  bitmapInfo, DIB_RGB_COLORS, SRCCOPY);
  } else if (rect != nullptr) {
    // The part of the screen that lands in the rectangle of the client area.
    const int srcLeft = clientWidth > 0 ? rect->left * screenWidth / clientWidth : 0;
    // This scales client coordinates to screen coordinates. For example, a client 1280 wide, a
    // screen 640 wide and rect->left 200 give srcLeft 100. A zero client size gives 0 rather than
    // dividing.
    const int srcTop = clientHeight > 0 ? rect->top * screenHeight / clientHeight : 0;
    const int srcRight = clientWidth > 0 ? rect->right * screenWidth / clientWidth : 0;
    const int srcBottom = clientHeight > 0 ? rect->bottom * screenHeight / clientHeight : 0;
    StretchDIBits(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, srcLeft, srcTop,
                  srcRight - srcLeft, srcBottom - srcTop, bits, bitmapInfo, DIB_RGB_COLORS, SRCCOPY);
  } else if (clientWidth == screenWidth && clientHeight == screenHeight) {
    // When the client area equals the screen size, the image is copied unscaled.
    SetDIBitsToDevice(dc, 0, 0, screenWidth, screenHeight, 0, 0, 0, screenHeight, bits, bitmapInfo, DIB_RGB_COLORS);
  } else {
    StretchDIBits(dc, 0, 0, clientWidth, clientHeight, 0, 0, screenWidth, screenHeight, bits, bitmapInfo,
                  DIB_RGB_COLORS, SRCCOPY);
  }
  ReleaseDC(window, dc);
  return 0;
}

int PresentHardware(const RECT* rect) {
  // Batched vertices are flushed and the scene is ended first, so every pending draw is in the
  // back buffer when it is presented.
  RenderVertexBuffer(0);
  EndSceneIfBegun();
  // When a sub back buffer exists, rendering went there, and it is copied unfiltered to the real
  // back buffer first; a failed copy returns -1 before any Present.
  IDirect3DSurface9* sub = GetSubBackBuffer();
  if (sub != nullptr &&
      Direct3DDevice9_StretchRect(sub, nullptr, GetBackBufferSurface(), nullptr, D3DTEXF_NONE) != D3D_OK) {
    return -1;
  }
  // The time is taken before Present for the fast-present check below.
  const int64_t before = GetNowHiPerformanceCount();
  HRESULT result;
  int logicalWidth = 0;
  int logicalHeight = 0;
  GetMainScreenSize(&logicalWidth, &logicalHeight);
  if (GetFullScreenFlag()) {
    if (IsEmulation320x240()) {
      RECT source = {0, 0, kEmulationWidth, kEmulationHeight};
      RECT dest = {0, 0, kDefaultScreenWidth, kDefaultScreenHeight};
      // In full-screen emulation, the emulation-size corner of the back buffer is shown at the
      // default screen size.
      result = D3DLayer.swapChain->Present(&source, &dest, nullptr, nullptr, 0);
    } else {
      result = D3DLayer.swapChain->Present(nullptr, nullptr, nullptr, nullptr, 0);
    }
  } else if (rect != nullptr) {
    // The rectangle is in client coordinates; the source is the matching
    // part of the screen, by the ratio of screen to present size.
    const RECT& dest = D3DLayer.presentDest;
    const int destWidth = dest.right - dest.left;
    const int destHeight = dest.bottom - dest.top;
    int screenWidth = 0;
    int screenHeight = 0;
    GetScreenState(&screenWidth, &screenHeight, nullptr);
    // A zero-size stored destination returns -1 rather than dividing by zero.
    if (destWidth <= 0 || destHeight <= 0) return -1;
    RECT source = {(rect->left - dest.left) * screenWidth / destWidth, (rect->top - dest.top) * screenHeight / destHeight,
                   (rect->right - dest.left) * screenWidth / destWidth,
                   (rect->bottom - dest.top) * screenHeight / destHeight};
    // A rectangle that scales to an empty source, such as a one-pixel strip halved, returns -1.
    if (source.right <= source.left || source.bottom <= source.top) return -1;
    result = D3DLayer.swapChain->Present(&source, rect, nullptr, nullptr, 0);
  } else {
    RECT source = {0, 0, logicalWidth, logicalHeight};
    if (IsEmulation320x240()) source = RECT{0, 0, kEmulationWidth, kEmulationHeight};
    // The window is shown at its logical size (no window scaling is offered).
    RECT dest = {0, 0, logicalWidth, logicalHeight};
    // The rectangles are kept so that later partial presents can map client rectangles back to the
    // screen.
    D3DLayer.presentSource = source;
    D3DLayer.presentDest = dest;
    result = D3DLayer.swapChain->Present(&source, &dest, nullptr, nullptr, 0);
  }
  if (FAILED(result)) return -1;
  // In always-run mode with vsync on, a Present that returned within kFastPresent counts is
  // followed by WaitVSync, so frames stay paced to the blank.
  if (GetAlwaysRunFlag() && !D3DSettings.noWaitVSync && GetNowHiPerformanceCount() - before < kFastPresent) {
    WaitVSync();
  }
  return 0;
}

void CALLBACK FlipTimerProc(HWND window, UINT, UINT_PTR id, DWORD) {
  // The timer is one-shot: it is killed on entry and re-armed only while the draw screen is the
  // front screen. Once that changes, the timer stays off until StartFlipTimer is called again.
  KillTimer(window, id);
  if (GetDrawScreen() != kDrawScreenFront) return;
  if (WindowState.activeFlag) ScreenFlipSystem();
  SetTimer(window, kFlipTimerId, kFlipTimerPeriodMs, FlipTimerProc);
}

}  // namespace

IDirect3D9* GetD3D9Object() { return D3DLayer.d3d; }
IDirect3DDevice9* GetD3DDevice() { return D3DLayer.device; }
// Adapter 0 is used unless the adapter choice is enabled.
UINT GetD3DAdapter() { return D3DSettings.useAdapterChoice ? static_cast<UINT>(D3DSettings.adapterOrdinal) : 0; }

int IsD3D9ObjectValid() { return D3DLayer.d3d != nullptr ? 1 : 0; }
int IsD3D9ExObjectValid() { return D3DLayer.d3dEx != nullptr ? 1 : 0; }
int IsD3DDeviceValid() { return D3DLayer.device != nullptr ? 1 : 0; }

// There is no null check, so object must be non-null.
ULONG ComRelease(IUnknown* object) { return object->Release(); }

int LoadDirect3D9Library() {
  // The library is loaded once; later calls return 0 while the handle is held.
  if (D3DLayer.library != nullptr) return 0;
  D3DLayer.library = LoadLibraryA("d3d9.dll");
  if (D3DLayer.library == nullptr) {
    ErrorLogAdd(SJIS("d3d9.dll の読み込みに失敗しました\n"));
    return -1;
  }
  return 0;
}

int FreeDirect3D9Library() {
  if (D3DLayer.library != nullptr) {
    FreeLibrary(D3DLayer.library);
    D3DLayer.library = nullptr;
    ErrorLogAdd(SJIS("Direct3D9 DLL の解放 1\n"));
  }
  return 0;
}

int CreateDirectDrawObject() {
  // Any previous object is released first, so calling this again does not leak it.
  ReleaseDirectDrawObject();
  ErrorLogAdd(SJIS("DirectDraw オブジェクトの取得を行います....  "));
  void* object = nullptr;
  // A missing CoCreateInstance entry in the function table fails the same way a failed creation
  // does.
  if (DllFunctionTable.CoCreateInstanceFunc == nullptr ||
      FAILED(DllFunctionTable.CoCreateInstanceFunc(CLSID_DirectDraw7, nullptr, CLSCTX_ALL, IID_IDirectDraw7, &object)) ||
      object == nullptr) {
    ErrorLogAdd(SJIS("オブジェクトの取得に失敗しました\n"));
    return -1;
  }
  D3DLayer.directDraw = static_cast<IDirectDraw7*>(object);
  ErrorLogAdd(SJIS("成功\n"));
  ErrorLogAdd(SJIS("引き続き初期化処理... "));
  if (FAILED(D3DLayer.directDraw->Initialize(nullptr))) {
    ErrorLogAdd(SJIS("DirectDrawオブジェクトの初期化に失敗しました\n"));
    ReleaseDirectDrawObject();
    return -1;
  }
  ErrorLogAdd(SJIS("初期化に成功しました\n"));
  // The FPU-preserve flag here mirrors the one CreateDirect3DDevice passes to the device.
  D3DLayer.directDraw->SetCooperativeLevel(GetMainWindowHandle(),
                                           DDSCL_NORMAL | (D3DSettings.fpuPreserve ? DDSCL_FPUPRESERVE : 0));
  // compositionMode 2 means desktop composition is turned off; CreateDirect3DDevice uses the same
  // rule.
  if (D3DSettings.compositionMode == 2) EnableDesktopComposition(0);
  return 0;
}

int ReleaseDirectDrawObject() {
  if (D3DLayer.directDraw != nullptr) {
    D3DLayer.directDraw->Release();
    D3DLayer.directDraw = nullptr;
  }
  return 0;
}

IDirectDraw7* GetDirectDrawObject() { return D3DLayer.directDraw; }

int CreateDirect3D9Object() {
  ReleaseDirect3D9Object();
  // noEx is set by CreateDirect3DDevice after an Ex device fails, so a later call here skips Ex.
  if (!D3DLayer.noEx) {
    ErrorLogAdd(SJIS("IDirect3D9Ex オブジェクトを取得します.... "));
    auto createEx = reinterpret_cast<DIRECT3DCREATE9EX>(GetProcAddress(D3DLayer.library, "Direct3DCreate9Ex"));
    IDirect3D9Ex* ex = nullptr;
    if (createEx != nullptr && SUCCEEDED(createEx(D3D_SDK_VERSION, &ex)) && ex != nullptr) {
      D3DLayer.d3dEx = ex;
      // The Ex object is also stored as d3d, so code using d3d works with either interface. A
      // non-null d3dEx marks that Ex is in use.
      D3DLayer.d3d = ex;
    }
  }
  if (D3DLayer.d3d == nullptr) {
    ErrorLogAdd(SJIS("IDirect3D9 オブジェクトを取得します.... "));
    // This needs LoadDirect3D9Library to have succeeded, since the entry point is looked up in
    // that handle.
    auto create = reinterpret_cast<DIRECT3DCREATE9>(GetProcAddress(D3DLayer.library, "Direct3DCreate9"));
    if (create == nullptr) {
      ErrorLogAdd(SJIS("Direct3DCreate9 APIのアドレス取得に失敗しました\n"));
      return -1;
    }
    D3DLayer.d3d = create(D3D_SDK_VERSION);
    if (D3DLayer.d3d == nullptr) {
      ErrorLogAdd(SJIS("IDirect3D9 オブジェクトの取得に失敗しました\n"));
      return -1;
    }
  }
  ErrorLogAdd(SJIS("成功\n"));
  return 0;
}

void ReleaseDirect3D9Object() {
  // d3dEx is cleared without its own Release because it points to the same object as d3d.
  if (D3DLayer.d3d != nullptr) D3DLayer.d3d->Release();
  D3DLayer.d3d = nullptr;
  D3DLayer.d3dEx = nullptr;
}

// Finds a sample count that the adapter supports both for format and for a D16 depth buffer. With
// failFlag set, the first failure returns -1. Otherwise *samples drops by one per failure: 4 with
// only 2 supported tries 4, 3, then 2. Reaching 0 returns 0 with quality 0.
int CheckMultiSampleType(D3DFORMAT format, D3DMULTISAMPLE_TYPE* samples, DWORD* quality, int failFlag) {
  const BOOL windowed = GetFullScreenFlag() ? FALSE : TRUE;
  DWORD colorLevels = 0;
  while (FAILED(Direct3D9_CheckDeviceMultiSampleType(GetD3DAdapter(), D3DDEVTYPE_HAL, format, windowed, *samples,
                                                     &colorLevels))) {
    if (failFlag) {
      *quality = 0;
      return -1;
    }
    *samples = static_cast<D3DMULTISAMPLE_TYPE>(*samples - 1);
    if (*samples == 0) {
      *quality = 0;
      return 0;
    }
  }
  DWORD depthLevels = 0;
  while (FAILED(Direct3D9_CheckDeviceMultiSampleType(GetD3DAdapter(), D3DDEVTYPE_HAL, D3DFMT_D16, windowed, *samples,
                                                     &depthLevels))) {
    if (failFlag) {
      *quality = 0;
      return -1;
    }
    *samples = static_cast<D3DMULTISAMPLE_TYPE>(*samples - 1);
    if (*samples == 0) {
      *quality = 0;
      return 0;
    }
  }
  // Valid quality values run below the level count, so the smaller count caps them. For example, 3
  // levels and *quality 5 give 2.
  const DWORD levels = colorLevels < depthLevels ? colorLevels : depthLevels;
  if (levels == 0) {
    *quality = 0;
  } else if (*quality > levels - 1) {
    *quality = levels - 1;
  }
  return 0;
}

int CreateDirect3DDevice() {
  D3DPRESENT_PARAMETERS params = {};
  D3DDISPLAYMODEEX displayMode = {};
  int width = 0;
  int height = 0;
  GetScreenSize(&width, &height);
  const bool windowed = !GetFullScreenFlag();
  // A windowed back buffer uses the desktop's format, and the color depth and default memory-image
  // format follow it.
  if (windowed) {
    D3DDISPLAYMODE desktop = {};
    Direct3D9_GetAdapterDisplayMode(GetD3DAdapter(), &desktop);
    if (desktop.Format == D3DFMT_X8R8G8B8) {
      ScreenMode.colorBits = 32;
      SetMemImgDefaultFormat(1);
    } else if (desktop.Format == D3DFMT_R5G6B5 || desktop.Format == D3DFMT_X1R5G5B5 ||
               desktop.Format == D3DFMT_A1R5G5B5) {
      ScreenMode.colorBits = 16;
      SetMemImgDefaultFormat(0);
    }
    EnableDesktopComposition(D3DSettings.compositionMode == 2 ? 0 : 1);
    params.BackBufferFormat = desktop.Format;
    params.Windowed = TRUE;
  } else {
    const int bits = GetScreenColorBitDepth();
    // Only 16 and 32 are accepted, because FullScreenFormat has formats for just these two.
    if (bits != 16 && bits != 32) {
      ErrorLogAdd(SJIS("非対応のバックバッファービット深度が指定されました\n"));
      return -1;
    }
    params.BackBufferFormat = FullScreenFormat(bits);
    if (FullScreenThroughDesktop()) {
      params.Windowed = TRUE;
    } else {
      params.Windowed = FALSE;
      params.FullScreen_RefreshRateInHz = ScreenMode.refreshRate;
      // This mode is passed only to CreateDeviceEx for an exclusive (non-windowed) device.
      displayMode = D3DDISPLAYMODEEX{sizeof(D3DDISPLAYMODEEX), static_cast<UINT>(width), static_cast<UINT>(height),
                                     static_cast<UINT>(ScreenMode.refreshRate), params.BackBufferFormat,
                                     D3DSCANLINEORDERING_PROGRESSIVE};
      // Composition is turned off unless compositionMode is 1.
      if (D3DSettings.compositionMode != 1) {
        EnableDesktopComposition(0);
        ErrorLogAdd(SJIS("Desktop Window Manager を無効にしました\n"));
      }
    }
  }
  params.BackBufferWidth = width;
  params.BackBufferHeight = height;
  params.BackBufferCount = 1;
  if (D3DSettings.multiSampleType != 0) {
    auto samples = static_cast<D3DMULTISAMPLE_TYPE>(D3DSettings.multiSampleType);
    DWORD quality = D3DSettings.multiSampleQuality;
    // The requested sample type and quality are replaced by what the adapter supports.
    CheckMultiSampleType(params.BackBufferFormat, &samples, &quality, 0);
    D3DSettings.multiSampleType = samples;
    D3DSettings.multiSampleQuality = static_cast<int>(quality);
  } else {
    D3DSettings.multiSampleQuality = 0;
  }
  params.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(D3DSettings.multiSampleType);
  params.MultiSampleQuality = D3DSettings.multiSampleQuality;
  const bool multisampled = D3DSettings.multiSampleType != 0;
  // Direct3D 9 forbids a lockable back buffer with multisampling, and Present with source
  // rectangles, as PresentHardware uses, needs the COPY swap effect.
  params.SwapEffect = multisampled ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_COPY;
  params.hDeviceWindow = GetDrawTargetWindow();
  params.EnableAutoDepthStencil = FALSE;
  params.Flags = multisampled ? 0 : D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  params.PresentationInterval = D3DSettings.noWaitVSync ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_ONE;

  bool mixed = false;
  if (!D3DSettings.forceSoftwareVertexProcessing) {
    D3DCAPS9 caps = {};
    Direct3D9_GetDeviceCaps(GetD3DAdapter(), D3DDEVTYPE_HAL, &caps);
    // The 0xFFFF mask keeps the major and minor version. For example, 0xFFFE0300 gives 0x0300,
    // which passes the 0x0200 test.
    mixed = (caps.VertexShaderVersion & 0xFFFF) >= 0x0200 && (caps.PixelShaderVersion & 0xFFFF) >= 0x0200;
    D3DLayer.vertexShaderVersion = caps.VertexShaderVersion;
  }
  DWORD extraFlags = 0;
  if (D3DSettings.multithreaded) extraFlags |= D3DCREATE_MULTITHREADED;
  if (D3DSettings.fpuPreserve) extraFlags |= D3DCREATE_FPU_PRESERVE;
  HWND focus = GetMainWindowHandle();

  // Each try works on a fresh copy of params, because device creation may rewrite the presentation
  // parameters it is given.
  auto attempt = [&](DWORD processing) -> bool {
    if (D3DLayer.d3dEx != nullptr) {
      IDirect3DDevice9Ex* device = nullptr;
      D3DPRESENT_PARAMETERS tried = params;
      if (FAILED(D3DLayer.d3dEx->CreateDeviceEx(GetD3DAdapter(), D3DDEVTYPE_HAL, focus, processing | extraFlags, &tried,
                                                tried.Windowed ? nullptr : &displayMode, &device))) {
        return false;
      }
      D3DLayer.deviceEx = device;
      D3DLayer.device = device;
      return true;
    }
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS tried = params;
    if (FAILED(D3DLayer.d3d->CreateDevice(GetD3DAdapter(), D3DDEVTYPE_HAL, focus, processing | extraFlags, &tried,
                                          &device))) {
      return false;
    }
    D3DLayer.device = device;
    return true;
  };

  ErrorLogAdd(D3DLayer.d3dEx != nullptr ? SJIS("IDirect3DDevice9Ex オブジェクトを取得します.... ")
                                        : SJIS("IDirect3DDevice9 オブジェクトを取得します.... "));
  bool created = false;
  // If mixed processing fails or is not offered, software vertex processing is tried.
  if (mixed && attempt(D3DCREATE_MIXED_VERTEXPROCESSING)) {
    created = true;
    D3DLayer.mixedVertexProcessing = 1;
    ErrorLogAdd(SJIS("ハードウエア頂点演算を使用します\n"));
  } else if (attempt(D3DCREATE_SOFTWARE_VERTEXPROCESSING)) {
    created = true;
    D3DLayer.mixedVertexProcessing = 0;
    ErrorLogAdd(SJIS("ソフトウエア頂点演算を使用します\n"));
  }
  if (!created) {
    if (D3DLayer.d3dEx != nullptr) {
      ErrorLogAdd(SJIS("Direct3DDevice9Ex の作成に失敗しました\n"));
      // -2 with noEx set tells the caller to recreate the object, which then uses the plain
      // interface, and to try again.
      D3DLayer.noEx = 1;
      return -2;
    }
    ErrorLogAdd(SJIS("Direct3DDevice9 の作成に失敗しました\n"));
    return -1;
  }
  // This limits the device to one queued frame.
  if (D3DLayer.deviceEx != nullptr) D3DLayer.deviceEx->SetMaximumFrameLatency(1);

  Direct3DDevice9_SetRenderState(D3DRS_ZENABLE, TRUE);
  int red = 0;
  int green = 0;
  int blue = 0;
  GetBackgroundColor(&red, &green, &blue);
  // The color is packed as 0x00RRGGBB; for example 255, 128, 0 gives 0x00FF8000.
  const D3DCOLOR background = (red << 16) | (green << 8) | blue;
  // Every buffer shown at startup gets the background color; the last clear is left in the back
  // buffer unpresented.
  for (int i = 0; i < kStartupClears; ++i) {
    Direct3DDevice9_Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
    if (i < kStartupClears - 1) Direct3DDevice9_Present(nullptr, nullptr, GetDrawTargetWindow());
  }
  // The swap chain is kept for PresentHardware and released before the device in
  // ReleaseDirect3DDevice.
  D3DLayer.device->GetSwapChain(0, &D3DLayer.swapChain);
  return 0;
}

int ReleaseDirect3DDevice() {
  if (D3DLayer.swapChain != nullptr) {
    D3DLayer.swapChain->Release();
    D3DLayer.swapChain = nullptr;
  }
  if (D3DLayer.device != nullptr) {
    D3DLayer.device->Release();
    D3DLayer.device = nullptr;
    D3DLayer.deviceEx = nullptr;
    ErrorLogAdd(SJIS("Direct3DDevice9 の解放 2\n"));
  }
  return 0;
}

void MeasureRefreshPeriod() {
  // The value stays -1 unless 10 matching intervals come in a row. For example, intervals 16667,
  // 16670 and 16664 within 1000 of each other average to the period.
  D3DLayer.refreshPeriod = -1;
  if (D3DLayer.directDraw != nullptr) {
    D3DLayer.directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
    int64_t previousTime = GetNowHiPerformanceCount();
    int64_t previousInterval = 0;
    int streak = 0;
    int64_t sum = 0;
    for (int i = 0; i < kRefreshMeasureWaits && streak < kRefreshMeasureStreak; ++i) {
      D3DLayer.directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
      const int64_t now = GetNowHiPerformanceCount();
      const int64_t interval = now - previousTime;
      previousTime = now;
      const int64_t difference = interval > previousInterval ? interval - previousInterval : previousInterval - interval;
      // The first interval is compared with 0, so it never counts.
      if (difference < kSameIntervalTolerance) {
        ++streak;
        sum += interval;
      } else {
        streak = 0;
        sum = 0;
      }
      previousInterval = interval;
      if (streak >= kRefreshMeasureStreak) D3DLayer.refreshPeriod = sum / streak;
      // The sleep also lets the wait below catch the next blank from its start.
      Sleep(5);
    }
  }
  // The final wait stamps lastVerticalBlank, so pacing starts from a fresh blank.
  WaitVSync();
}

void WaitVSync() {
  // For example, a period of 16667 gives a threshold of 13667. If 5000 counts have passed since
  // the last blank, the code sleeps in 1 ms steps to 13667 and then blocks on the blank. Past the
  // threshold, it blocks at once.
  const int64_t threshold = D3DLayer.refreshPeriod < 0 ? kUnmeasuredThreshold : D3DLayer.refreshPeriod - kVSyncMargin;
  if (GetNowHiPerformanceCount() - D3DLayer.lastVerticalBlank < threshold) {
    Sleep(0);
    while (GetNowHiPerformanceCount() - D3DLayer.lastVerticalBlank < threshold) Sleep(1);
    WaitVerticalBlankNow();
  } else {
    WaitVerticalBlankNow();
    Sleep(0);
  }
}

int PresentToWindow(const RECT* rect) {
  if (IsHardwareMode()) {
    // Hardware presenting needs both the device and its swap chain; without either it returns -1.
    if (!IsD3DDeviceValid() || D3DLayer.swapChain == nullptr) return -1;
    return PresentHardware(rect);
  }
  return PresentSoftware(rect);
}

int StartFlipTimer(int flag) {
  // A flag of 0 does not kill a running timer; FlipTimerProc stops itself when the draw screen
  // changes.
  if (flag) SetTimer(GetMainWindowHandle(), kFlipTimerId, kFlipTimerPeriodMs, FlipTimerProc);
  return 0;
}

int SetWaitVSyncFlag(int flag) {
  // The flag is stored inverted. WaitVSync callers see it at once, but the device's presentation
  // interval takes it only at the next CreateDirect3DDevice.
  D3DSettings.noWaitVSync = flag ? 0 : 1;
  return 0;
}

int GetWaitVSyncFlag() { return D3DSettings.noWaitVSync ? 0 : 1; }

int SetDialogBoxModeFlag(int flag) {
  gDialogBoxMode = flag;
  if (IsD3DDeviceValid() && IsHardwareMode()) {
    // Dialog box mode is always turned off first and turned back on only when flag is set.
    Direct3DDevice9_SetDialogBoxMode(FALSE);
    if (flag) Direct3DDevice9_SetDialogBoxMode(TRUE);
  }
  return 0;
}

int GetDialogBoxModeFlag() { return gDialogBoxMode; }

// The display counts as ready once both the DirectDraw object and the main window exist.
int CheckDisplayReady() { return D3DLayer.directDraw != nullptr && GetMainWindowHandle() != nullptr ? 1 : 0; }
