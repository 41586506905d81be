// The recorded frame: what changed since the last frame is found and only
// that is redrawn, with the pixels a whole redraw gives; reads of the back
// buffer and other targets see everything drawn before them.
#include <cstring>
#include <functional>

#include "platform/d3d9/frame_record.h"
#include "tests/platform/d3d9/d3d9_fixture.h"

namespace {

constexpr UINT kSize = 64;

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Covered(const RECT& r, const std::vector<RECT>& rects) {
  for (const RECT& c : rects) {
    if (Inside(r, c)) return true;
  }
  return false;
}

class FrameRecord : public D3d9Fixture {
 protected:
  void SetUp() override {
    D3d9Fixture::SetUp();
    if (IsSkipped()) return;
    PlatformD3d9SetFrameRecordingForTests(true);
    ASSERT_EQ(Create(D3DFMT_X8R8G8B8, kSize, kSize), D3D_OK);
    ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr), D3D_OK);
    Fill(0xFF20A040);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }

  void TearDown() override {
    if (texture_ != nullptr) texture_->Release();
    PlatformD3d9SetFrameRecordingForTests(true);
    D3d9Fixture::TearDown();
  }

  void Fill(D3DCOLOR colour) {
    D3DLOCKED_RECT lock;
    ASSERT_EQ(texture_->LockRect(0, &lock, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lock.pBits) + y * lock.Pitch);
      for (int x = 0; x < 4; ++x) row[x] = colour + static_cast<D3DCOLOR>(x * 0x10 + y);
    }
    texture_->UnlockRect(0);
  }

  // A textured picture scaled from the 4 x 4 texture (filtered), then a
  // half-transparent coloured square over part of it.
  struct Scene {
    float pictureX = 8, pictureY = 8;
    D3DCOLOR squareColour = 0x80FF0000;
    DWORD factor = 0xFFFFFFFF;
  };

  void DrawScene(const Scene& scene) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF101010, 1.0f, 0);
    device_->BeginScene();
    TexturedVertex picture[6];
    Quad(picture, scene.pictureX, scene.pictureY, scene.pictureX + 20, scene.pictureY + 20, 0xFFFFFFFF, -0.5f);
    device_->SetFVF(kTexturedFvf);
    device_->SetTexture(0, texture_);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    device_->SetRenderState(D3DRS_TEXTUREFACTOR, scene.factor);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, picture, sizeof(TexturedVertex));
    device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
    ColouredVertex square[4] = {{36, 36, 0, 1, scene.squareColour},
                                {56, 36, 0, 1, scene.squareColour},
                                {36, 56, 0, 1, scene.squareColour},
                                {56, 56, 0, 1, scene.squareColour}};
    device_->SetFVF(kColouredFvf);
    device_->SetTexture(0, nullptr);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, square, sizeof(ColouredVertex));
    device_->EndScene();
  }

  // The frame presented, its statistics and the back buffer afterwards.
  std::vector<uint32_t> Present(D3D9_FRAME_STATS* stats) {
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_TRUE(PlatformD3d9FrameStatsForTests(device_, stats));
    return ReadTarget(BackBuffer());
  }

  // The same frame drawn whole, without recording.
  std::vector<uint32_t> Reference(const std::function<void()>& draw) {
    PlatformD3d9SetFrameRecordingForTests(false);
    draw();
    D3D9_FRAME_STATS stats;
    std::vector<uint32_t> pixels = Present(&stats);
    PlatformD3d9SetFrameRecordingForTests(true);
    return pixels;
  }

  IDirect3DTexture9* texture_ = nullptr;
};

TEST_F(FrameRecord, WhatChangedIsRedrawnAsAWholeRedrawWouldDrawIt) {
  const RECT picture{6, 6, 30, 30};        // the picture at (8, 8), with the bounds' margin
  const RECT movedPicture{22, 2, 46, 26};  // at (24, 4)
  const RECT square{34, 34, 58, 58};
  struct Case {
    const char* name;
    std::function<void(Scene*)> change;  // what the second frame draws differently
    std::function<void()> between;       // what happens between the frames
    std::vector<RECT> redrawn;           // must be redrawn
    bool nothing;                        // nothing redrawn at all
  };
  const Case cases[] = {
      {"nothing changed", [](Scene*) {}, [] {}, {}, true},
      {"texture locked between frames", [](Scene*) {}, [&] { Fill(0xFF4080C0); }, {picture}, false},
      {"texture factor state", [](Scene* s) { s->factor = 0xFF808080; }, [] {}, {picture}, false},
      {"square colour in the vertices", [](Scene* s) { s->squareColour = 0x8000FF00; }, [] {}, {square}, false},
      {"picture moved", [](Scene* s) { s->pictureX = 24, s->pictureY = 4; }, [] {}, {picture, movedPicture}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0xFF20A040);
    // Two frames of the first scene: the second one is the reference the
    // third is compared with.
    D3D9_FRAME_STATS stats;
    DrawScene(Scene{});
    Present(&stats);
    DrawScene(Scene{});
    Present(&stats);
    EXPECT_TRUE(stats.partial);
    EXPECT_TRUE(stats.redrawn.empty());

    c.between();
    Scene next;
    c.change(&next);
    DrawScene(next);
    const std::vector<uint32_t> redrawn = Present(&stats);
    EXPECT_TRUE(stats.partial);
    if (c.nothing) {
      EXPECT_TRUE(stats.redrawn.empty());
    }
    for (const RECT& r : c.redrawn) EXPECT_TRUE(Covered(r, stats.redrawn)) << r.left << "," << r.top;
    // Far from the change, nothing was drawn.
    int64_t area = 0;
    for (const RECT& r : stats.redrawn) area += int64_t{r.right - r.left} * (r.bottom - r.top);
    EXPECT_LT(area, int64_t{kSize} * kSize / 2);

    EXPECT_EQ(redrawn, Reference([&] { DrawScene(next); }));
  }
}

// Reads see what was drawn before them, and the frame stays exact.
TEST_F(FrameRecord, ReadsAndOtherTargetsSeeEverythingDrawnBefore) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device_->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target,
                                   nullptr),
            D3D_OK);
  IDirect3DSurface9* targetSurface = nullptr;
  target->GetSurfaceLevel(0, &targetSurface);
  auto frame = [&](std::vector<uint32_t>* midFrame, bool refill) {
    DrawScene(Scene{});
    // A read of the back buffer halfway: the scene so far.
    if (midFrame != nullptr) *midFrame = ReadTarget(BackBuffer());
    // Into another target, and back: the texture then drawn with what the
    // other target got.
    device_->SetRenderTarget(0, targetSurface);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    device_->SetRenderTarget(0, BackBuffer());
    TexturedVertex quad[6];
    Quad(quad, 40, 4, 60, 24, 0xFFFFFFFF, -0.5f);
    device_->SetFVF(kTexturedFvf);
    device_->SetTexture(0, target);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(TexturedVertex));
    device_->SetTexture(0, nullptr);
    // The picture's texture changed after a draw that reads it: the draw
    // keeps what it read.
    if (refill) Fill(0xFFC0C0C0);
    TexturedVertex again[6];
    Quad(again, 4, 40, 24, 60, 0xFFFFFFFF, -0.5f);
    device_->SetTexture(0, texture_);
    device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, again, sizeof(TexturedVertex));
    device_->SetTexture(0, nullptr);
  };
  std::vector<uint32_t> midFrame;
  D3D9_FRAME_STATS stats;
  for (int i = 0; i < 3; ++i) {
    Fill(0xFF20A040);
    frame(i == 2 ? &midFrame : nullptr, true);
    if (i < 2) Present(&stats);
  }
  D3D9_FRAME_STATS last;
  const std::vector<uint32_t> pixels = Present(&last);
  // The read drew the frame whole from there on.
  EXPECT_FALSE(last.partial);
  Fill(0xFF20A040);
  std::vector<uint32_t> referenceMid;
  const std::vector<uint32_t> reference = Reference([&] { frame(&referenceMid, true); });
  Fill(0xFF20A040);
  EXPECT_EQ(midFrame, referenceMid);
  EXPECT_EQ(pixels, reference);
  // A write to a texture that a held-back draw reads draws the frame whole
  // from there; a render-target switch alone does not.
  frame(nullptr, true);
  Present(&stats);
  EXPECT_FALSE(stats.partial);
  Fill(0xFF20A040);
  const std::vector<uint32_t> switched = Reference([&] { frame(nullptr, false); });
  frame(nullptr, false);
  Present(&stats);
  frame(nullptr, false);
  EXPECT_EQ(Present(&stats), switched);
  EXPECT_TRUE(stats.partial);
  // The other target is cleared anew every frame: what is drawn with it
  // counts as changed, and nothing else.
  for (const RECT& r : stats.redrawn) EXPECT_TRUE(Inside(r, RECT{36, 0, 64, 28}));
  targetSurface->Release();
  target->Release();
}

TEST(FrameRecordRects, MergedRectanglesCoverAllAndDoNotOverlap) {
  const std::vector<std::vector<RECT>> cases = {
      {},
      {{0, 0, 10, 10}},
      {{0, 0, 10, 10}, {5, 5, 15, 15}},                                   // overlapping
      {{0, 0, 10, 10}, {12, 0, 20, 10}},                                  // close
      {{0, 0, 10, 10}, {500, 500, 510, 510}},                             // far apart
      {{0, 0, 10, 10}, {0, 0, 0, 0}, {3, 3, 2, 2}},                       // empty ones
      {{0, 0, 100, 10}, {0, 20, 100, 30}, {40, 0, 50, 30}, {200, 0, 210, 5}},
  };
  std::vector<RECT> many;
  for (int i = 0; i < 300; ++i) many.push_back({(i * 37) % 900, (i * 53) % 700, (i * 37) % 900 + 8, (i * 53) % 700 + 8});
  std::vector<std::vector<RECT>> all = cases;
  all.push_back(many);
  for (const std::vector<RECT>& rects : all) {
    const std::vector<RECT> merged = D3d9MergeRects(rects, 8);
    EXPECT_LE(merged.size(), 8u);
    for (const RECT& r : rects) {
      if (r.left < r.right && r.top < r.bottom) {
        EXPECT_TRUE(Covered(r, merged)) << r.left << "," << r.top;
      }
    }
    for (size_t a = 0; a < merged.size(); ++a) {
      for (size_t b = a + 1; b < merged.size(); ++b) {
        const RECT &x = merged[a], &y = merged[b];
        EXPECT_FALSE(x.left < y.right && y.left < x.right && x.top < y.bottom && y.top < x.bottom);
      }
    }
  }
  // Far apart ones stay apart.
  EXPECT_EQ(D3d9MergeRects({{0, 0, 10, 10}, {500, 500, 510, 510}}, 8).size(), 2u);
}

TEST(FrameRecordBounds, TransformedAndScreenVertices) {
  D3D9_VERTEX_LAYOUT screen = D3d9LayoutFromFvf(D3DFVF_XYZRHW);
  D3D9_VERTEX_LAYOUT world = D3d9LayoutFromFvf(D3DFVF_XYZ);
  const float triangle[3][4] = {{10.5f, 20.0f, 0, 1}, {30.0f, 20.0f, 0, 1}, {10.0f, 40.25f, 0, 1}};
  D3DVIEWPORT9 viewport{0, 0, 100, 80, 0, 1};
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  D3D9_BOUNDS_INPUT in;
  in.vertices = reinterpret_cast<const uint8_t*>(triangle);
  in.vertexCount = 3;
  in.stride = sizeof triangle[0];
  in.layout = &screen;
  in.clip = {0, 0, 100, 80};
  in.viewport = &viewport;
  in.world = in.view = in.projection = &identity;
  RECT r = D3d9DrawBounds(in);
  EXPECT_TRUE(Inside(RECT{10, 20, 31, 41}, r));
  EXPECT_TRUE(Inside(r, RECT{5, 15, 36, 46}));
  // Clipped to the clip area.
  in.clip = {0, 0, 20, 30};
  r = D3d9DrawBounds(in);
  EXPECT_EQ(r.right, 20);
  EXPECT_EQ(r.bottom, 30);
  // Clip space through the identity: x, y in -1..1 map over the viewport.
  in.clip = {0, 0, 100, 80};
  in.layout = &world;
  in.stride = sizeof(float) * 3;
  const float clipSpace[3][3] = {{-1, 1, 0.5f}, {0, 1, 0.5f}, {-1, 0, 0.5f}};
  in.vertices = reinterpret_cast<const uint8_t*>(clipSpace);
  r = D3d9DrawBounds(in);
  EXPECT_TRUE(Inside(RECT{0, 0, 50, 40}, r));
  EXPECT_TRUE(Inside(r, RECT{0, 0, 56, 46}));
  // A vertex behind the eye, or a vertex shader: the whole clip area.
  D3DMATRIX flip = identity;
  flip._44 = -1.0f;
  in.projection = &flip;
  r = D3d9DrawBounds(in);
  EXPECT_TRUE(r.left == 0 && r.top == 0 && r.right == 100 && r.bottom == 80);
  in.projection = &identity;
  in.vertexShader = true;
  r = D3d9DrawBounds(in);
  EXPECT_TRUE(r.left == 0 && r.top == 0 && r.right == 100 && r.bottom == 80);
}

}  // namespace
