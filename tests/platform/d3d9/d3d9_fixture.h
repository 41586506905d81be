// A device on a hidden SDL2 window of the test's own, and read-back helpers.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/fault_hooks.h"
#include "platform/display/window_link.h"
#include "tests/support/present_parameters.h"

inline const HWND kTestWindow = reinterpret_cast<HWND>(0xD3D9);

class D3d9Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
  }

  void TearDown() override {
    ReleaseDevice();
    if (d3d_ != nullptr) d3d_->Release();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    PlatformSetTestDrawingWindow(kTestWindow, nullptr);
    PlatformD3d9ResetFaults();
  }

  D3DPRESENT_PARAMETERS Params(D3DFORMAT format, UINT width, UINT height) {
    return WindowedPresentParameters(kTestWindow, format, width, height, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
  }

  // A window of the given client size and a device on it.
  HRESULT Create(D3DFORMAT format, UINT width, UINT height, int windowWidth = 0, int windowHeight = 0) {
    if (window_ == nullptr) {
      window_ = SDL_CreateWindow("d3d9 test", 0, 0, windowWidth > 0 ? windowWidth : static_cast<int>(width),
                                 windowHeight > 0 ? windowHeight : static_cast<int>(height),
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      if (window_ == nullptr) return E_FAIL;
      PlatformSetTestDrawingWindow(kTestWindow, window_);
    }
    D3DPRESENT_PARAMETERS p = Params(format, width, height);
    return d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, kTestWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                              &p, &device_);
  }

  void ReleaseDevice() {
    if (device_ != nullptr) {
      EXPECT_EQ(device_->Release(), 0u) << "something still holds the device";
    }
    device_ = nullptr;
  }

  IDirect3DSurface9* BackBuffer() {
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    surface->Release();  // the device keeps it
    return surface;
  }

  // The pixels of a render target through GetRenderTargetData, each as the
  // raw pixel value of its format (16 or 32 bits).
  std::vector<uint32_t> ReadTarget(IDirect3DSurface9* target) {
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(device_->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr),
              D3D_OK);
    EXPECT_EQ(device_->GetRenderTargetData(target, copy), D3D_OK);
    std::vector<uint32_t> out = ReadLocked(copy, desc, 0);
    copy->Release();
    return out;
  }

  std::vector<uint32_t> ReadLocked(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, DWORD flags) {
    std::vector<uint32_t> out(desc.Width * desc.Height);
    D3DLOCKED_RECT lock;
    EXPECT_EQ(surface->LockRect(&lock, nullptr, flags | D3DLOCK_READONLY), D3D_OK);
    bool wide = desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8;
    for (UINT y = 0; y < desc.Height; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(lock.pBits) + y * lock.Pitch;
      for (UINT x = 0; x < desc.Width; ++x) {
        out[y * desc.Width + x] = wide ? reinterpret_cast<const uint32_t*>(row)[x]
                                       : reinterpret_cast<const uint16_t*>(row)[x];
      }
    }
    surface->UnlockRect();
    return out;
  }

  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  SDL_Window* window_ = nullptr;
};

// Vertex of the 2-D one-texture format: x, y, z, 1/w, colour, u, v.
struct TexturedVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kTexturedFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct ColouredVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
};
constexpr DWORD kColouredFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Two triangles covering pixels x0 <= x < x1, y0 <= y < y1 at Direct3D 9
// pixel centres; texture coordinates span 0..1 with texels on pixels when
// `shift` is -0.5.
inline void Quad(TexturedVertex out[6], float x0, float y0, float x1, float y1, D3DCOLOR colour, float shift,
                 float u1 = 1.0f, float v1 = 1.0f) {
  x0 += shift;
  y0 += shift;
  x1 += shift;
  y1 += shift;
  TexturedVertex tl{x0, y0, 0, 1, colour, 0, 0}, tr{x1, y0, 0, 1, colour, u1, 0};
  TexturedVertex bl{x0, y1, 0, 1, colour, 0, v1}, br{x1, y1, 0, 1, colour, u1, v1};
  out[0] = tl;
  out[1] = tr;
  out[2] = bl;
  out[3] = br;
  out[4] = bl;
  out[5] = tr;
}
