/*
 * True when a mouse button or key is down in this frame's snapshot and was not down in the
 * previous one.
 */
#include "application/framework/input_edges.h"

#include "application/framework/game_globals.h"
#include "runtime/runtime.h"

bool IsMouseClicked(int button) {
  if (button != kMouseLeft && button != kMouseRight) return false;
  const int i = button - 1;
  return InputSnapshot.MouseNow[i] && !InputSnapshot.MousePrev[i];
}

bool IsKeyPressed(int keyCode) {
  if (keyCode < 0 || keyCode >= kKeyCodeCount) return false;
  // A key counts as down only when its value is exactly 1.
  return InputSnapshot.KeysNow[keyCode] == 1 && InputSnapshot.KeysPrev[keyCode] != 1;
}
