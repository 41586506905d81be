// The drawing calls on the device, read back from the back buffer.
#include <cstdlib>

#include "runtime/graphics/blend_states.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/draw_area.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/graphics/vertex_batch.h"
#include "tests/support/draw_fixture.h"

namespace {

using DrawTest = DrawFixture;

TEST_F(DrawTest, BoxCoversExactlyItsPixels) {
  const uint32_t red = GetColor(255, 0, 0);
  ASSERT_EQ(0, DrawBox(10, 10, 20, 20, red, 1));
  ASSERT_EQ(0, DrawBox(30, 5, 40, 15, red, 0));
  const std::vector<uint32_t> s = Screen();
  ASSERT_EQ(s.size(), static_cast<size_t>(kScreenW * kScreenH));
  for (int y = 0; y < kScreenH; ++y) {
    for (int x = 0; x < kScreenW; ++x) {
      const bool filled = x >= 10 && x < 20 && y >= 10 && y < 20;
      // Box corners are half-open: the outline draws only the one-pixel ring of (30, 5, 40, 15),
      // ending at x 39 and y 14, and every other pixel outside the filled box keeps the
      // background.
      const bool border = x >= 30 && x < 40 && y >= 5 && y < 15 && (x == 30 || x == 39 || y == 5 || y == 14);
      EXPECT_EQ(filled || border ? 0xFF0000u : kBackground, At(s, x, y)) << x << ", " << y;
    }
  }
}

TEST_F(DrawTest, PixelsLinesAndTriangles) { DrawAndCheckPixelsLinesAndTriangles(); }

TEST_F(DrawTest, GraphLandsTexelExactAndSkipsTheKeyColour) {
  const int graph = LoadTestPicture();
  ASSERT_GE(graph, 0);
  // Nearest and bilinear: an unscaled graphic keeps its alpha test.
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    SetDrawMode(mode);
    ClearDrawScreen(nullptr);
    // Drawn with transparency on, magenta key texels are skipped; the copy at x 30, drawn with it
    // off, shows every texel including the key colour.
    ASSERT_EQ(0, DrawGraph(10, 12, graph, 1));
    ASSERT_EQ(0, DrawGraph(30, 12, graph, 0));
    const std::vector<uint32_t> s = Screen();
    for (int y = 0; y < kPictureSide; ++y) {
      for (int x = 0; x < kPictureSide; ++x) {
        const uint32_t texel = PictureTexel(x, y);
        EXPECT_EQ(texel == kMagenta ? kBackground : texel, At(s, 10 + x, 12 + y)) << x << ", " << y;
        EXPECT_EQ(texel, At(s, 30 + x, 12 + y)) << x << ", " << y;
      }
    }
    // The pixels just left of, right of and below the 8-texel picture at (10, 12) stay untouched,
    // so nothing spills past its edges in either filter mode.
    EXPECT_EQ(kBackground, At(s, 9, 12));
    EXPECT_EQ(kBackground, At(s, 18, 12));
    EXPECT_EQ(kBackground, At(s, 10, 20));
  }
}

TEST_F(DrawTest, GraphCrossingTheDrawAreaIsCut) {
  const int graph = LoadTestPicture();
  ASSERT_GE(graph, 0);
  // The area keeps x 12 to 39 and y 0 to 14, so of the picture spanning x 8 to 15 and y 10 to 17
  // only the part right of 12 and above 15 lands; pixel (12, 10) shows texel (4, 0).
  SetDrawArea(12, 0, 40, 15);
  ASSERT_EQ(0, DrawGraph(8, 10, graph, 0));
  SetDrawArea(0, 0, kScreenW, kScreenH);
  const std::vector<uint32_t> s = Screen();
  for (int y = 10; y < 18; ++y) {
    for (int x = 8; x < 16; ++x) {
      const bool inside = x >= 12 && y < 15;
      EXPECT_EQ(inside ? PictureTexel(x - 8, y - 10) : kBackground, At(s, x, y)) << x << ", " << y;
    }
  }
}

// Mode, parameter, source and background, and the expected result per
// channel (each within one step).
TEST_F(DrawTest, BlendModesOverAKnownBackground) {
  struct Case {
    int mode;
    int param;
    int expect[3];
  };
  // Source (200, 100, 50) over the background (100, 150, 200).
  const Case cases[] = {
      {0, 255, {200, 100, 50}},
      {1, 128, {150, 125, 125}},   // d + (s - d) x 128 / 255
      {2, 128, {200, 200, 225}},   // d + s x 128 / 255, saturating
      {3, 128, {0, 100, 175}},     // d - s x 128 / 255, clamped at 0
      {3, 255, {0, 50, 150}},
  };
  // The second pass clears nativeSubtract so mode 3 takes the emulated path; the saved capability
  // is put back at the end of each pass.
  for (int emulated : {0, 1}) {
    const int native = DeviceCaps.nativeSubtract;
    if (emulated) DeviceCaps.nativeSubtract = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode << " param " << c.param << " emulated " << emulated);
      ClearDrawScreen(nullptr);
      SetDrawBlendMode(c.mode, c.param);
      DrawBox(4, 4, 12, 12, GetColor(200, 100, 50), 1);
      SetDrawBlendMode(0, 255);
      const std::vector<uint32_t> s = Screen();
      const uint32_t got = At(s, 7, 7);
      const int channels[3] = {static_cast<int>(got >> 16) & 0xFF, static_cast<int>(got >> 8) & 0xFF,
                               static_cast<int>(got) & 0xFF};
      // Mode 3 at 255 checks the clamp: red 100 - 200 stops at 0, green 150 - 100 = 50 and blue
      // 200 - 50 = 150.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.expect[k], channels[k], 1) << k;
      // (3, 3) and (12, 12) lie just outside the box's half-open corners and must be left alone by
      // every mode.
      EXPECT_EQ(kBackground, At(s, 3, 3));
      EXPECT_EQ(kBackground, At(s, 12, 12));
    }
    DeviceCaps.nativeSubtract = native;
  }
}

TEST_F(DrawTest, TexturedDrawsBlendLikeShapes) {
  // A white graphic drawn at half strength and a graphic whose key pixels
  // stay out of the blend.
  const int graph = LoadTestPicture();
  ASSERT_GE(graph, 0);
  SetDrawBlendMode(1, 128);
  DrawGraph(10, 10, graph, 1);
  SetDrawBlendMode(0, 255);
  const std::vector<uint32_t> s = Screen();
  const uint32_t texel = PictureTexel(4, 1);
  // The mode 1 formula per channel over the background (100, 150, 200), in integer arithmetic; the
  // tolerance of one absorbs its truncation.
  const int expect[3] = {100 + ((static_cast<int>(texel >> 16) & 0xFF) - 100) * 128 / 255,
                         150 + ((static_cast<int>(texel >> 8) & 0xFF) - 150) * 128 / 255,
                         200 + ((static_cast<int>(texel) & 0xFF) - 200) * 128 / 255};
  const uint32_t got = At(s, 14, 11);
  EXPECT_NEAR(expect[0], static_cast<int>(got >> 16) & 0xFF, 1);
  EXPECT_NEAR(expect[1], static_cast<int>(got >> 8) & 0xFF, 1);
  EXPECT_NEAR(expect[2], static_cast<int>(got) & 0xFF, 1);
  EXPECT_EQ(kBackground, At(s, 12, 13));  // the key texel (2, 3)
}

TEST_F(DrawTest, FourHundredDrawsOfOneTextureFlushOncePerFullArray) {
  const int graph = LoadTestPicture();
  ASSERT_GE(graph, 0);
  // One draw and a flush first, so the states already match a keyed textured draw and the batch
  // and the draw counter start empty.
  DrawGraph(0, 0, graph, 1);
  RenderVertexBuffer(0);
  ClearVertexBatchDrawCount();
  const int64_t callsBefore = GetD3DDeviceCallCount();
  // A one-texture batch holds 389 quads: the 390th flushes the first 389.
  for (int i = 0; i < 389; ++i) DrawGraph(i % 56, (i / 56) % 40, graph, 1);
  // After 389 quads the batch is exactly full and nothing has been sent yet.
  EXPECT_EQ(0, GetVertexBatchDrawCount());
  EXPECT_EQ(callsBefore, GetD3DDeviceCallCount()) << "equal draws make no device call";
  // The first of these eleven draws finds the batch full and sends it; the eleven new quads stay
  // queued.
  for (int i = 389; i < 400; ++i) DrawGraph(i % 56, 0, graph, 1);
  EXPECT_EQ(1, GetVertexBatchDrawCount());
  EXPECT_EQ(11 * kQuadVertices, VertexBatch.count);
  // The flip sends the eleven queued quads as the second draw and leaves the batch empty.
  ScreenFlip();
  EXPECT_EQ(2, GetVertexBatchDrawCount());
  EXPECT_EQ(0, VertexBatch.count);
}

TEST_F(DrawTest, StateChangesFlushTheBatch) {
  const int graph = LoadTestPicture();
  ASSERT_GE(graph, 0);
  // A warm-up draw and flush match the states and empty the batch, so the counter below counts
  // only the flushes forced by the changes.
  DrawGraph(0, 0, graph, 1);
  RenderVertexBuffer(0);
  ClearVertexBatchDrawCount();
  DrawGraph(0, 0, graph, 1);
  DrawGraph(8, 0, graph, 1);
  // Two quads with the same texture and states only queue.
  EXPECT_EQ(0, GetVertexBatchDrawCount());
  SetDrawBlendMode(1, 100);
  DrawGraph(16, 0, graph, 1);  // new blend states: the two queued quads go first
  EXPECT_EQ(1, GetVertexBatchDrawCount());
  DrawBox(0, 20, 4, 24, GetColor(0, 0, 0), 1);  // untextured: another flush
  EXPECT_EQ(2, GetVertexBatchDrawCount());
  SetDrawBlendMode(0, 255);
}

// A texture-coordinate transform set between draws reaches the first four
// stages with the next draw, once; switching it off does the same.
TEST_F(DrawTest, APendingTextureTransformGoesOutWithTheNextDraw) {
  const int graph = LoadTestPicture();
  ASSERT_GE(graph, 0);
  D3DMATRIX shift = {};
  // An identity matrix whose only change is 0.25 at _31, which each stage must later report back.
  shift._11 = shift._22 = shift._33 = shift._44 = 1.0f;
  shift._31 = 0.25f;  // u moves by a quarter
  ASSERT_EQ(0, SetDrawTextureTransform(&shift));
  // Setting the transform only marks it pending; stage 0's cached entry stays 0 until a draw.
  EXPECT_EQ(0, StateCache.textureTransform[0]);  // nothing before a draw
  ASSERT_EQ(0, DrawGraph(0, 0, graph, 0));
  // The draw consumes the pending flag.
  EXPECT_EQ(0, DrawSettings.textureTransformPending);
  IDirect3DDevice9* device = D3DLayer.device;
  for (DWORD stage = 0; stage < 4; ++stage) {
    DWORD flags = 0;
    device->GetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
    // Each of stages 0 to 3 must report transform flags 3 and carry the 0.25 at _31.
    EXPECT_EQ(3u, flags) << stage;
    D3DMATRIX applied = {};
    device->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &applied);
    EXPECT_EQ(0.25f, applied._31) << stage;
  }
  // Starting at 1 makes the check fail if the read leaves the value alone; stage 4 must stay off,
  // since only four stages get the transform.
  DWORD fifth = 1;
  device->GetTextureStageState(4, D3DTSS_TEXTURETRANSFORMFLAGS, &fifth);
  EXPECT_EQ(0u, fifth);

  // A null matrix switches the transform off; the next draw clears the device flags and the cache
  // entries, checked on stages 0 and 3.
  ASSERT_EQ(0, SetDrawTextureTransform(nullptr));
  ASSERT_EQ(0, DrawGraph(0, 0, graph, 0));
  DWORD flags = 3;
  device->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &flags);
  EXPECT_EQ(0u, flags);
  EXPECT_EQ(0, StateCache.textureTransform[3]);
}

TEST_F(DrawTest, KeyedGraphIsAlphaTestedUnscaledAndBlendedStretched) {
  const int graph = LoadTestPicture();
  ASSERT_GE(graph, 0);
  SetDrawMode(1);
  DrawGraph(0, 0, graph, 1);
  // In bilinear mode an unscaled keyed draw uses the alpha test at reference 16 without blending,
  // while the stretched draw below sets the reference to 0 and blends by source alpha and its
  // inverse.
  EXPECT_EQ(1u, StateCache.renderState[D3DRS_ALPHATESTENABLE]);
  EXPECT_EQ(16u, StateCache.renderState[D3DRS_ALPHAREF]);
  EXPECT_EQ(0u, StateCache.renderState[D3DRS_ALPHABLENDENABLE]);
  DrawExtendGraph(0, 0, 16, 16, graph, 1);
  EXPECT_EQ(0u, StateCache.renderState[D3DRS_ALPHAREF]);
  EXPECT_EQ(1u, StateCache.renderState[D3DRS_ALPHABLENDENABLE]);
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_SRCALPHA), StateCache.renderState[D3DRS_SRCBLEND]);
  EXPECT_EQ(static_cast<DWORD>(D3DBLEND_INVSRCALPHA), StateCache.renderState[D3DRS_DESTBLEND]);
}

TEST_F(DrawTest, StretchedRotatedAndRectDraws) {
  const int graph = LoadTestPicture();
  ASSERT_GE(graph, 0);
  ASSERT_EQ(0, DrawExtendGraph(20, 0, 4, 16, graph, 0));  // mirrored and doubled
  ASSERT_EQ(0, DrawRotateGraph(40, 8, 1.0, 0.0, graph, 0, 0));
  // The area is saved to check that the rectangle draws leave it as they found it.
  const RECT before = DrawArea.area;
  // Source rectangle from texel (2, 4), 3 by 2, placed at (30, 30); the second copy passes 1 as
  // its last argument and comes out mirrored, texel 4 - x.
  ASSERT_EQ(0, DrawRectGraph(30, 30, 2, 4, 3, 2, graph, 0, 0));
  ASSERT_EQ(0, DrawRectGraph(40, 30, 2, 4, 3, 2, graph, 0, 1));
  // A source rectangle of zero width is refused with -1.
  EXPECT_EQ(-1, DrawRectGraph(50, 30, 0, 0, 0, 2, graph, 0, 0));
  EXPECT_EQ(before.left, DrawArea.area.left);
  EXPECT_EQ(before.right, DrawArea.area.right);
  const std::vector<uint32_t> s = Screen();
  for (int y = 0; y < 16; ++y) {
    // Pixel x in 4 to 19 shows texel 7 - (x - 4) / 2: x 4 gives texel 7 and x 19 texel 0, each
    // texel two pixels wide and tall.
    for (int x = 4; x < 20; ++x) EXPECT_EQ(PictureTexel(7 - (x - 4) / 2, y / 2), At(s, x, y)) << x << ", " << y;
  }
  for (int y = 0; y < kPictureSide; ++y) {
    // Scale 1 and angle 0 centre the picture on (40, 8), so it spans x 36 to 43 and y 4 to 11.
    for (int x = 0; x < kPictureSide; ++x) EXPECT_EQ(PictureTexel(x, y), At(s, 36 + x, 4 + y)) << x << ", " << y;
  }
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(PictureTexel(2 + x, 4 + y), At(s, 30 + x, 30 + y)) << x << ", " << y;
      EXPECT_EQ(PictureTexel(4 - x, 4 + y), At(s, 40 + x, 30 + y)) << x << ", " << y;
    }
  }
  // (33, 30) and (30, 32) lie just right of and below the 3 by 2 copy.
  EXPECT_EQ(kBackground, At(s, 33, 30));
  EXPECT_EQ(kBackground, At(s, 30, 32));
}

TEST_F(DrawTest, RectExtendDrawsStretchAPartOfTheGraph) {
  DrawAndCheckRectExtendGraph();
  SaveScreenshot(Screen(), "draw_rect_extend_graph.png");
}

TEST_F(DrawTest, CirclesFillEachRowOnceAndStayInTheArea) {
  const uint32_t white = GetColor(255, 255, 255);
  // A negative first size draws nothing yet still returns 0.
  EXPECT_EQ(0, DrawCircle(20, 20, -1, 5, white, 1));
  EXPECT_EQ(kBackground, At(Screen(), 20, 20));
  // The area's right edge at 24 cuts the figure centred on x 20, and the half blend makes any
  // pixel drawn twice differ from the rest.
  SetDrawArea(0, 0, 24, kScreenH);
  SetDrawBlendMode(1, 128);
  ASSERT_EQ(0, DrawCircle(20, 20, 8, 5, white, 1));
  SetDrawBlendMode(0, 255);
  SetDrawArea(0, 0, kScreenW, kScreenH);
  const std::vector<uint32_t> s = Screen();
  const uint32_t half = At(s, 20, 20);
  EXPECT_NE(kBackground, half);
  for (int y = 0; y < kScreenH; ++y) {
    int left = -1;
    int right = -1;
    for (int x = 0; x < kScreenW; ++x) {
      const uint32_t c = At(s, x, y);
      // A row drawn twice would be brighter than the half blend.
      ASSERT_TRUE(c == kBackground || c == half) << x << ", " << y;
      if (c == half) {
        if (left < 0) left = x;
        right = x;
      }
    }
    // Only rows 15 to 25, five above and below the centre, hold pixels; each row starts between x
    // 12, eight left of the centre, and the centre itself.
    if (y < 15 || y > 25) {
      EXPECT_EQ(-1, left) << y;
    } else {
      EXPECT_GE(left, 12) << y;
      EXPECT_LE(left, 20) << y;
      EXPECT_LE(right, 23) << y;  // cut at the area's right - 1
      // Rows whose span ends before the cut must be symmetric about x 20, so left + right = 40,
      // for example 18 and 22.
      if (right < 23) {
        EXPECT_EQ(40, left + right) << y;
      }
    }
  }
  EXPECT_EQ(half, At(s, 12, 20));
  EXPECT_EQ(half, At(s, 20, 15));
  EXPECT_EQ(half, At(s, 20, 25));
}

TEST_F(DrawTest, ScreenFlipShowsTheFrame) {
  DrawBox(0, 0, 8, 8, GetColor(0, 255, 0), 1);
  ASSERT_EQ(0, ScreenFlip());
  std::vector<uint32_t> window;
  int width = 0;
  int height = 0;
  // Reading the window shows the frame reached it and not only the back buffer; the width check
  // keeps index 4 * width + 8 inside row 4, and the window pixels carry an opaque alpha byte.
  ASSERT_TRUE(PlatformD3d9ReadWindowImage(GetD3DDevice(), &window, &width, &height));
  ASSERT_GE(width, 9);
  EXPECT_EQ(0xFF00FF00u, window[4 * width + 4]);
  EXPECT_EQ(0xFF000000u | kBackground, window[4 * width + 8]);
}

TEST_F(DrawTest, DrawsIntoADrawableGraph) {
  CREATEGRAPHPARAMS settings;
  GetCreateGraphParams(&settings);
  settings.drawable = 1;
  const int target = MakeGraph(&settings, 16, 16, 0, 0, 0);
  ASSERT_GE(target, 0);
  ASSERT_EQ(0, SetDrawScreen(target));
  // Drawing to a drawable graphic sets the area to its 16 by 16 size.
  EXPECT_EQ(16, DrawArea.area.right);
  ClearDrawScreen(nullptr);
  DrawBox(2, 2, 6, 6, GetColor(255, 255, 0), 1);
  ASSERT_EQ(0, SetDrawScreen(kDrawScreenBack));
  // The target, cleared and then given a yellow box on 2 to 5, lands at (40, 20): pixel (43, 23)
  // is its (3, 3) and (41, 21) its cleared (1, 1).
  DrawGraph(40, 20, target, 0);
  const std::vector<uint32_t> s = Screen();
  EXPECT_EQ(0xFFFF00u, At(s, 43, 23));
  EXPECT_EQ(kBackground, At(s, 41, 21));
  // -1 is refused as a draw screen.
  EXPECT_EQ(-1, SetDrawScreen(-1));
}


// The back buffer is read by a lock or by a copy through a render target,
// whichever the start timed faster; a picture, a drawable graphic and the
// screen read back the same pixels either way (a picture's memory is no
// copy's source: it used to read back blank on a machine that chose the
// copy).
TEST_F(DrawTest, GraphicsReadBackTheSameWhicheverWayTheBackBufferIsRead) {
  const int picture = LoadTestPicture();
  CREATEGRAPHPARAMS settings;
  GetCreateGraphParams(&settings);
  settings.drawable = 1;
  const int drawable = MakeGraph(&settings, 16, 16, 0, 0, 0);
  ASSERT_GE(picture, 0);
  ASSERT_GE(drawable, 0);
  ASSERT_EQ(0, SetDrawScreen(drawable));
  ClearDrawScreen(nullptr);
  DrawBox(2, 2, 6, 6, GetColor(255, 255, 0), 1);
  ASSERT_EQ(0, SetDrawScreen(kDrawScreenBack));
  DrawBox(1, 1, 3, 3, GetColor(0, 255, 0), 1);
  const int chosen = DeviceCaps.directBackBufferLock;
  // Both read paths are forced in turn and the chosen one put back after; each must return the
  // picture's texels, the drawable's yellow box and the screen's green box at (1, 1).
  for (int direct = 0; direct < 2; ++direct) {
    SCOPED_TRACE(direct ? "locked" : "copied");
    DeviceCaps.directBackBufferLock = direct;
    const std::vector<uint32_t> p = ReadGraphArea(picture, kPictureSide, kPictureSide);
    ASSERT_EQ(static_cast<size_t>(kPictureSide * kPictureSide), p.size());
    for (int y = 0; y < kPictureSide; ++y) {
      for (int x = 0; x < kPictureSide; ++x) EXPECT_EQ(PictureTexel(x, y), p[y * kPictureSide + x]) << x << ", " << y;
    }
    const std::vector<uint32_t> d = ReadGraphArea(drawable, 16, 16);
    ASSERT_EQ(256u, d.size());
    EXPECT_EQ(0xFFFF00u, d[3 * 16 + 3]);
    EXPECT_EQ(kBackground, d[8 * 16 + 8]);
    // A handle of -1 reads the screen itself.
    const std::vector<uint32_t> s = ReadGraphArea(-1, 4, 4);
    ASSERT_EQ(16u, s.size());
    EXPECT_EQ(0x00FF00u, s[1 * 4 + 1]);
    EXPECT_EQ(kBackground, s[3 * 4 + 3]);
  }
  DeviceCaps.directBackBufferLock = chosen;
}
TEST_F(DrawTest, MaskKeepsDrawingWhereTheMaskAllows) { DrawAndCheckMaskedBoxes(true); }

TEST_F(DrawTest, ScreenCopiesAndClearsKeepTheSettings) {
  DrawBox(4, 4, 8, 8, GetColor(0, 255, 0), 1);
  const int copy = MakeGraph(6, 6);
  ASSERT_GE(copy, 0);
  // A 7-wide source for a 6-wide graphic is refused, and so is the next rectangle, which starts
  // left of the screen.
  EXPECT_EQ(-1, GetDrawScreenGraph(3, 3, 10, 9, copy));  // one pixel too wide
  EXPECT_EQ(-1, BltScreenToGraph(-2, 60, 0, 66, 6, 0, 0, copy));  // outside the screen
  // Copies screen x and y 3 to 8; the green box on 4 to 7 lands at the copy's 1 to 4, so drawn at
  // (20, 20) it covers 21 to 24.
  ASSERT_EQ(0, GetDrawScreenGraph(3, 3, 9, 9, copy));

  // A clear with a negative left clears everything and changes no setting.
  SetDrawArea(2, 2, 40, 40);
  SetDrawBlendMode(1, 100);
  SetDrawBright(10, 20, 30);
  const RECT negative = {-1, 0, 4, 4};
  ASSERT_EQ(0, ClearDrawScreen(&negative));
  int mode = 0;
  int param = 0;
  GetDrawBlendMode(&mode, &param);
  EXPECT_EQ(1, mode);
  EXPECT_EQ(100, param);
  EXPECT_EQ(10, DrawSettings.brightRed);
  EXPECT_EQ(2, DrawArea.area.left);
  EXPECT_EQ(40, DrawArea.area.bottom);
  SetDrawBlendMode(0, 255);
  SetDrawBright(255, 255, 255);
  SetDrawArea(0, 0, kScreenW, kScreenH);
  // The green box at (5, 5) is gone, so the negative-left clear wiped the whole screen.
  EXPECT_EQ(kBackground, At(Screen(), 5, 5));

  DrawGraph(20, 20, copy, 0);
  const std::vector<uint32_t> s = Screen();
  EXPECT_EQ(kBackground, At(s, 20, 20));
  EXPECT_EQ(0x00FF00u, At(s, 21, 21));
  EXPECT_EQ(0x00FF00u, At(s, 24, 24));
  EXPECT_EQ(kBackground, At(s, 25, 25));
}

TEST_F(DrawTest, ADrawScreenOfTheScreensSizeKeepsANarrowedArea) {
  CREATEGRAPHPARAMS settings;
  GetCreateGraphParams(&settings);
  settings.drawable = 1;
  const int same = MakeGraph(&settings, kScreenW, kScreenH, 0, 0, 0);
  const int other = MakeGraph(&settings, 20, 10, 0, 0, 0);
  ASSERT_GE(same, 0);
  ASSERT_GE(other, 0);
  SetDrawArea(5, 6, 30, 31);
  // A draw screen the size of the screen keeps the area set before it; one of another size resets
  // the area to its own full 20 by 10.
  ASSERT_EQ(0, SetDrawScreen(same));
  EXPECT_EQ(5, DrawArea.area.left);
  EXPECT_EQ(31, DrawArea.area.bottom);
  ASSERT_EQ(0, SetDrawScreen(other));
  EXPECT_EQ(0, DrawArea.area.left);
  EXPECT_EQ(20, DrawArea.area.right);
  EXPECT_EQ(10, DrawArea.area.bottom);
  EXPECT_EQ(other, GetDrawScreen());
  ASSERT_EQ(0, SetDrawScreen(kDrawScreenBack));
}

TEST_F(DrawTest, QuadsTurnsAndPrimitives) {
  const int graph = LoadTestPicture();
  ASSERT_GE(graph, 0);
  // The graphic's own rectangle, corners on the texel edges, as text
  // drawing places its glyphs: the picture texel for pixel.
  ASSERT_EQ(0, DrawQuadGraphF(1.5f, 1.5f, 9.5f, 1.5f, 9.5f, 9.5f, 1.5f, 9.5f, graph, 0));
  // DrawTurnGraph mirrors horizontally: pixel 12 + x shows texel kPictureSide - 1 - x.
  ASSERT_EQ(0, DrawTurnGraph(12, 2, graph, 0));
  // A white triangle list darkened by the brightness: the caller's colours
  // are scaled on the way.
  SetDrawBright(128, 255, 0);
  const VERTEX2D v[6] = {{30, 30, 0, 1, 0xFFFFFFFF, 0, 0}, {40, 30, 0, 1, 0xFFFFFFFF, 0, 0},
                         {30, 40, 0, 1, 0xFFFFFFFF, 0, 0}, {40, 40, 0, 1, 0xFFFFFFFF, 0, 0},
                         {30, 40, 0, 1, 0xFFFFFFFF, 0, 0}, {40, 30, 0, 1, 0xFFFFFFFF, 0, 0}};
  // Two triangles covering x and y 30 to 39; the brightness scales the white vertices to about
  // (128, 255, 0).
  ASSERT_EQ(0, DrawPrimitive2D(v, 6, D3DPT_TRIANGLELIST, -5, 0));
  SetDrawBright(255, 255, 255);
  // Counts and kinds that would send the device past the list are refused;
  // a strip too short for one triangle draws nothing.
  EXPECT_EQ(-1, DrawPrimitive2D(v, 0, D3DPT_TRIANGLELIST, -5, 0));
  EXPECT_EQ(-1, DrawPrimitive2D(v, -3, D3DPT_TRIANGLELIST, -5, 0));
  EXPECT_EQ(-1, DrawPrimitive2D(nullptr, 3, D3DPT_TRIANGLELIST, -5, 0));
  // 9 is not a primitive kind the draw accepts.
  EXPECT_EQ(-1, DrawPrimitive2D(v, 3, 9, -5, 0));
  EXPECT_EQ(0, DrawPrimitive2D(v, 1, D3DPT_TRIANGLESTRIP, -5, 0));
  const std::vector<uint32_t> s = Screen();
  for (int y = 0; y < kPictureSide; ++y) {
    for (int x = 0; x < kPictureSide; ++x) {
      EXPECT_EQ(PictureTexel(x, y), At(s, 2 + x, 2 + y)) << x << ", " << y;
      EXPECT_EQ(PictureTexel(kPictureSide - 1 - x, y), At(s, 12 + x, 2 + y)) << x << ", " << y;
    }
  }
  EXPECT_EQ(kBackground, At(s, 1, 1));
  const uint32_t dark = At(s, 35, 35);
  EXPECT_NEAR(128, static_cast<int>(dark >> 16), 1);
  EXPECT_EQ(255u, (dark >> 8) & 0xFF);
  EXPECT_EQ(0u, dark & 0xFF);
  // (40, 35) and (29, 35) lie just outside the two triangles' square.
  EXPECT_EQ(kBackground, At(s, 40, 35));
  EXPECT_EQ(kBackground, At(s, 29, 35));
}

TEST_F(DrawTest, EmulatedSubtractionRestoresTheSettingsAndLeavesAClippedDrawAlone) {
  const int graph = LoadTestPicture();
  ASSERT_GE(graph, 0);
  const int native = DeviceCaps.nativeSubtract;
  // Forces the emulated path; the draw must leave the caller's blend mode, parameter and
  // brightness as they were set.
  DeviceCaps.nativeSubtract = 0;
  SetDrawBright(200, 100, 50);
  SetDrawBlendMode(3, 200);
  // Outside the draw area: both inversions are clipped away with the draw.
  SetDrawArea(0, 0, 10, 10);
  EXPECT_EQ(0, DrawGraph(20, 20, graph, 0));
  SetDrawArea(0, 0, kScreenW, kScreenH);
  int mode = 0;
  int param = 0;
  GetDrawBlendMode(&mode, &param);
  EXPECT_EQ(3, mode);
  EXPECT_EQ(200, param);
  EXPECT_EQ(200, DrawSettings.brightRed);
  EXPECT_EQ(100, DrawSettings.brightGreen);
  EXPECT_EQ(50, DrawSettings.brightBlue);
  SetDrawBlendMode(0, 255);
  SetDrawBright(255, 255, 255);
  DeviceCaps.nativeSubtract = native;
  const std::vector<uint32_t> s = Screen();
  // The clipped draw changed no pixel anywhere on the screen.
  for (uint32_t pixel : s) ASSERT_EQ(kBackground, pixel);
}

}  // namespace
