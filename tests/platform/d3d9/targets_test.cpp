#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/platform/d3d9/d3d9_fixture.h"

namespace {

class Targets : public D3d9Fixture {
 protected:
  void SetUp() override {
    D3d9Fixture::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 16, 16), D3D_OK);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    DiffuseOnly();
  }

  void DiffuseOnly() {
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  }

  void TextureOnly() {
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  }

  void Box(float x0, float y0, float x1, float y1, float z, D3DCOLOR colour) {
    ColouredVertex v[4] = {{x0, y0, z, 1, colour}, {x1, y0, z, 1, colour}, {x0, y1, z, 1, colour},
                           {x1, y1, z, 1, colour}};
    device_->SetFVF(kColouredFvf);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColouredVertex)), D3D_OK);
  }
};

// A texture as render target with a depth surface four times its size: the
// depth test works inside the target, and the texture then draws like any
// other. StretchRect and ColorFill reach render-target surfaces.
TEST_F(Targets, TextureTargetWithALargerDepthSurface) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                   nullptr),
            D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  texture->GetSurfaceLevel(0, &surface);
  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(device_->CreateDepthStencilSurface(32, 32, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr),
            D3D_OK);
  ASSERT_EQ(device_->SetRenderTarget(0, surface), D3D_OK);
  ASSERT_EQ(device_->SetDepthStencilSurface(depth), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 0, 64), 1.0f, 0),
            D3D_OK);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  device_->BeginScene();
  Box(0, 0, 8, 4, 0.5f, 0xFFFF0000);  // top half, red at 0.5
  Box(0, 0, 4, 8, 0.7f, 0xFF00FF00);  // left half, green behind
  Box(6, 0, 8, 8, 0.3f, 0xFF0000FF);  // right strip, blue in front
  device_->EndScene();
  std::vector<uint32_t> inTarget = ReadTarget(surface);
  EXPECT_EQ(inTarget[1 * 8 + 1], 0xFFFF0000u) << "green was behind red";
  EXPECT_EQ(inTarget[6 * 8 + 1], 0xFF00FF00u);
  EXPECT_EQ(inTarget[1 * 8 + 7], 0xFF0000FFu);
  EXPECT_EQ(inTarget[6 * 8 + 5], 0xFF000040u);

  // The target, drawn 1:1 onto the back buffer.
  device_->SetRenderTarget(0, BackBuffer());
  device_->SetDepthStencilSurface(nullptr);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  device_->SetTexture(0, texture);
  TextureOnly();
  TexturedVertex quad[6];
  Quad(quad, 4, 4, 12, 12, 0xFFFFFFFF, -0.5f);
  device_->SetFVF(kTexturedFvf);
  device_->BeginScene();
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(TexturedVertex)), D3D_OK);
  device_->EndScene();
  device_->SetTexture(0, nullptr);
  std::vector<uint32_t> frame = ReadTarget(BackBuffer());
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(frame[(y + 4) * 16 + x + 4], inTarget[y * 8 + x]) << x << "," << y;
  }

  // StretchRect halves the target into a render target; ColorFill paints a
  // corner of it.
  IDirect3DSurface9* small = nullptr;
  ASSERT_EQ(device_->CreateRenderTarget(4, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &small, nullptr),
            D3D_OK);
  ASSERT_EQ(device_->StretchRect(surface, nullptr, small, nullptr, D3DTEXF_POINT), D3D_OK);
  RECT corner{0, 3, 1, 4};
  ASSERT_EQ(device_->ColorFill(small, &corner, D3DCOLOR_XRGB(9, 8, 7)), D3D_OK);
  std::vector<uint32_t> halved = ReadTarget(small);
  EXPECT_EQ(halved[0], 0xFFFF0000u);
  EXPECT_EQ(halved[3], 0xFF0000FFu);
  EXPECT_EQ(halved[3 * 4 + 0], 0xFF090807u);
  EXPECT_EQ(halved[3 * 4 + 1], 0xFF00FF00u);
  EXPECT_EQ(device_->StretchRect(small, nullptr, small, nullptr, D3DTEXF_POINT), D3DERR_INVALIDCALL);

  small->Release();
  surface->Release();
  depth->Release();
  texture->Release();
}

// Transformed vertices go through world, view and projection with the same
// pixel centres as pre-transformed ones, and CULLMODE culls by the winding
// seen on screen.
TEST_F(Targets, TransformedVerticesAndCulling) {
  // Pixel coordinates to clip space, y down the screen as Direct3D's
  // projections give it.
  D3DMATRIX ortho{};
  ortho._11 = 2.0f / 16;
  ortho._22 = -2.0f / 16;
  ortho._33 = 1.0f;
  ortho._41 = -1.0f;
  ortho._42 = 1.0f;
  ortho._44 = 1.0f;
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  D3DMATRIX shift = identity;
  shift._41 = 8.0f;  // the world moves everything right by 8 pixels
  device_->SetTransform(D3DTS_PROJECTION, &ortho);
  device_->SetTransform(D3DTS_VIEW, &identity);
  device_->SetTransform(D3DTS_WORLD, &shift);
  struct Vertex {
    float x, y, z;
    D3DCOLOR colour;
  };
  // Two quads side by side: the left one wound clockwise on screen, the
  // right one counter-clockwise; each covers 2 <= x < 6 (plus the world's 8
  // for the second), 1 <= y < 5.
  auto quad = [](float x0, D3DCOLOR c, bool clockwise, Vertex* out) {
    Vertex tl{x0, 1, 0.5f, c}, tr{x0 + 4, 1, 0.5f, c}, bl{x0, 5, 0.5f, c}, br{x0 + 4, 5, 0.5f, c};
    if (clockwise) {
      Vertex v[6] = {tl, tr, bl, br, bl, tr};
      std::memcpy(out, v, sizeof v);
    } else {
      Vertex v[6] = {tl, bl, tr, br, tr, bl};
      std::memcpy(out, v, sizeof v);
    }
  };
  Vertex vertices[12];
  quad(-6, 0xFFFF0000, true, vertices);  // world x + 8: 2..6
  quad(2, 0xFF00FF00, false, vertices + 6);  // 10..14
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  struct Case {
    DWORD cull;
    bool clockwiseDrawn, counterDrawn;
  };
  for (const Case& c : {Case{D3DCULL_NONE, true, true}, Case{D3DCULL_CCW, true, false},
                        Case{D3DCULL_CW, false, true}}) {
    device_->SetRenderState(D3DRS_CULLMODE, c.cull);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device_->BeginScene();
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 4, vertices, sizeof(Vertex)), D3D_OK);
    device_->EndScene();
    std::vector<uint32_t> frame = ReadTarget(BackBuffer());
    EXPECT_EQ(frame[1 * 16 + 2], c.clockwiseDrawn ? 0xFFFF0000u : 0xFF000000u) << "cull " << c.cull;
    EXPECT_EQ(frame[4 * 16 + 13], c.counterDrawn ? 0xFF00FF00u : 0xFF000000u) << "cull " << c.cull;
    if (c.cull == D3DCULL_NONE) {
      // Exact coverage: 2 <= x < 6, 1 <= y < 5.
      EXPECT_EQ(frame[1 * 16 + 5], 0xFFFF0000u);
      EXPECT_EQ(frame[1 * 16 + 6], 0xFF000000u);
      EXPECT_EQ(frame[1 * 16 + 1], 0xFF000000u);
      EXPECT_EQ(frame[0 * 16 + 3], 0xFF000000u);
      EXPECT_EQ(frame[4 * 16 + 3], 0xFFFF0000u);
      EXPECT_EQ(frame[5 * 16 + 3], 0xFF000000u);
    }
  }
}

// Fixed-function lighting and vertex fog, against their formulas.
TEST_F(Targets, DirectionalLightAndLinearFog) {
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  device_->SetTransform(D3DTS_WORLD, &identity);
  device_->SetTransform(D3DTS_VIEW, &identity);
  device_->SetTransform(D3DTS_PROJECTION, &identity);
  struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR colour;
  };
  // A quad over the whole target at view depth 0.25, facing the viewer.
  const D3DCOLOR colour = D3DCOLOR_XRGB(255, 128, 64);
  Vertex v[4] = {{-1, 1, 0.25f, 0, 0, -1, colour},
                 {1, 1, 0.25f, 0, 0, -1, colour},
                 {-1, -1, 0.25f, 0, 0, -1, colour},
                 {1, -1, 0.25f, 0, 0, -1, colour}};
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.5f, 1.0f, 1.0f, 1.0f};
  light.Direction = {0.0f, 0.6f, 0.8f};  // N . L = 0.8
  ASSERT_EQ(device_->SetLight(0, &light), D3D_OK);
  ASSERT_EQ(device_->LightEnable(0, TRUE), D3D_OK);
  D3DMATERIAL9 material{};
  material.Ambient = {1, 1, 1, 1};
  device_->SetMaterial(&material);
  device_->SetRenderState(D3DRS_LIGHTING, TRUE);
  device_->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(20, 20, 20));
  device_->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
  auto draw = [&] {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    device_->BeginScene();
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex)), D3D_OK);
    device_->EndScene();
  };
  draw();
  uint32_t lit = ReadTarget(BackBuffer())[8 * 16 + 8];
  const double ambient = 20 / 255.0;
  const double expected[3] = {ambient + 0.5 * 0.8 * 1.0, ambient + 1.0 * 0.8 * 128 / 255.0,
                              ambient + 1.0 * 0.8 * 64 / 255.0};
  for (int ch = 0; ch < 3; ++ch) {
    EXPECT_NEAR((lit >> (16 - 8 * ch)) & 0xFF, std::lround(std::min(1.0, expected[ch]) * 255), 1) << ch;
  }

  // Linear vertex fog from 0 to 1 at depth 0.25: three quarters of the
  // colour, one quarter fog.
  device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  device_->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device_->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  device_->SetRenderState(D3DRS_FOGCOLOR, D3DCOLOR_XRGB(0, 0, 255));
  float start = 0.0f, end = 1.0f;
  DWORD startBits, endBits;
  std::memcpy(&startBits, &start, 4);
  std::memcpy(&endBits, &end, 4);
  device_->SetRenderState(D3DRS_FOGSTART, startBits);
  device_->SetRenderState(D3DRS_FOGEND, endBits);
  draw();
  uint32_t fogged = ReadTarget(BackBuffer())[8 * 16 + 8];
  EXPECT_NEAR((fogged >> 16) & 0xFF, std::lround(0.75 * 255), 1);
  EXPECT_NEAR((fogged >> 8) & 0xFF, std::lround(0.75 * 128), 1);
  EXPECT_NEAR(fogged & 0xFF, std::lround(0.75 * 64 + 0.25 * 255), 1);
}

// Locks: a dynamic default-pool texture is written through a lock and its
// pixels are drawn; a system-memory surface reaches a default-pool one by
// UpdateSurface; a locked rectangle reads and writes only its part.
TEST_F(Targets, LocksAndUploads) {
  IDirect3DTexture9* dynamic = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, D3DUSAGE_DYNAMIC, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &dynamic, nullptr),
            D3D_OK);
  D3DLOCKED_RECT lock;
  RECT part{1, 1, 3, 3};
  ASSERT_EQ(dynamic->LockRect(0, &lock, &part, 0), D3D_OK);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lock.pBits) + y * lock.Pitch)[x] = 0xF800;
  }
  EXPECT_EQ(dynamic->LockRect(0, &lock, nullptr, 0), D3DERR_INVALIDCALL) << "already locked";
  ASSERT_EQ(dynamic->UnlockRect(0), D3D_OK);
  EXPECT_EQ(dynamic->UnlockRect(0), D3DERR_INVALIDCALL);
  device_->SetTexture(0, dynamic);
  TextureOnly();
  TexturedVertex quad[6];
  Quad(quad, 0, 0, 4, 4, 0xFFFFFFFF, -0.5f);
  device_->SetFVF(kTexturedFvf);
  device_->BeginScene();
  device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(TexturedVertex));
  device_->EndScene();
  device_->SetTexture(0, nullptr);
  std::vector<uint32_t> frame = ReadTarget(BackBuffer());
  EXPECT_EQ(frame[0], 0xFF000000u);
  EXPECT_EQ(frame[1 * 16 + 1], 0xFFFF0000u);
  EXPECT_EQ(frame[2 * 16 + 2], 0xFFFF0000u);
  EXPECT_EQ(frame[3 * 16 + 3], 0xFF000000u);
  dynamic->Release();

  IDirect3DSurface9* source = nullptr;
  IDirect3DSurface9* dest = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(2, 2, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &source, nullptr), D3D_OK);
  ASSERT_EQ(device_->CreateRenderTarget(4, 4, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &dest, nullptr), D3D_OK);
  ASSERT_EQ(source->LockRect(&lock, nullptr, 0), D3D_OK);
  const uint32_t pixels[4] = {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC};
  for (int y = 0; y < 2; ++y) std::memcpy(static_cast<uint8_t*>(lock.pBits) + y * lock.Pitch, &pixels[2 * y], 8);
  source->UnlockRect();
  POINT at{2, 1};
  ASSERT_EQ(device_->UpdateSurface(source, nullptr, dest, &at), D3D_OK);
  POINT outside{3, 3};
  EXPECT_EQ(device_->UpdateSurface(source, nullptr, dest, &outside), D3DERR_INVALIDCALL);
  // A lockable render target reads back through a lock of a rectangle.
  RECT region{2, 1, 4, 3};
  ASSERT_EQ(dest->LockRect(&lock, &region, D3DLOCK_READONLY), D3D_OK);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      EXPECT_EQ(reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(lock.pBits) + y * lock.Pitch)[x],
                pixels[2 * y + x]);
    }
  }
  dest->UnlockRect();
  source->Release();
  dest->Release();
}

// The stencil test with a depth-stencil surface that has stencil bits, and
// a texture-coordinate transform on a stage.
TEST_F(Targets, StencilAndTextureTransform) {
  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(device_->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, TRUE, &depth, nullptr),
            D3D_OK);
  device_->SetDepthStencilSurface(depth);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device_->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  // Mark the left half with stencil 1, drawing nothing visible.
  device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  device_->SetRenderState(D3DRS_STENCILREF, 1);
  device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  device_->BeginScene();
  Box(0, 0, 8, 16, 0.0f, 0xFFFFFFFF);
  // Then a full-screen box only where the stencil is 1.
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  Box(0, 0, 16, 16, 0.0f, 0xFFFF8000);
  device_->EndScene();
  std::vector<uint32_t> frame = ReadTarget(BackBuffer());
  EXPECT_EQ(frame[5 * 16 + 7], 0xFFFF8000u);
  EXPECT_EQ(frame[5 * 16 + 8], 0xFF000000u);
  device_->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  device_->SetDepthStencilSurface(nullptr);
  depth->Release();

  // A 2 x 1 texture, red then green, drawn 1:1 at 4 x 4 pixels per texel
  // with its coordinates moved half a texture to the right: green comes
  // first, and the wrap brings red after it.
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  D3DLOCKED_RECT lock;
  texture->LockRect(0, &lock, nullptr, 0);
  static_cast<uint32_t*>(lock.pBits)[0] = 0xFFFF0000;
  static_cast<uint32_t*>(lock.pBits)[1] = 0xFF00FF00;
  texture->UnlockRect(0);
  device_->SetTexture(0, texture);
  TextureOnly();
  D3DMATRIX shift{};
  shift._11 = shift._22 = shift._33 = shift._44 = 1.0f;
  shift._31 = 0.5f;  // a 2-D coordinate is (u, v, 1, 0): row 3 translates it
  device_->SetTransform(D3DTS_TEXTURE0, &shift);
  device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  TexturedVertex quad[6];
  Quad(quad, 0, 0, 8, 4, 0xFFFFFFFF, -0.5f);
  device_->SetFVF(kTexturedFvf);
  device_->BeginScene();
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(TexturedVertex)), D3D_OK);
  device_->EndScene();
  device_->SetTexture(0, nullptr);
  device_->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  frame = ReadTarget(BackBuffer());
  EXPECT_EQ(frame[1 * 16 + 1], 0xFF00FF00u);
  EXPECT_EQ(frame[1 * 16 + 6], 0xFFFF0000u);
  texture->Release();
}

}  // namespace
