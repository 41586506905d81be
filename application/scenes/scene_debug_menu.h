// CScene_DebugMenu: the developers' keyboard menu, created for every scene id
// the loop's table does not name. Up and Down move the cursor (its `state`,
// 1..5), Return starts the entry at once, without a fade; it draws at the
// brightness the previous scene left.
#pragma once

#include "application/framework/scene.h"

class CScene_DebugMenu : public CScene {
 public:
  static constexpr int kEntryCount = 5;

  CScene_DebugMenu();
  void Update() override;
  void Draw() override;

  // The scene id an entry (1..5) starts.
  static int EntryScene(int entry);
};
