/*
 * Draws dialog frames and two kinds of message built on them. CWindow stretches frame pieces
 * around an inner rectangle centred on (x, y). CWindow_Message sizes that rectangle to its text.
 * CBand_Message is a timed announcement: Show arms it, Update advances its frame, and Draw fades
 * and slides it by that frame.
 */
#include "application/framework/window.h"

#include "application/framework/asset_tables.h"
#include "application/framework/game_text.h"
#include "application/framework/picture_indices.h"
#include "runtime/runtime.h"

namespace {

constexpr int kFramePiece = 12;
constexpr int kScreenCentreX = 512;
constexpr int kScreenCentreY = 300;
constexpr int kBandHalfHeight = 96;
constexpr int kBandWidth = 1024;

}  // namespace

CWindow::CWindow() {
  x = kScreenCentreX;
  y = kScreenCentreY;
}

void CWindow::Reset() { Place(kScreenCentreX, kScreenCentreY, 100, 100); }

void CWindow::Place(int centreX, int centreY, int innerWidth, int innerHeight) {
  x = centreX;
  y = centreY;
  width = innerWidth;
  height = innerHeight;
}

void CWindow::Draw() {
  const int l = x - width / 2;
  const int r = x + width / 2;
  const int t = y - height / 2;
  const int b = y + height / 2;
  const int p = kFramePiece;
  // With x 512 and width 100 the column edges are 450, 462, 562 and 574; piece % 3 picks the
  // column span and piece / 3 the row span.
  const int columns[4] = {l - p, l, r, r + p};
  const int rows[4] = {t - p, t, b, b + p};
  for (int piece = 0; piece < kWindowFramePartCount; ++piece) {
    const int cx = piece % 3;
    const int cy = piece / 3;
    DrawExtendGraph(columns[cx], rows[cy], columns[cx + 1], rows[cy + 1], WindowFrameParts[piece], 1);
  }
}

CWindow_Message::CWindow_Message() { Reset(); }

void CWindow_Message::Reset() {
  CWindow::Reset();
  if (enabled) {
    heading[0] = 0;
    message[0] = 0;
    enabled = 0;
  }
}

void CWindow_Message::SetMessage(const char16_t* text) {
  CopyText(message, kMessageUnits, text);
  if (LabelFont.page != -1 && LabelFont.file != -1) GetTextBoxSize(LabelFont.file, message, &width, &height);
  enabled = 1;
}

void CWindow_Message::Draw() {
  if (!enabled) return;
  CWindow::Draw();
  DrawTextCentered(LabelFont, x, y, message);
  if (LabelFont.page != -1 && LabelFont.file != -1) {
    // The heading's top sits at y - height: with y 300 and height 40 it is at 260, twenty pixels
    // above the inner top.
    DrawTextBox(LabelFont.file, LabelFont.page, x - width / 2, y - height, heading);
  }
}

CBand_Message::CBand_Message() { Reset(); }

void CBand_Message::Reset() {
  CWindow::Reset();
  frame = 0;
  done = 0;
  if (enabled) {
    text[0] = 0;
    enabled = 0;
  }
}

void CBand_Message::Show(const char16_t* announcement) {
  CopyText(text, kMessageUnits, announcement);
  frame = 0;
  done = 0;
  enabled = 1;
}

void CBand_Message::Update() {
  if (!enabled) return;
  frame += 1;
  if (frame >= kBandFrames) {
    enabled = 0;
    done = 1;
  }
}

int CBand_Message::BandAlpha(int f) {
  int a = 255;
  // The band fades in up to 240 over frames 0 to 24, stays at 255 through frame 100, then drops 10
  // a frame: frame 110 gives 155, and from frame 126 on it is 0.
  if (f < 25) a = f * 10;
  if (f > 100) a = 1255 - f * 10;
  return a < 0 ? 0 : a;
}

int CBand_Message::TextX(int f) {
  // Both slopes meet 512 at frames 20 and 80, so the text glides in from 1112 and out to the left
  // without a jump.
  if (f < 20) return 1112 - 30 * f;
  if (f > 80) return 2912 - 30 * f;
  return kScreenCentreX;
}

void CBand_Message::Draw() {
  if (!enabled) return;
  const int a = BandAlpha(frame);
  // The text is drawn after blending is reset, so it skips the band's fade.
  if (a < 255) SetDrawBlendMode(kBlendModeAlpha, a);
  DrawExtendGraph(0, y - kBandHalfHeight, kBandWidth, y + kBandHalfHeight, ImageAt(kPictureWindowBand), 1);
  if (a < 255) SetDrawBlendMode(kBlendModeNone, 255);
  x = TextX(frame);
  DrawTextCentered(GameFontPair(kFontTitle), x, y, text);
}
