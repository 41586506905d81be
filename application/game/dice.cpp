/*
 * Runs a two-dice roll as a frame-by-frame state machine and reads the preset dice list. Init
 * returns it to set-up, and Update then clears the dice and rerolls each unstopped die every
 * frame. Stop or UsePresetRoll freezes both dice and queues the sound for their sum. The roll then
 * passes to shown, which stores the sum each frame until Finish ends it.
 */
#include "application/game/dice.h"

#include "application/game/game_constants.h"
#include "runtime/runtime.h"

namespace {

// A sum of 7 gets its own sound; every other sum gets the ordinary show sound.
void PlaySumSound(int sum, std::vector<int>& sounds) { sounds.push_back(sum == 7 ? kSoundDice7 : kSoundDiceShow); }

}  // namespace

void DiceRoll::Init() {
  finished = false;
  state = kDiceSetUp;
  controlled = false;
}

bool DiceRoll::Update() {
  switch (state) {
    case kDiceSetUp:
      for (Die& die : dice) die = Die{};
      state = kDiceRolling;
      break;
    case kDiceRolling:
      for (Die& die : dice) {
        if (!die.stopped) die.face = GetRandom(kDieFaces - 1) + 1;
      }
      break;
    case kDiceStopped:
      if (BothStopped()) state = kDiceShown;
      break;
    case kDiceShown:
      sum = Sum();
      break;
    case kDiceFinished:
      finished = true;
      break;
    default:
      break;
  }
  for (Die& die : dice) die.highlighted = controlled;
  return finished;
}

bool DiceRoll::Stop(std::vector<int>& sounds) {
  if (state != kDiceRolling) return false;
  for (Die& die : dice) die.stopped = true;
  PlaySumSound(Sum(), sounds);
  state = kDiceStopped;
  return true;
}

bool DiceRoll::UsePresetRoll(int face1, int face2, std::vector<int>& sounds) {
  if (state != kDiceRolling) return false;
  for (Die& die : dice) die.stopped = true;
  if (face1 > 0) dice[0].face = face1;
  if (face2 > 0) dice[1].face = face2;
  PlaySumSound(Sum(), sounds);
  state = kDiceStopped;
  return true;
}

void TrimPresetDice(std::vector<int>& list, int rolls) {
  // Negative roll counts trim nothing, and a list shorter than two entries per roll is emptied
  // rather than cut short.
  const size_t entries = static_cast<size_t>(rolls > 0 ? rolls : 0) * 2;
  if (list.size() < entries) {
    list.clear();
  } else {
    list.resize(list.size() - entries);
  }
}

bool NextPresetRoll(const std::vector<int>& list, int& face1, int& face2) {
  if (list.size() < 2) return false;
  // Only peeks at the pair: with a list {3, 5, 2}, die 1 is 2 and die 2 is 5, and the caller
  // removes them, for example with TrimPresetDice(list, 1).
  face1 = list[list.size() - 1];
  face2 = list[list.size() - 2];
  return true;
}
