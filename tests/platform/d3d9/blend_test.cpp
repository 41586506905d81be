/*
 * Draws one quad covering an 8×8 X8R8G8B8 target and compares pixels with values computed in
 * doubles from the blend equation, the alpha test and the texture-stage operations. SetUp creates
 * the device with point sampling on stages 0 and 1. Texture fills managed textures that TearDown
 * releases after unbinding them. Stage sets a stage's colour and alpha operations and arguments,
 * and ExpectNear accepts a difference of 1 per RGB channel; alpha is not compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>

#include "tests/platform/d3d9/d3d9_fixture.h"

namespace {

using Rgba = std::array<double, 4>;  // 0..1

Rgba Unpack(D3DCOLOR c) {
  // Returns red, green, blue, alpha in that order, so index 3 is alpha.
  return {((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, (c >> 24) / 255.0};
}

class Pipeline : public D3d9Fixture {
 protected:
  void SetUp() override {
    D3d9Fixture::SetUp();
    // A skipped fixture has no device to set up.
    if (IsSkipped()) return;
    ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 8, 8), D3D_OK);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device_->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  }

  void TearDown() override {
    // Textures are unbound before release so the device holds none of them.
    if (device_ != nullptr) {
      device_->SetTexture(0, nullptr);
      device_->SetTexture(1, nullptr);
    }
    for (IDirect3DTexture9* t : textures_) t->Release();
    D3d9Fixture::TearDown();
  }

  IDirect3DTexture9* Texture(UINT width, UINT height, const std::vector<uint32_t>& texels, D3DFORMAT format) {
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT lock;
    texture->LockRect(0, &lock, nullptr, 0);
    // A8R8G8B8 copies 4 bytes per texel; any other format takes the first 2 bytes of each 32-bit
    // value.
    size_t bytes = format == D3DFMT_A8R8G8B8 ? 4 : 2;
    for (UINT y = 0; y < height; ++y) {
      for (UINT x = 0; x < width; ++x) {
        // Rows advance by the locked pitch, which can exceed width*bytes.
        std::memcpy(static_cast<uint8_t*>(lock.pBits) + y * lock.Pitch + x * bytes, &texels[y * width + x], bytes);
      }
    }
    texture->UnlockRect(0);
    textures_.push_back(texture);
    return texture;
  }

  // One pixel-exact quad over the whole target.
  void DrawQuad(D3DCOLOR diffuse, D3DCOLOR specular = 0) {
    struct Vertex {
      float x, y, z, rhw;
      D3DCOLOR diffuse, specular;
      float u0, v0, u1, v1;
    };
    auto v = [&](float x, float y) {
      // Positions shift by half a pixel for exact coverage; both texture coordinate sets run 0..1
      // across the 8 pixels.
      return Vertex{x - 0.5f, y - 0.5f, 0, 1, diffuse, specular, x / 8, y / 8, x / 8, y / 8};
    };
    Vertex quad[4] = {v(0, 0), v(8, 0), v(0, 8), v(8, 8)};
    device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
  }

  void Stage(DWORD stage, DWORD colorOp, DWORD c1, DWORD c2, DWORD alphaOp, DWORD a1, DWORD a2) {
    device_->SetTextureStageState(stage, D3DTSS_COLOROP, colorOp);
    device_->SetTextureStageState(stage, D3DTSS_COLORARG1, c1);
    device_->SetTextureStageState(stage, D3DTSS_COLORARG2, c2);
    device_->SetTextureStageState(stage, D3DTSS_ALPHAOP, alphaOp);
    device_->SetTextureStageState(stage, D3DTSS_ALPHAARG1, a1);
    device_->SetTextureStageState(stage, D3DTSS_ALPHAARG2, a2);
  }

  static void ExpectNear(uint32_t pixel, const Rgba& expected, const char* what) {
    for (int ch = 0; ch < 3; ++ch) {
      // Shifts 16, 8 and 0 pick red, green and blue; the expected value is clamped to 0..1 and
      // then rounded to 0..255.
      int got = (pixel >> (16 - 8 * ch)) & 0xFF;
      int want = static_cast<int>(std::lround(std::clamp(expected[ch], 0.0, 1.0) * 255.0));
      EXPECT_NEAR(got, want, 1) << what << ", channel " << ch;
    }
  }

  std::vector<IDirect3DTexture9*> textures_;
};

// Every row of the runtime's blend table (destination factor, source factor,
// stage kind, operation) drawn as a shape over a known background: the
// result matches the blend equation within 1 per channel.
TEST_F(Pipeline, EachBlendTableRowOverAKnownBackground) {
  // Leaves the factor at the SRCALPHA/INVSRCALPHA pair set before each draw.
  constexpr int kLeave = -1;
  struct Row {
    int mode;
    int dest;
    int source;
    int kind;
    DWORD op;
  };
  // mode labels the table row; kind chooses the stage-0 setup below and its expected source
  // colour.
  const Row rows[] = {
      {0, kLeave, kLeave, 0, D3DBLENDOP_ADD},
      {1, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 0, D3DBLENDOP_ADD},
      {2, D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, D3DBLENDOP_ADD},
      // Mode 3 on a device with the blend operation: SRCALPHA, ONE, REVSUBTRACT.
      {3, D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, D3DBLENDOP_REVSUBTRACT},
      {4, D3DBLEND_SRCCOLOR, D3DBLEND_ZERO, 0, D3DBLENDOP_ADD},
      {5, D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, D3DBLENDOP_ADD},
      {6, kLeave, kLeave, 0, D3DBLENDOP_ADD},
      {7, kLeave, kLeave, 0, D3DBLENDOP_ADD},
      {8, D3DBLEND_ONE, D3DBLEND_ZERO, 0, D3DBLENDOP_ADD},
      {9, D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR, 0, D3DBLENDOP_ADD},
      {10, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 2, D3DBLENDOP_ADD},
      {11, D3DBLEND_SRCCOLOR, D3DBLEND_ZERO, 1, D3DBLENDOP_ADD},
      {12, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 3, D3DBLENDOP_ADD},
      {13, D3DBLEND_ONE, D3DBLEND_SRCALPHA, 3, D3DBLENDOP_ADD},
      {14, D3DBLEND_ZERO, D3DBLEND_ONE, 0, D3DBLENDOP_ADD},
      {15, D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, 0, D3DBLENDOP_ADD},
      {16, D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, D3DBLENDOP_REVSUBTRACT},
  };
  const D3DCOLOR background = D3DCOLOR_XRGB(40, 130, 220);
  const D3DCOLOR diffuses[] = {D3DCOLOR_ARGB(128, 200, 100, 50), D3DCOLOR_ARGB(37, 17, 250, 90),
                               D3DCOLOR_ARGB(255, 60, 60, 60)};
  IDirect3DTexture9* white = Texture(1, 1, {0xFFFFFFFF}, D3DFMT_A8R8G8B8);
  for (const Row& row : rows) {
    for (D3DCOLOR diffuse : diffuses) {
      SCOPED_TRACE(testing::Message() << "mode " << row.mode << " diffuse " << std::hex << diffuse);
      // Mode 7 leaves the factors as the previous draw set them.
      device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      if (row.source != kLeave) device_->SetRenderState(D3DRS_SRCBLEND, static_cast<DWORD>(row.source));
      if (row.dest != kLeave) device_->SetRenderState(D3DRS_DESTBLEND, static_cast<DWORD>(row.dest));
      device_->SetRenderState(D3DRS_BLENDOP, row.op);
      // Modes 0 and 6 draw without blending, so the pixel is the stage output itself.
      device_->SetRenderState(D3DRS_ALPHABLENDENABLE, row.mode != 0 && row.mode != 6);
      device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
      // Only kind 3 samples a texture, a white texel.
      device_->SetTexture(0, row.kind == 3 ? white : nullptr);
      switch (row.kind) {
        case 0:
          Stage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE);
          break;
        case 1:
          Stage(0, D3DTOP_BLENDDIFFUSEALPHA, D3DTA_DIFFUSE, D3DTA_TFACTOR, D3DTOP_SELECTARG1, D3DTA_DIFFUSE,
                D3DTA_DIFFUSE);
          break;
        case 2:
          Stage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, D3DTOP_SELECTARG1,
                D3DTA_DIFFUSE, D3DTA_DIFFUSE);
          break;
        case 3:
          Stage(0, D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_DIFFUSE);
          break;
      }
      // Stage 1 is disabled, so only stage 0 reaches the blender.
      Stage(1, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT);
      device_->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0);
      DrawQuad(diffuse);

      // Example, mode 1 with diffuse (128, 200, 100, 50) over (40, 130, 220): alpha 128/255 ≈
      // 0.502, red 200*0.502 + 40*0.498 ≈ 120.
      Rgba d = Unpack(diffuse), b = Unpack(background), s{};
      for (int ch = 0; ch < 3; ++ch) {
        switch (row.kind) {
          case 0:
            s[ch] = d[ch];
            break;
          case 1:
            // BLENDDIFFUSEALPHA mixes diffuse with the texture factor, which is white (1.0), by
            // diffuse alpha.
            s[ch] = d[ch] * d[3] + 1.0 * (1.0 - d[3]);
            break;
          case 2:
            s[ch] = 1.0 - d[ch];
            break;
          case 3:
            s[ch] = std::min(1.0, d[ch] * 4.0);
            break;
        }
      }
      // Every kind selects diffuse alpha, so the source alpha is always the diffuse alpha.
      double sa = d[3];
      int source = row.source == kLeave ? static_cast<int>(D3DBLEND_SRCALPHA) : row.source;
      int dest = row.dest == kLeave ? static_cast<int>(D3DBLEND_INVSRCALPHA) : row.dest;
      // Covers only the factors the rows use; any other is a test failure.
      auto factor = [&](int f, int ch) {
        switch (f) {
          case D3DBLEND_ZERO:
            return 0.0;
          case D3DBLEND_ONE:
            return 1.0;
          case D3DBLEND_SRCCOLOR:
            return s[ch];
          case D3DBLEND_SRCALPHA:
            return sa;
          case D3DBLEND_INVSRCALPHA:
            return 1.0 - sa;
          case D3DBLEND_INVDESTCOLOR:
            return 1.0 - b[ch];
          default:
            ADD_FAILURE() << "factor " << f;
            return 0.0;
        }
      };
      Rgba expected;
      bool blending = row.mode != 0 && row.mode != 6;
      for (int ch = 0; ch < 3; ++ch) {
        double src = s[ch] * factor(source, ch), dst = b[ch] * factor(dest, ch);
        // REVSUBTRACT can go below 0; ExpectNear clamps the expected value.
        expected[ch] = !blending ? s[ch] : row.op == D3DBLENDOP_REVSUBTRACT ? dst - src : src + dst;
      }
      // Pixel (3, 3), index 3*8+3.
      ExpectNear(ReadTarget(BackBuffer())[3 * 8 + 3], expected, "blended pixel");
    }
  }
}

// A colour-keyed picture (A1R5G5B5, key pixels alpha 0) drawn with the alpha
// test at > 16 and no blending shows only its opaque pixels, unblended; the
// reference counts on the 0-255 scale.
TEST_F(Pipeline, AlphaTestWithAColourKey) {
  // In A1R5G5B5 the key has red and blue at 31 and the alpha bit clear; red and blue set the alpha
  // bit.
  const uint16_t key = 0x7C1F;                      // magenta, alpha bit clear
  const uint16_t red = 0x8000 | 0x7C00, blue = 0x8000 | 0x001F;
  std::vector<uint32_t> texels(8 * 8);
  for (int y = 0; y < 8; ++y) {
    // Every pixel where (x+y) is a multiple of 3 is the key.
    for (int x = 0; x < 8; ++x) texels[y * 8 + x] = (x + y) % 3 == 0 ? key : (x < 4 ? red : blue);
  }
  device_->SetTexture(0, Texture(8, 8, texels, D3DFMT_A1R5G5B5));
  Stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  // A 1-bit alpha gives 0 or 255 against reference 16, so key pixels fail the test and others
  // pass.
  device_->SetRenderState(D3DRS_ALPHAREF, 16);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 200, 0), 1.0f, 0);
  DrawQuad(0xFFFFFFFF);
  std::vector<uint32_t> frame = ReadTarget(BackBuffer());
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Key pixels keep the green background (200); the others show their texel at full strength.
      uint32_t want = (x + y) % 3 == 0 ? 0xFF00C800u : (x < 4 ? 0xFFFF0000u : 0xFF0000FFu);
      EXPECT_EQ(frame[y * 8 + x], want) << x << "," << y;
    }
  }

  // Alphas 15, 16, 17 and 255 against reference 16.
  const std::vector<uint32_t> alphas = {0x0FFFFFFF, 0x10FFFFFF, 0x11FFFFFF, 0xFFFFFFFF};
  device_->SetTexture(0, Texture(4, 1, alphas, D3DFMT_A8R8G8B8));
  struct Case {
    DWORD func;
    bool drawn[4];
  };
  const Case cases[] = {{D3DCMP_GREATER, {false, false, true, true}},
                        {D3DCMP_GREATEREQUAL, {false, true, true, true}},
                        {D3DCMP_LESS, {true, false, false, false}},
                        {D3DCMP_EQUAL, {false, true, false, false}},
                        {D3DCMP_NEVER, {false, false, false, false}}};
  for (const Case& c : cases) {
    device_->SetRenderState(D3DRS_ALPHAFUNC, c.func);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    DrawQuad(0xFFFFFFFF);
    frame = ReadTarget(BackBuffer());
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(frame[2 * i], c.drawn[i] ? 0xFFFFFFFFu : 0xFF000000u) << "function " << c.func << " alpha " << i;
    }
  }
}

// The texture-stage operations and arguments the blend-state tables use,
// each stage clamped to 0..1, against their definitions.
TEST_F(Pipeline, TextureStageCombinerOperations) {
  const D3DCOLOR texel = D3DCOLOR_ARGB(0x60, 0xC0, 0x40, 0x20);
  const D3DCOLOR texel1 = D3DCOLOR_ARGB(0xA0, 0x10, 0x80, 0xF0);
  const D3DCOLOR diffuse = D3DCOLOR_ARGB(0xB0, 0x80, 0xA0, 0x30);
  const D3DCOLOR specular = D3DCOLOR_ARGB(0x70, 0x20, 0x20, 0x20);
  const D3DCOLOR factor = D3DCOLOR_ARGB(0x40, 0x30, 0x90, 0xE0);
  device_->SetTexture(0, Texture(1, 1, {texel}, D3DFMT_A8R8G8B8));
  device_->SetTexture(1, Texture(1, 1, {texel1}, D3DFMT_A8R8G8B8));
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
  const Rgba t = Unpack(texel), t1 = Unpack(texel1), d = Unpack(diffuse), sp = Unpack(specular), f = Unpack(factor);
  // Builds an Rgba by calling fn for each channel, alpha included.
  auto each = [](std::function<double(int)> fn) { return Rgba{fn(0), fn(1), fn(2), fn(3)}; };
  auto sat = [](double v) { return std::clamp(v, 0.0, 1.0); };

  struct Case {
    const char* name;
    std::function<void()> setup;
    Rgba expected;
  };
  const std::vector<Case> cases = {
      {"modulate", [&] { Stage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0, 0); },
       each([&](int c) { return t[c] * d[c]; })},
      {"modulate 4x clamps", [&] { Stage(0, D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0, 0); },
       each([&](int c) { return sat(4 * t[c] * d[c]); })},
      {"add", [&] { Stage(0, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0, 0); },
       each([&](int c) { return sat(t[c] + d[c]); })},
      {"subtract", [&] { Stage(0, D3DTOP_SUBTRACT, D3DTA_DIFFUSE, D3DTA_TFACTOR, D3DTOP_DISABLE, 0, 0); },
       each([&](int c) { return sat(d[c] - f[c]); })},
      {"complement", [&] { Stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, 0, D3DTOP_DISABLE, 0, 0); },
       each([&](int c) { return 1 - t[c]; })},
      {"alpha replicate",
       [&] { Stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, 0, D3DTOP_DISABLE, 0, 0); },
       each([&](int) { return t[3]; })},
      {"blend factor alpha",
       [&] { Stage(0, D3DTOP_BLENDFACTORALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0, 0); },
       each([&](int c) { return t[c] * f[3] + d[c] * (1 - f[3]); })},
      {"add signed", [&] { Stage(0, D3DTOP_ADDSIGNED, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0, 0); },
       each([&](int c) { return sat(t[c] + d[c] - 0.5); })},
      {"current alpha blend of two stages",
       [&] {
         Stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0);
         // Stage 0's alpha is diffuse alpha, so stage 1 mixes the texel with the texture factor by
         // diffuse alpha.
         Stage(1, D3DTOP_BLENDCURRENTALPHA, D3DTA_CURRENT, D3DTA_TFACTOR, D3DTOP_SELECTARG1, D3DTA_CURRENT, 0);
       },
       each([&](int c) { return t[c] * d[3] + f[c] * (1 - d[3]); })},
      {"temporary register and the second texture",
       [&] {
         Stage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, 0);
         // Stage 0 writes to the temporary register; stage 1 reads it back and adds the second
         // texture through coordinate set 1.
         device_->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);
         device_->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
         Stage(1, D3DTOP_ADD, D3DTA_TEMP, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0);
       },
       each([&](int c) { return sat(t[c] + t1[c]); })},
      {"specular as an argument",
       [&] { Stage(0, D3DTOP_MODULATE2X, D3DTA_SPECULAR, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0, 0); },
       each([&](int c) { return sat(2 * sp[c] * d[c]); })},
  };
  for (const Case& c : cases) {
    for (DWORD s = 0; s < 3; ++s) {
      // Resets stages 0 to 2 before each case (stage 0 modulate, the others disabled, results to
      // current, coordinate set = stage), so no state from the previous case, such as a temporary
      // result, carries over.
      Stage(s, s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_DISABLE,
            D3DTA_TEXTURE, D3DTA_CURRENT);
      device_->SetTextureStageState(s, D3DTSS_RESULTARG, D3DTA_CURRENT);
      device_->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, s);
    }
    c.setup();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    DrawQuad(diffuse, specular);
    // Pixel (1, 1). The textures are 1×1, so every pixel sees the same texels.
    ExpectNear(ReadTarget(BackBuffer())[9], c.expected, c.name);
  }
}

}  // namespace
