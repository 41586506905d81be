// CScene_BoardTest: a playable prototype of a tactics board (scene id 10),
// two players taking turns at one keyboard. Six pieces, three a player, in
// three kinds that beat one another in a circle (0 beats 1, 1 beats 2, 2
// beats 0), walk up to five steps a turn on a 9 x 9 map of tiles with
// heights (board_prototype_map.h); a piece that ends its move on an enemy's
// fights it. Drawn with boxes and debug text only.
//
// The scene's `state` is the mode, run by a table of handlers for the kind
// of seat whose turn it is (currentSeat): 2 start, 3 set-up, 4 turn change,
// 5 select a piece (Space; left Ctrl ends the turn), 7 choose its
// destination (Space; Backspace goes back), 8 walk the route, 9 resolve the
// arrival. Tab switches between selecting and mode 1, where the tile under
// the cursor is edited (Page Up and Down its height, the number pad its
// terrain). Esc starts afresh.
#pragma once

#include <memory>
#include <vector>

#include "application/framework/scene.h"
#include "application/scenes/board_prototype_map.h"

class CScene_BoardTest : public CScene {
 public:
  enum Mode : int {
    kModeCreate = 1,
    kModeStart = 2,
    kModeSetUp = 3,
    kModeTurnChange = 4,
    kModeSelect = 5,
    kModeIdle = 6,
    kModeMove = 7,
    kModeWalk = 8,
    kModeFight = 9,
    kModeCount = 10,
  };
  static constexpr int kPieceCount = 6;
  static constexpr int kStepsPerTurn = 5;

  CScene_BoardTest();

  void Init() override;
  void Update() override;
  void Draw() override;
  virtual void SetupModeHandlers();

  // The piece of a player standing on a cell; null when there is none.
  CBoard_Character* PieceAt(int cellX, int cellY, int owner) const;

  using ModeHandler = void (CScene_BoardTest::*)();

  int debugValue = 0;  // shown as "C"
  ModeHandler localHandlers[kModeCount] = {};
  ModeHandler cpuHandlers[kModeCount] = {};
  ModeHandler remoteHandlers[kModeCount] = {};
  float cameraX = 0.0f;
  float cameraY = 0.0f;
  CBoard_Map map;
  CBoard_Character* selected = nullptr;
  std::vector<std::unique_ptr<CBoard_Character>> pieces;
  int stepsLeft = 0;

 private:
  void ModeCreate();
  void ModeStart();
  void ModeSetUp();
  void ModeTurnChange();
  void ModeSelect();
  void ModeMove();
  void ModeWalk();
  void ModeFight();
  // The arrows move the map cursor; the tile under it is marked.
  void MoveCursor();
  CBoard_MapParts& CursorTile() { return map.Tile(map.cursorX, map.cursorY); }
};
