// The fortune of the third protagonist kind: CFortunePaper, the paper
// thrown in an arc from the protagonist's panel, and the four outcomes
// (great good, good, bad, great bad) shown after it. Each outcome runs the
// phases of CEffect_Manual with its own timing, sound, effect picture and
// blend, and a title that rises while the effect leaves.
#pragma once

#include "application/scenes/manual_effect.h"

// What the four outcomes share: the sound on entering the hold (which lasts
// no frame), the rising title, and drawing in the outcome's blend.
class CEffect_Fortune : public CEffect_Manual {
 public:
  void Draw() override;

  float rise = 0.0f;
  int sound = 0;
  int titlePicture = 0;
  bool subtractive = false;

 protected:
  // Sets the timing and pictures of one outcome (0 great good .. 3 great bad).
  void SetOutcome(int fortune);
  void OnStart() override { rise = 0.0f; }
  void OnHold() override;
  void OnLeaving() override;
};

class CEffect_Fortune_Extreme_Good : public CEffect_Fortune {
 public:
  CEffect_Fortune_Extreme_Good() { CEffect_Fortune_Extreme_Good::Reset(); }
  void Reset() override;
};

class CEffect_Fortune_Good : public CEffect_Fortune {
 public:
  CEffect_Fortune_Good() { CEffect_Fortune_Good::Reset(); }
  void Reset() override;
};

class CEffect_Fortune_Bad : public CEffect_Fortune {
 public:
  CEffect_Fortune_Bad() { CEffect_Fortune_Bad::Reset(); }
  void Reset() override;
};

class CEffect_Fortune_Extreme_Bad : public CEffect_Fortune {
 public:
  CEffect_Fortune_Extreme_Bad() { CEffect_Fortune_Extreme_Bad::Reset(); }
  void Reset() override;
};

// The paper: it spins 20 degrees a frame and flies an arc of `height` over
// about 79 frames, drawn glowing.
class CFortunePaper : public CObject {
 public:
  CFortunePaper() { CFortunePaper::Reset(); }
  void Reset() override;
  void Update() override;
  void Draw() override;

  void Start(float x, float y);
  // The paper's drawn height above its place.
  float Lift() const;

  float posX = 0.0f;
  float posY = 0.0f;
  float height = 250.0f;
  float angle = 0.0f;
  int phase = 0;
  float t = 0.0f;
};
