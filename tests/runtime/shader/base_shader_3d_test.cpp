// Lit and fogged 3-D polygons through the base 3-D vertex shaders against the
// fixed-function vertex stage: directional, point and spot lights, each fog
// mode, with and without the specular colour, textured and not, must give
// the same pixels on both roads (within 2 per channel). The table of the
// pack holds a shader for every state the drawing reaches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/graphics/camera.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/lights.h"
#include "runtime/graphics/state_cache.h"
#include "tests/runtime/shader/shader_fixture.h"

namespace {

constexpr int kTolerance = 2;
constexpr int kNoTexture = -5;  // the graphic argument that draws untextured
constexpr float kPi = 3.14159265f;

// A sphere of radius r at (cx, cy, cz), its vertex colours running round it.
std::vector<VERTEX3D> Sphere(float cx, float cy, float cz, float r) {
  constexpr int kAround = 24;
  constexpr int kDown = 16;
  auto vertex = [&](int i, int j) {
    const float a = 2.0f * kPi * static_cast<float>(i) / kAround;
    const float b = kPi * static_cast<float>(j) / kDown;
    const float nx = std::sin(b) * std::cos(a);
    const float ny = std::cos(b);
    const float nz = std::sin(b) * std::sin(a);
    VERTEX3D v = {};
    v.x = cx + r * nx;
    v.y = cy + r * ny;
    v.z = cz + r * nz;
    v.nx = nx;
    v.ny = ny;
    v.nz = nz;
    v.diffuse = 0xFF000000u | (static_cast<uint32_t>(128 + 127 * std::cos(a)) << 16) |
                (static_cast<uint32_t>(200 - 150 * j / kDown) << 8) | 0x60u;
    v.specular = 0xC0FFFFFFu;
    v.u = static_cast<float>(i) / kAround;
    v.v = static_cast<float>(j) / kDown;
    return v;
  };
  std::vector<VERTEX3D> out;
  for (int j = 0; j < kDown; ++j) {
    for (int i = 0; i < kAround; ++i) {
      const VERTEX3D a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i, j + 1), d = vertex(i + 1, j + 1);
      out.insert(out.end(), {a, b, c, b, d, c});
    }
  }
  return out;
}

struct LightCase {
  const char* name;
  bool directional, point, spot;
  int fog;  // 0 off, else the mode
  bool specular;
  bool diffuseFromVertex;
  bool textured;
  bool lighting;
};

const LightCase kCases[] = {
    {"directional", true, false, false, 0, false, false, true, true},
    {"directional, specular, linear fog", true, false, false, 3, true, false, true, true},
    {"point, exponential fog", false, true, false, 1, false, false, false, true},
    {"spot, specular, squared fog", false, false, true, 2, true, false, true, true},
    {"all three, specular, linear fog, vertex diffuse", true, true, true, 3, true, true, false, true},
    {"unlit, linear fog", false, false, false, 3, false, false, true, false},
};
constexpr int kCaseCount = static_cast<int>(sizeof kCases / sizeof kCases[0]);

class Base3dShaders : public ShaderRuntimeFixture {
 protected:
  void BeforeStart() override { setenv("GALLIVM_PERF", "nopt", 0); }

  int Texture() {
    TestPicture p{32, 32, {}};
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const bool check = ((x / 4) + (y / 4)) % 2 == 0;
        p.pixels.push_back(check ? 0xFFF0E0C0u : 0xFF4080C0u);
      }
    }
    return Picture(p, false);
  }

  // Sets the lights, fog and material of a case up and draws the scene.
  void DrawCase(const LightCase& c, int texture) {
    DeleteAllLights();
    SetLightEnable(Lights.defaultLight, c.directional ? 1 : 0);
    if (c.point) {
      const int h = CreatePointLight(-60.0f, 60.0f, -120.0f, 600.0f, 1.0f, 0.01f, 0.0f);
      ASSERT_GE(h, 0);
    }
    if (c.spot) {
      const int h = CreateSpotLight(80.0f, 20.0f, -200.0f, -0.4f, -0.1f, 1.0f, 0.9f, 0.5f, 800.0f, 1.0f, 0.004f, 0.0f);
      ASSERT_GE(h, 0);
    }
    SetUseLighting(c.lighting ? 1 : 0);
    D3DMATERIAL9 m = {};
    m.Diffuse = D3DCOLORVALUE{0.8f, 0.8f, 0.8f, 1.0f};
    m.Ambient = D3DCOLORVALUE{0.5f, 0.5f, 0.6f, 0.0f};
    m.Specular = D3DCOLORVALUE{1.0f, 0.9f, 0.7f, 0.0f};
    m.Emissive = D3DCOLORVALUE{0.05f, 0.0f, 0.0f, 0.0f};
    m.Power = 12.0f;
    SetMaterial(&m);
    DrawSettings.diffuseFromVertex = c.diffuseFromVertex ? 1 : 0;
    DrawSettings.specularOff = c.specular ? 0 : 1;
    SetFogEnable(c.fog != 0 ? 1 : 0);
    if (c.fog != 0) {
      SetFogMode(c.fog);
      SetFogColor(90, 110, 140);
      SetFogStartEnd(200.0f, 420.0f);
      SetFogDensity(0.004f);
    }
    SetCameraNearFar(10.0f, 2000.0f);
    SetCameraPositionTargetUp(0.0f, 0.0f, -300.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    DrawSettings.z3d = ZBUFFERSET{1, 1, D3DCMP_LESSEQUAL, 0};
    ClearDrawScreen(nullptr);
    const std::vector<VERTEX3D> near = Sphere(-45.0f, 0.0f, 0.0f, 70.0f);
    const std::vector<VERTEX3D> far = Sphere(70.0f, 10.0f, 160.0f, 90.0f);
    const int graph = c.textured ? texture : kNoTexture;
    ASSERT_EQ(0, DrawPolygon3D(near.data(), static_cast<int>(near.size() / 3), graph, 0));
    ASSERT_EQ(0, DrawPolygon3D(far.data(), static_cast<int>(far.size() / 3), graph, 0));
  }
};

// Every state the drawing reaches has its shader in the pack: the lights in
// device order (directional, spot, point), the lighting switch, each fog
// mode and each lit-colour variant.
TEST_F(Base3dShaders, TheTableHoldsEveryReachableVertexShader) {
  int found = 0;
  for (int fog = 0; fog < 4; ++fog) {
    for (int t0 = 0; t0 < 4; ++t0) {
      for (int t1 = 0; t1 <= t0; ++t1) {
        for (int t2 = 0; t2 <= t1; ++t2) {
          for (int lighting = 0; lighting < 2; ++lighting) {
            const int lit = lighting && t0 != 0 ? 1 : 0;
            const int types[3] = {lighting && !lit ? 0 : t0, lighting && !lit ? 0 : t1, lighting && !lit ? 0 : t2};
            const int row = Base3dVertexShaderIndex(lighting, lit, fog, types[0], types[1], types[2]);
            for (int variant = 0; variant < (lighting ? kBase3dVariants : 1); ++variant) {
              size_t size = 0;
              const void* code = GetBaseShaderTableCode(0, row + variant, kBase3dPolygonColumn, &size);
              ASSERT_NE(nullptr, code) << "row " << row + variant;
              IDirect3DVertexShader9* shader = nullptr;
              ASSERT_TRUE(SUCCEEDED(Direct3DDevice9_CreateVertexShader(static_cast<const DWORD*>(code), &shader)));
              ComRelease(shader);
              ++found;
            }
          }
        }
      }
    }
  }
  // Per fog mode: 20 light orders unlit, 8 variants lit with no light on,
  // 8 for each of the 19 orders with a light on.
  EXPECT_EQ(4 * (20 + 8 + 19 * 8), found);
}

TEST_F(Base3dShaders, LitAndFoggedPolygonsMatchTheFixedFunctionStage) {
  const int texture = Texture();
  ASSERT_GE(texture, 0);
  std::vector<uint32_t> sheets[2];
  for (auto& sheet : sheets) sheet.assign(static_cast<size_t>(kShaderScreenW) * 3 * kShaderScreenH * 2, 0);
  for (int i = 0; i < kCaseCount; ++i) {
    const LightCase& c = kCases[i];
    std::vector<uint32_t> screens[2];
    for (int road = 0; road < 2; ++road) {
      SetUseBaseShaderFlag(road == 0 ? 1 : 0);
      DrawCase(c, texture);
      // The draw went through the base vertex shader of its state, or with
      // base shaders off through the fixed-function vertex stage.
      IDirect3DVertexShader9* current = nullptr;
      GetD3DDevice()->GetVertexShader(&current);
      if (road == 0) {
        IDirect3DVertexShader9* expected = GetBase3dVertexShader(kBase3dPolygonColumn);
        EXPECT_NE(nullptr, expected) << c.name;
        EXPECT_EQ(expected, current) << c.name;
      } else {
        EXPECT_EQ(nullptr, current) << c.name;
      }
      if (current != nullptr) ComRelease(current);
      screens[road] = Screen();
      ASSERT_FALSE(screens[road].empty());
      const int cx = i % 3;
      const int cy = i / 3;
      for (int y = 0; y < kShaderScreenH; ++y) {
        for (int x = 0; x < kShaderScreenW; ++x) {
          sheets[road][static_cast<size_t>(cy * kShaderScreenH + y) * kShaderScreenW * 3 + cx * kShaderScreenW + x] =
              screens[road][static_cast<size_t>(y) * kShaderScreenW + x];
        }
      }
    }
    int worst = 0;
    int lit = 0;
    for (size_t p = 0; p < screens[0].size(); ++p) {
      for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((screens[0][p] >> shift) & 0xFF);
        const int b = static_cast<int>((screens[1][p] >> shift) & 0xFF);
        worst = std::max(worst, std::abs(a - b));
      }
      if ((screens[0][p] & 0xFFFFFF) != 0x6496C8u) ++lit;
    }
    EXPECT_LE(worst, kTolerance) << c.name;
    EXPECT_GT(lit, kShaderScreenW * kShaderScreenH / 10) << c.name << ": the spheres cover the screen's middle";
  }
  SetUseBaseShaderFlag(1);
  EXPECT_TRUE(SaveScreenshot("base_3d_shader.png", sheets[0], kShaderScreenW * 3, kShaderScreenH * 2));
  EXPECT_TRUE(SaveScreenshot("base_3d_fixed.png", sheets[1], kShaderScreenW * 3, kShaderScreenH * 2));
}

// The shaders light with three lights: with a fourth on, the polygons take
// the fixed-function stage, which lights with every light.
TEST_F(Base3dShaders, AFourthLightTakesTheFixedFunctionStage) {
  LightCase c = kCases[4];
  c.directional = true;
  DrawCase(c, kNoTexture);
  IDirect3DVertexShader9* current = nullptr;
  GetD3DDevice()->GetVertexShader(&current);
  EXPECT_NE(nullptr, current) << "three lights";
  if (current != nullptr) ComRelease(current);
  ASSERT_GE(CreateDirectionalLight(0.0f, 1.0f, 1.0f), 0);
  const std::vector<VERTEX3D> sphere = Sphere(0.0f, 0.0f, 0.0f, 60.0f);
  ASSERT_EQ(0, DrawPolygon3D(sphere.data(), static_cast<int>(sphere.size() / 3), kNoTexture, 0));
  GetD3DDevice()->GetVertexShader(&current);
  EXPECT_EQ(nullptr, current) << "four lights";
  if (current != nullptr) ComRelease(current);
}

}  // namespace
