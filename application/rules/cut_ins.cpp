/*
 * Runs the two cut-ins as small state machines driven by the scene's Update and Draw. Each Open
 * goes through Init, so a cut-in can be reopened, and Init leaves `sounds` as the owner set it.
 */
#include "application/rules/cut_ins.h"

#include "application/framework/asset_tables.h"
#include "application/framework/game_draw.h"
#include "application/framework/picture_indices.h"
#include "application/rules/game_constants.h"

namespace {

constexpr int kCutInX = 512;
constexpr int kCutInY = 300;
// The two characters with a voice of their own for their skill.
constexpr int kCharacterYdris = 4;
constexpr int kCharacterVarda = 5;

}  // namespace

void CSkill_Effect::Init() {
  frames = 0;
  finished = 0;
  userSeat = -1;
  userCharacter = 0;
  state = 0;
}

void CSkill_Effect::Open(int seat, int character) {
  Init();
  mySeat = seat;
  userSeat = seat;
  userCharacter = character;
}

void CSkill_Effect::Update() {
  switch (state) {
    // Sounds are pushed once, on the first update: the common skill sound, then a voice for the
    // two characters that have one.
    case 0:
      if (sounds != nullptr) {
        sounds->push_back(kSoundSkillUse);
        if (userCharacter == kCharacterYdris) sounds->push_back(kSoundSkillYdris);
        if (userCharacter == kCharacterVarda) sounds->push_back(kSoundSkillVarda);
      }
      state = 1;
      break;
    case 1:
      // Pre-increment: frames reaches 91 on the update that moves to state 2.
      if (++frames > kSkillCutInCount) state = 2;
      break;
    case 2:
      finished = 1;
      break;
    default:
      break;
  }
}

void CSkill_Effect::Draw() {
  // Nothing is drawn until Open has set a character and a seat.
  if (userCharacter == 0 || userSeat < 0) return;
  DrawImageEx(ImageAt(kPictureSkill + userCharacter), kCutInX, kCutInY, 1.0f, 1.0, 0.0);
}

void CSpellCard_Effect::Init() {
  finished = 0;
  cardKind = -1;
  cardArgument = -1;
  started_ = false;
}

void CSpellCard_Effect::Open(int kind, int argument) {
  Init();
  cardKind = kind;
  cardArgument = argument;
}

void CSpellCard_Effect::Update() {
  // The card cut-in finishes on its first update; started_ keeps the sound from repeating if the
  // scene updates it again.
  if (started_) return;
  started_ = true;
  if (sounds != nullptr) sounds->push_back(kSoundCardUse);
  finished = 1;
}

void CSpellCard_Effect::Draw() {
  if (cardKind < 0) return;
  DrawImageEx(ImageAt(kPictureBigCard + cardKind), kCutInX, kCutInY, 1.0f, 1.0, 0.0);
}
