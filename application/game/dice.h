// Dice: two six-sided dice that show a new random face every frame until
// the roll is stopped; the faces shown then are the roll. The preset dice
// list fixes coming rolls: its end is its front, so a roll uses the last
// entry for die 1 and the one before it for die 2.
#pragma once

#include <array>
#include <vector>

constexpr int kDieFaces = 6;

// The dice manager's states.
constexpr int kDiceSetUp = 2;
constexpr int kDiceRolling = 3;
constexpr int kDiceStopped = 4;
constexpr int kDiceShown = 5;
constexpr int kDiceIdle = 6;
constexpr int kDiceFinished = 7;

struct Die {
  int face = 2;
  bool stopped = false;
  bool highlighted = false;
};

class DiceRoll {
 public:
  void Init();
  // One frame of the manager's state machine; true when finished.
  bool Update();
  // Stops both dice as they stand; plays the sum's sound. Only while rolling.
  bool Stop(std::vector<int>& sounds);
  // Stops both dice with the given faces (a face of 0 or below keeps the
  // die's own). Only while rolling.
  bool UsePresetRoll(int face1, int face2, std::vector<int>& sounds);
  void Finish() { state = kDiceFinished; }

  int Sum() const { return dice[0].face + dice[1].face; }
  bool BothStopped() const { return dice[0].stopped && dice[1].stopped; }

  std::array<Die, 2> dice{};
  int state = kDiceSetUp;
  int sum = 0;
  bool controlled = false;
  bool finished = false;
};

// Preset dice list operations.
void TrimPresetDice(std::vector<int>& list, int rolls);
inline void AppendPresetDie(std::vector<int>& list, int face) { list.push_back(face); }
// The next preset roll (die 1, die 2) when the list holds two or more.
bool NextPresetRoll(const std::vector<int>& list, int& face1, int& face2);

inline bool IsDieFace(int value) { return value >= 1 && value <= kDieFaces; }
