// CScene_Loading: the first scene. Its construction fills every asset table
// from the archives (nothing is drawn meanwhile); its first Update hands over
// to the title.
#pragma once

#include "application/framework/scene.h"

class CScene_Loading : public CScene {
 public:
  CScene_Loading();
  void Update() override;
};
