// Dice: two CDice that show a new random face every frame until the roll
// is stopped; the faces shown then are the roll. CDice_Manager, a modal
// part of the game scene, sets them up, rolls and stops them and tells the
// sum. The preset dice list fixes coming rolls: its end is its front, so a
// roll uses the last entry for die 1 and the one before it for die 2.
#pragma once

#include <array>
#include <vector>

#include "application/framework/object.h"
#include "application/framework/scene.h"

constexpr int kDieFaces = 6;

// The dice manager's states.
constexpr int kDiceSetUp = 2;
constexpr int kDiceRolling = 3;
constexpr int kDiceStopped = 4;
constexpr int kDiceShown = 5;
constexpr int kDiceIdle = 6;
constexpr int kDiceFinished = 7;

class CDice : public CObject {
 public:
  CDice() { CDice::Reset(); }
  void Reset() override;
  // A new random face each frame until stopped.
  void Update() override;
  // The face (the lit face while the roll is controlled) at its position.
  void Draw() override;

  int face = 2;
  bool stopped = false;
  bool highlighted = false;
};

class CDice_Manager : public CScene {
 public:
  CDice_Manager() { CDice_Manager::Init(); }
  void Init() override;
  // One frame of the state machine; `finished` once the roll is over.
  void Update() override;
  void Draw() override;

  // Stops both dice as they stand; the sum's sound goes to the list. Only
  // while rolling.
  bool Stop(std::vector<int>& sounds);
  // Stops both dice with the given faces (a face of 0 or below keeps the
  // die's own). Only while rolling.
  bool UsePresetRoll(int face1, int face2, std::vector<int>& sounds);
  // Ends the roll with the sum of the faces shown: a machine following
  // another's roll may be told it is over in the very frame its dice came
  // to show, before a frame of that state took the sum.
  void Finish() {
    sum = Sum();
    state = kDiceFinished;
  }

  int Sum() const { return dice[0].face + dice[1].face; }
  bool BothStopped() const { return dice[0].stopped && dice[1].stopped; }

  std::array<CDice, 2> dice;
  int sum = 0;
  bool controlled = false;
};

// Preset dice list operations.
void TrimPresetDice(std::vector<int>& list, int rolls);
inline void AppendPresetDie(std::vector<int>& list, int face) { list.push_back(face); }
// The next preset roll (die 1, die 2) when the list holds two or more.
bool NextPresetRoll(const std::vector<int>& list, int& face1, int& face2);

inline bool IsDieFace(int value) { return value >= 1 && value <= kDieFaces; }
