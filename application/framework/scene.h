// CScene: the base of every scene the frame loop runs, and of the dialogs
// and overlays the game scene owns. It carries the protocol shared by all
// scenes: fade in (fadeStep 15 from fadeLevel 0), work in `state` numbers,
// leave by storing nextScene/nextParam and, in a leaving state, fading out
// (fadeStep -15) and setting `finished` once fadeLevel is below 1. The loop
// destroys a finished scene after that frame's flip and creates the next.
#pragma once

#include <cstdint>

#include "application/framework/game_globals.h"
#include "application/framework/window.h"

// Scene ids of the frame loop's table.
enum SceneId : int {
  kSceneMatching = 3,
  kSceneGame = 4,
  kSceneSetting = 5,
  kSceneTitle = 6,
  kSceneDebugMenu = 7,
  kSceneModeSelect = 8,
  kSceneCharacterSelect = 9,
  kSceneBoardTest = 10,
  kSceneToolAnime = 11,
  kSceneToolEffect = 12,
  kSceneEnd = 13,  // ends the loop
};

constexpr int kFadeStepIn = 15;
constexpr int kFadeStepOut = -15;
constexpr int kFadeLevelFull = 255;

class CScene {
 public:
  CScene();
  virtual ~CScene() = default;

  // Resets the base fields (sceneId and nextScene keep their values). The
  // loop never calls it; a derived scene may.
  virtual void Init();
  virtual void Update() {}
  virtual void Draw() {}

  // The fade-out of a leaving state: sets the step and finishes once dark.
  void FadeOutAndFinish();

  int mySeat = 0;
  // Free for the derived class; network play reads them in every scene as
  // the seat whose turn it is (its cursor drawn as "●") and the number of
  // seats that take part.
  int currentSeat = 0;
  int playerCount = 0;
  int sceneId = 0;
  int nextScene = kSceneModeSelect;
  int nextParam = 0;  // read only with kSceneMatching (1 server, 2 client)
  uint8_t finished = 0;
  int state = 1;     // low byte: the sync step of network play; 0: its error
  int subState = 0;  // network play: the room owner's seat
  int fadeLevel = 0;
  int fadeStep = 0;
  // Free for the derived class; network play counts each seat's silent
  // frames in them.
  int silenceCounters[kSeatCount] = {};
  CWindow window;

 private:
  void PlaceWindow();
};
