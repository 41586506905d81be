// The trade dialogs: CDialog_TradeResource, in which the trading player
// sets what he receives and pays, offers it and picks a partner among the
// seats that wish to trade, and CDialog_TradeResourceClient, in which every
// other player sees the offer from his side and may wish to trade. Both
// close by themselves after 30 seconds.
#pragma once

#include <array>

#include "application/framework/button.h"
#include "application/framework/scene.h"
#include "application/rules/player_status.h"
#include "application/rules/trade.h"

class CDialog_TradeResource : public CScene {
 public:
  CDialog_TradeResource() { Init(); }
  void Init() override;
  void Update() override;
  void Draw() override;

  // Set by the game scene before each Update.
  const PlayerStatus* status = nullptr;
  TradeOffer* offer = nullptr;
  std::array<bool, kSeatCount> partnersWishing{};
  std::array<int, kSeatCount> characters{};

  int resultId = -1;
  int countdown = kTradeFrames;
  CButton buttons[kTradeButtonCount];
  CWindow tradeWindow;
};

class CDialog_TradeResourceClient : public CScene {
 public:
  CDialog_TradeResourceClient() { Init(); }
  void Init() override;
  void Update() override;
  void Draw() override;

  const PlayerStatus* status = nullptr;
  TradeOffer view;     // what this player would receive and give
  bool offered = false;
  int resultId = -1;
  int countdown = kTradeFrames;
  // Of the trader's buttons only the twenty arrows (shown, never enabled)
  // and the trade button (at the offer's index) are used here.
  CButton buttons[kTradeButtonCount];
  CWindow tradeWindow;
};
