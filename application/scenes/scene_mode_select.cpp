/*
 * Runs the main menu: four mode buttons and a music toggle. Construction leaves network play,
 * resets the game set-up and every seat's state through Init, and starts the looping menu music
 * only when none is playing. Update turns a click into a one-frame choice state, which records the
 * next scene and its parameter, and then into a leaving state that fades out and finishes. The
 * music button is handled in every state. Draw puts each mode label on a band picture instead of
 * drawing the mode buttons themselves.
 */
#include "application/scenes/scene_mode_select.h"

#include "application/framework/asset_tables.h"
#include "application/framework/game_draw.h"
#include "application/framework/game_text.h"
#include "application/framework/message_table.h"
#include "application/framework/picture_indices.h"
#include "application/netplay/player_record.h"
#include "application/rules/game_setup.h"

namespace {

// States: the menu, one frame per choice, the fade-out.
constexpr int kMenu = 1;
// The choice states follow the menu in button order, because Update maps button k to state
// kOnePlayer + k; reordering them breaks that mapping.
constexpr int kOnePlayer = 2;
constexpr int kServer = 3;
constexpr int kClient = 4;
constexpr int kQuit = 5;
constexpr int kLeaving = 6;

// Passed as nextParam to the matching scene; the values equal kMatchingRoleServer and
// kMatchingRoleClient in scene_matching_udp.h.
constexpr int kMatchingServer = 1;
constexpr int kMatchingClient = 2;

// The mode buttons step down and to the left: centre (944 - 30k, 342 + 65k).
constexpr int kModeX = 944;
constexpr int kModeStepX = -30;
constexpr int kModeY = 342;
constexpr int kModeStepY = 65;
constexpr int kModeHalfWidth = 125;
constexpr int kModeHalfHeight = 20;
constexpr int kModeLabelFirst = 34;  // message slots 34..37

constexpr int kSoundX = 984;
constexpr int kSoundY = 580;
constexpr int kSoundHalfWidth = 40;
constexpr int kSoundHalfHeight = 15;

constexpr int kTitleLogoX = 280;
constexpr int kTitleLogoY = 154;

constexpr const char* kMenuMusic = "bgm\\bgm_menu.mp3";

void PlaceButton(CButton& button, int x, int y, int halfWidth, int halfHeight, const char16_t* label) {
  button.Reset();
  button.x = x;
  button.y = y;
  button.hitLeft = button.hitRight = halfWidth;
  button.hitTop = button.hitBottom = halfHeight;
  button.SetLabel(label);
}

}  // namespace

CScene_ModeSelect::CScene_ModeSelect() {
  // Every road out of a network game, finished or broken, comes here: the
  // next game starts from the network state of a fresh start.
  LeaveNetworkPlay();
  mySeat = MySeat;
  sceneId = kSceneModeSelect;
  nextScene = kSceneTitle;
  nextParam = 0;
  state = kMenu;
  // Button k sits at (944 - 30k, 342 + 65k): for k = 2, the client button, that is (884, 472),
  // labelled by message slot 36.
  for (int k = 0; k < kModeCount; ++k) {
    PlaceButton(modeButtons[k], kModeX + kModeStepX * k, kModeY + kModeStepY * k, kModeHalfWidth, kModeHalfHeight,
                Message(kModeLabelFirst + k));
  }
  PlaceButton(soundButton, kSoundX, kSoundY, kSoundHalfWidth, kSoundHalfHeight, u"BGM");
  soundButton.imageNormal = kPictureRoadOn;
  soundButton.imageOver = 0;
  soundButton.imageDisabled = 0;
  // Music that is already playing is left running rather than restarted.
  if (CheckMusic() == 0) {
    PlayMusic(kMenuMusic, kPlayTypeLoop);
    SetVolumeMusic(BgmVolumeMirror);
  }
  Init();
  fadeStep = kFadeStepIn;
}

void CScene_ModeSelect::Init() {
  ResetGameSetupToStandard();
  for (int& seat : SeatState) seat = kSeatNotSet;
}

void CScene_ModeSelect::Update() {
  NetPutMouse(this);
  switch (state) {
    case kMenu:
      // Clicks count only after the fade-in has reached full brightness.
      if (fadeLevel != kFadeLevelFull) break;
      for (int k = 0; k < kModeCount; ++k) {
        modeButtons[k].Update();
        // The loop does not stop at the first click, so if two buttons report a click in one
        // frame, the later one decides the state.
        if (modeButtons[k].clicked && modeButtons[k].enabled) state = kOnePlayer + k;
      }
      break;
    case kOnePlayer:
      SeatState[0] = kSeatLocalHuman;
      nextScene = kSceneCharacterSelect;
      nextParam = 0;
      state = kLeaving;
      break;
    case kServer:
      nextScene = kSceneMatching;
      nextParam = kMatchingServer;
      state = kLeaving;
      break;
    case kClient:
      nextScene = kSceneMatching;
      nextParam = kMatchingClient;
      state = kLeaving;
      break;
    case kQuit:
      nextScene = kSceneEnd;
      nextParam = 0;
      state = kLeaving;
      break;
    // FadeOutAndFinish runs on every frame of this state.
    case kLeaving:
      FadeOutAndFinish();
      break;
    default:
      break;
  }
  // This sits outside the switch, so the music can also be toggled during the fade-out. The label
  // and picture then follow BgmVolume and show --- below 1.
  soundButton.Update();
  if (soundButton.clicked) ToggleMusicVolume();
  if (BgmVolume < 1) {
    soundButton.SetLabel(u"---");
    soundButton.imageNormal = kPictureRoadOff;
  } else {
    soundButton.SetLabel(u"BGM");
    soundButton.imageNormal = kPictureRoadOn;
  }
}

void CScene_ModeSelect::Draw() {
  DrawImage(ImageAt(kPictureModeSelectBackground), 0, 0, 1.0f);
  DrawImageEx(ImageAt(kPictureTitleLogo), kTitleLogoX, kTitleLogoY, 1.0f, 1.0, 0.0);
  const FontPair titleFont = GameFontPair(kFontTitle);
  for (const CButton& button : modeButtons) {
    DrawImageEx(ImageAt(kPictureModeSelectBand), button.x, button.y, 1.0f, 1.0, 0.0);
    DrawTextCentered(titleFont, button.x, button.y, button.label);
  }
  soundButton.Draw();
  NetDrawCursors(this);
}
