/*
 * Rolls the two dice as a state machine. Set-up resets and places the dice, rolling changes each
 * face every frame, and a stop or a preset roll freezes them. The manager then waits for both dice
 * to stop and keeps their sum, finishing only once the state is set to kDiceFinished from outside.
 * Preset rolls come from a list read and trimmed at its end.
 */
#include "application/rules/dice.h"

#include "application/framework/asset_tables.h"
#include "application/framework/game_draw.h"
#include "application/framework/picture_indices.h"
#include "application/rules/game_constants.h"
#include "runtime/runtime.h"

namespace {

constexpr int kDiceX = 884;
constexpr int kDiceStepX = 40;
constexpr int kDiceY = 280;

void PlaySumSound(int sum, std::vector<int>& sounds) { sounds.push_back(sum == 7 ? kSoundDice7 : kSoundDiceShow); }

}  // namespace

void CDice::Reset() {
  x = y = 0;
  enabled = 1;
  face = 2;
  stopped = false;
  highlighted = false;
}

void CDice::Update() {
  // Faces run from 1 to kDieFaces; a stopped die keeps the face it had.
  if (enabled && !stopped) face = GetRandom(kDieFaces - 1) + 1;
}

void CDice::Draw() {
  if (!enabled) return;
  DrawImage(ImageAt((highlighted ? kPictureDieLit : kPictureDie) + face), x, y, 1.0f);
}

void CDice_Manager::Init() {
  finished = 0;
  state = kDiceSetUp;
  controlled = false;
}

void CDice_Manager::Update() {
  switch (state) {
    case kDiceSetUp:
      for (int k = 0; k < 2; ++k) {
        dice[k].Reset();
        dice[k].x = kDiceX + kDiceStepX * k;
        dice[k].y = kDiceY;
      }
      state = kDiceRolling;
      break;
    case kDiceRolling:
      for (CDice& die : dice) die.Update();
      break;
    case kDiceStopped:
      if (BothStopped()) state = kDiceShown;
      break;
    case kDiceShown:
      sum = Sum();
      break;
    case kDiceFinished:
      finished = 1;
      break;
    default:
      break;
  }
  // Applied every frame in every state, so the highlight follows `controlled` at once.
  for (CDice& die : dice) die.highlighted = controlled;
}

void CDice_Manager::Draw() {
  for (CDice& die : dice) die.Draw();
}

bool CDice_Manager::Stop(std::vector<int>& sounds) {
  if (state != kDiceRolling) return false;
  for (CDice& die : dice) die.stopped = true;
  PlaySumSound(Sum(), sounds);
  state = kDiceStopped;
  return true;
}

bool CDice_Manager::UsePresetRoll(int face1, int face2, std::vector<int>& sounds) {
  if (state != kDiceRolling) return false;
  for (CDice& die : dice) die.stopped = true;
  // A face of 0 or less keeps the random face the die stopped on.
  if (face1 > 0) dice[0].face = face1;
  if (face2 > 0) dice[1].face = face2;
  PlaySumSound(Sum(), sounds);
  state = kDiceStopped;
  return true;
}

void TrimPresetDice(std::vector<int>& list, int rolls) {
  // A negative count trims nothing, and each roll takes two entries: a list of 6 trimmed by 2
  // rolls keeps 2, and a list that is too short is emptied.
  const size_t entries = static_cast<size_t>(rolls > 0 ? rolls : 0) * 2;
  if (list.size() < entries) {
    list.clear();
  } else {
    list.resize(list.size() - entries);
  }
}

bool NextPresetRoll(const std::vector<int>& list, int& face1, int& face2) {
  if (list.size() < 2) return false;
  // The last entry is the first die, so for 3, 5, 4, 1 this gives 1 and 4; nothing is removed
  // here.
  face1 = list[list.size() - 1];
  face2 = list[list.size() - 2];
  return true;
}
