/*
 * Gives the prototype's board objects their shared behaviour. Reset restores the defaults and then
 * runs the subclass's Init. Update turns the mouse into one-frame button flags,
 * UpdateScreenPosition subtracts the camera, and Draw puts the image and then the subclass's
 * DrawDetail. Tiles draw their terrain, height, occupant and marks; pieces draw a symbol and move
 * towards a target one frame at a time. The map calls Update before UpdateScreenPosition, so the
 * hit test sees the position of the frame before.
 */
#include "application/scenes/board_prototype_objects.h"

#include <cmath>

#include "application/framework/asset_tables.h"
#include "application/framework/button.h"
#include "application/framework/game_draw.h"
#include "application/framework/game_globals.h"
#include "application/framework/input_edges.h"
#include "runtime/runtime.h"

namespace {

constexpr float kAlphaInactive = 0.4f;
constexpr int kTerrainTextX = -16;
constexpr int kHeightTextX = 8;
constexpr int kTopTextY = -18;
constexpr int kOccupantTextY = 3;
constexpr int kSymbolOffset = 8;
// Where a piece that leaves the board is put.
constexpr float kOffBoardX = 1024.0f;
constexpr float kOffBoardY = 600.0f;

uint32_t OwnerColour(int owner) {
  if (owner == kBoardPlayer1) return GetColor(64, 64, 255);
  if (owner == kBoardPlayer2) return GetColor(255, 0, 0);
  return GetColor(255, 255, 255);
}

// Moves a coordinate by `step` towards `target`, stopping on it.
float Approach(float value, float target, float step) {
  // Example: value 10, target 12 and step 5 stop on 12 instead of passing to 15.
  if (value < target) return value + step >= target ? target : value + step;
  if (value > target) return value - step <= target ? target : value - step;
  return value;
}

}  // namespace

CBoard_Object::CBoard_Object() : colour(GetColor(255, 255, 255)) {}

void CBoard_Object::Reset() {
  spare = 0;
  active = 1;
  colour = GetColor(255, 255, 255);
  hitLeft = hitTop = hitRight = hitBottom = 20;
  hitRadius = 0.0f;
  circleHit = 0;
  positionX = 512.0f;
  positionY = 300.0f;
  spareFloat = 0.0f;
  cameraX = cameraY = 0.0f;
  screenX = screenY = 0.0f;
  clicked = rightClicked = hovering = entered = over = held = repeat = 0;
  holdFrames = 0;
  hitTest = 1;
  image = imageOver = imageDisabled = 0;
  spareInts[0] = spareInts[1] = 0;
  // Init runs last, so a subclass's own defaults win over these.
  Init();
}

bool CBoard_Object::HitsPoint(int mx, int my) const {
  if (circleHit) {
    const float dx = static_cast<float>(mx) - screenX;
    const float dy = static_cast<float>(my) - screenY;
    // The comparisons are strict, so a point exactly on the circle or on an edge of the box
    // misses. With the default extents of 20, the box spans the open range from screenX - 20 to
    // screenX + 20.
    return dx * dx + dy * dy < hitRadius * hitRadius;
  }
  const float fx = static_cast<float>(mx);
  const float fy = static_cast<float>(my);
  return screenX - hitLeft < fx && fx < screenX + hitRight && screenY - hitTop < fy && fy < screenY + hitBottom;
}

void CBoard_Object::Update() {
  // With hitTest off, over keeps its last value and the branches below ignore it.
  if (hitTest) {
    int mx = 0;
    int my = 0;
    GetMousePoint(&mx, &my);
    over = HitsPoint(mx, my) ? 1 : 0;
  }
  // These flags last one frame; hovering and holdFrames carry over to the next.
  clicked = rightClicked = repeat = held = entered = 0;
  if (!active) {
    colour = GetColor(128, 128, 128);
    hovering = 0;
  } else if (!hitTest || !over) {
    colour = GetColor(255, 255, 255);
    if (hitTest) hovering = 0;
  } else {
    // A left click takes precedence; right is checked only when left did not click.
    if (IsMouseClicked(kMouseLeft)) {
      clicked = 1;
    } else if (IsMouseClicked(kMouseRight)) {
      rightClicked = 1;
    }
    if (!hovering) hovering = entered = 1;
    if (InputSnapshot.MouseNow[0]) {
      held = 1;
      // repeat fires on the first held frame, while holdFrames is still 0, and then on every frame
      // once holdFrames passes kButtonRepeatDelay.
      if (holdFrames == 0 || holdFrames > kButtonRepeatDelay) repeat = 1;
      holdFrames += 1;
    } else {
      // holdFrames is reset only here, while the pointer is over the object and the button is up.
      // Leaving the object while holding keeps the count.
      holdFrames = 0;
    }
    colour = GetColor(255, 0, 0);
  }
  OnUpdated();
}

void CBoard_Object::UpdateScreenPosition() {
  screenX = positionX - cameraX;
  screenY = positionY - cameraY;
  OnPositioned();
}

void CBoard_Object::Draw() {
  if (image != 0) {
    // An inactive object without a disabled image falls to the last branch and is drawn with its
    // normal image at 0.4 alpha.
    if (active && hovering && imageOver != 0) {
      DrawImageExF(ImageAt(imageOver), screenX, screenY, 1.0f, 1.0, 0.0);
    } else if (!active && imageDisabled != 0) {
      DrawImageExF(ImageAt(imageDisabled), screenX, screenY, 1.0f, 1.0, 0.0);
    } else {
      DrawImageExF(ImageAt(image), screenX, screenY, active ? 1.0f : kAlphaInactive, 1.0, 0.0);
    }
  }
  // DrawDetail runs even when there is no image.
  DrawDetail();
}

void CBoard_Object::DrawDetail() {
  if (!active) return;
  if (circleHit) {
    DrawCircleF(screenX, screenY, hitRadius, hitRadius, colour);
  } else {
    DrawBoxF(screenX - hitLeft, screenY - hitTop, screenX + hitRight, screenY + hitBottom, colour, 0);
  }
}

void CBoard_MapParts::Init() {
  occupant = kBoardNobody;
  height = 0;
  terrain = 0;
  cursor = 0;
  chosen = 0;
  reachColour = 0;
}

void CBoard_MapParts::DrawDetail() {
  SetNormalBlend();
  const float left = screenX - hitLeft;
  const float top = screenY - hitTop;
  const float right = screenX + hitRight;
  const float bottom = screenY + hitBottom;
  // Only terrain 1 is grey; 0 and every other value are drawn dark.
  const uint32_t box = terrain == 1 ? GetColor(128, 128, 128) : GetColor(32, 32, 32);
  DrawBoxF(left, top, right, bottom, box, 1);
  const int x = static_cast<int>(screenX);
  const int y = static_cast<int>(screenY);
  const uint32_t black = GetColor(0, 0, 0);
  DrawFormatString(x + kTerrainTextX, y + kTopTextY, black, "%d", terrain);
  DrawFormatString(x + kHeightTextX, y + kTopTextY, black, "%d", height);
  if (occupant == kBoardPlayer1) DrawFormatString(x + kHeightTextX, y + kOccupantTextY, OwnerColour(occupant), "1");
  if (occupant == kBoardPlayer2) DrawFormatString(x + kHeightTextX, y + kOccupantTextY, OwnerColour(occupant), "2");
  // The reach fill is drawn after the text, and the cursor and chosen outlines after the fill, so
  // the chosen outline ends up on top.
  if (reachColour != 0) DrawBoxF(left, top, right, bottom, reachColour, 1);
  if (cursor) DrawBoxF(left, top, right, bottom, GetColor(255, 0, 255), 0);
  if (chosen) DrawBoxF(left, top, right, bottom, GetColor(255, 255, 0), 0);
}

void CBoard_Character::Init() {
  owner = kBoardNobody;
  kind = 0;
  cellX = cellY = -1;
  // Reset sets the position before calling Init, so the target starts on the piece and
  // StepTowardsTarget reports arrival at once.
  targetX = positionX;
  targetY = positionY;
  targetCellX = targetCellY = -1;
  speed = 5.0f;
  heading = 0.0f;
  spareSteps = 4;
}

void CBoard_Character::DrawDetail() {
  const char* symbol = SJIS("×");
  // Kinds outside 0 to 2 keep the cross.
  if (kind == 0) symbol = SJIS("●");
  if (kind == 1) symbol = SJIS("▲");
  if (kind == 2) symbol = SJIS("■");
  DrawFormatString(static_cast<int>(screenX) - kSymbolOffset, static_cast<int>(screenY) - kSymbolOffset,
                   OwnerColour(owner), "%s", symbol);
}

bool CBoard_Character::StepTowardsTarget() {
  // heading points from the target to the piece. Its absolute cosine and sine split the speed
  // between the axes, so the piece moves speed pixels along the straight line. Example: from (0,
  // 0) to (30, 40) at speed 5, each frame moves 3 and 4, arriving after 10 frames.
  heading = std::atan2(positionY - targetY, positionX - targetX);
  positionX = Approach(positionX, targetX, std::fabs(std::cos(heading)) * speed);
  positionY = Approach(positionY, targetY, std::fabs(std::sin(heading)) * speed);
  // Exact equality holds because Approach snaps onto the target.
  return positionX == targetX && positionY == targetY;
}

void CBoard_Character::LeaveBoard() {
  positionX = kOffBoardX;
  positionY = kOffBoardY;
  // A cellX of -1 makes OnBoard false.
  cellX = cellY = -1;
}
