// CScene_Title: on white, the two logos fade in together, hold, and the
// scene fades out to the mode select by itself or at a left click.
#pragma once

#include "application/framework/scene.h"

class CScene_Title : public CScene {
 public:
  CScene_Title();
  void Update() override;
  void Draw() override;

  float logoAlpha = 0.0f;
  float logoStep = 0.1f;
  int holdCount = 0;
  int holdLimit = 120;
};
