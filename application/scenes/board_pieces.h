// The drawn board: CLand (a hexagonal panel with its colour, number chip and
// the protagonist standing on it), CHouse (a corner: the empty site, the
// port emblem, a power spot or a high power spot), CRoad (a bypass) and
// CPort (the animated port beside the board). Each piece draws one site of
// the board model and keeps only its animation; the rules never read it.
#pragma once

#include "application/framework/object.h"
#include "application/rules/board.h"

class CLand : public CObject {
 public:
  CLand() { Reset(); }
  void Reset() override;
  void Update() override;
  void Draw() override;
  void DrawHighlight() override;
  // The chip and the protagonist, drawn above every other piece.
  void DrawTop();

  const BoardCell* cell = nullptr;
  int protagonistKindOfSetup = 1;
  bool revealed = false;
  int dropY = 0;
  int animCounter = 0;
  float ticksPerFrame = 8.0f;
  bool fallSoundPlayed = false;
};

class CHouse : public CObject {
 public:
  CHouse() { Reset(); }
  void Reset() override;
  void Update() override;
  void Draw() override;
  void DrawHighlight() override;

  const BoardCorner* corner = nullptr;
  bool shown = false;
  int animCounter = 0;
};

class CRoad : public CObject {
 public:
  CRoad() { Reset(); }
  void Reset() override;
  void Draw() override;
  void DrawHighlight() override;

  const BoardEdge* edge = nullptr;
};

class CPort : public CObject {
 public:
  CPort() { Reset(); }
  void Reset() override;
  void Draw() override;

  int portKind = kPortNone;
  int frameCount = 6;
  float ticksPerFrame = 7.0f;
  int animCounter = 0;
  int yOffset = -12;
};
