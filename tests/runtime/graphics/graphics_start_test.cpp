// Graphics started and ended through the runtime's own start-up: the game's
// screen mode on the device, the device's own resources, and the software
// screen when no device can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/fault_hooks.h"
#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/device_restore.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/softrender/memimg.h"
#include "tests/support/runtime_fixture.h"

namespace {

// Enough failures for every device attempt of one start (Ex and plain, each
// with both vertex-processing kinds).
constexpr int kFailEveryAttempt = 16;

class GraphicsStart : public RuntimeLogTest {
 protected:
  void SetUp() override {
    PrepareWindowedRuntime(directory_);
    ASSERT_EQ(0, SetGraphMode(1024, 600, 16, 60));
    blocksBefore_ = MemLiveBlockCount();
  }
  void TearDown() override { EndDrawingRuntime(); }

  int64_t blocksBefore_ = 0;
};

TEST_F(GraphicsStart, GameModeStartsOnTheDeviceAndEndsClean) {
  ASSERT_EQ(0, LibraryInit());
  ASSERT_EQ(1, IsHardwareMode()) << directory_.ReadLog();
  int width = 0;
  int height = 0;
  int bits = 0;
  GetScreenState(&width, &height, &bits);
  EXPECT_EQ(1024, width);
  EXPECT_EQ(600, height);
  // Windowed, the back buffer takes the desktop's depth whatever was asked.
  EXPECT_TRUE(bits == 16 || bits == 32);
  EXPECT_EQ(bits == 32 ? 0xFFFFFFFFu : 0xFFFFu, GetColor(255, 255, 255));
  EXPECT_EQ(kDrawScreenFront, GetDrawScreen());
  EXPECT_EQ(0, SetDrawScreen(kDrawScreenBack));
  EXPECT_TRUE(Logged(SJIS("ハードウエア頂点演算を使用します")) || Logged(SJIS("ソフトウエア頂点演算を使用します")));

  // Programmable shaders run here, so the start ran the colour self-test and
  // the inverting filter passed it; run again, it makes and removes its
  // drawable graphic and passes again.
  EXPECT_EQ(1, ScreenMode.shaderSelfTest);
  const int graphsBefore = GraphHandleManage.count;
  EXPECT_EQ(0, RunColorSelfTest());
  EXPECT_EQ(1, ScreenMode.shaderSelfTest);
  EXPECT_EQ(graphsBefore, GraphHandleManage.count);

  EXPECT_EQ(0, LibraryEnd());
  EXPECT_EQ(0, IsGraphicsInitialized());
  EXPECT_FALSE(IsD3DDeviceValid());
  EXPECT_EQ(blocksBefore_, MemLiveBlockCount());
}

// The maximum-brightness volume as read back from the device: every texel
// against the colour scaled by 255 / its largest channel (which keeps hue and
// saturation and puts the value at full), within the two steps the integer
// arithmetic may lose; the dark corner white. Counts the texels that differ.
int CountWrongVolumeTexels(const std::vector<uint8_t>& texels) {
  constexpr int kSide = 128;
  if (texels.size() != static_cast<size_t>(kSide) * kSide * kSide * 4) return -1;
  int wrong = 0;
  for (int z = 0; z < kSide; ++z) {
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        uint32_t texel = 0;
        std::memcpy(&texel, texels.data() + ((static_cast<size_t>(z) * kSide + y) * kSide + x) * 4, 4);
        const int rgb[3] = {2 * x, 2 * y, 2 * z};
        const int high = std::max({rgb[0], rgb[1], rgb[2]});
        bool ok = (texel >> 24) == 0xFF;
        for (int c = 0; c < 3; ++c) {
          const int got = static_cast<int>(texel >> (16 - 8 * c)) & 0xFF;
          if (x < 8 && y < 8 && z < 8) {
            ok = ok && got == 255;
          } else {
            const double want = rgb[c] * 255.0 / high;
            ok = ok && std::abs(got - want) <= 2.0 && (rgb[c] != high || got == 255);
          }
        }
        if (!ok && ++wrong <= 5) {
          ADD_FAILURE() << "texel (" << x << ", " << y << ", " << z << "): " << std::hex << texel;
        }
      }
    }
  }
  return wrong;
}

TEST_F(GraphicsStart, TheMaxBrightnessVolumeIsMadeWithEveryDevice) {
  ASSERT_EQ(0, LibraryInit());
  ASSERT_EQ(1, IsHardwareMode());
  // Exact values of the integer rule: (128, 64, 0) has saturation 255, its
  // middle channel 64 x 255 / 128 = 127.5 truncated; (200, 100, 50) has
  // saturation 191, its smallest channel 64, its middle 64 + 50 x 191 / 150
  // = 127.
  EXPECT_EQ(0xFFFF7F00u, MaxBrightnessColor(128, 64, 0));
  EXPECT_EQ(0xFFFF7F40u, MaxBrightnessColor(200, 100, 50));
  EXPECT_EQ(0xFFFFFFFFu, MaxBrightnessColor(30, 30, 30));
  std::vector<uint8_t> first;
  ASSERT_TRUE(PlatformD3d9ReadVolumeTexture(GetMaxBrightnessVolume(), &first));
  EXPECT_EQ(0, CountWrongVolumeTexels(first));

  // A lost device takes it along; the new device gets it again.
  PlatformD3d9LoseDevices();
  ASSERT_EQ(0, ResetGraphicsDevice());
  ASSERT_EQ(1, IsHardwareMode());
  std::vector<uint8_t> again;
  ASSERT_TRUE(PlatformD3d9ReadVolumeTexture(GetMaxBrightnessVolume(), &again));
  EXPECT_TRUE(first == again);

  EXPECT_EQ(0, LibraryEnd());
  EXPECT_EQ(nullptr, GetMaxBrightnessVolume());
  EXPECT_EQ(blocksBefore_, MemLiveBlockCount());
}

// Without the volume the graphics still start on the device; the log says
// which of the two volumes could not be made.
TEST_F(GraphicsStart, AVolumeThatCannotBeMadeIsLogged) {
  struct Case {
    int skip;
    const char* message;
  };
  for (const Case& c :
       {Case{0, SJIS("RGBカラーを輝度を最大にしたRGB値に変換するためのボリュームテクスチャの作成に失敗しました")},
        Case{1, SJIS("RGBカラーを輝度を最大にしたRGB値に変換するための転送元用ボリュームテクスチャの作成に失敗しました")}}) {
    SCOPED_TRACE(c.skip);
    PlatformD3d9FailVolumeTextureCreations(c.skip, 1);
    ASSERT_EQ(0, LibraryInit());
    EXPECT_EQ(1, IsHardwareMode());
    EXPECT_EQ(nullptr, GetMaxBrightnessVolume());
    EXPECT_TRUE(Logged(c.message));
    EXPECT_EQ(0, LibraryEnd());
    EXPECT_EQ(blocksBefore_, MemLiveBlockCount());
  }
}

// Each slot's choice is logged with the format's name.
TEST_F(GraphicsStart, TheSlotChoicesAreLogged) {
  ASSERT_EQ(0, LibraryInit());
  ASSERT_EQ(1, IsHardwareMode());
  const D3DFORMAT twoChannels16 = DeviceCaps.slotFormat[22];
  if (twoChannels16 != D3DFMT_UNKNOWN) {
    EXPECT_TRUE(Logged((std::string(SJIS("描画用２チャンネル整数16ビット型カラーフォーマットは ")) +
                        GetD3DFormatName(twoChannels16) + SJIS(" です"))
                           .c_str()))
        << directory_.ReadLog();
  }
  EXPECT_TRUE(Logged((std::string(SJIS("16bit カラーフォーマットは ")) + GetD3DFormatName(DeviceCaps.slotFormat[0]) +
                      SJIS(" です"))
                         .c_str()));
}

TEST_F(GraphicsStart, NoDeviceFallsBackToTheSoftwareScreen) {
  PlatformD3d9FailDeviceCreations(kFailEveryAttempt);
  ASSERT_EQ(0, LibraryInit());
  EXPECT_EQ(0, IsHardwareMode());
  EXPECT_FALSE(IsD3DDeviceValid());
  EXPECT_TRUE(Logged(SJIS("Direct3DDevice9 の作成に失敗しました")));
  MEMIMG* screen = GetSoftScreenImage();
  ASSERT_EQ(1, CheckValidMemImg(screen));
  EXPECT_EQ(1024, screen->Width);
  EXPECT_EQ(600, screen->Height);
  // The failed device attempt already took the desktop's depth (windowed);
  // the software screen and the colour values follow it.
  const int bits = GetScreenColorBitDepth();
  EXPECT_EQ(bits / 8, screen->Base->ColorData->PixelByte);
  EXPECT_EQ(bits == 32 ? 0xFFFFFFFFu : 0xFFFFu, GetColor(255, 255, 255));
  EXPECT_EQ(0, SetDrawScreen(kDrawScreenBack));
  EXPECT_EQ(0, ScreenMode.shaderSelfTest);
  EXPECT_EQ(nullptr, GetMaxBrightnessVolume());

  EXPECT_EQ(0, LibraryEnd());
  EXPECT_EQ(blocksBefore_, MemLiveBlockCount());
}

}  // namespace
