// The game scene's modal dialogs: the action choice, the buy dialog, the
// choice of a player and of an element, discarding, exchange, dice control
// and the spell-card choice of the set-up. Each follows one pattern: Init
// resets the buttons and sets the choice to -1; Update lets the buttons
// update and takes a clicked enabled button as the choice and the finished
// flag; the game scene sets the buttons' enabled flags before each use and
// reads the choice.
#pragma once

#include <array>

#include "application/framework/button.h"
#include "application/framework/scene.h"
#include "application/rules/buy_rules.h"
#include "application/rules/player_status.h"
#include "application/rules/spell_card_choice.h"

class CDialog_Action : public CScene {
 public:
  static constexpr int kButtons = 5;
  CDialog_Action() { Init(); }
  void Init() override;
  void Update() override;
  void Draw() override;

  int choice = -1;
  int stage = 1;
  bool skillUsable = false;
  bool tradeAllowed = false;
  CButton buttons[kButtons];
};

class CDialog_Buy : public CScene {
 public:
  CDialog_Buy() { Init(); }
  void Init() override;
  void Update() override;
  void Draw() override;
  // The buyer (for its pictures) and the buttons the game allows.
  void Open(int seat, int character, const std::array<bool, kBuyChoiceCount>& enabled, int deckLeft);

  int choice = -1;
  int deckLeft = 0;
  CButton buttons[kBuyChoiceCount];
  CWindow frame;
};

class CDialog_SelectPlayer : public CScene {
 public:
  CDialog_SelectPlayer() { Init(); }
  void Init() override;
  void Update() override;
  void Draw() override;
  void Open(const std::array<int, kSeatCount>& characters, const std::array<bool, kSeatCount>& enabled);

  int choice = -1;
  CButton buttons[kSeatCount];
  CWindow frame;
};

class CDialog_SelectResource : public CScene {
 public:
  CDialog_SelectResource() { Init(); }
  void Init() override;
  void Update() override;
  void Draw() override;
  void Open(const std::array<bool, kElementCount>& enabled, int count);

  int choice = -1;
  int count = 1;
  CButton buttons[kElementCount];
  CWindow frame;
};

class CDialog_DiscardResource : public CScene {
 public:
  CDialog_DiscardResource() { Init(); }
  void Init() override;
  void Update() override;
  void Draw() override;
  // The window and the element sheet only.
  void DrawSheet();
  void Open(const PlayerStatus& player, int toThrow);

  int resultId = -1;
  int toThrow = 0;
  const PlayerStatus* status = nullptr;
  CButton buttons[kElementCount + 1];
  CWindow frame;
};

class CDialog_BuyResource : public CScene {
 public:
  CDialog_BuyResource() { Init(); }
  void Init() override;
  void Update() override;
  void Draw() override;
  void Open(const PlayerStatus& player, int wanted, const std::array<bool, kElementCount>& payable);

  int resultId = -1;
  int targetElement = -1;
  std::array<int, kElementCount> exchangeRate{};
  CButton buttons[kElementCount + 1];
  CWindow frame;
};

// A dice button: every click steps its face 1..6.
class CButton_Dice : public CButton {
 public:
  CButton_Dice() { Reset(); }
  void Reset() override;
  void Update() override;
  void DrawImage() override;

  int faceValue = 1;
};

class CDialog_SelectDice : public CScene {
 public:
  CDialog_SelectDice() { Init(); }
  void Init() override;
  void Update() override;
  void Draw() override;

  int resultId = -1;
  CButton closeButton;
  CButton_Dice diceButtons[2];
  CWindow frame;
};

class CDialog_Setting_SelectSpellCard : public CScene {
 public:
  CDialog_Setting_SelectSpellCard() { Init(); }
  void Init() override;
  void Update() override;
  void Draw() override;

  std::array<int, kCardSlotCount> chosenKinds{};
  int editedSlot = -1;
  int resultId = -1;
  // The seat whose record carries the preview, and whether that seat is a
  // human on this machine (else its record's preview is shown).
  int ownerSeat = 0;
  CButton cardButtons[kCardKindCount];
};
