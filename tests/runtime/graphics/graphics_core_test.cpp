// Graphics core pieces that run without a started runtime: texture splits,
// colour values, graphics over software images, the draw area, and the
// state cache over a device of the test's own.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d9/d3d9.h"
#include "platform/display/window_link.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/draw_area.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graph_transfer.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/lights.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/softrender/memimg_state.h"
#include "tests/support/present_parameters.h"

namespace {

// With D3DPTEXTURECAPS_POW2 a size splits into power-of-two pieces no larger than max. A size that
// fits rounds up to one piece (300 to 512), and the remainder rounds up too: 5000 is 2048 + 2048 +
// 904, and 904 becomes 1024. With the third field set, caps 0 or NONPOW2CONDITIONAL keep 600 as it
// is, while POW2 alone rounds it to 1024.
TEST(SplitTextureSize, PowerOfTwoSplits) {
  struct Case {
    int n, max, drawable;
    DWORD caps;
    std::vector<int> expect;
  };
  const Case cases[] = {
      {300, 2048, 0, D3DPTEXTURECAPS_POW2, {512}},
      {5000, 2048, 0, D3DPTEXTURECAPS_POW2, {2048, 2048, 1024}},
      {1037, 1024, 0, D3DPTEXTURECAPS_POW2, {1024, 16}},
      {1536, 1024, 0, D3DPTEXTURECAPS_POW2, {1024, 512}},
      {5, 1024, 0, D3DPTEXTURECAPS_POW2, {8}},
      {256, 1024, 0, D3DPTEXTURECAPS_POW2, {256}},
      {600, 1024, 1, 0, {600}},
      {600, 1024, 1, D3DPTEXTURECAPS_POW2, {1024}},
      {600, 1024, 1, D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL, {600}},
  };
  for (const Case& c : cases) {
    // Only the first count entries of the 16-slot buffer are compared; the rest stay zero.
    int sizes[16] = {};
    const int count = SplitTextureSize(c.n, c.max, c.drawable, c.caps, sizes, 16);
    EXPECT_EQ(std::vector<int>(sizes, sizes + count), c.expect) << c.n << " / " << c.max;
  }
}

// Graphics over software images, as when no device can be made.
class SoftwareGraphics : public ::testing::Test {
 protected:
  // The live block count is taken before anything is allocated, so TearDown can check that the
  // test freed all it made.
  void SetUp() override { blocksBefore_ = MemLiveBlockCount(); }

  // Each test calls this with the depth it needs: a 64 x 48 screen with hardwareMode 0, software
  // images in format 1 for 32 bits and 0 otherwise, a fresh graphic handle table and default draw
  // settings.
  void Start(int bits) {
    ScreenMode.hardwareMode = 0;
    ScreenMode.colorBits = bits;
    ScreenMode.width = ScreenMode.logicalWidth = 64;
    ScreenMode.height = ScreenMode.logicalHeight = 48;
    ScreenMode.initialized = 1;
    SetMemImgDefaultFormat(bits == 32 ? 1 : 0);
    InitHandleManager(&GraphHandleManage, kHandleKindGraphic, sizeof(GRAPHHANDLEDATA), kMaxGraphHandles,
                      InitGraphCallback, DeleteGraphCallback, "graph");
    ResetDrawSettings();
  }

  // Ends what Start began as the graphics end does (the draw settings made
  // the default light), so that the next test finds the allocator as this
  // one did.
  void TearDown() override {
    DeleteAllHandles(&GraphHandleManage, nullptr);
    TermHandleManager(&GraphHandleManage);
    DeleteEveryLight();
    // The value-initialised mode leaves nothing set for the next test's Start.
    ScreenMode = SCREENMODESTATE{};
    EXPECT_EQ(blocksBefore_, MemLiveBlockCount());
  }

  // Returns -1 if either the handle or the image setup fails; otherwise returns the handle of a
  // width x height graphic made with the current creation settings.
  int MakeGraph(int width, int height) {
    CREATEGRAPHPARAMS settings;
    GetCreateGraphParams(&settings);
    const int handle = NewHandle(&GraphHandleManage, -1);
    if (handle < 0 || SetupGraphImage(&settings, handle, width, height, 0, 0, 0, -1, 0) != 0) return -1;
    return handle;
  }

  int64_t blocksBefore_ = 0;
};

// At 16 bits colours pack as 5-6-5, so red 255 is 0xF800 and a component of 266 gives the same
// value as 10. The round trip turns 12, 34, 56 into 8, 32, 57.
TEST_F(SoftwareGraphics, GetColorPacksByScreenDepth) {
  Start(16);
  EXPECT_EQ(GetColor(0, 0, 0), 0u);
  EXPECT_EQ(GetColor(255, 255, 255), 0xFFFFu);
  EXPECT_EQ(GetColor(255, 0, 0), 0xF800u);
  EXPECT_EQ(GetColor(256 + 10, 0, 0), GetColor(10, 0, 0));
  int r = 0, g = 0, b = 0;
  GetColorRGB(GetColor(12, 34, 56), &r, &g, &b);
  EXPECT_EQ(r, 8);
  EXPECT_EQ(g, 32);
  EXPECT_EQ(b, 57);
  // Changing colorBits directly is enough for GetColor: 32-bit values are 0xFFRRGGBB and
  // round-trip exactly.
  ScreenMode.colorBits = 32;
  EXPECT_EQ(GetColor(0, 0, 0), 0xFF000000u);
  EXPECT_EQ(GetColor(255, 255, 255), 0xFFFFFFFFu);
  EXPECT_EQ(GetColor(1, 2, 3), 0xFF010203u);
  GetColorRGB(GetColor(12, 34, 56), &r, &g, &b);
  EXPECT_EQ(r, 12);
  EXPECT_EQ(g, 34);
  EXPECT_EQ(b, 56);
}

// Blend parameter 300 clamps to 255 and reaches the software renderer's state. Brightness clamps
// each channel to 0..255, so -5, 128 and 999 become 0x0080FF. The diffuse colour puts that
// brightness under an alpha that is 255 in mode 0 and the blend parameter in mode 2.
TEST_F(SoftwareGraphics, BlendAndBrightnessClampAndFeedTheDiffuse) {
  Start(16);
  SetDrawBlendMode(1, 300);
  int mode = 0, param = 0;
  GetDrawBlendMode(&mode, &param);
  EXPECT_EQ(param, 255);
  EXPECT_EQ(MemImgState.BlendParam, 255);
  SetDrawBright(-5, 128, 999);
  EXPECT_EQ(MemImgState.DrawBright, 0x0080FFu);
  EXPECT_EQ(GetDrawDiffuseColor(), 0xFF0080FFu);
  SetDrawBlendMode(0, 40);
  EXPECT_EQ(GetDrawDiffuseColor() >> 24, 255u);
  SetDrawBlendMode(2, 40);
  EXPECT_EQ(GetDrawDiffuseColor() >> 24, 40u);
}

TEST_F(SoftwareGraphics, BaseImageTransfersIntoAGraphicAndReadsBack) {
  Start(32);
  const int graph = MakeGraph(4, 3);
  ASSERT_GE(graph, 0);
  BASEIMAGE picture = {};
  ASSERT_EQ(CreateXRGB8ColorBaseImage(4, 3, &picture), 0);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) SetPixelBaseImage(&picture, x, y, x * 60, y * 100, 7, 255);
  }
  ASSERT_EQ(BltBaseImageToGraph(nullptr, nullptr, nullptr, 0, &picture, nullptr, 0, 0, graph), 0);
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, 0);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->restore, nullptr);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      uint32_t pixel;
      // Rows are Pitch bytes apart and pixels 4 bytes wide at 32 bits; the top byte is masked off
      // before comparing with x * 60, y * 100 and 7.
      std::memcpy(&pixel, record->softView.Pixels + y * record->softView.Base->Pitch + x * 4, 4);
      EXPECT_EQ(pixel & 0xFFFFFF, static_cast<uint32_t>((x * 60) << 16 | (y * 100) << 8 | 7)) << x << "," << y;
    }
  }
  // A sub-graphic views the same pixels and keeps the image alive.
  const int sub = CreateSubGraph(1, 1, 10, 10, graph);
  ASSERT_GE(sub, 0);
  int w = 0, h = 0;
  // The 10 x 10 request from (1, 1) is cut to what lies inside the 4 x 3 parent: 3 x 2.
  GetGraphSize(sub, &w, &h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // A sub-graphic starting at x = 4, the parent's width, has no pixels and is refused.
  EXPECT_EQ(CreateSubGraph(4, 0, 1, 1, graph), -1);
  DeleteGraph(graph);
  GRAPHHANDLEDATA* subRecord = GetGraphRecord(sub, 0);
  uint32_t pixel;
  // The sub-graphic's first pixel is the parent's (1, 1): 60, 100, 7.
  std::memcpy(&pixel, subRecord->softView.Pixels, 4);
  EXPECT_EQ(pixel & 0xFFFFFF, static_cast<uint32_t>(60 << 16 | 100 << 8 | 7));
  ReleaseBaseImage(&picture);
}

// Corners given in reverse order are swapped, (100, 50)-(10, 20) becoming (10, 20)-(100, 50), and
// then clamped to the 64 x 48 screen. Negative corners clamp to 0. A zero-width area keeps its
// corners and is flagged empty. The right edge is also handed to the software renderer.
TEST_F(SoftwareGraphics, DrawAreaSortsAndClampsToTheScreen) {
  Start(16);
  struct Case {
    RECT asked, expect;
    int empty;
  };
  const Case cases[] = {
      {{100, 50, 10, 20}, {10, 20, 64, 48}, 0},
      {{-5, -5, 30, 20}, {0, 0, 30, 20}, 0},
      {{7, 3, 7, 40}, {7, 3, 7, 40}, 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SetDrawAreaAndProjection(c.asked.left, c.asked.top, c.asked.right, c.asked.bottom), 0);
    EXPECT_EQ(DrawArea.area.left, c.expect.left);
    EXPECT_EQ(DrawArea.area.top, c.expect.top);
    EXPECT_EQ(DrawArea.area.right, c.expect.right);
    EXPECT_EQ(DrawArea.area.bottom, c.expect.bottom);
    EXPECT_EQ(DrawArea.empty, c.empty);
    EXPECT_EQ(MemImgState.DrawArea[2], c.expect.right);
  }
}

// The state cache over a device on a hidden window of the test's own.
class StateCacheOnDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a video subsystem there is no window for a device, so the test is skipped rather
    // than failed.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display";
    window_ = SDL_CreateWindow("cache", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr);
    // The fixed handle value is linked to the hidden window, so CreateDevice can present to it.
    PlatformSetTestDrawingWindow(kWindow, window_);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p = WindowedPresentParameters(kWindow, D3DFMT_X8R8G8B8, 32, 32);
    // The device goes straight into D3DLayer.device, which the cached setters use.
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, kWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &D3DLayer.device),
              D3D_OK);
    // The cache starts with no values remembered from an earlier test.
    ResetStateCache();
  }

  // Each release is guarded because SetUp may have stopped before making the device or window; the
  // device is released before the Direct3D object that made it.
  void TearDown() override {
    if (D3DLayer.device != nullptr) D3DLayer.device->Release();
    D3DLayer.device = nullptr;
    if (d3d_ != nullptr) d3d_->Release();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    PlatformSetTestDrawingWindow(kWindow, nullptr);
  }

  static inline const HWND kWindow = reinterpret_cast<HWND>(0xCAC4E);
  SDL_Window* window_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
};

TEST_F(StateCacheOnDevice, RepeatedStatesMakeNoDeviceCall) {
  ASSERT_EQ(SetSamplerFilterState(1), 0);
  ASSERT_EQ(SetCullModeCached(1), 0);
  const D3DVIEWPORT9 viewport = {0, 0, 16, 16, 0.0f, 1.0f};
  ASSERT_EQ(SetViewportCached(&viewport), 0);
  ASSERT_EQ(SetZEnableCached(1), 0);
  // From here the same values are asked again, and the count must not move.
  const int64_t before = GetD3DDeviceCallCount();
  SetSamplerFilterState(1);
  SetCullModeCached(1);
  SetViewportCached(&viewport);
  SetZEnableCached(1);
  EXPECT_EQ(GetD3DDeviceCallCount(), before);
  DWORD cull = 0;
  D3DLayer.device->GetRenderState(D3DRS_CULLMODE, &cull);
  // Cull setting 1 is stored on the device as D3DCULL_CCW.
  EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_CCW));
  DWORD min = 0;
  // Filter 1 reached sampler 3 as well, not only the first stage.
  D3DLayer.device->GetSamplerState(3, D3DSAMP_MINFILTER, &min);
  EXPECT_EQ(min, static_cast<DWORD>(D3DTEXF_LINEAR));
  // The force flag writes the same value again.
  SetStateForceFlag(1);
  SetCullModeCached(1);
  SetStateForceFlag(0);
  EXPECT_GT(GetD3DDeviceCallCount(), before);
  // Stage 8 and filter 3 are out of range and are refused with -1.
  EXPECT_EQ(SetTextureAddressMode(8, D3DTADDRESS_WRAP), -1);
  EXPECT_EQ(SetSamplerFilterState(3), -1);
}

}  // namespace
