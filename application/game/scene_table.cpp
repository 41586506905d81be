/*
 * Maps a scene id to a newly allocated scene, which the frame loop destroys when the scene
 * finishes. The game id makes the dice-test scene, and any unknown id makes the debug menu.
 */
#include "application/game/scene_table.h"

#include "application/game/scene_character_select.h"
#include "application/game/scene_debug_menu.h"
#include "application/game/scene_dice_test.h"
#include "application/game/scene_mode_select.h"
#include "application/game/scene_title.h"
#include "application/netplay/scene_matching_udp.h"

CScene* CreateScene(int id, int param) {
  switch (id) {
    case kSceneGame:
      return new CScene_DiceTest;
    case kSceneMatching: {
      auto* matching = new CScene_Matching_UDP;
      // Any other parameter keeps the role the scene starts with.
      if (param == kMatchingRoleServer || param == kMatchingRoleClient) matching->role = param;
      return matching;
    }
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
