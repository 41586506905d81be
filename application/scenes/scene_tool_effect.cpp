/*
 * Runs the effect viewer on the animation viewer's list and view logic, with the effect as the
 * played object, its own directory, header and reload id, and no cell preview.
 */
#include "application/scenes/scene_tool_effect.h"

#include "runtime/runtime.h"

namespace {

constexpr const char* kEffectDirectory = "Tool/Effect/";
// Where the effect is played: the middle of the screen.
constexpr int kEffectX = 512;
constexpr int kEffectY = 300;

}  // namespace

CScene_ToolEffect::CScene_ToolEffect() {
  effect.Reset();
  sceneId = kSceneToolEffect;
  state = kToolListPage;
  SetDirectory(kEffectDirectory);
  Init();
}

void CScene_ToolEffect::Update() {
  CScene_ToolAnime::Update();
  // Set after every update, so the effect is always drawn at this point whatever loading or
  // restarting did.
  effect.x = kEffectX;
  effect.y = kEffectY;
}

void CScene_ToolEffect::Draw() {
  if (state == kToolListPage) {
    DrawList(SJIS("CScene_ToolEffect : m_state[%d] ファイル数[%d]"), SJIS("[Enter]開く [F5]更新 [BS]終了"));
    return;
  }
  effect.Draw();
  DrawViewHelp();
}
