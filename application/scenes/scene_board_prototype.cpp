/*
 * Runs a two-player board test: a tile map, pieces owned by two players, and a mode state machine.
 * Update dispatches through member-function tables chosen by the current seat's kind. A local seat
 * acts only when NetAllAtStep holds. A remote seat acts when the mode differs from its record's
 * syncStep. Play flows from start to set-up, turn change, select, move, walk and fight, then back
 * to select; Tab switches between select and a terrain editor. The mode handlers draw their help
 * text themselves.
 */
#include "application/scenes/scene_board_prototype.h"

#include <algorithm>
#include <memory>

#include "application/framework/asset_tables.h"
#include "application/framework/input_edges.h"
#include "application/framework/sound_effects.h"
#include "application/netplay/player_record.h"
#include "runtime/runtime.h"

namespace {

// SoundTable entries the prototype plays.
constexpr int kSoundCursor = 1;
constexpr int kSoundChoose = 2;
constexpr int kSoundTurn = 4;

// Help lines of the modes, from the top-left corner down.
constexpr int kHelpX = 0;
constexpr int kHelpY1 = 20;
constexpr int kHelpY2 = 40;
constexpr int kHelpY3 = 60;
constexpr int kTurnTextX = 300;
constexpr int kStepsTextX = 5;
constexpr int kStepsTextY = 100;

// Plays a SoundTable entry by its index.
void PlayTableSound(int index) { PlaySE(SoundAt(index)); }

// Any value other than player 1 maps to player 1.
int OtherPlayer(int player) { return player == kBoardPlayer1 ? kBoardPlayer2 : kBoardPlayer1; }

}  // namespace

// Init then seats both players locally anyway.
CScene_BoardTest::CScene_BoardTest() {
  sceneId = kSceneBoardTest;
  SeatState[0] = kSeatLocalHuman;
  SeatState[1] = kSeatRemoteHuman;
  Init();
  SetupModeHandlers();
}

void CScene_BoardTest::Init() {
  currentSeat = kBoardPlayer2;  // the first turn change gives player 1 the first turn
  nextScene = kSceneBoardTest;
  nextParam = 0;
  state = kModeStart;
  // Both players sit at this keyboard; the other seats take no part.
  SeatState[0] = SeatState[1] = kSeatLocalHuman;
  SeatState[2] = SeatState[3] = kSeatNotSet;
  if (MySeat >= 0 && MySeat < kSeatCount) SeatRecords[MySeat].command = 0;
  playerCount = kSeatCount;
  debugValue = 0;
  selected = nullptr;
  pieces.clear();
  MySeat = mySeat = 0;
  cameraX = cameraY = 0.0f;
  map.Reset();
  stepsLeft = 0;
}

// Idle has no handler, so Update does nothing while in it.
void CScene_BoardTest::SetupModeHandlers() {
  localHandlers[kModeCreate] = &CScene_BoardTest::ModeCreate;
  localHandlers[kModeStart] = &CScene_BoardTest::ModeStart;
  localHandlers[kModeSetUp] = &CScene_BoardTest::ModeSetUp;
  localHandlers[kModeTurnChange] = &CScene_BoardTest::ModeTurnChange;
  localHandlers[kModeSelect] = &CScene_BoardTest::ModeSelect;
  localHandlers[kModeIdle] = nullptr;
  localHandlers[kModeMove] = &CScene_BoardTest::ModeMove;
  localHandlers[kModeWalk] = &CScene_BoardTest::ModeWalk;
  localHandlers[kModeFight] = &CScene_BoardTest::ModeFight;
}

// A linear search that returns the first of owner's pieces on the cell, or null.
CBoard_Character* CScene_BoardTest::PieceAt(int cellX, int cellY, int owner) const {
  for (const auto& piece : pieces) {
    if (piece->owner == owner && piece->cellX == cellX && piece->cellY == cellY) return piece.get();
  }
  return nullptr;
}

// Escape ends the scene from any mode. The camera is copied into the map and the pieces before any
// mode runs.
void CScene_BoardTest::Update() {
  if (IsKeyPressed(kKeyEscape)) finished = 1;
  map.cameraX = cameraX;
  map.cameraY = cameraY;
  map.Update();
  for (const auto& piece : pieces) {
    piece->cameraX = cameraX;
    piece->cameraY = cameraY;
    piece->UpdateScreenPosition();
  }
  // An out-of-range seat or mode skips dispatch for this frame.
  if (currentSeat < 0 || currentSeat >= kSeatCount || state < 0 || state >= kModeCount) return;
  ModeHandler handler = nullptr;
  const int seat = SeatState[currentSeat];
  if (seat == kSeatLocalHuman) {
    if (NetAllAtStep(this)) handler = localHandlers[state];
  } else if (seat == kSeatLocalCpu) {
    if (NetAllAtStep(this)) handler = cpuHandlers[state];
  } else if (state != SeatRecords[currentSeat].syncStep) {
    handler = remoteHandlers[state];
  }
  if (handler != nullptr) (this->*handler)();
}

// Clamps the cursor to 0..kBoardSize-1, and still plays the sound at the edge: at x 0, Left gives
// max(-1, 0) = 0. The cursor mark is set again each frame.
void CScene_BoardTest::MoveCursor() {
  int dx = 0;
  int dy = 0;
  if (IsKeyPressed(kKeyLeft)) dx -= 1;
  if (IsKeyPressed(kKeyRight)) dx += 1;
  if (IsKeyPressed(kKeyUp)) dy -= 1;
  if (IsKeyPressed(kKeyDown)) dy += 1;
  if (dx != 0 || dy != 0) {
    map.cursorX = std::min(std::max(map.cursorX + dx, 0), kBoardSize - 1);
    map.cursorY = std::min(std::max(map.cursorY + dy, 0), kBoardSize - 1);
    PlayTableSound(kSoundCursor);
  }
  CursorTile().cursor = 1;
}

void CScene_BoardTest::ModeCreate() {
  MoveCursor();
  CBoard_MapParts& tile = CursorTile();
  // Height has no upper limit; PageDown stops at 0 but still plays the sound.
  if (IsKeyPressed(kKeyPageUp)) {
    tile.height += 1;
    PlayTableSound(kSoundChoose);
  }
  if (IsKeyPressed(kKeyPageDown)) {
    if (tile.height > 0) tile.height -= 1;
    PlayTableSound(kSoundChoose);
  }
  // When several digits are pressed in one frame, the highest one wins.
  for (int digit = 0; digit <= 9; ++digit) {
    if (!IsKeyPressed(kKeyNumPad[digit])) continue;
    tile.terrain = digit;
    PlayTableSound(kSoundChoose);
  }
  if (IsKeyPressed(kKeyTab)) state = kModeSelect;
  DrawFormatString(kHelpX, kHelpY1, GetColor(255, 0, 0), "%s", SJIS("[TAB]クリエイトモードを終える"));
  DrawFormatString(kHelpX, kHelpY2, GetColor(255, 255, 255), "%s", SJIS("[PageUp]  地形を高く"));
  DrawFormatString(kHelpX, kHelpY3, GetColor(255, 255, 255), "%s", SJIS("[PageDown]地形を低く"));
}

void CScene_BoardTest::ModeStart() { state = kModeSetUp; }

// Piece i goes on cell (i, i+1) with kind i % 3, so i = 4 sits on (4, 5) with kind 1. The first
// half belongs to player 1. selected ends on the last piece.
void CScene_BoardTest::ModeSetUp() {
  for (int i = 0; i < kPieceCount; ++i) {
    auto piece = std::make_unique<CBoard_Character>();
    piece->Reset();
    CBoard_MapParts& tile = map.Tile(i, i + 1);
    piece->positionX = tile.positionX;
    piece->positionY = tile.positionY;
    piece->cellX = i;
    piece->cellY = i + 1;
    piece->kind = i % 3;
    piece->owner = i < kPieceCount / 2 ? kBoardPlayer1 : kBoardPlayer2;
    piece->cameraX = cameraX;
    piece->cameraY = cameraY;
    piece->UpdateScreenPosition();
    tile.occupant = piece->owner;
    selected = piece.get();
    pieces.push_back(std::move(piece));
  }
  state = kModeTurnChange;
}

// Refills the step budget for the seat whose turn begins.
void CScene_BoardTest::ModeTurnChange() {
  currentSeat = OtherPlayer(currentSeat);
  stepsLeft = kStepsPerTurn;
  PlayTableSound(kSoundTurn);
  state = kModeSelect;
}

void CScene_BoardTest::ModeSelect() {
  MoveCursor();
  const uint32_t white = GetColor(255, 255, 255);
  DrawFormatString(kHelpX, kHelpY1, white, "%s", SJIS("SELECT - [TAB]クリエイトモードへ"));
  DrawFormatString(kHelpX, kHelpY2, white, "%s", SJIS("[SPACE] 行動キャラを選ぶ"));
  DrawFormatString(kHelpX, kHelpY3, white, "%s", SJIS("[L_CTRL]ターン終了"));
  // Ending the turn is checked before Tab and before picking a piece.
  if (IsKeyPressed(kKeyLeftControl)) {
    state = kModeTurnChange;
    return;
  }
  if (IsKeyPressed(kKeyTab)) {
    state = kModeCreate;
    return;
  }
  CBoard_MapParts& tile = CursorTile();
  // Picking needs steps left, a tile held by the current seat, and Space.
  if (stepsLeft <= 0 || tile.occupant != currentSeat || !IsKeyPressed(kKeySpace)) return;
  CBoard_Character* piece = PieceAt(map.cursorX, map.cursorY, currentSeat);
  if (piece == nullptr) return;
  selected = piece;
  tile.chosen = 1;
  PlayTableSound(kSoundChoose);
  state = kModeMove;
}

void CScene_BoardTest::ModeMove() {
  MoveCursor();
  DrawFormatString(kHelpX, kHelpY1, GetColor(255, 255, 255), "%s", SJIS("MOVE - [SPACE]移動先決定 - [BS]BACK"));
  if (IsKeyPressed(kKeyBack) || selected == nullptr || !selected->OnBoard()) {
    map.ClearMarks();
    state = kModeSelect;
    return;
  }
  // Reach is cleared and flooded again every frame from the selected piece's cell and stepsLeft.
  for (CBoard_MapParts& tile : map.tiles) tile.reachColour = 0;
  map.FloodReach(selected->cellX, selected->cellY, selected->owner, stepsLeft);
  if (!IsKeyPressed(kKeySpace) || CursorTile().reachColour == 0) return;
  if (!map.FindPath(selected->cellX, selected->cellY, map.cursorX, map.cursorY, selected->owner, stepsLeft)) return;
  // The origin tile is freed before walking; Fight sets the occupant at the end.
  map.Tile(selected->cellX, selected->cellY).occupant = kBoardNobody;
  map.ClearMarks();
  PlayTableSound(kSoundChoose);
  state = kModeWalk;
}

void CScene_BoardTest::ModeWalk() {
  // path is indexed by stepsLeft, so that index must lie inside the path array.
  if (selected == nullptr || stepsLeft < 0 || stepsLeft >= kBoardPathLength) {
    state = kModeFight;
    return;
  }
  int nextX = 0;
  int nextY = 0;
  // path[stepsLeft] is the direction of the next step, and the entries are taken from high indices
  // down as the steps are spent.
  CBoard_Map::Neighbour(selected->cellX, selected->cellY, map.path[stepsLeft], &nextX, &nextY);
  if (map.path[stepsLeft] == kDirectionNone || !CBoard_Map::InBounds(nextX, nextY)) {
    state = kModeFight;
    return;
  }
  const CBoard_MapParts& next = map.Tile(nextX, nextY);
  selected->targetX = next.positionX;
  selected->targetY = next.positionY;
  selected->targetCellX = nextX;
  selected->targetCellY = nextY;
  // The cell advances only once StepTowardsTarget returns true; until then the walk resumes next
  // frame.
  if (!selected->StepTowardsTarget()) return;
  selected->cellX = nextX;
  selected->cellY = nextY;
  stepsLeft -= 1;
  if (stepsLeft < 0 || map.path[stepsLeft] == kDirectionNone) state = kModeFight;
}

void CScene_BoardTest::ModeFight() {
  // Set first so that every exit below returns to Select.
  state = kModeSelect;
  if (selected == nullptr || !selected->OnBoard()) return;
  CBoard_MapParts& tile = map.Tile(selected->cellX, selected->cellY);
  CBoard_Character* other = PieceAt(selected->cellX, selected->cellY, OtherPlayer(selected->owner));
  if (other == nullptr) {
    tile.occupant = selected->owner;
    return;
  }
  // Kinds form a cycle of 3. With the mover 0 and the other 1, the result is 1 and the mover wins.
  // With the mover 2 and the other 0, C++ gives -2 % 3 = -2, then (-2 + 3) % 3 = 1, and the mover
  // wins. With the mover 0 and the other 2, the result is 2 and the other wins.
  switch (((other->kind - selected->kind) % 3 + 3) % 3) {
    case 0:  // the same kind: both fall
      other->LeaveBoard();
      selected->LeaveBoard();
      tile.occupant = kBoardNobody;
      break;
    case 1:  // the mover's kind beats the other's
      other->LeaveBoard();
      tile.occupant = selected->owner;
      break;
    default:
      tile.occupant = other->owner;
      selected->LeaveBoard();
      break;
  }
}

void CScene_BoardTest::Draw() {
  map.Draw();
  for (const auto& piece : pieces) piece->Draw();
  if (currentSeat == kBoardPlayer1) {
    DrawFormatString(kTurnTextX, 0, GetColor(128, 128, 255), "%s", SJIS("1Pのターン"));
  } else if (currentSeat == kBoardPlayer2) {
    DrawFormatString(kTurnTextX, 0, GetColor(255, 0, 0), "%s", SJIS("2Pのターン"));
  }
  // Debug line: the mode, the current seat, debugValue and the camera.
  DrawFormatString(0, 0, GetColor(255, 255, 255), "S[%d]M[%d]C[%d] Camera:(%.0f,%.0f)", state, currentSeat,
                   debugValue, static_cast<double>(cameraX), static_cast<double>(cameraY));
  // Yellow while steps remain, red at zero or below.
  DrawFormatString(kStepsTextX, kStepsTextY, stepsLeft > 0 ? GetColor(255, 255, 0) : GetColor(255, 0, 0),
                   SJIS("残り%d歩"), stepsLeft);
}
