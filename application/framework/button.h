// CButton: a push button over CObject. Each frame's Update hit-tests the
// mouse and turns the input snapshot's edges into the flags its owner reads
// (clicked, right-clicked, pressed, auto-repeat), playing the hover and push
// sounds; Draw shows its picture from ImageTable and its label in the label
// font.
#pragma once

#include <cstdint>

#include "application/framework/object.h"

constexpr int kButtonLabelUnits = 100;
// Held frames after the first before auto-repeat fires every frame.
constexpr int kButtonRepeatDelay = 20;
// SoundTable entries of the default hover and push sounds.
constexpr int kSoundMouseOver = 1;
constexpr int kSoundMousePush = 2;

class CButton : public CObject {
 public:
  CButton();

  void Reset() override;
  void Update() override;
  void Draw() override;
  virtual void DrawImage();
  virtual void DrawLabel();

  // Copies a label (cut to kButtonLabelUnits - 1 units).
  void SetLabel(const char16_t* text);

  uint8_t clicked = 0;       // the left button went down over it this frame
  uint8_t pressed = 0;       // the left button is held over it
  uint8_t repeat = 0;        // held frames 1, 22, 23, ...
  int holdFrames = 0;
  uint8_t rightClicked = 0;  // the right button went down over it this frame
  uint8_t hovering = 0;      // the pointer stays over it
  uint8_t overNow = 0;       // this frame's hit test
  uint8_t hitTest = 1;       // 0: drawn, but takes no mouse input
  int imageNormal = 0;       // 0: no picture
  int imageOver = 0;         // 0: imageNormal
  int imageDisabled = 0;     // 0: imageNormal at alpha 0.4
  int overSound = kSoundMouseOver;
  int pushSound = kSoundMousePush;  // 0: silent, on entry too
  char16_t label[kButtonLabelUnits] = {};
};
