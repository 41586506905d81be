#include "tests/driver/game_driver.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "application/framework/game_globals.h"
#include "application/game_startup.h"
#include "application/scenes/scene_loading.h"
#include "application/scenes/scene_table.h"
#include "platform/dinput/input_state.h"
#include "platform/user/sdl_bridge.h"
#include "platform/user/user.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/runtime.h"
#include "tests/support/display_focus.h"
#include "tests/support/picture_encode.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/test_events.h"

namespace {

uint32_t GameWindowId() { return SDL_GetWindowID(PlatformGetSdlWindow(GetMainWindowHandle())); }

// The SDL2 scancode of a DirectInput key code: the first scancode the
// platform's keyboard maps to it.
SDL_Scancode ScancodeOf(int keyCode) {
  for (int scancode = 1; scancode < SDL_NUM_SCANCODES; ++scancode) {
    if (DikFromScancode(scancode) == keyCode) return static_cast<SDL_Scancode>(scancode);
  }
  return SDL_SCANCODE_UNKNOWN;
}

bool QueuesEmpty() {
  SDL_PumpEvents();
  MSG message;
  return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0 &&
         !PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
}

}  // namespace

GameDriver::GameDriver() = default;

GameDriver::~GameDriver() {
  loop_.reset();
  if (started_) EndGame();
  PlatformRemoveSdlEventListener(SwallowSharedDisplayNews, nullptr);
}

std::string GameDriver::GameDirectory() { return MORVANE_GAME_DIRECTORY; }

bool GameDriver::StartGameOnly() {
  if (started_) {
    error_ = "the driver has already started the game";
    return false;
  }
  // The game finds its archives beside the program, in its working folder.
  if (chdir(GameDirectory().c_str()) != 0) {
    error_ = "cannot enter the game directory " + GameDirectory();
    return false;
  }
  // A driven game keeps its single-copy check to this process, as the test
  // runs set it, so that the benchmarks start beside a copy of the game
  // running on the machine (the test runs' own setting stands).
  setenv("MORVANE_NAMED_MUTEX_SCOPE", "process", 0);
  // Other programs' windows on the same display must not take the focus,
  // nor their pointer move this one.
  PlatformAddSdlEventListener(SwallowSharedDisplayNews, nullptr);
  if (StartGame() != 0) {
    error_ = "the game did not start";
    return false;
  }
  started_ = true;
  // The window takes input as the focused one, whatever else is on the
  // display.
  SDL_Event focus = TestFocusEvent(GameWindowId(), true);
  Push(&focus);
  return true;
}

bool GameDriver::Start(int sceneId, int param) {
  if (!StartGameOnly()) return false;
  CScene* first = new CScene_Loading;
  if (sceneId != kDriverLoadingScene) {
    delete first;
    first = CreateScene(sceneId, param);
  }
  return BeginLoop(first);
}

bool GameDriver::BeginLoop(CScene* first) {
  if (loop_) scenesOfEarlierLoops_ += loop_->sceneSwitches() + 1;
  loop_ = std::make_unique<FrameLoop>(first, CreateScene, kGameFrameHooks);
  loop_->testOptions.pacing = false;
  DeliverInput();
  if (!loop_->Begin()) {
    stopped_ = true;
    error_ = "the message pump asked to stop before the first frame";
    return false;
  }
  return true;
}

bool GameDriver::StartWith(CScene* scene) {
  if (!StartGameOnly()) {
    delete scene;
    return false;
  }
  // The tables first, as the program has them by the time any scene runs.
  delete new CScene_Loading;
  return BeginLoop(scene);
}

void GameDriver::Switch(CScene* scene) {
  for (int button = 1; button <= 3; ++button) MouseButton(button, false);
  DeliverInput();
  std::memset(&InputSnapshot, 0, sizeof(InputSnapshot));
  stopped_ = false;
  if (loop_) scenesOfEarlierLoops_ += loop_->sceneSwitches() + 1;
  loop_ = std::make_unique<FrameLoop>(scene, CreateScene, kGameFrameHooks);
  loop_->testOptions.pacing = false;
}

void GameDriver::Switch(int sceneId, int param) { Switch(CreateScene(sceneId, param)); }

CScene* GameDriver::scene() const { return loop_ ? loop_->scene() : nullptr; }

int64_t GameDriver::sceneGeneration() const {
  return scenesOfEarlierLoops_ + (loop_ ? loop_->sceneSwitches() : 0);
}

void GameDriver::Push(const void* sdlEvent) {
  SDL_Event event = *static_cast<const SDL_Event*>(sdlEvent);
  SDL_PushEvent(&event);
  inputPending_ = true;
}

void GameDriver::DeliverInput() {
  if (!inputPending_) return;
  inputPending_ = false;
  // The pump takes a few messages per call; a player's input arrives over
  // as many calls as it needs.
  for (int round = 0; round < 100 && !QueuesEmpty(); ++round) ProcessMessage();
  // Keys and buttons are read at most once per millisecond (the pump reads
  // them too): the frame reads them in a later one than any read so far.
  const int drained = GetNowCount();
  while (GetNowCount() == drained) {
  }
}

int GameDriver::Step(int frames) {
  int run = 0;
  for (; run < frames && !ended(); ++run) {
    DeliverInput();
    const bool goOn = loop_->Step();
    framesRun_ += 1;
    if (!goOn) {
      stopped_ = true;
      ++run;
      break;
    }
  }
  return run;
}

void GameDriver::MoveMouse(int x, int y) {
  SDL_Event e = TestPointerEvent(GameWindowId(), x, y);
  mouseX_ = x;
  mouseY_ = y;
  Push(&e);
}

void GameDriver::MouseButton(int button, bool down) {
  const Uint8 sdlButton = button == 2 ? SDL_BUTTON_RIGHT : (button == 3 ? SDL_BUTTON_MIDDLE : SDL_BUTTON_LEFT);
  SDL_Event e = TestButtonEvent(GameWindowId(), sdlButton, down, mouseX_, mouseY_);
  Push(&e);
}

void GameDriver::Key(int keyCode, bool down) {
  SDL_Event e = TestKeyEvent(GameWindowId(), ScancodeOf(keyCode), down);
  Push(&e);
}

void GameDriver::TapKey(int keyCode) {
  Key(keyCode, true);
  Step(1);
  Key(keyCode, false);
  Step(1);
}

std::vector<uint32_t> GameDriver::StepAndReadScreen() {
  std::vector<uint32_t> pixels;
  if (!loop_) return pixels;
  loop_->testOptions.beforeFlip = [&pixels] { pixels = ReadDrawScreen(kScreenWidth, kScreenHeight); };
  Step(1);
  loop_->testOptions.beforeFlip = nullptr;
  return pixels;
}

bool GameDriver::StepAndSaveScreenshot(const std::string& path) {
  const std::vector<uint32_t> pixels = StepAndReadScreen();
  if (pixels.empty()) return false;
  return WriteScreenPng(path, pixels, kScreenWidth, kScreenHeight);
}

std::vector<uint32_t> ReadDrawScreen(int width, int height) { return ReadScreenArea(width, height); }

bool WriteScreenPng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
  return WriteScreenshotPng(path, pixels, width, height);
}
