// A windowed device of the Direct3D stand-in on a hidden SDL2 window, for the
// benchmarks that draw straight through it.
#pragma once

#include <SDL2/SDL.h>

#include "platform/d3d9/d3d9.h"
#include "platform/display/window_link.h"
#include "tests/support/present_parameters.h"

struct BenchDevice {
  HWND handle = nullptr;
  SDL_Window* window = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
};

inline void CloseBenchDevice(BenchDevice* bench) {
  if (bench->device != nullptr) bench->device->Release();
  if (bench->d3d != nullptr) bench->d3d->Release();
  if (bench->window != nullptr) {
    PlatformSetTestDrawingWindow(bench->handle, nullptr);
    SDL_DestroyWindow(bench->window);
  }
  *bench = BenchDevice{};
}

// The device is null (and nothing is held) without a display or a device.
inline BenchDevice OpenBenchDevice(HWND handle, const char* title, int width, int height, D3DFORMAT format) {
  BenchDevice bench;
  bench.handle = handle;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return bench;
  bench.window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (bench.window == nullptr) return bench;
  PlatformSetTestDrawingWindow(handle, bench.window);
  bench.d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS p = WindowedPresentParameters(handle, format, width, height);
  if (bench.d3d == nullptr ||
      bench.d3d->CreateDevice(0, D3DDEVTYPE_HAL, handle, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &bench.device) !=
          D3D_OK) {
    bench.device = nullptr;
    CloseBenchDevice(&bench);
  }
  return bench;
}
