// A trade between the current player and one other: the trading player
// sets what he receives (0..9 of each element) and what he pays (0 up to
// what he holds); other players who can afford it wish to trade, and the
// trading player picks one. The dialogs of both sides keep an offer; the
// client's view is the mirror image (what the trader pays, it receives).
#pragma once

#include <array>

#include "application/rules/player_status.h"

constexpr int kTradeMaxReceive = 9;
constexpr int kTradeFrames = 1800;

// Button indices of the trade dialogs, which also travel in the trade
// commands: arrows 0..19, close 20, offer 21, partners 32..35, back 36.
constexpr int kTradeLowerReceive = 0;
constexpr int kTradeRaiseReceive = 5;
constexpr int kTradeLowerPay = 10;
constexpr int kTradeRaisePay = 15;
constexpr int kTradeArrowCount = 20;
constexpr int kTradeClose = 20;
constexpr int kTradeOffer = 21;
constexpr int kTradePartnerFirst = 32;
constexpr int kTradeBack = 36;
constexpr int kTradeButtonCount = 37;

struct TradeOffer {
  Energies receive{};
  Energies pay{};

  // Which of the twenty arrows may be pressed for the trader.
  std::array<bool, kTradeArrowCount> ArrowsEnabled(const PlayerStatus& trader) const;
  // Applies one arrow of the trader's dialog; a disabled arrow does nothing.
  bool PressArrow(int button, const PlayerStatus& trader);
  // An offer needs something paid.
  bool CanOffer() const;
};

// The client's mirror of one pressed button of the trader's dialog, on the
// client's own view (receive = the trader's pay). Indices outside the
// arrows change nothing; the return tells the client's state change: 2 for
// the offer, 1 for back, 0 otherwise.
int MirrorTradeButton(TradeOffer& clientView, int button);

// Whether a client can accept: it holds, per element, what it would give.
bool ClientCanAccept(const PlayerStatus& client, const TradeOffer& clientView);

// Applies the trader's offer between the two players. Refuses (changing
// nothing) when either side cannot pay its part.
bool ApplyTrade(PlayerStatus& trader, PlayerStatus& partner, const TradeOffer& offer);
