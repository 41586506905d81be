// The game driver: runs the game's own frame loop headless, frame by frame,
// for the scene tests and for runners built on it (CPU games, network games
// between processes).
//
// Start() starts the game as the program does (same runtime settings, the
// archives of the build's game directory), lets the loading scene fill the
// asset tables, and makes the chosen scene current. Step() runs frames
// through FrameLoop::Step with pacing off. Mouse and keys are pushed as SDL2
// events to the game's window and taken by the message pump between frames,
// as a player's input arrives: what is pushed before Step() is in the
// input snapshot of the frame it runs. A screenshot is the back buffer of a
// frame as drawn, read before that frame's flip, written as PNG.
//
// One driver at a time per process; the game ends with the driver.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "application/framework/frame_loop.h"
#include "application/framework/scene.h"

// A Start() scene id that keeps the loading scene current (its first frame
// hands over to the title).
constexpr int kDriverLoadingScene = -1000;

class GameDriver {
 public:
  GameDriver();
  ~GameDriver();
  GameDriver(const GameDriver&) = delete;
  GameDriver& operator=(const GameDriver&) = delete;

  // Starts the game and makes the scene of the id current (made by the
  // game's scene table; kDriverLoadingScene keeps the loading scene). False
  // with the reason in error().
  bool Start(int sceneId, int param = 0);
  // The same with a scene the caller made (the driver owns it).
  bool StartWith(CScene* scene);

  // Replaces the current scene with another (made by the caller, or by id
  // through the scene table), as a test starts afresh in a running game:
  // the input snapshot is cleared and held input let go.
  void Switch(CScene* scene);
  void Switch(int sceneId, int param = 0);

  // Runs up to `frames` frames; the count run (fewer when the loop ends).
  int Step(int frames = 1);
  // Runs frames until done() holds after a frame, at most maxFrames; the
  // count run, or -1 when done() never held.
  template <typename Done>
  int StepUntil(Done done, int maxFrames) {
    for (int run = 1; run <= maxFrames; ++run) {
      if (Step(1) != 1) return -1;
      if (done()) return run;
    }
    return -1;
  }

  // Input for the next frame. Buttons: 1 left, 2 right, 3 middle. Keys by
  // DirectInput key code (kKeyReturn ...).
  void MoveMouse(int x, int y);
  void MouseButton(int button, bool down);
  void Key(int keyCode, bool down);
  // Move, press: the click shows in the next frame; release in a later one.
  void Click(int x, int y) {
    MoveMouse(x, y);
    MouseButton(1, true);
  }
  // A whole click: pressed in the next frame (which runs), let go in the
  // frame after it (which does not run yet).
  void ClickAndRelease(int x, int y) {
    Click(x, y);
    Step(1);
    MouseButton(1, false);
  }
  // Runs two frames: the key held in the first, let go in the second.
  void TapKey(int keyCode);

  // Saves the next frame's back buffer (before its flip) as PNG; false when
  // the frame did not run or the file could not be written.
  bool StepAndSaveScreenshot(const std::string& path);
  // The back buffer of the next frame as 0xRRGGBB, row by row.
  std::vector<uint32_t> StepAndReadScreen();

  CScene* scene() const;
  // Counts the scenes made current, by Switch or by the loop's own switch:
  // a scene that replaced another may have the replaced one's address, not
  // its generation.
  int64_t sceneGeneration() const;
  FrameLoop* loop() const { return loop_.get(); }
  // True once the loop has stopped (the end id, or the pump's answer).
  bool ended() const { return loop_ == nullptr || loop_->ended() || stopped_; }
  int framesRun() const { return framesRun_; }
  const std::string& error() const { return error_; }

  // Where the game's program and archives are (the build's bin folder).
  static std::string GameDirectory();

 private:
  void Push(const void* sdlEvent);
  void DeliverInput();
  bool StartGameOnly();
  bool BeginLoop(CScene* first);

  std::unique_ptr<FrameLoop> loop_;
  int64_t scenesOfEarlierLoops_ = 0;
  bool started_ = false;
  bool stopped_ = false;
  bool inputPending_ = false;
  int mouseX_ = 0;
  int mouseY_ = 0;
  int framesRun_ = 0;
  std::string error_;
};

// Reads the draw screen's pixels (0xRRGGBB, row by row) and writes them as
// an RGB PNG.
std::vector<uint32_t> ReadDrawScreen(int width, int height);
bool WriteScreenPng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);
