// The base pixel shaders of 2-D drawing against the fixed-function stages
// they stand for: every row of the blend table, drawn with each kind of
// texture transparency, brightness, blend graphic and ignore-colour, must
// give the same pixels (within 1 per channel) on both roads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/core/text_encoding.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/lights.h"
#include "runtime/graphics/state_cache.h"
#include "tests/runtime/shader/shader_fixture.h"

namespace {

constexpr int kCell = 8;
constexpr int kColumns = kShaderScreenW / kCell;
constexpr int kRows = kShaderScreenH / kCell;

TestPicture Pattern(int seed, bool alpha, bool keyed) {
  TestPicture p{kCell, kCell, {}};
  for (int y = 0; y < kCell; ++y) {
    for (int x = 0; x < kCell; ++x) {
      const uint32_t r = (x * 37 + seed * 53) & 0xFF;
      const uint32_t g = (y * 29 + seed * 17 + x * 11) & 0xFF;
      const uint32_t b = (x * y * 13 + seed * 71) & 0xFF;
      const uint32_t a = alpha ? ((x + y * kCell) * 4 + seed * 9) & 0xFF : 0xFF;
      p.pixels.push_back((a << 24) | (r << 16) | (g << 8) | b);
    }
  }
  if (keyed) {
    p.pixels[3] = 0xFFFF00FF;
    p.pixels[kCell * 5 + 6] = 0xFFFF00FF;
  }
  return p;
}

struct BlendGraphSetting {
  const char* name;
  int type;  // -1 none
  int param0;
  int param1;
};

const BlendGraphSetting kBlendGraphs[] = {
    {"none", -1, 0, 0},          {"cross-fade", 0, 90, 0},     {"wipe hard", 1, 100, 0},
    {"wipe soft 40", 1, 120, 40}, {"wipe soft 100", 1, 120, 100}, {"wipe soft 200", 1, 60, 200},
    {"alpha mask", 2, 0, 0},
};

struct Combination {
  int mode;
  int picture;  // 0 opaque, 1 keyed, 2 alpha channel, 3 no texture
  int bright;
  int blendGraph;
  int ignore;
  std::string Describe() const {
    static const char* const kPictures[] = {"opaque", "keyed", "alpha", "box"};
    char text[160];
    std::snprintf(text, sizeof text, "mode %d, %s, bright %d, %s, ignore %d", mode, kPictures[picture], bright,
                  kBlendGraphs[blendGraph].name, ignore);
    return text;
  }
};

class BaseShaders : public ShaderRuntimeFixture {
 protected:
  void BeforeStart() override {
    // Most of the comparison's time goes to the software rasterizer, which
    // compiles a program for every state the combinations reach; its own
    // optimisation of those programs changes no pixel and is left out.
    setenv("GALLIVM_PERF", "nopt", 0);
  }

  void DrawCombination(const Combination& c, int x, int y) {
    if (c.bright) {
      SetDrawBright(200, 120, 60);
    } else {
      SetDrawBright(255, 255, 255);
    }
    SetDrawBlendMode(c.mode, 160);
    const BlendGraphSetting& blend = kBlendGraphs[c.blendGraph];
    SetBlendGraphParam(blend.type < 0 ? -1 : blendGraph_, blend.type < 0 ? 0 : blend.type, blend.param0,
                       blend.param1);
    DrawSettings.ignoreTextureColor = c.ignore;
    if (c.picture == 3) {
      DrawBox(x, y, x + kCell, y + kCell, GetColor(180, 90, 40), 1);
    } else {
      DrawGraph(x, y, pictures_[c.picture], c.picture == 0 ? 0 : 1);
    }
  }

  std::vector<uint32_t> DrawAll(const std::vector<Combination>& combinations, int useBase) {
    SetUseBaseShaderFlag(useBase);
    SetDrawBlendMode(0, 255);
    SetDrawBright(255, 255, 255);
    SetBlendGraphParam(-1, 0, 0, 0);
    DrawSettings.ignoreTextureColor = 0;
    ClearDrawScreen(nullptr);
    DrawExtendGraph(0, 0, kShaderScreenW, kShaderScreenH, background_, 0);
    for (size_t i = 0; i < combinations.size(); ++i) {
      DrawCombination(combinations[i], static_cast<int>(i % kColumns) * kCell,
                      static_cast<int>(i / kColumns) * kCell);
      if (useBase) {
        EXPECT_EQ(1, IsBasePixelShaderSet()) << combinations[i].Describe();
      }
    }
    SetDrawBlendMode(0, 255);
    SetBlendGraphParam(-1, 0, 0, 0);
    DrawSettings.ignoreTextureColor = 0;
    return Screen();
  }

  // Draws the combinations on both roads and compares them; the shader
  // road's screen is kept as the screenshot of that name.
  void Compare(const std::vector<Combination>& combinations, const std::string& screenshot) {
    const std::vector<uint32_t> shaded = DrawAll(combinations, 1);
    const std::vector<uint32_t> fixed = DrawAll(combinations, 0);
    EXPECT_TRUE(SaveScreenshot(screenshot, shaded, kShaderScreenW, kShaderScreenH));
    ASSERT_EQ(shaded.size(), fixed.size());
    int reported = 0;
    for (size_t i = 0; i < combinations.size() && reported < 40; ++i) {
      const int cx = static_cast<int>(i % kColumns) * kCell;
      const int cy = static_cast<int>(i / kColumns) * kCell;
      bool found = false;
      for (int y = cy; y < cy + kCell && !found; ++y) {
        for (int x = cx; x < cx + kCell; ++x) {
          const uint32_t a = shaded[y * kShaderScreenW + x];
          const uint32_t b = fixed[y * kShaderScreenW + x];
          int worst = 0;
          for (int shift = 0; shift < 24; shift += 8) {
            worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
          }
          if (worst > 1) {
            ADD_FAILURE() << combinations[i].Describe() << " at (" << x - cx << ", " << y - cy << "): shader "
                          << std::hex << (a & 0xFFFFFF) << ", stages " << (b & 0xFFFFFF);
            ++reported;
            found = true;
            break;
          }
        }
      }
    }
  }

  void MakePictures() {
    pictures_[0] = Picture(Pattern(1, false, false), false);
    pictures_[1] = Picture(Pattern(2, false, true), false);
    pictures_[2] = Picture(Pattern(3, true, false), true);
    blendGraph_ = Picture(Pattern(4, true, false), true);
    TestPicture back{32, 24, {}};
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 32; ++x) back.pixels.push_back(0xFF000000u | (x * 8u << 16) | (y * 10u << 8) | ((x ^ y) * 7u));
    }
    background_ = Picture(back, false);
    for (int p : pictures_) ASSERT_GE(p, 0);
    ASSERT_GE(blendGraph_, 0);
    ASSERT_GE(background_, 0);
  }

  int pictures_[3] = {-1, -1, -1};
  int blendGraph_ = -1;
  int background_ = -1;
};

TEST_F(BaseShaders, ProgrammableShadersStartWithThePack) {
  EXPECT_TRUE(Logged(SJIS("プログラマブルシェーダーを使用します")));
  EXPECT_EQ(1, IsProgrammableShaderInUse());
  EXPECT_EQ(1, IsBaseShaderInUse());
  for (int kind = -1; kind < kBaseBlendKinds; ++kind) {
    for (int type = 0; type < kBaseTextureTypes; ++type) {
      EXPECT_NE(nullptr, GetBasePixelShader(kind, type, 0)) << kind << " " << type;
      EXPECT_NE(nullptr, GetBasePixelShader(kind, type, 1)) << kind << " " << type;
    }
  }
  for (int i = 0; i < kBaseDeclarations; ++i) EXPECT_NE(nullptr, GetBaseVertexDeclaration(i)) << i;
  EXPECT_NE(nullptr, GetFixedVertexDeclaration(0));
  EXPECT_NE(nullptr, GetFixedVertexDeclaration(1));
}

// The base 3-D pair follows the lighting switch, the kinds of device lights
// 0 to 2 and the fog mode: ((((L x 2 + A) x 8 + F) x 4 + t0) x 4 + t1) x 4 + t2
// and (((L x 4 + A) x 6 + k0) x 3 + k1) x 3 + k2, each times 8.
TEST_F(BaseShaders, LightsAndFogChooseTheBase3dPair) {
  int vertex = -1;
  int pixel = -1;
  ASSERT_GE(CreateDirectionalLight(0, -1, 0), 0);  // beside the default light
  SetUseLighting(1);
  ApplyLights();
  SetFogEnableCached(1);
  SetFogModeCached(3);
  GetLightingShaderIndex(&vertex, &pixel);
  EXPECT_EQ(((((1 * 2 + 1) * 8 + 3) * 4 + 3) * 4 + 3) * 4 * 8, vertex) << "two directional lights, linear fog";
  EXPECT_EQ(((((1 * 4 + 1) * 6 + 2) * 3 + 2) * 3) * 8, pixel);
  SetUseLighting(0);
  SetFogEnableCached(0);
  ApplyLights();
  GetLightingShaderIndex(&vertex, &pixel);
  EXPECT_EQ(((3 * 4 + 3) * 4) * 8, vertex) << "lighting off, no fog";
  EXPECT_EQ(((2 * 3 + 2) * 3) * 8, pixel);
}

// The blend modes in four groups, each its own test (and process): every
// state a group reaches is compiled by the software rasterizer, which is
// most of the time these take, and the groups run side by side.
constexpr int kModeGroups[] = {0, 4, 8, 12, 17};

class BaseShaderModes : public BaseShaders, public ::testing::WithParamInterface<int> {};

TEST_P(BaseShaderModes, SamePixelsAsTheFixedFunctionStages) {
  MakePictures();
  std::vector<Combination> all;
  for (int mode = kModeGroups[GetParam()]; mode < kModeGroups[GetParam() + 1]; ++mode) {
    for (int bright = 0; bright < 2; ++bright) {
      all.push_back({mode, 3, bright, 0, 0});
      for (int picture = 0; picture < 3; ++picture) {
        for (int blend = 0; blend < static_cast<int>(std::size(kBlendGraphs)); ++blend) {
          for (int ignore = 0; ignore < 2; ++ignore) all.push_back({mode, picture, bright, blend, ignore});
        }
      }
    }
  }
  const size_t perScreen = static_cast<size_t>(kColumns) * kRows;
  for (size_t from = 0; from < all.size(); from += perScreen) {
    const size_t to = std::min(all.size(), from + perScreen);
    Compare(std::vector<Combination>(all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(to)),
            "base_shaders_" + std::to_string(GetParam()) + (from == 0 ? "" : "_" + std::to_string(from / perScreen)) +
                ".png");
  }
}

INSTANTIATE_TEST_SUITE_P(ModeGroups, BaseShaderModes, ::testing::Range(0, static_cast<int>(std::size(kModeGroups)) - 1));

}  // namespace
