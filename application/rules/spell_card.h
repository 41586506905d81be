// CSpellCard: one card of a player's hand, a button that carries its kind.
// A gained card enters beyond the right edge of the screen and slides into
// its place in the hand whenever the hand is shown.
#pragma once

#include "application/framework/button.h"

// The hand's layout: card k rests at (kHandX + kHandSpacing k, kHandY) and
// slides left by kHandSlide - kHandSlideFalloff k pixels a frame.
constexpr int kHandX = 80;
constexpr int kHandY = 475;
constexpr int kHandSpacing = 90;
constexpr int kHandSlide = 50;
constexpr int kHandSlideFalloff = 4;
// Where a card waits while the hand is not shown (beyond the right edge).
constexpr int kHandOffScreenX = 1124;

class CSpellCard : public CButton {
 public:
  CSpellCard() { CSpellCard::Reset(); }
  // Face down, no kind, enabled, hit by its 80 x 128 picture.
  void Reset() override;
  // Face down: its picture. Face up: as a button, covered while not pressed.
  void Draw() override;

  int faceUp = 0;
  int cardKind = -1;
};

// A new card of the kind, waiting off screen at the hand's height.
CSpellCard MakeSpellCard(int kind);
