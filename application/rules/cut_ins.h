// The full-screen cut-ins of the game scene: CSkill_Effect shows the skill
// picture of the character who used a skill for a second and a half with
// the skill sounds; CSpellCard_Effect shows the large picture of the card
// being used with the card sound (the game scene decides how long it
// stays). Both are modal parts of the scene, finished through `finished`.
#pragma once

#include <vector>

#include "application/framework/scene.h"

// Frames counted after the start before the skill cut-in finishes: it
// finishes on its 93rd update (one to start, 91 counting, one to finish).
constexpr int kSkillCutInCount = 90;

class CSkill_Effect : public CScene {
 public:
  CSkill_Effect() { CSkill_Effect::Init(); }
  void Init() override;
  void Update() override;
  void Draw() override;

  // Opens the cut-in for a seat and its character.
  void Open(int seat, int character);

  int userSeat = -1;
  int userCharacter = 0;
  int frames = 0;
  // Where the sounds go (none when null).
  std::vector<int>* sounds = nullptr;
};

class CSpellCard_Effect : public CScene {
 public:
  CSpellCard_Effect() { CSpellCard_Effect::Init(); }
  void Init() override;
  void Update() override;
  void Draw() override;

  // Opens the cut-in for a card kind.
  void Open(int kind, int argument);

  int cardKind = -1;
  int cardArgument = -1;
  std::vector<int>* sounds = nullptr;

 private:
  bool started_ = false;
};
