// CScene_ToolEffect: the viewer of effect definition files (scene id 12),
// the animation viewer over "Tool/Effect/" with a CEffect, placed at the
// middle of the screen, in place of the animation (which it keeps reset and
// never draws). It has no cell preview.
#pragma once

#include "application/scenes/scene_tool_anime.h"

class CScene_ToolEffect : public CScene_ToolAnime {
 public:
  CScene_ToolEffect();

  void Update() override;
  void Draw() override;

  CEffect effect;

 protected:
  CAnime& Played() override { return effect; }
  int ReloadScene() const override { return kSceneToolEffect; }
};
