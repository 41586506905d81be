// DirectDraw 7, as far as the runtime uses it: an object made through COM
// and initialised, a cooperative level, and the wait for the vertical blank
// that paces presents and measures the refresh period.
//
// There is no display beam to watch on this platform, so the vertical blank
// is a steady 60 Hz clock: blanks fall on whole multiples of 1/60 s since the
// clock's start, so successive waits return 16,667 microseconds apart and a
// refresh measurement converges on that period.
#pragma once

#include "platform/base/wintypes.h"

constexpr HRESULT DD_OK = S_OK;
constexpr HRESULT DDERR_ALREADYINITIALIZED = static_cast<HRESULT>(0x88760005u);
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DDERR_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

constexpr DWORD DDSCL_FULLSCREEN = 0x1;
constexpr DWORD DDSCL_ALLOWREBOOT = 0x2;
constexpr DWORD DDSCL_NOWINDOWCHANGES = 0x4;
constexpr DWORD DDSCL_NORMAL = 0x8;
constexpr DWORD DDSCL_EXCLUSIVE = 0x10;
constexpr DWORD DDSCL_ALLOWMODEX = 0x40;
constexpr DWORD DDSCL_SETFOCUSWINDOW = 0x80;
constexpr DWORD DDSCL_SETDEVICEWINDOW = 0x100;
constexpr DWORD DDSCL_CREATEDEVICEWINDOW = 0x200;
constexpr DWORD DDSCL_MULTITHREADED = 0x400;
constexpr DWORD DDSCL_FPUSETUP = 0x800;
constexpr DWORD DDSCL_FPUPRESERVE = 0x1000;

constexpr DWORD DDWAITVB_BLOCKBEGIN = 0x1;
constexpr DWORD DDWAITVB_BLOCKBEGINEVENT = 0x2;
constexpr DWORD DDWAITVB_BLOCKEND = 0x4;

struct IDirectDraw7 : IUnknown {
  // `driver` null: the primary display.
  virtual HRESULT STDMETHODCALLTYPE Initialize(GUID* driver) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE WaitForVerticalBlank(DWORD flags, HANDLE event) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVerticalBlankStatus(BOOL* inBlank) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMonitorFrequency(DWORD* frequency) = 0;

 protected:
  ~IDirectDraw7() = default;
};

// Test hooks: the vertical-blank clock can run on manual time, where a wait
// moves the clock to the next blank at once instead of sleeping, and the
// test moves it on by hand in between.
void PlatformSetManualVerticalBlankClock(bool manual);
void PlatformAdvanceVerticalBlankClock(int64_t microseconds);
// The clock's time in microseconds since it started (manual or real).
int64_t PlatformVerticalBlankClockMicros();

inline constexpr CLSID CLSID_DirectDraw7 = {0x3C305196, 0x50DB, 0x11D3,
                                            {0x9C, 0xFE, 0x00, 0xC0, 0x4F, 0xD9, 0x30, 0xC5}};
inline constexpr IID IID_IDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2,
                                         {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
