// The Direct3D 9 device layer: "d3d9.dll" taken at run time, the Direct3D
// object (9Ex when the platform offers it), the one device with its swap
// chain, and a DirectDraw 7 object kept only to wait for the vertical blank.
// It creates the device with fixed presentation parameters and a two-step
// fallback, measures the refresh period, paces presents on the vertical
// blank when the device does not, and presents the frame to the window
// (through the swap chain in hardware mode, through GDI in software mode).
//
// Main thread only: workers reach the device through device_forward.h.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/ddraw.h"
#include "runtime/core/main_window.h"

constexpr int kFlipTimerId = 32767;
constexpr int kFlipTimerPeriodMs = 32;

// Settings read when the device is created; all 0 unless set before the
// graphics start (only the vertical-sync one has a public setter).
struct D3DDEVICESETTINGS {
  int noWaitVSync;
  int useAdapterChoice;
  int adapterOrdinal;
  int multithreaded;
  int fpuPreserve;
  int forceSoftwareVertexProcessing;
  int compositionMode;  // 0 default, 1 left on in full screen, 2 always off
  int multiSampleType;
  int multiSampleQuality;
};

struct D3DLAYERSTATE {
  HMODULE library;
  IDirect3D9* d3d;
  IDirect3D9Ex* d3dEx;
  IDirect3DDevice9* device;
  IDirect3DDevice9Ex* deviceEx;
  IDirect3DSwapChain9* swapChain;
  IDirectDraw7* directDraw;
  int64_t refreshPeriod;     // microseconds, -1 while not measured
  int64_t lastVerticalBlank;  // microsecond counter
  int mixedVertexProcessing;
  DWORD vertexShaderVersion;
  int noEx;
  int sceneBegun;
  RECT presentSource;  // the window mapping of the last windowed present
  RECT presentDest;
};

extern D3DLAYERSTATE D3DLayer;
extern D3DDEVICESETTINGS D3DSettings;

IDirect3D9* GetD3D9Object();
IDirect3DDevice9* GetD3DDevice();
// The adapter every query and the device use.
UINT GetD3DAdapter();

int LoadDirect3D9Library();
int FreeDirect3D9Library();
int CreateDirectDrawObject();
int ReleaseDirectDrawObject();
IDirectDraw7* GetDirectDrawObject();
int CreateDirect3D9Object();
void ReleaseDirect3D9Object();
int IsD3D9ObjectValid();
int IsD3D9ExObjectValid();
int IsD3DDeviceValid();
// 0; -1 (plain device failed or bad colour depth); -2 (Ex device failed and
// the next start uses plain Direct3D 9).
int CreateDirect3DDevice();
int ReleaseDirect3DDevice();
int CheckMultiSampleType(D3DFORMAT format, D3DMULTISAMPLE_TYPE* samples, DWORD* quality, int failFlag);
void MeasureRefreshPeriod();
void WaitVSync();
// rect: client coordinates, or null for the whole screen.
int PresentToWindow(const RECT* rect);
int StartFlipTimer(int flag);
ULONG ComRelease(IUnknown* object);

int SetWaitVSyncFlag(int flag);
int GetWaitVSyncFlag();
int SetDialogBoxModeFlag(int flag);
int GetDialogBoxModeFlag();
// 1 when the DirectDraw object and the main window both exist, else 0.
int CheckDisplayReady();

// EnableDesktopComposition and GetDrawTargetWindow: runtime/core/main_window.h.
