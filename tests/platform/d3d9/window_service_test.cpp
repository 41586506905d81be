/*
 * Runs Direct3D 9 devices on windows made through the window service, and skips when no SDL video
 * display is available. The first test lets CreateDevice fill in a 48 x 24 window's back-buffer
 * size and the desktop format, then clears, presents and reads the window's image back. The second
 * destroys the window while the device and a managed texture still live, and checks that Present
 * and the releases still succeed. Each test registers its own window class and unregisters it at
 * the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/fault_hooks.h"
#include "platform/display/video.h"
#include "platform/user/sdl_bridge.h"
#include "platform/user/user.h"

namespace {

// A device on the window service's own main window, as the runtime makes
// it: the back buffer takes the client size, and a present shows in it.
TEST(D3d9OnServiceWindow, DeviceDrawsIntoTheMainWindow) {
  if (!PlatformEnsureSdlVideo()) GTEST_SKIP() << "no display";
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "D3d9ServiceTest";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  HWND window = CreateWindowExA(0, "D3d9ServiceTest", "d3d9", WS_POPUP, 0, 0, 48, 24, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  // Checks that creating the window also gave it an SDL window.
  ASSERT_NE(PlatformGetSdlWindow(window), nullptr);

  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferFormat = D3DFMT_UNKNOWN;  // the desktop's
  p.SwapEffect = D3DSWAPEFFECT_COPY;
  p.hDeviceWindow = window;
  p.Windowed = TRUE;
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
  // The zero size and D3DFMT_UNKNOWN passed in are replaced by CreateDevice with the client size,
  // 48 x 24, and X8R8G8B8.
  EXPECT_EQ(p.BackBufferWidth, 48u);
  EXPECT_EQ(p.BackBufferHeight, 24u);
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(12, 34, 56), 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(PlatformD3d9ReadWindowImage(device, &pixels, &w, &h));
  EXPECT_EQ(w, 48);
  // D3DCOLOR_XRGB(12, 34, 56) is 0x0C, 0x22, 0x38 with alpha 0xFF, read here at the centre pixel
  // (24, 12).
  EXPECT_EQ(pixels[h / 2 * w + w / 2], 0xFF0C2238u);
  EXPECT_EQ(device->Release(), 0u);
  d3d->Release();
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_TRUE(UnregisterClassA("D3d9ServiceTest", nullptr));
}

// The program's window may close before the runtime ends: the device and
// what it made are released afterwards, as on the platform it re-creates.
TEST(D3d9OnServiceWindow, DeviceOutlivesItsWindow) {
  if (!PlatformEnsureSdlVideo()) GTEST_SKIP() << "no display";
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "D3d9ClosingTest";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  HWND window = CreateWindowExA(0, "D3d9ClosingTest", "d3d9", WS_POPUP, 0, 0, 32, 32, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS p{};
  p.SwapEffect = D3DSWAPEFFECT_COPY;
  p.hDeviceWindow = window;
  p.Windowed = TRUE;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);

  // The window goes first; the device, its texture and the runtime must still work and release
  // without it.
  EXPECT_TRUE(DestroyWindow(window));
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);  // nothing to show it in
  // Zero counts show nothing else still holds the texture or device after the window closed.
  EXPECT_EQ(texture->Release(), 0u);
  EXPECT_EQ(device->Release(), 0u);
  d3d->Release();
  EXPECT_TRUE(UnregisterClassA("D3d9ClosingTest", nullptr));
}

}  // namespace
