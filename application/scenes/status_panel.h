// A seat's status panel: the seat's frame and colour, its energies, award
// signs, points and name, the turn sign; and the local player's hand of
// spell cards and skill gauge.
#pragma once

#include "application/rules/player_status.h"

struct StatusPanelView {
  const PlayerStatus* player = nullptr;
  int seat = 0;
  int viewingSeat = 0;
  int currentSeat = 0;
  int character = 0;
  bool energyOpen = true;
};

// The panel's top-left corner on screen (the panel of the position at the
// bottom right is lifted to fit the screen).
void StatusPanelOrigin(const PlayerStatus& player, int& x, int& y);
void DrawStatusPanel(const StatusPanelView& view);

// The local player's hand: every card at its place, and the large picture
// of the card under the mouse.
void DrawHand(PlayerStatus& player);

// The skill gauge beside the local player's panel.
void DrawSkillGauge(int shownGauge);
