/*
 * Holds the helper bodies for the dialogs' buttons. UpdateButtonRow reads enabled only after every
 * button has updated, so callers set the enabled flags before calling it.
 */
#include "application/scenes/dialog_buttons.h"

#include "application/framework/asset_tables.h"
#include "application/framework/game_draw.h"
#include "application/framework/picture_indices.h"

namespace {
}

void PlaceButton(CButton& button, int x, int y, int imageNormal, int imageOver, const char16_t* label) {
  button.Reset();
  button.x = x;
  button.y = y;
  button.imageNormal = imageNormal;
  button.imageOver = imageOver;
  // A null label becomes an empty one, so SetLabel always gets a string.
  button.SetLabel(label != nullptr ? label : u"");
}

void SetHitExtents(CButton& button, int left, int top, int right, int bottom) {
  button.hitLeft = left;
  button.hitTop = top;
  button.hitRight = right;
  button.hitBottom = bottom;
}

int UpdateButtonRow(CButton* buttons, int count) {
  for (int k = 0; k < count; ++k) buttons[k].Update();
  int choice = -1;
  for (int k = 0; k < count; ++k) {
    if (!buttons[k].enabled) {
      // The disabled button's click is cleared in place, so callers that read clicked afterwards
      // don't see it.
      buttons[k].clicked = 0;
    } else if (buttons[k].clicked) {
      choice = k;
    }
  }
  return choice;
}

void DrawNotUsable(const CButton& button) {
  DrawImageEx(ImageAt(kPictureNotUsable), button.x, button.y, 1.0f, 1.0, 0.0);
}
