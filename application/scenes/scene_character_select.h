// CScene_CharacterSelect: each of the four seats takes one of the six
// characters, a character one seat only. The room owner's machine chooses
// for its own human seat and then for every CPU seat, in seat order; a
// remote player chooses on their own machine. Choices travel as command 1 in
// the player records: a machine writes its seat's choice into its seat's
// argument byte, the owner takes the remote choices and publishes all four
// characters in its own record, and the other machines copy them from it.
// Leads to the game setting, or back to the mode select: outside network
// play, and in a room once a game of it has been played to its end (a
// machine leaves a finished network game there; the others play on, its
// seat going to the owner's CPU once it falls silent).
#pragma once

#include "application/framework/button.h"
#include "application/framework/scene.h"
#include "application/framework/window.h"

constexpr int kCharacterCount = 6;  // characters 1..6; 0 is none

// A character number as it may stand in the set-up: 0 (none) to 6.
inline bool IsCharacterOrNone(int value) { return value >= 0 && value <= kCharacterCount; }

class CScene_CharacterSelect : public CScene {
 public:
  // States.
  static constexpr int kStart = 1;
  static constexpr int kChoosing = 2;
  static constexpr int kChosen = 3;
  static constexpr int kLeaving = 4;
  // Leaving the room alone by the back button: the machine waits for
  // nobody, and the others follow no step of it.
  static constexpr int kLeavingRoom = 5;
  // The command code of the choices in the records.
  static constexpr int kCommandChoice = 1;

  CScene_CharacterSelect();
  void Update() override;
  void Draw() override;

  // currentSeat (the base's first work integer) is the seat whose character
  // is chosen now; playerCount is 4.
  CButton characterButtons[kCharacterCount];
  CButton backButton;
  CButton nextButton;
  CButton releaseButton;
  uint8_t allHumansChosen = 0;  // owner's machine: every human seat has one
  CWindow_Message messageWindow;
  int lastLocalChoice = 0;  // the seat the release button frees
  float scrollDown = 0.0f;
  float scrollUp = 0.0f;

 private:
  bool IsOwner() const;
  bool BackOffered() const;
  void GoBack();
  int OwnerSeat() const;
  void ExchangeChoices();
  void DisableHeldCharacters();
  void StepState();
  void UpdateChoosing();
  void FollowOwnerMachine();
  void ReleaseLastChoice();
  void ShowCharacterText(int character);
  void ShowText(const char16_t* heading, const char16_t* body);
  bool SeatHoldsCharacter(int seat) const;
};
