#include "application/game/scene_table.h"

#include "application/game/scene_character_select.h"
#include "application/game/scene_debug_menu.h"
#include "application/game/scene_dice_test.h"
#include "application/game/scene_mode_select.h"
#include "application/game/scene_title.h"

CScene* CreateScene(int id, int param) {
  (void)param;  // read by the matching scene (1 server, 2 client)
  switch (id) {
    case kSceneGame:
      return new CScene_DiceTest;
    case kSceneTitle:
      return new CScene_Title;
    case kSceneModeSelect:
      return new CScene_ModeSelect;
    case kSceneCharacterSelect:
      return new CScene_CharacterSelect;
    default:
      return new CScene_DebugMenu;
  }
}
