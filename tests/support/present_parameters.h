// How the tests and benchmarks that draw straight through the Direct3D
// service ask for a device: windowed, one back buffer of the given size and
// format, copied to the window at once with no wait for the vertical blank.
#pragma once

#include "platform/d3d9/d3d9.h"

inline D3DPRESENT_PARAMETERS WindowedPresentParameters(HWND window, D3DFORMAT format, UINT width, UINT height,
                                                      DWORD flags = 0) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = format;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_COPY;
  p.hDeviceWindow = window;
  p.Windowed = TRUE;
  p.Flags = flags;
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  return p;
}
