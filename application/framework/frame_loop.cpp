/*
 * Drives one scene at a time: Step runs RunFrame, then paces the frame and pumps messages.
 * RunFrame's order matters: the frame counter and pulse factors move before the scene runs, the
 * input snapshot is taken before Update, and the hooks run after Draw but before the flip. A
 * finished scene is deleted after its frame and replaced through the factory, or the loop ends on
 * kSceneEnd.
 */
#include "application/framework/frame_loop.h"

#include <utility>

#include "application/framework/frame_pacer.h"
#include "application/framework/game_globals.h"
#include "application/framework/input_edges.h"
#include "application/framework/scene.h"
#include "runtime/runtime.h"

namespace {

void TakeInputSnapshot() {
  // The old state is kept before the new one is read, so each edge test compares this frame with
  // the one before.
  InputSnapshot.MousePrev[0] = InputSnapshot.MouseNow[0];
  InputSnapshot.MousePrev[1] = InputSnapshot.MouseNow[1];
  const int buttons = GetMouseInput();
  InputSnapshot.MouseNow[0] = (buttons & kMouseInputLeft) ? 1 : 0;
  InputSnapshot.MouseNow[1] = (buttons & kMouseInputRight) ? 1 : 0;
  for (int i = 0; i < kKeyCodeCount; ++i) InputSnapshot.KeysPrev[i] = InputSnapshot.KeysNow[i];
  GetAllKeyState(reinterpret_cast<char*>(InputSnapshot.KeysNow));
}

void AdvanceFade(CScene* scene) {
  // The fade moves by fadeStep each frame; once it passes either bound it is clamped and the step
  // is cleared, and the brightness is set from the clamped level on that last frame too.
  if (scene->fadeStep == 0) return;
  scene->fadeLevel += scene->fadeStep;
  if (scene->fadeStep > 0 && scene->fadeLevel > kFadeLevelFull) {
    scene->fadeLevel = kFadeLevelFull;
    scene->fadeStep = 0;
  } else if (scene->fadeStep < 0 && scene->fadeLevel < 0) {
    scene->fadeLevel = 0;
    scene->fadeStep = 0;
  }
  SetDrawBright(scene->fadeLevel, scene->fadeLevel, scene->fadeLevel);
}

}  // namespace

FrameLoop::FrameLoop(CScene* first, SceneFactory factory, FrameHooks afterDraw)
    : scene_(first), factory_(factory), afterDraw_(std::move(afterDraw)) {}

// After kSceneEnd the scene is already deleted and scene_ is null, so this delete does nothing.
FrameLoop::~FrameLoop() { delete scene_; }

void FrameLoop::Run() {
  if (!Begin()) return;
  while (Step()) {
  }
}

bool FrameLoop::Begin() { return ProcessMessage() == 0; }

bool FrameLoop::Step() {
  // Once ended, Step runs no more frames.
  if (ended_ || !RunFrame()) return false;
  if (testOptions.pacing) {
    WaitForFrameEnd(frameStart_, testOptions.busyWait, testOptions.frameMicroseconds, testOptions.spinMicroseconds);
  }
  return ProcessMessage() == 0;
}

bool FrameLoop::RunFrame() {
  // F1 reads the snapshot of the frame before.
  if (IsKeyPressed(kKeyF1)) ToggleMusicVolume();
  frameStart_ = GetNowHiPerformanceCount();
  if (testOptions.drawing) ClearDrawScreen(nullptr);
  // FrameCount moves before UpdatePulseFactors, which reads it.
  FrameCount += 1;
  UpdatePulseFactors();
  // The random sequence moves on once per frame whatever the scene draws.
  GetRandom(0);
  TakeInputSnapshot();
  AdvanceFade(scene_);
  scene_->Update();
  if (testOptions.drawing) scene_->Draw();
  for (FrameHook hook : afterDraw_) hook(scene_);
  if (testOptions.beforeFlip) testOptions.beforeFlip();
  if (testOptions.drawing) ScreenFlip();
  if (!scene_->finished) return true;
  // The next id and parameter are read before the scene that holds them is deleted.
  const int next = scene_->nextScene;
  const int param = scene_->nextParam;
  delete scene_;
  scene_ = nullptr;
  if (next == kSceneEnd) {
    ended_ = true;
    return false;
  }
  scene_ = factory_(next, param);
  // Counts replacements only; the end does not count.
  ++sceneSwitches_;
  return true;
}
