#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/kernel/module.h"
#include "tests/platform/d3d9/d3d9_fixture.h"
#include "tests/support/screen_pixels.h"

namespace {

using Device = D3d9Fixture;

// Clears land in the back buffer, bounded by their rectangles and the
// viewport, and read back the same through GetRenderTargetData and through a
// read-only lock; a present keeps them (copy swap effect).
TEST_F(Device, ClearedTargetReadsBackAndSurvivesPresent) {
  ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 16, 8), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(10, 20, 30), 1.0f, 0), D3D_OK);
  D3DRECT rect{2, 1, 5, 3};
  ASSERT_EQ(device_->Clear(1, &rect, D3DCLEAR_TARGET, D3DCOLOR_XRGB(200, 100, 50), 1.0f, 0), D3D_OK);
  D3DVIEWPORT9 viewport{8, 4, 8, 4, 0.0f, 1.0f};
  ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK);
  D3DRECT beyond{6, 0, 16, 8};  // only its part inside the viewport changes
  ASSERT_EQ(device_->Clear(1, &beyond, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 255, 0), 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  auto expected = [](int x, int y) -> uint32_t {
    if (x >= 8 && y >= 4) return 0xFF00FF00;
    if (x >= 2 && x < 5 && y >= 1 && y < 3) return 0xFFC86432;
    return 0xFF0A141E;
  };
  std::vector<uint32_t> viaCopy = ReadTarget(BackBuffer());
  D3DSURFACE_DESC desc;
  BackBuffer()->GetDesc(&desc);
  std::vector<uint32_t> viaLock = ReadLocked(BackBuffer(), desc, 0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(viaCopy[y * 16 + x], expected(x, y)) << x << "," << y;
      EXPECT_EQ(viaLock[y * 16 + x], expected(x, y)) << x << "," << y;
    }
  }
  // The window shows the presented frame, top row first.
  std::vector<uint32_t> window;
  int w = 0, h = 0;
  ASSERT_TRUE(PlatformD3d9ReadWindowImage(device_, &window, &w, &h));
  ASSERT_EQ(w, 16);
  ASSERT_EQ(h, 8);
  EXPECT_EQ(window[1 * 16 + 2], 0xFFC86432u);
  EXPECT_EQ(window[7 * 16 + 15], 0xFF00FF00u);
}

// Present with rectangles maps a source part of the back buffer onto a
// destination part of the window, scaling; the rest of the window stays.
TEST_F(Device, PresentWithRectanglesScalesTheWindowMapping) {
  ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 8, 8, 32, 16), D3D_OK);
  // Four quadrants of the 8 x 8 back buffer.
  const D3DCOLOR colours[4] = {D3DCOLOR_XRGB(255, 0, 0), D3DCOLOR_XRGB(0, 255, 0), D3DCOLOR_XRGB(0, 0, 255),
                               D3DCOLOR_XRGB(255, 255, 0)};
  for (int i = 0; i < 4; ++i) {
    D3DRECT r{(i % 2) * 4, (i / 2) * 4, (i % 2) * 4 + 4, (i / 2) * 4 + 4};
    device_->Clear(1, &r, D3DCLEAR_TARGET, colours[i], 1.0f, 0);
  }
  // The whole back buffer stretched over the whole 32 x 16 window.
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  std::vector<uint32_t> window;
  int w = 0, h = 0;
  ASSERT_TRUE(PlatformD3d9ReadWindowImage(device_, &window, &w, &h));
  ASSERT_EQ(w, 32);
  ASSERT_EQ(h, 16);
  auto at = [&](int x, int y) { return PixelAt(window, w, x, y) & 0xFFFFFF; };
  EXPECT_EQ(at(4, 2), 0xFF0000u);
  EXPECT_EQ(at(28, 2), 0x00FF00u);
  EXPECT_EQ(at(4, 13), 0x0000FFu);
  EXPECT_EQ(at(28, 13), 0xFFFF00u);

  // The blue quadrant alone, doubled, into the window's top-left 8 x 8
  // (filtered: the edge pixels mix in the neighbouring back-buffer rows).
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
  D3DRECT blue{0, 4, 4, 8};
  device_->Clear(1, &blue, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
  RECT source{0, 4, 4, 8}, dest{0, 0, 8, 8};
  ASSERT_EQ(device_->Present(&source, &dest, nullptr, nullptr), D3D_OK);
  ASSERT_TRUE(PlatformD3d9ReadWindowImage(device_, &window, &w, &h));
  EXPECT_EQ(at(2, 2), 0x0000FFu);
  EXPECT_EQ(at(6, 6), 0x0000FFu);
  EXPECT_EQ(at(9, 2), 0xFF0000u) << "outside the destination the window keeps the earlier frame";
  EXPECT_EQ(at(28, 13), 0xFFFF00u);

  RECT empty{3, 3, 3, 5};
  EXPECT_EQ(device_->Present(&empty, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

// The lost-device cycle as the runtime drives it: the loss shows on the next
// Present and TestCooperativeLevel, the device and all its resources are
// released and a new device works.
TEST_F(Device, LostDeviceIsReleasedAndRecreated) {
  ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 8, 8), D3D_OK);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr), D3D_OK);
  ASSERT_EQ(device_->SetTexture(0, texture), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);

  PlatformD3d9LoseDevices();
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS p = Params(D3DFMT_X8R8G8B8, 8, 8);
  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL) << "a default-pool texture is still alive";

  // The texture stays alive through its binding until the device ends.
  EXPECT_EQ(texture->Release(), 0u);
  ReleaseDevice();

  ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 8, 8), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(1, 2, 3), 1.0f, 0);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  EXPECT_EQ(ReadTarget(BackBuffer())[0], 0xFF010203u);

  // Reset also brings a lost device back once its default-pool resources
  // are gone.
  PlatformD3d9LoseDevices();
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  p = Params(D3DFMT_R5G6B5, 6, 4);
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  D3DSURFACE_DESC desc;
  BackBuffer()->GetDesc(&desc);
  EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
  EXPECT_EQ(desc.Width, 6u);
}

TEST_F(Device, CreationFailsCleanlyWithoutWindowOrWhenAsked) {
  D3DPRESENT_PARAMETERS p = Params(D3DFMT_X8R8G8B8, 8, 8);
  IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
  // No SDL2 window behind the HWND.
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, kTestWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(device, nullptr);

  // A window without OpenGL cannot take the context.
  SDL_Window* plain = SDL_CreateWindow("plain", 0, 0, 8, 8, SDL_WINDOW_HIDDEN);
  ASSERT_NE(plain, nullptr);
  PlatformSetTestDrawingWindow(kTestWindow, plain);
  EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, kTestWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
            D3DERR_NOTAVAILABLE);
  PlatformSetTestDrawingWindow(kTestWindow, nullptr);
  SDL_DestroyWindow(plain);

  // The fault hook: the first attempt fails, the second one works (the
  // runtime's mixed-then-software retry).
  PlatformD3d9FailDeviceCreations(1);
  EXPECT_EQ(Create(D3DFMT_X8R8G8B8, 8, 8), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(device_, nullptr);
  EXPECT_EQ(Create(D3DFMT_X8R8G8B8, 8, 8), D3D_OK);
  ASSERT_NE(device_, nullptr);

  EXPECT_EQ(Direct3DCreate9(31), nullptr) << "another SDK version";
}

TEST(D3d9Module, TakenThroughLoadLibraryAndHiddenByTheHook) {
  HMODULE module = LoadLibraryA("d3d9.dll");
  ASSERT_NE(module, nullptr);
  using Create9 = IDirect3D9*(WINAPI*)(UINT);
  auto create = reinterpret_cast<Create9>(GetProcAddress(module, "Direct3DCreate9"));
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(GetProcAddress(module, "Direct3DCreate9Ex"), nullptr);
  IDirect3D9* d3d = create(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(d3d->Release(), 0u);
  FreeLibrary(module);

  PlatformHideModule("d3d9.dll", true);
  EXPECT_EQ(LoadLibraryA("D3D9"), nullptr);
  PlatformResetHiddenModules();
}

}  // namespace
