/*
 * Runs one clickable button for each frame. Update reads the mouse and sets clicked and
 * rightClicked for a single frame, plus pressed and repeat while the left button is held and
 * hovering while the pointer stays over it. It plays the push and entry sounds as it goes. Draw
 * chooses the picture from the enabled and hover state and then draws the label. Reset enables the
 * button again and clears every flag.
 */
#include "application/framework/button.h"

#include "application/framework/asset_tables.h"
#include "application/framework/game_draw.h"
#include "application/framework/game_globals.h"
#include "application/framework/game_text.h"
#include "application/framework/input_edges.h"
#include "application/framework/sound_effects.h"

namespace {

// The default hit extents, used in every direction.
constexpr int kDefaultHalfWidth = 38;
constexpr int kDefaultHalfHeight = 28;
constexpr float kDisabledAlpha = 0.4f;

}  // namespace

CButton::CButton() {
  hitLeft = hitRight = kDefaultHalfWidth;
  hitTop = hitBottom = kDefaultHalfHeight;
}

void CButton::Reset() {
  enabled = 1;
  clicked = pressed = repeat = rightClicked = hovering = overNow = 0;
  hitTest = 1;
}

void CButton::Update() {
  // overNow follows the pointer even while disabled, but hovering only changes while enabled.
  if (hitTest == 1) overNow = IsMouseOver() ? 1 : 0;
  if (enabled == 0) {
    colour = GetColor(128, 128, 128);
    clicked = pressed = repeat = rightClicked = hovering = 0;
    return;
  }
  colour = GetColor(255, 255, 255);
  // These flags are cleared every frame, so each of them lasts only the frame that set it.
  clicked = pressed = repeat = rightClicked = 0;
  if (hitTest == 0) return;
  if (!IsMouseOver()) {
    hovering = 0;
    return;
  }
  if (IsMouseClicked(kMouseLeft)) {
    if (pushSound != 0) PlaySE(SoundAt(pushSound));
    clicked = 1;
  } else if (IsMouseClicked(kMouseRight)) {
    rightClicked = 1;
  }
  if (hovering == 0) {
    // The entry sound follows the push sound's switch: a silent button is
    // silent on entry too.
    if (pushSound != 0) PlaySE(SoundAt(overSound));
    hovering = 1;
  }
  if (InputSnapshot.MouseNow[0]) {
    pressed = 1;
    // repeat fires on the first held frame, then on every frame once holdFrames passes
    // kButtonRepeatDelay. With a delay of D, that is frame 1 and frames D + 2 onward.
    if (holdFrames == 0 || holdFrames > kButtonRepeatDelay) repeat = 1;
    holdFrames += 1;
  } else {
    holdFrames = 0;
  }
  colour = GetColor(255, 0, 0);
}

void CButton::Draw() {
  DrawImage();
  DrawLabel();
}

void CButton::DrawImage() {
  // imageNormal 0 means the button has no picture, so nothing is drawn.
  if (imageNormal == 0) return;
  int index = imageNormal;
  float alpha = 1.0f;
  if (enabled) {
    if (hovering && imageOver != 0) index = imageOver;
  } else if (imageDisabled != 0) {
    index = imageDisabled;
  } else {
    // A disabled button with no disabled picture draws its normal picture at 0.4 alpha.
    alpha = kDisabledAlpha;
  }
  DrawImageEx(ImageAt(index), x, y, alpha, 1.0, 0.0);
}

void CButton::DrawLabel() {
  if (label[0] == 0) return;
  DrawTextCentered(LabelFont, x, y, label);
}

void CButton::SetLabel(const char16_t* text) { CopyText(label, kButtonLabelUnits, text); }
