// The title and the mode select drawn on the device and again, in a second
// game, on the software screen when no device can be made: the two look the
// same. The screens are saved beside the other screenshots, with a map of
// where they differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "application/framework/game_globals.h"
#include "application/scenes/scene_table.h"
#include "platform/d3d9/fault_hooks.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/runtime.h"
#include "tests/driver/game_driver.h"

namespace {

constexpr int kFailEveryAttempt = 16;

struct Screens {
  std::vector<uint32_t> title;
  std::vector<uint32_t> modeSelect;
  int hardware = -1;
};

// One game from start to end: the title once its logos stand at full
// strength, the mode select once its fade is over.
Screens DrawFrontEnd(bool software) {
  Screens out;
  if (software) PlatformD3d9FailDeviceCreations(kFailEveryAttempt);
  {
    GameDriver driver;
    if (!driver.Start(kSceneTitle)) {
      ADD_FAILURE() << driver.error();
      PlatformD3d9ResetFaults();
      return out;
    }
    out.hardware = IsHardwareMode();
    driver.Step(60);
    out.title = driver.StepAndReadScreen();
    driver.Switch(kSceneModeSelect);
    driver.Step(17);
    out.modeSelect = driver.StepAndReadScreen();
  }
  PlatformD3d9ResetFaults();
  return out;
}

int Difference(uint32_t a, uint32_t b) {
  int most = 0;
  for (int i = 0; i < 24; i += 8) {
    const int d = static_cast<int>((a >> i) & 0xFF) - static_cast<int>((b >> i) & 0xFF);
    most = std::max(most, d < 0 ? -d : d);
  }
  return most;
}

std::string Shot(const std::string& name) { return std::string(MORVANE_SCREENSHOT_DIRECTORY) + "/" + name; }

// Saves both screens and their difference map (grey: off by rounding, red:
// more); the count of pixels off by more than `tolerance`.
int Compare(const std::vector<uint32_t>& device, const std::vector<uint32_t>& software, const std::string& name,
            int tolerance) {
  EXPECT_TRUE(WriteScreenPng(Shot(name + "_device.png"), device, kScreenWidth, kScreenHeight));
  EXPECT_TRUE(WriteScreenPng(Shot(name + "_software.png"), software, kScreenWidth, kScreenHeight));
  std::vector<uint32_t> map;
  int far = 0;
  for (size_t i = 0; i < device.size(); ++i) {
    const int d = Difference(device[i], software[i]);
    far += d > tolerance ? 1 : 0;
    map.push_back(d > tolerance ? 0xFF0000u : (d > 0 ? 0x808080u : 0));
  }
  EXPECT_TRUE(WriteScreenPng(Shot(name + "_difference.png"), map, kScreenWidth, kScreenHeight));
  return far;
}

TEST(SoftwareModeScreens, TitleAndModeSelectLookAsOnTheDevice) {
  const Screens device = DrawFrontEnd(false);
  const Screens software = DrawFrontEnd(true);
  ASSERT_EQ(1, device.hardware);
  ASSERT_EQ(0, software.hardware);
  const size_t pixels = static_cast<size_t>(kScreenWidth) * kScreenHeight;
  ASSERT_EQ(pixels, device.title.size());
  ASSERT_EQ(pixels, software.title.size());
  ASSERT_EQ(pixels, device.modeSelect.size());
  ASSERT_EQ(pixels, software.modeSelect.size());
  EXPECT_EQ(0, Compare(device.title, software.title, "title", 8));
  EXPECT_EQ(0, Compare(device.modeSelect, software.modeSelect, "mode_select", 8));
}

}  // namespace
