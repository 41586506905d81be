// The fixture of the game's scene tests: a game started by the driver (any
// scene can be switched in), and where screenshots go.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/framework/game_globals.h"
#include "tests/driver/game_driver.h"
#include "tests/support/screen_pixels.h"

// One game runs for all the tests of a program (its start is the slow
// part); each test begins on a fresh debug menu with no input held.
class GameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared_ = new GameDriver;
    if (!shared_->Start(kSceneDebugMenu)) startError_ = shared_->error().empty() ? "no start" : shared_->error();
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(startError_.empty()) << startError_;
    driver_.Switch(kSceneDebugMenu);
  }

  // A file in the build's screenshot folder.
  static std::string ScreenshotPath(const std::string& name) {
    return std::string(MORVANE_SCREENSHOT_DIRECTORY) + "/" + name;
  }

  static inline GameDriver* shared_ = nullptr;
  static inline std::string startError_;
  GameDriver& driver_ = *shared_;
};

// A pixel of a screen the driver read back (StepAndReadScreen): the game's
// whole screen, row by row.
inline uint32_t ScreenPixel(const std::vector<uint32_t>& screen, int x, int y) {
  return PixelAt(screen, kScreenWidth, x, y);
}

// A scene that records what the loop did to it and finishes when told.
class ProbeScene : public CScene {
 public:
  void Update() override {
    ++updates;
    fadeLevels.push_back(fadeLevel);
    fadeSteps.push_back(fadeStep);
    if (updates == finishAt) {
      nextScene = finishWith;
      nextParam = finishParam;
      finished = 1;
    }
  }
  void Draw() override { ++draws; }

  int updates = 0;
  int draws = 0;
  int finishAt = -1;
  int finishWith = kSceneModeSelect;
  int finishParam = 0;
  std::vector<int> fadeLevels;
  std::vector<int> fadeSteps;
};
