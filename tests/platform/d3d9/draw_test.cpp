#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "platform/d3d9/shader_code.h"
#include "tests/platform/d3d9/d3d9_fixture.h"
#include "tests/support/screen_pixels.h"

namespace {

class Draw : public D3d9Fixture {
 protected:
  void Begin(D3DFORMAT format, UINT width, UINT height) {
    ASSERT_EQ(Create(format, width, height), D3D_OK);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
  }

  // A managed A8R8G8B8 texture with the given texels.
  IDirect3DTexture9* Texture(UINT width, UINT height, const std::vector<uint32_t>& texels,
                             D3DFORMAT format = D3DFMT_A8R8G8B8) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT lock;
    EXPECT_EQ(texture->LockRect(0, &lock, nullptr, 0), D3D_OK);
    size_t bytes = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 4 : 2;
    for (UINT y = 0; y < height; ++y) {
      for (UINT x = 0; x < width; ++x) {
        uint32_t v = texels[y * width + x];
        std::memcpy(static_cast<uint8_t*>(lock.pBits) + y * lock.Pitch + x * bytes, &v, bytes);
      }
    }
    texture->UnlockRect(0);
    return texture;
  }

  void PointSampling() {
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  }

  void DrawTextured(const TexturedVertex* vertices, int triangles = 2) {
    ASSERT_EQ(device_->SetFVF(kTexturedFvf), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangles, vertices, sizeof(TexturedVertex)), D3D_OK);
  }

  std::vector<uint32_t> Frame() {
    device_->EndScene();
    std::vector<uint32_t> pixels = ReadTarget(BackBuffer());
    device_->BeginScene();
    return pixels;
  }
};

// A texture drawn 1:1 at an integer position, shifted by half a pixel as
// the runtime does, lands texel for pixel in point sampling, wherever the
// texture came from: a managed texture, or a default-pool one filled by
// UpdateTexture from system memory.
TEST_F(Draw, OneToOneTexturedQuadIsTexelExact) {
  Begin(D3DFMT_X8R8G8B8, 24, 16);
  std::mt19937 random(7);
  std::vector<uint32_t> texels(8 * 6);
  for (uint32_t& t : texels) t = random() | 0xFF000000u;
  IDirect3DTexture9* managed = Texture(8, 6, texels);

  IDirect3DTexture9* staging = nullptr;
  IDirect3DTexture9* onDevice = nullptr;
  ASSERT_EQ(device_->CreateTexture(8, 6, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging, nullptr),
            D3D_OK);
  ASSERT_EQ(device_->CreateTexture(8, 6, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &onDevice, nullptr), D3D_OK);
  D3DLOCKED_RECT lock;
  EXPECT_EQ(onDevice->LockRect(0, &lock, nullptr, 0), D3DERR_INVALIDCALL) << "default pool, not dynamic";
  ASSERT_EQ(staging->LockRect(0, &lock, nullptr, 0), D3D_OK);
  for (int y = 0; y < 6; ++y) std::memcpy(static_cast<uint8_t*>(lock.pBits) + y * lock.Pitch, &texels[y * 8], 32);
  staging->UnlockRect(0);
  ASSERT_EQ(device_->UpdateTexture(staging, onDevice), D3D_OK);

  PointSampling();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  TexturedVertex quad[6];
  Quad(quad, 3, 2, 11, 8, 0xFFFFFFFF, -0.5f);
  device_->SetTexture(0, managed);
  DrawTextured(quad);
  Quad(quad, 13, 9, 21, 15, 0xFFFFFFFF, -0.5f);
  device_->SetTexture(0, onDevice);
  DrawTextured(quad);
  std::vector<uint32_t> frame = Frame();
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(frame[(y + 2) * 24 + x + 3] & 0xFFFFFF, texels[y * 8 + x] & 0xFFFFFF) << "managed " << x << "," << y;
      EXPECT_EQ(frame[(y + 9) * 24 + x + 13] & 0xFFFFFF, texels[y * 8 + x] & 0xFFFFFF) << "default " << x << "," << y;
    }
  }
  EXPECT_EQ(frame[1 * 24 + 3], 0xFF000000u) << "nothing outside the quad";
  EXPECT_EQ(frame[8 * 24 + 3], 0xFF000000u);
  EXPECT_EQ(frame[2 * 24 + 11], 0xFF000000u);
  device_->SetTexture(0, nullptr);
  managed->Release();
  staging->Release();
  onDevice->Release();
}

// Bilinear filtering of a picture drawn one texel per pixel on texel
// centres gives the texels themselves; drawn half a pixel off, each pixel
// is the mean of four texels. Both in one call (the device point samples
// the first kind in a run of its own), without and with pixel shaders; a
// shader that moves its coordinates is filtered as it asks.
TEST_F(Draw, BilinearAtOneTexelPerPixelGivesTheTexelsAndOffCentreTheMeans) {
  Begin(D3DFMT_X8R8G8B8, 32, 16);
  std::mt19937 random(11);
  std::vector<uint32_t> texels(8 * 6);
  for (uint32_t& t : texels) t = random() | 0xFF000000u;
  IDirect3DTexture9* texture = Texture(8, 6, texels);
  device_->SetTexture(0, texture);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  auto channel = [](uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); };
  auto texel = [&](int x, int y) { return texels[static_cast<size_t>(y) * 8 + static_cast<size_t>(x)]; };

  struct Road {
    const char* what;
    const char* shader;  // null: fixed function
    float offset;        // texels the shader moves its coordinates by
  };
  const Road roads[] = {
      {"fixed function", nullptr, 0.0f},
      {"shader", "vec4 ps_main() { return texture(s0, vTex0.xy) * vDiffuse; }\n", 0.0f},
      {"shader moving its coordinates half a texel",
       "vec4 ps_main() { return texture(s0, vTex0.xy + vec2(0.5 / 8.0, 0.5 / 6.0)); }\n", 0.5f},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    IDirect3DPixelShader9* shader = nullptr;
    if (road.shader != nullptr) {
      std::vector<uint8_t> code = D3d9BuildShaderCode(false, road.shader);
      ASSERT_EQ(device_->CreatePixelShader(reinterpret_cast<const DWORD*>(code.data()), &shader), D3D_OK);
    }
    device_->SetPixelShader(shader);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    TexturedVertex quads[12];
    Quad(quads, 2, 2, 10, 8, 0xFFFFFFFF, -0.5f);
    Quad(quads + 6, 14, 2, 22, 8, 0xFFFFFFFF, 0.0f);
    DrawTextured(quads, 4);
    std::vector<uint32_t> frame = Frame();
    // Inner pixels only: the clamped edge repeats texels.
    for (int y = 1; y < 5; ++y) {
      for (int x = 1; x < 7; ++x) {
        uint32_t centred = frame[static_cast<size_t>(y + 2) * 32 + static_cast<size_t>(x) + 2];
        uint32_t off = frame[static_cast<size_t>(y + 2) * 32 + static_cast<size_t>(x) + 14];
        for (int shift : {0, 8, 16}) {
          // At an offset of half a texel the filter takes the four texels
          // round the sample point in equal parts.
          auto mean = [&](int sx, int sy) {
            return (channel(texel(sx, sy), shift) + channel(texel(sx + 1, sy), shift) +
                    channel(texel(sx, sy + 1), shift) + channel(texel(sx + 1, sy + 1), shift)) /
                   4.0;
          };
          if (road.offset == 0.0f) {
            EXPECT_EQ(channel(centred, shift), channel(texel(x, y), shift)) << x << "," << y;
            EXPECT_NEAR(channel(off, shift), mean(x - 1, y - 1), 1.5) << x << "," << y;
          } else {
            EXPECT_NEAR(channel(centred, shift), mean(x, y), 1.5) << x << "," << y;
          }
        }
      }
    }
    device_->SetPixelShader(nullptr);
    if (shader != nullptr) shader->Release();
  }
  device_->SetTexture(0, nullptr);
  texture->Release();
}

// A new texture reads as zeros until written, though its memory is not
// cleared when made: drawn before any write, after a lock of part of it,
// after locks of two parts, read back through a read-only lock, and copied
// from system memory after a partial write. The memory given out is made
// dirty first (a texture of the same size filled and released before).
TEST_F(Draw, NewTexturesReadAsZeroUntilWritten) {
  Begin(D3DFMT_X8R8G8B8, 16, 4);
  constexpr UINT kSide = 4;
  auto dirtyThenCreate = [&](D3DPOOL pool, DWORD usage) {
    IDirect3DTexture9* texture = nullptr;
    for (int i = 0; i < 2; ++i) {
      if (texture != nullptr) texture->Release();
      EXPECT_EQ(device_->CreateTexture(kSide, kSide, 1, usage, D3DFMT_A8R8G8B8, pool, &texture, nullptr), D3D_OK);
      D3DLOCKED_RECT lock;
      if (i == 0 && texture->LockRect(0, &lock, nullptr, 0) == D3D_OK) {
        for (UINT y = 0; y < kSide; ++y) std::memset(static_cast<uint8_t*>(lock.pBits) + y * lock.Pitch, 0xAB, 16);
        texture->UnlockRect(0);
      }
    }
    return texture;
  };
  auto fill = [](IDirect3DTexture9* texture, RECT r, uint32_t colour) {
    D3DLOCKED_RECT lock;
    ASSERT_EQ(texture->LockRect(0, &lock, &r, 0), D3D_OK);
    for (LONG y = 0; y < r.bottom - r.top; ++y) {
      for (LONG x = 0; x < r.right - r.left; ++x) {
        std::memcpy(static_cast<uint8_t*>(lock.pBits) + y * lock.Pitch + x * 4, &colour, 4);
      }
    }
    texture->UnlockRect(0);
  };
  // Texel (x, y) of each texture as drawn side by side, or as read.
  auto expected = [](int which, int x, int y) -> uint32_t {
    const bool inner = x >= 1 && x < 3 && y >= 1 && y < 3;
    switch (which) {
      case 1:  // one lock of the middle
        return inner ? 0xFF0000u : 0;
      case 2:  // the top-left and bottom-right quarters
        return x < 2 && y < 2 ? 0x00FF00u : x >= 2 && y >= 2 ? 0x0000FFu : 0;
      case 3:  // system memory, the middle written, sent whole
        return inner ? 0xFFFF00u : 0;
      default:  // never written
        return 0;
    }
  };

  IDirect3DTexture9* textures[4] = {
      dirtyThenCreate(D3DPOOL_MANAGED, 0), dirtyThenCreate(D3DPOOL_MANAGED, 0), dirtyThenCreate(D3DPOOL_MANAGED, 0),
      nullptr};
  fill(textures[1], {1, 1, 3, 3}, 0xFFFF0000u);
  fill(textures[2], {0, 0, 2, 2}, 0xFF00FF00u);
  fill(textures[2], {2, 2, 4, 4}, 0xFF0000FFu);
  IDirect3DTexture9* staging = dirtyThenCreate(D3DPOOL_SYSTEMMEM, D3DUSAGE_DYNAMIC);
  fill(staging, {1, 1, 3, 3}, 0xFFFFFF00u);
  ASSERT_EQ(device_->CreateTexture(kSide, kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &textures[3], nullptr),
            D3D_OK);
  ASSERT_EQ(device_->UpdateTexture(staging, textures[3]), D3D_OK);

  IDirect3DTexture9* fresh = dirtyThenCreate(D3DPOOL_MANAGED, 0);
  D3DLOCKED_RECT lock;
  ASSERT_EQ(fresh->LockRect(0, &lock, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (UINT y = 0; y < kSide; ++y) {
    for (UINT x = 0; x < kSide; ++x) {
      uint32_t texel;
      std::memcpy(&texel, static_cast<uint8_t*>(lock.pBits) + y * lock.Pitch + x * 4, 4);
      EXPECT_EQ(texel, 0u) << "read-only lock of a new texture " << x << "," << y;
    }
  }
  fresh->UnlockRect(0);
  fresh->Release();

  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
  PointSampling();
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  TexturedVertex quad[6];
  for (int i = 0; i < 4; ++i) {
    Quad(quad, static_cast<float>(4 * i), 0, static_cast<float>(4 * i + 4), 4, 0xFFFFFFFF, -0.5f);
    device_->SetTexture(0, textures[i]);
    DrawTextured(quad);
  }
  std::vector<uint32_t> frame = Frame();
  for (int i = 0; i < 4; ++i) {
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(frame[y * 16 + 4 * i + x] & 0xFFFFFF, expected(i, x, y)) << "texture " << i << " at " << x << "," << y;
      }
    }
  }

  // Drawn once (so on the device), then written again in part: the draw
  // shows the new texels beside the old.
  fill(textures[0], {0, 0, 1, 4}, 0xFF808080u);
  Quad(quad, 0, 0, 4, 4, 0xFFFFFFFF, -0.5f);
  device_->SetTexture(0, textures[0]);
  DrawTextured(quad);
  frame = Frame();
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(frame[y * 16] & 0xFFFFFF, 0x808080u);
    EXPECT_EQ(frame[y * 16 + 1] & 0xFFFFFF, 0u);
  }
  device_->SetTexture(0, nullptr);
  for (IDirect3DTexture9* t : textures) t->Release();
  staging->Release();
}

// Large texture memory comes again from textures released before it (here
// left full of 0xAB): pictures written into many separate rectangles of it,
// as into a sheet, keep their texels and everything else reads as zero, in
// a read-only lock and when drawn; so does a level written in more pieces
// than are tracked one by one.
TEST_F(Draw, ReusedTextureMemoryReadsAsZeroBesideManyWrites) {
  Begin(D3DFMT_X8R8G8B8, 256, 256);
  constexpr UINT kSide = 256;  // 256 KB a level: kept for reuse when released
  auto dirtyThenCreate = [&]() {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(kSide, kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT lock;
    EXPECT_EQ(texture->LockRect(0, &lock, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < kSide; ++y) std::memset(static_cast<uint8_t*>(lock.pBits) + y * lock.Pitch, 0xAB, kSide * 4);
    texture->UnlockRect(0);
    texture->Release();
    EXPECT_EQ(device_->CreateTexture(kSide, kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    return texture;
  };
  auto fill = [](IDirect3DTexture9* texture, RECT r) {
    D3DLOCKED_RECT lock;
    ASSERT_EQ(texture->LockRect(0, &lock, &r, 0), D3D_OK);
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) {
        const uint32_t texel = 0xFF000000u | static_cast<uint32_t>(y << 8 | x);
        std::memcpy(static_cast<uint8_t*>(lock.pBits) + (y - r.top) * lock.Pitch + (x - r.left) * 4, &texel, 4);
      }
    }
    texture->UnlockRect(0);
  };
  // Pictures side by side, overlapping one another, and a grid of many.
  const std::vector<RECT> pictures = {{0, 0, 100, 40}, {100, 0, 130, 90}, {10, 30, 60, 70}, {200, 200, 256, 256}};
  std::vector<RECT> grid;
  for (LONG y = 100; y + 2 <= 196; y += 3) {
    for (LONG x = 0; x + 2 <= 250; x += 3) grid.push_back(RECT{x, y, x + 2, y + 2});
  }
  for (const std::vector<RECT>* rects : {&pictures, static_cast<const std::vector<RECT>*>(&grid)}) {
    SCOPED_TRACE(rects->size());
    IDirect3DTexture9* texture = dirtyThenCreate();
    for (const RECT& r : *rects) fill(texture, r);
    auto expected = [&](LONG x, LONG y) -> uint32_t {
      for (const RECT& r : *rects) {
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return 0xFF000000u | static_cast<uint32_t>(y << 8 | x);
      }
      return 0;
    };
    if (rects == &pictures) {
      D3DLOCKED_RECT lock;
      ASSERT_EQ(texture->LockRect(0, &lock, nullptr, D3DLOCK_READONLY), D3D_OK);
      int wrong = 0;
      for (LONG y = 0; y < static_cast<LONG>(kSide); ++y) {
        for (LONG x = 0; x < static_cast<LONG>(kSide); ++x) {
          uint32_t texel;
          std::memcpy(&texel, static_cast<uint8_t*>(lock.pBits) + y * lock.Pitch + x * 4, 4);
          if (texel != expected(x, y) && wrong++ < 5) ADD_FAILURE() << "texel " << x << "," << y << ": " << std::hex << texel;
        }
      }
      texture->UnlockRect(0);
    }
    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
    PointSampling();
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    TexturedVertex quad[6];
    Quad(quad, 0, 0, static_cast<float>(kSide), static_cast<float>(kSide), 0xFFFFFFFF, -0.5f);
    device_->SetTexture(0, texture);
    DrawTextured(quad);
    const std::vector<uint32_t> frame = Frame();
    int wrong = 0;
    for (LONG y = 0; y < static_cast<LONG>(kSide); ++y) {
      for (LONG x = 0; x < static_cast<LONG>(kSide); ++x) {
        if ((frame[y * kSide + x] & 0xFFFFFF) != (expected(x, y) & 0xFFFFFF) && wrong++ < 5) {
          ADD_FAILURE() << "drawn " << x << "," << y << ": " << std::hex << frame[y * kSide + x];
        }
      }
    }
    device_->SetTexture(0, nullptr);
    texture->Release();
  }
}

// Untextured rectangles at integer corners cover x0 <= x < x1 exactly; flat
// shading takes each triangle's first vertex; vertex colours are stored
// B, G, R, A.
TEST_F(Draw, FlatShadingTakesTheFirstVertexAndColoursAreBgra) {
  Begin(D3DFMT_X8R8G8B8, 8, 8);
  device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  const uint8_t bgra[4] = {0x30, 0x60, 0x90, 0xFF};  // blue, green, red, alpha in memory
  D3DCOLOR first;
  std::memcpy(&first, bgra, 4);
  ColouredVertex v[6] = {{1, 1, 0, 1, first},        {6, 1, 0, 1, 0xFF00FF00}, {1, 5, 0, 1, 0xFF0000FF},
                         {6, 5, 0, 1, 0xFFFFFF00},   {1, 5, 0, 1, 0xFF00FFFF}, {6, 1, 0, 1, 0xFFFF00FF}};
  ASSERT_EQ(device_->SetFVF(kColouredFvf), D3D_OK);
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(ColouredVertex)), D3D_OK);
  std::vector<uint32_t> frame = Frame();
  EXPECT_EQ(frame[1 * 8 + 1], 0xFF906030u);  // red 0x90, green 0x60, blue 0x30
  EXPECT_EQ(frame[1 * 8 + 4], 0xFF906030u);
  EXPECT_EQ(frame[4 * 8 + 5], 0xFFFFFF00u);  // the second triangle's first vertex
  EXPECT_EQ(frame[4 * 8 + 1], 0xFF906030u);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(frame[0 * 8 + x], 0xFF000000u) << x;
    EXPECT_EQ(frame[5 * 8 + x], 0xFF000000u) << x;
  }
  for (int y = 0; y < 8; ++y) {
    EXPECT_EQ(frame[y * 8 + 0], 0xFF000000u) << y;
    EXPECT_EQ(frame[y * 8 + 6], 0xFF000000u) << y;
  }
}

// Each 16-bit format stores 16 bits: a draw into a 16-bit target rounds
// every channel to its width, as a 16-bit hardware target does, and reads
// back in the Direct3D bit layout.
TEST_F(Draw, SixteenBitTargetsQuantise) {
  struct Case {
    D3DFORMAT format;
    int bits[4];   // alpha, red, green, blue
    int shift[4];
  };
  const Case cases[] = {
      {D3DFMT_R5G6B5, {0, 5, 6, 5}, {0, 11, 5, 0}},
      {D3DFMT_A1R5G5B5, {1, 5, 5, 5}, {15, 10, 5, 0}},
      {D3DFMT_X1R5G5B5, {0, 5, 5, 5}, {0, 10, 5, 0}},
      {D3DFMT_A4R4G4B4, {4, 4, 4, 4}, {12, 8, 4, 0}},
  };
  const D3DCOLOR colours[] = {D3DCOLOR_ARGB(0x80, 0x12, 0x34, 0x56), D3DCOLOR_ARGB(0xFF, 0xFF, 0x80, 0x07),
                              D3DCOLOR_ARGB(0x40, 0x7F, 0xC1, 0xE3), D3DCOLOR_ARGB(0x00, 0x03, 0x04, 0xFC)};
  Begin(D3DFMT_X8R8G8B8, 8, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(4, 1, 1, D3DUSAGE_RENDERTARGET, c.format, D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    target->GetSurfaceLevel(0, &surface);
    ASSERT_EQ(device_->SetRenderTarget(0, surface), D3D_OK);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    for (int i = 0; i < 4; ++i) {
      ColouredVertex v[4] = {{float(i), 0, 0, 1, colours[i]},
                             {float(i + 1), 0, 0, 1, colours[i]},
                             {float(i), 1, 0, 1, colours[i]},
                             {float(i + 1), 1, 0, 1, colours[i]}};
      device_->SetFVF(kColouredFvf);
      ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColouredVertex)), D3D_OK);
    }
    std::vector<uint32_t> pixels = ReadTarget(surface);
    for (int i = 0; i < 4; ++i) {
      uint32_t expected = 0;
      for (int ch = 0; ch < 4; ++ch) {
        if (c.bits[ch] == 0) continue;
        int value = (colours[i] >> (24 - 8 * ch)) & 0xFF;
        int max = (1 << c.bits[ch]) - 1;
        expected |= static_cast<uint32_t>(std::lround(value * max / 255.0)) << c.shift[ch];
      }
      if (c.format == D3DFMT_X1R5G5B5) expected |= 0x8000;  // the X bit reads as set
      EXPECT_EQ(pixels[i], expected) << "colour " << i;
    }
    device_->SetRenderTarget(0, BackBuffer());
    surface->Release();
    target->Release();
  }
}

// Points and one-pixel lines, as the runtime draws circles: a point at
// (x, y) lights pixel (x, y); a horizontal line from x1 to x2 lights x1 up
// to x2 - 1. Indexed triangle strips (the quad grid) draw from a subset of
// the vertices given.
TEST_F(Draw, PointsLinesAndIndexedStrips) {
  Begin(D3DFMT_X8R8G8B8, 12, 8);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device_->SetFVF(kColouredFvf);
  ColouredVertex points[2] = {{1, 1, 0, 1, 0xFFFF0000}, {10, 6, 0, 1, 0xFFFF0000}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_POINTLIST, 2, points, sizeof(ColouredVertex)), D3D_OK);
  ColouredVertex line[2] = {{3, 3, 0, 1, 0xFF00FF00}, {8, 3, 0, 1, 0xFF00FF00}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(ColouredVertex)), D3D_OK);

  // A 2 x 3 grid of vertices (indexes 10 to 15 of a larger array) as one
  // strip: it covers 4 <= x < 8, 5 <= y < 7.
  std::vector<ColouredVertex> grid(16, ColouredVertex{0, 0, 0, 1, 0xFFFFFFFF});
  const float xs[3] = {4, 6, 8}, ys[2] = {5, 7};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) grid[10 + r * 3 + c] = ColouredVertex{xs[c], ys[r], 0, 1, 0xFF0000FF};
  }
  const uint16_t strip[6] = {10, 13, 11, 14, 12, 15};
  ASSERT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLESTRIP, 10, 6, 4, strip, D3DFMT_INDEX16, grid.data(),
                                            sizeof(ColouredVertex)),
            D3D_OK);
  const uint16_t outside[3] = {10, 11, 9};
  EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 10, 6, 1, outside, D3DFMT_INDEX16, grid.data(),
                                            sizeof(ColouredVertex)),
            D3DERR_INVALIDCALL)
      << "an index below the given range";
  std::vector<uint32_t> frame = Frame();
  auto at = [&](int x, int y) { return PixelAt(frame, 12, x, y) & 0xFFFFFF; };
  EXPECT_EQ(at(1, 1), 0xFF0000u);
  EXPECT_EQ(at(10, 6), 0xFF0000u);
  EXPECT_EQ(at(0, 1) + at(2, 1) + at(1, 0) + at(1, 2), 0u);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(at(x, 3), x >= 3 && x < 8 ? 0x00FF00u : 0u) << x;
  EXPECT_EQ(at(5, 2) + at(5, 4), 0u);
  for (int y = 4; y < 8; ++y) {
    for (int x = 3; x < 9; ++x) {
      EXPECT_EQ(at(x, y), x >= 4 && x < 8 && y >= 5 && y < 7 ? 0x0000FFu : (x == 10 && y == 6 ? 0xFF0000u : 0u))
          << x << "," << y;
    }
  }
}

}  // namespace
