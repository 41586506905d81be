// CScene_ModeSelect: the menu from which a game starts: one player against
// the CPU, a network game as server or client, or the end of the program;
// and the music button. Each creation resets the game set-up to the
// standard board and leaves network play (the socket closed, every value
// of network play as at start-up); the menu music starts when none is
// playing.
#pragma once

#include "application/framework/button.h"
#include "application/framework/scene.h"

class CScene_ModeSelect : public CScene {
 public:
  static constexpr int kModeCount = 4;

  CScene_ModeSelect();
  // Writes the set-up defaults and clears every seat's state.
  void Init() override;
  void Update() override;
  void Draw() override;

  CButton modeButtons[kModeCount];  // one player, server, client, end
  CButton soundButton;
};
