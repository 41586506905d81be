/*
 * Draws an object's picture and tests points against its circle or its rectangle; IsMouseOver
 * reads the cursor and hands it to HitsPoint.
 */
#include "application/framework/object.h"

#include "application/framework/asset_tables.h"
#include "application/framework/game_draw.h"
#include "runtime/runtime.h"

CObject::CObject() : colour(GetColor(255, 255, 255)) {}

void CObject::Draw() {
  if (imageIndex != 0) DrawImageEx(ImageAt(imageIndex), x, y, 1.0f, 1.0, 0.0);
}

bool CObject::HitsPoint(int mx, int my) const {
  if (circleHit) {
    const int64_t dx = mx - x;
    const int64_t dy = my - y;
    // The squares are taken in 64 bits so they cannot overflow int; a point exactly at `radius`
    // counts as outside.
    return dx * dx + dy * dy < static_cast<int64_t>(radius) * radius;
  }
  return x - hitLeft < mx && mx < x + hitRight && y - hitTop < my && my < y + hitBottom;
}

bool CObject::IsMouseOver() {
  int mx = 0;
  int my = 0;
  GetMousePoint(&mx, &my);
  return HitsPoint(mx, my);
}
