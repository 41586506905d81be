// CObject: the base of every drawable thing with a position that the mouse
// can hit (buttons, windows, bands, cards, board pieces). Scenes hold objects
// by value and re-arm them with Reset.
#pragma once

#include <cstdint>

class CObject {
 public:
  CObject();
  virtual ~CObject() = default;

  virtual void Reset() {}
  virtual void Update() {}
  // Draws ImageTable[imageIndex] centred on (x, y) unless imageIndex is 0.
  virtual void Draw();
  virtual void DrawHighlight() {}
  // The strict hit test against the cursor: inside the circle of `radius`
  // when circleHit is set, else inside the hit rectangle; a point on the
  // border is outside.
  virtual bool IsMouseOver();

  // The same tests for a given point.
  bool HitsPoint(int mx, int my) const;

  int x = 0;
  int y = 0;
  int radius = 0;
  uint32_t colour = 0;  // white until a state colour is set
  int hitLeft = 0;
  int hitTop = 0;
  int hitRight = 0;
  int hitBottom = 0;
  uint8_t circleHit = 0;
  uint8_t enabled = 1;
  int imageIndex = 0;  // into ImageTable; 0 draws nothing
};
