/*
 * Lists five scenes by their Shift-JIS captions and starts the one under the cursor when Return is
 * pressed, setting finished directly. Update moves `state` as a wrapping, 1-based cursor and
 * EntryScene turns it into a scene id; Draw highlights the entry whose number equals `state`.
 */
#include "application/scenes/scene_debug_menu.h"

#include "application/framework/input_edges.h"
#include "runtime/runtime.h"

namespace {

// The front end and the developer scenes, in menu order.
constexpr int kEntryScenes[CScene_DebugMenu::kEntryCount] = {kSceneModeSelect, kSceneTitle, kSceneBoardTest,
                                                             kSceneToolAnime, kSceneToolEffect};

constexpr int kListX = 20;
constexpr int kListY = 48;
constexpr int kLineHeight = 16;

// The entries' texts in Shift-JIS, in menu order, converted once.
const char* EntryText(int index) {
  static const char* const texts[CScene_DebugMenu::kEntryCount] = {
      SJIS("製品メニュー"), SJIS("サークルロゴ"), SJIS("▼ボードテスト"), SJIS("▼アニメツール"),
      SJIS("▼エフェクトツール")};
  return texts[index];
}

}  // namespace

CScene_DebugMenu::CScene_DebugMenu() {
  StopMusic();
  CScene::Init();
}

int CScene_DebugMenu::EntryScene(int entry) {
  // Entries are 1-based like the cursor; any other number gives -1.
  if (entry < 1 || entry > kEntryCount) return -1;
  return kEntryScenes[entry - 1];
}

void CScene_DebugMenu::Update() {
  if (IsKeyPressed(kKeyDown)) {
    state += 1;
    // Down past the last entry wraps to 1; Up below the first wraps to 5.
    if (state == kEntryCount + 1) state = 1;
  } else if (IsKeyPressed(kKeyUp)) {
    state -= 1;
    if (state == 0) state = kEntryCount;
  }
  // Return is ignored while the cursor is outside 1..5.
  if (IsKeyPressed(kKeyReturn) && state >= 1 && state <= kEntryCount) {
    nextScene = EntryScene(state);
    nextParam = 0;
    finished = 1;
  }
}

void CScene_DebugMenu::Draw() {
  const uint32_t yellow = GetColor(255, 255, 0);
  const uint32_t grey = GetColor(128, 128, 128);
  for (int i = 0; i < kEntryCount; ++i) {
    // Entry i is yellow when i + 1 equals the cursor, grey otherwise.
    DrawFormatString(kListX, kListY + kLineHeight * i, i + 1 == state ? yellow : grey, "%s", EntryText(i));
  }
  DrawFormatString(5, 5, GetColor(255, 255, 255), "CScene_DebugMenu : state[%d]%s", state,
                   SJIS("（[Enter]決定）"));
}
