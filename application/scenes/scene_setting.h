// CScene_Setting: the rules of the coming game, set on the room owner's
// machine (the master) and followed step by step on every other machine.
// The rules page holds the four rule switches; the main page the protagonist
// kind, the board preview with its cell editing and shuffles, and the ten
// spell-card slots with their counts and kinds. Game start builds
// SpellCardDeck card by card behind a loading screen and leads to the game;
// back on the rules page leads to the character select.
//
// Lockstep: the master acts only when every remote seat's record shows its
// sync step, writes a command code with its arguments into its own record
// and moves to the next state; a follower applies the master's command to
// its own copy of the settings and takes the master's step. Whatever a
// follower reads from the master's record is checked against its domain
// first; a value outside it is refused.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "application/framework/button.h"
#include "application/framework/scene.h"
#include "application/framework/window.h"
#include "application/rules/board.h"
#include "application/scenes/board_pieces.h"
#include "application/scenes/dialogs.h"
#include "application/rules/game_setup.h"
#include "application/scenes/setting_card_slot.h"
#include "application/rules/spell_card_deck.h"

struct PlayerRecord;

class CScene_Setting : public CScene {
 public:
  // States: the rules page (2, 3), the main page (6, 7, 11 to 14), leaving
  // (8, the deck building 9 and 10, then 15).
  // The communication error: the back button leads to the mode select.
  static constexpr int kCommunicationError = 0;
  static constexpr int kStart = 1;
  static constexpr int kRules = 2;
  static constexpr int kRulesDecided = 3;
  static constexpr int kMain = 6;
  static constexpr int kMainChanged = 7;
  static constexpr int kLeavingMain = 8;
  static constexpr int kDeckDraw = 9;
  static constexpr int kDeckBarrier = 10;
  static constexpr int kCardChoice = 11;
  static constexpr int kTransferSend = 12;
  static constexpr int kTransferBarrier = 13;
  static constexpr int kTransferEnd = 14;
  static constexpr int kLeaving = 15;

  // Command codes of the master's record.
  static constexpr int kCommandRules = 0;        // [0] button 0..5, [1] first seat
  static constexpr int kCommandIdle = 2;
  static constexpr int kCommandBackToRules = 3;
  static constexpr int kCommandProtagonist = 4;  // [0] kind
  static constexpr int kCommandCountUp = 5;      // [0] slot
  static constexpr int kCommandCountDown = 6;    // [0] slot
  static constexpr int kCommandCardKind = 7;     // [0] slot, [1] kind
  static constexpr int kCommandDeckCard = 8;     // [0] kind
  static constexpr int kCommandGameStart = 9;
  static constexpr int kCommandCellStep = 10;    // [0] cell
  static constexpr int kCommandTransferBegin = 13;
  static constexpr int kCommandTransferChunk = 14;  // [0]..[3], arg5: values
  static constexpr int kCommandDeckComplete = 16;

  // Rule buttons: the four switches, then next and back.
  static constexpr int kRuleNext = 4;
  static constexpr int kRuleBack = 5;
  static constexpr int kRuleButtonCount = 6;
  // Count buttons: plus of slot i at i, minus at 10 + i, then game start
  // and back.
  static constexpr int kCountMinusFirst = kCardSlotCount;
  static constexpr int kGameStart = 2 * kCardSlotCount;
  static constexpr int kMainBack = kGameStart + 1;
  static constexpr int kCountButtonCount = kMainBack + 1;
  // Values of a board transfer a follower keeps at most: 20 chunks of five.
  static constexpr int kTransferChunk = 5;
  static constexpr int kTransferListLimit = 100;

  CScene_Setting();
  ~CScene_Setting() override;
  void Update() override;
  void Draw() override;

  // True on the machine whose human plays the master seat.
  bool IsMaster() const;
  // The slots as kinds and counts.
  CardSlots Slots() const;

  // currentSeat (the base's first work integer) is the master seat, taken
  // from subState every frame; playerCount is 4.
  std::vector<int> transferList;
  int transferIndex = 0;
  CButton ruleButtons[kRuleButtonCount];
  int protagonistCounter = 0;
  CButton panelShuffleButton;
  CButton chipShuffleButton;
  CButton protagonistArrows[2];  // left, right
  CSettingCardSlot cardSlots[kCardSlotCount];
  CButton countButtons[kCountButtonCount];
  std::unique_ptr<CDialog_Setting_SelectSpellCard> cardDialog;
  std::array<BoardCell, kBoardCells> cellData{};
  CLand cells[kBoardCells];
  CWindow panels[4];  // board, protagonist, spell cards, rules
  CBand_Message waitBand;
  int cardTotal = 0;

 private:
  bool leavingAfterError_ = false;
  PlayerRecord& MyRecord();
  // The master's record while it is in this scene; null otherwise.
  const PlayerRecord* MasterRecord() const;
  void WriteCommand(int code, int arg0 = 0, int arg1 = 0);
  // A follower takes the master's step when it differs and is a state of
  // this scene.
  void FollowMasterStep();
  void StepState();

  void LayOutCells();
  void RefreshCountButtons();
  void ShowSwitchPictures();
  void RulesInput();
  void FollowRules();
  void LeaveAfterError();
  void UpdateMainPage();
  void MainInput();
  bool CellInput();
  bool ShuffleInput();
  bool ProtagonistInput();
  bool CardInput();
  void OpenCardDialog(int slot);
  void FollowMain();
  void CardChoice();
  void BeginTransfer();
  void SendTransferChunk();
  void TakeTransferChunk(const PlayerRecord& master);
  void EndTransfer();
  void DrawDeckCard();
  void FollowDeck();

  void DrawRulesPage();
  void DrawMainPage();
  void DrawProtagonistTexts();
  void DrawLoadingScreen();
};
