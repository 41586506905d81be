/*
 * Gives every scene its base state and a dialog window centred at (512, 300) with a 720 by 450
 * inner area.
 */
#include "application/framework/scene.h"

namespace {

constexpr int kWindowCentreX = 512;
constexpr int kWindowCentreY = 300;
constexpr int kWindowWidth = 720;
constexpr int kWindowHeight = 450;

}  // namespace

CScene::CScene() { PlaceWindow(); }

void CScene::PlaceWindow() {
  window.Reset();
  window.Place(kWindowCentreX, kWindowCentreY, kWindowWidth, kWindowHeight);
}

void CScene::Init() {
  mySeat = currentSeat = playerCount = 0;
  nextParam = 0;
  finished = 0;
  state = 1;
  subState = 0;
  fadeLevel = 0;
  fadeStep = 0;
  for (int& counter : silenceCounters) counter = 0;
  PlaceWindow();
}

void CScene::FadeOutAndFinish() {
  fadeStep = kFadeStepOut;
  // If the screen is already dark, the scene finishes now; otherwise `finished` is left unchanged
  // here.
  if (fadeLevel < 1) finished = 1;
}
