// The pieces of the tile-map board prototype: CBoard_Object, a thing at a
// map position drawn at that position less the camera, with the mouse flags
// of a button; CBoard_MapParts, a terrain tile with its height, occupant and
// marks; CBoard_Character, a piece that walks to a target cell.
#pragma once

#include <cstdint>

// Occupants of a tile and owners of a piece.
constexpr int kBoardPlayer1 = 0;
constexpr int kBoardPlayer2 = 1;
constexpr int kBoardNobody = 2;

class CBoard_Object {
 public:
  CBoard_Object();
  virtual ~CBoard_Object() = default;

  // The defaults, then Init.
  virtual void Reset();
  virtual void Init() {}
  // The mouse flags as a button takes them (no sounds), then OnUpdated.
  virtual void Update();
  virtual void OnUpdated() {}
  // Screen position = map position - camera, then OnPositioned.
  virtual void UpdateScreenPosition();
  virtual void OnPositioned() {}
  // The image (if any) at the screen position, then DrawDetail.
  virtual void Draw();
  // The outline of the hit area in the object's colour, when active.
  virtual void DrawDetail();

  // The strict hit test of a point against the screen position.
  bool HitsPoint(int mx, int my) const;

  int spare = 0;
  uint8_t active = 1;  // 0: grey, no input
  uint32_t colour = 0;
  int hitLeft = 20;
  int hitTop = 20;
  int hitRight = 20;
  int hitBottom = 20;
  float hitRadius = 0.0f;
  uint8_t circleHit = 0;
  float positionX = 512.0f;
  float positionY = 300.0f;
  float spareFloat = 0.0f;
  float cameraX = 0.0f;  // copied in by the owner every frame
  float cameraY = 0.0f;
  float screenX = 0.0f;
  float screenY = 0.0f;
  uint8_t clicked = 0;
  uint8_t rightClicked = 0;
  uint8_t hovering = 0;
  uint8_t entered = 0;  // the first frame of hovering
  uint8_t over = 0;
  uint8_t held = 0;
  uint8_t repeat = 0;
  int holdFrames = 0;
  uint8_t hitTest = 1;
  int image = 0;  // ImageTable indices; 0: none
  int imageOver = 0;
  int imageDisabled = 0;
  int spareInts[2] = {};
};

class CBoard_MapParts : public CBoard_Object {
 public:
  void Init() override;
  // The cursor mark lasts one frame: whoever holds the cursor sets it anew.
  void OnPositioned() override { cursor = 0; }
  // The box with its terrain and height, the occupant, the reach and the
  // cursor and chosen outlines.
  void DrawDetail() override;

  int occupant = kBoardNobody;
  int height = 0;
  int terrain = 0;  // 0 impassable, 1..9 passable
  uint8_t cursor = 0;
  uint8_t chosen = 0;  // the selected piece stands here
  uint32_t reachColour = 0;  // non-zero: reachable this move
};

class CBoard_Character : public CBoard_Object {
 public:
  void Init() override;
  // Its symbol in its owner's colour.
  void DrawDetail() override;
  // One frame's step towards the target, never past it; true once there.
  bool StepTowardsTarget();
  // Off the board: at the screen's far corner, on no cell.
  void LeaveBoard();
  bool OnBoard() const { return cellX >= 0; }

  int owner = kBoardNobody;
  int kind = 0;  // 0 beats 1, 1 beats 2, 2 beats 0
  int cellX = -1;
  int cellY = -1;
  float targetX = 512.0f;
  float targetY = 300.0f;
  int targetCellX = -1;
  int targetCellY = -1;
  float speed = 5.0f;  // pixels a frame
  float heading = 0.0f;
  int spareSteps = 4;
};
