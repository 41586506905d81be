/*
 * Fills every asset table when constructed, then hands over to the title on its first Update.
 */
#include "application/scenes/scene_loading.h"

#include "application/framework/asset_tables.h"

CScene_Loading::CScene_Loading() {
  nextScene = kSceneTitle;
  nextParam = 0;
  LoadAssetTables();
}

void CScene_Loading::Update() { finished = 1; }
