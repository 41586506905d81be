// The frame loop: one scene is current at a time; each frame takes the input
// snapshot, advances the fade and the pulse factors, runs the scene's Update
// and Draw and then the program's hooks (the exchange of network records),
// flips, and switches to the scene that a finished scene asks for. Paced to kFrameMicroseconds per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "application/framework/frame_pacer.h"

class CScene;

// Makes the scene of an id (the caller has ruled out the end id).
using SceneFactory = CScene* (*)(int id, int param);

// Work the program adds to every frame, run in order after the scene's Draw
// and before the flip (network play's exchange of records): the loop knows
// nothing of what they do.
using FrameHook = void (*)(CScene* scene);
using FrameHooks = std::vector<FrameHook>;

// Options that exist only for the test driver; a player's game keeps the
// defaults.
struct FrameLoopTestOptions {
  bool pacing = true;
  // Paces by spinning on the counter alone (for comparing the two waits).
  bool busyWait = false;
  // The frame's length when paced (network games between test processes
  // run faster than a player's 60 frames a second).
  int64_t frameMicroseconds = kFrameMicroseconds;
  // The last stretch of the wait that spins rather than sleeps (several
  // test processes that share the processors sleep it all).
  int64_t spinMicroseconds = kSpinMicroseconds;
  // Off: frames run their updates and the network exchange but draw and
  // flip nothing (long games between test processes).
  bool drawing = true;
  // Runs after the scene's Draw and the network exchange, before the flip,
  // while the frame is still on the back buffer.
  std::function<void()> beforeFlip;
};

class FrameLoop {
 public:
  // Takes the first scene; the loop owns every scene it runs.
  FrameLoop(CScene* first, SceneFactory factory, FrameHooks afterDraw);
  ~FrameLoop();
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  // Runs until a scene asks for the end or the message pump asks to stop.
  void Run();

  // The message pump before the first frame; false when it asks to stop.
  bool Begin();

  // One frame with its pacing and message pump; false once the loop is to
  // stop (the end id, or the pump's answer).
  bool Step();

  CScene* scene() const { return scene_; }
  // How many times a finished scene has been replaced by a new one: tells a
  // new scene from the old one even where the new one gets the old one's
  // address.
  int64_t sceneSwitches() const { return sceneSwitches_; }
  bool ended() const { return ended_; }

  FrameLoopTestOptions testOptions;

 private:
  // The frame itself, up to the scene switch; false on the end id.
  bool RunFrame();

  CScene* scene_;
  SceneFactory factory_;
  FrameHooks afterDraw_;
  int64_t frameStart_ = 0;
  int64_t sceneSwitches_ = 0;
  bool ended_ = false;
};
