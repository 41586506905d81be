// Graphics started and ended through the runtime's own start-up: the game's
// screen mode on the device, and the software screen when no device can be
// made.
#include <gtest/gtest.h>

#include <string>

#include "platform/d3d9/d3d9_test_hooks.h"
#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/softrender/memimg.h"
#include "tests/runtime/core/core_test_support.h"

namespace {

// Enough failures for every device attempt of one start (Ex and plain, each
// with both vertex-processing kinds).
constexpr int kFailEveryAttempt = 16;

class GraphicsStart : public ::testing::Test {
 protected:
  void SetUp() override {
    SetOutputLogFileFlag(1);
    SetLogDirectory(directory_.DosPath().c_str());
    ChangeWindowMode(1);
    ASSERT_EQ(0, SetGraphMode(1024, 600, 16, 60));
    blocksBefore_ = MemLiveBlockCount();
  }
  void TearDown() override {
    LibraryEnd();
    PlatformD3d9ResetFaults();
    SetGraphMode(640, 480, 16, 60);
  }
  bool Logged(const char* text) const { return directory_.ReadLog().find(text) != std::string::npos; }

  ScratchDirectory directory_;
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

  EXPECT_EQ(0, LibraryEnd());
  EXPECT_EQ(blocksBefore_, MemLiveBlockCount());
}

}  // namespace
