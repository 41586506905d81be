/*
 * Runs the title screen. The two logos fade in together on white by a fixed step per frame, hold
 * for a count of frames, and then the scene fades out to the mode select. A left click sends any
 * state straight to fading out.
 */
#include "application/scenes/scene_title.h"

#include "application/framework/asset_tables.h"
#include "application/framework/game_draw.h"
#include "application/framework/input_edges.h"
#include "application/framework/picture_indices.h"
#include "application/netplay/player_record.h"

namespace {

// States.
constexpr int kStart = 1;
constexpr int kLogosIn = 2;
constexpr int kHold = 3;
constexpr int kLeaving = 5;

struct Logo {
  int image;
  int x;
  int y;
};
constexpr Logo kLogos[] = {{kPictureLogos, 512, 225}, {kPictureLogos + 1, 512, 375}};

}  // namespace

CScene_Title::CScene_Title() {
  mySeat = MySeat;
  sceneId = kSceneTitle;
  nextScene = kSceneModeSelect;
  nextParam = 0;
  state = kStart;
  fadeStep = kFadeStepIn;
  // Clears this machine's command in its seat record as the scene begins.
  SeatRecords[MySeat].command = 0;
}

void CScene_Title::Update() {
  NetPutMouse(this);
  switch (state) {
    case kStart:
      state = kLogosIn;
      // Falling through makes the first frame fade the logos in already, with no empty frame.
      [[fallthrough]];
    case kLogosIn:
      logoAlpha += logoStep;
      // Alpha is clamped to 1.0 on the frame it passes it, and the hold count starts from zero.
      if (logoAlpha > 1.0f) {
        logoAlpha = 1.0f;
        state = kHold;
        holdCount = 0;
      }
      break;
    case kHold:
      holdCount += 1;
      logoAlpha = 1.0f;
      if (holdCount >= holdLimit) state = kLeaving;
      break;
    case kLeaving:
      FadeOutAndFinish();
      break;
    default:
      break;
  }
  // Checked after the switch, so a click overrides whatever state the switch set this frame; the
  // fade-out runs from the next frame.
  if (IsMouseClicked(kMouseLeft)) state = kLeaving;
}

void CScene_Title::Draw() {
  DrawExtendGraph(0, 0, kScreenWidth, kScreenHeight, ImageAt(kPictureWhite), 0);
  for (const Logo& logo : kLogos) DrawImageEx(ImageAt(logo.image), logo.x, logo.y, logoAlpha, 1.0, 0.0);
  NetDrawCursors(this);
}
