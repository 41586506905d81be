// Frames and announcements: CWindow, a window drawn from nine 12 x 12 pieces
// around an inner rectangle of any size (every scene embeds one);
// CWindow_Message, a window that sizes itself to a message and shows it
// centred; CBand_Message, a full-width band whose title-font text slides in
// from the right, holds and slides out to the left within 126 frames.
#pragma once

#include "application/framework/object.h"

// Units of a message text with its terminator.
constexpr int kMessageUnits = 55;
constexpr int kBandFrames = 126;

class CWindow : public CObject {
 public:
  CWindow();
  void Reset() override;
  void Draw() override;
  // Centre and inner size in one call.
  void Place(int centreX, int centreY, int innerWidth, int innerHeight);

  int width = 100;
  int height = 100;
};

// `enabled` is the shown flag.
class CWindow_Message : public CWindow {
 public:
  CWindow_Message();
  void Reset() override;
  void Draw() override;
  // Copies the text (at most kMessageUnits - 1 units), sizes the window to
  // it when the label font is loaded, and shows it.
  void SetMessage(const char16_t* text);

  bool shown() const { return enabled != 0; }

  char16_t heading[kMessageUnits] = {};
  char16_t message[kMessageUnits] = {};
};

// `enabled` is the shown flag. To announce: copy a text into `text`, set y,
// then Show(); `done` is set once the band has run.
class CBand_Message : public CWindow {
 public:
  CBand_Message();
  void Reset() override;
  void Update() override;
  void Draw() override;
  void Show(const char16_t* announcement);

  bool shown() const { return enabled != 0; }
  // The band's alpha (0..255) and the text's centre x in a frame.
  static int BandAlpha(int frame);
  static int TextX(int frame);

  char16_t text[kMessageUnits] = {};
  int frame = 0;
  int done = 0;
};
