// CScene_DiceTest: the game itself (scene id 4). It owns the turn state
// machine (GameSession) and everything drawn around it: the board pieces,
// the status panels, the dialogs through which a human on this machine
// answers, the cut-ins, energy tokens and effects, the message window with
// the text of the phase, the turn band and the result screens. The set-up
// comes from GameSetup and SpellCardDeck, the seats from the network-play
// globals; a network game needs nothing more than those.
#pragma once

#include <array>

#include "application/framework/button.h"
#include "application/framework/scene.h"
#include "application/framework/window.h"
#include "application/scenes/board_pieces.h"
#include "application/scenes/dialog_trade.h"
#include "application/scenes/dialogs.h"
#include "application/rules/game_session.h"
#include "application/rules/human_input.h"
#include "application/scenes/fortune_effects.h"
#include "application/scenes/manual_effect.h"

class CScene_DiceTest : public CScene, public HumanInput {
 public:
  // A game from the front end's set-up.
  CScene_DiceTest();
  // A game from a given set-up (tests and drivers).
  explicit CScene_DiceTest(const GameRulesSetup& setup);
  ~CScene_DiceTest() override;

  void Update() override;
  void Draw() override;

  // HumanInput: the mouse and the dialogs of this machine's player.
  bool BoardClick(int& x, int& y) override;
  bool Proceed() override;
  int ActionChoice(int stage, bool skillUsable) override;
  bool OpenHand() override;
  int HandChoice(const std::vector<int>& hand) override;
  int BuyChoice(const std::array<bool, 10>& enabled) override;
  int ExchangePayment(const std::array<bool, kElementCount>& payable, int wanted) override;
  int DiscardChoice(int seat, int toThrow) override;
  int VictimChoice(const std::array<bool, kSeatCount>& enabled) override;
  int ElementChoice(const std::array<bool, kElementCount>& enabled, int count) override;
  bool DiceChoice(int& face1, int& face2) override;
  int TradeStep(TradeOffer& offer, const std::array<bool, kSeatCount>& wishing) override;
  bool TradeWish(const TradeOffer& view, bool offered) override;

  GameSession session;
  // The band across the screen (the set-up's, then each of my turns').
  const CBand_Message& band() const { return band_; }
  // Shown and taken only after the communication error: leads to the mode
  // select.
  CButton backButton;

 private:
  void Build(const GameRulesSetup& setup);
  // Opens a dialog the first time the session asks for it in a phase.
  bool Opening(int dialog);
  void Closed() { dialogPhase_ = -1; }
  void PlayRequests();
  void LeaveAfterError();
  void UpdateMessageWindow();
  void DrawBoard();
  void DrawEffects();
  void DrawPhaseDialog();
  void DrawResult();
  bool ClickNow() const;

  CDialog_Action actionDialog_;
  CDialog_Buy buyDialog_;
  CDialog_SelectDice selectDiceDialog_;
  CDialog_SelectResource selectResourceDialog_;
  CDialog_SelectPlayer selectPlayerDialog_;
  CDialog_DiscardResource discardDialog_;
  CDialog_BuyResource exchangeDialog_;
  CDialog_TradeResource tradeDialog_;
  CDialog_TradeResourceClient tradeClientDialog_;

  std::array<CLand, kCellCount> cells_;
  std::array<CHouse, kCornerCount> corners_;
  std::array<CRoad, kEdgeCount> edges_;
  std::array<CPort, kPortCount> ports_;
  CWindow_Message messageWindow_;
  CBand_Message band_;
  CButton spellCardButton_;
  CButton closeButton_;
  CEffect_Manual magicCircle_;
  CFortunePaper fortunePaper_;
  CEffect_Fortune_Extreme_Good fortuneGreatGood_;
  CEffect_Fortune_Good fortuneGood_;
  CEffect_Fortune_Bad fortuneBad_;
  CEffect_Fortune_Extreme_Bad fortuneGreatBad_;
  // The four outcomes by fortune (0 great good .. 3 great bad).
  std::array<CEffect_Fortune*, 4> fortuneEffects_ = {&fortuneGreatGood_, &fortuneGood_, &fortuneBad_,
                                                     &fortuneGreatBad_};
  int spriteFrame_ = 0;
  float spriteFrameTime_ = 3.0f;
  int spriteX_ = 1124;
  int spriteY_ = 700;
  int backgroundChoice_ = 1;
  int dialogPhase_ = -1;
  int dialogKind_ = -1;
  int fadeStarted_ = 0;
  bool leavingAfterError_ = false;
};
