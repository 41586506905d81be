/*
 * Turns a scene id into a scene object made with new, for the frame loop to run. Only the matching
 * scene uses the parameter; any id without a case of its own falls to the debug menu.
 */
#include "application/scenes/scene_table.h"

#include "application/scenes/scene_board_prototype.h"
#include "application/scenes/scene_character_select.h"
#include "application/scenes/scene_debug_menu.h"
#include "application/scenes/scene_game.h"
#include "application/scenes/scene_mode_select.h"
#include "application/scenes/scene_setting.h"
#include "application/scenes/scene_title.h"
#include "application/scenes/scene_tool_anime.h"
#include "application/scenes/scene_tool_effect.h"
#include "application/scenes/scene_matching_udp.h"

// Each call allocates a fresh scene, so it always starts in its constructor's state. Every id
// except the matching one ignores param.
CScene* CreateScene(int id, int param) {
  switch (id) {
    case kSceneGame:
      // The game id builds CScene_DiceTest.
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
    case kSceneSetting:
      return new CScene_Setting;
    case kSceneBoardTest:
      return new CScene_BoardTest;
    case kSceneToolAnime:
      return new CScene_ToolAnime;
    case kSceneToolEffect:
      return new CScene_ToolEffect;
    // Negative ids and every id with no case land here, so the function never returns null.
    default:
      return new CScene_DebugMenu;
  }
}
