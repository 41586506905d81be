/*
 * Keeps the offer edited in the trade dialogs, mirrors the trader's buttons onto the client's
 * view, and finally moves the energy between the two players.
 */
#include "application/rules/trade.h"

std::array<bool, kTradeArrowCount> TradeOffer::ArrowsEnabled(const PlayerStatus& trader) const {
  std::array<bool, kTradeArrowCount> enabled;
  enabled.fill(true);
  for (int e = 0; e < kElementCount; ++e) {
    if (receive[e] <= 0) {
      enabled[kTradeLowerReceive + e] = false;
    } else if (receive[e] >= kTradeMaxReceive) {
      enabled[kTradeRaiseReceive + e] = false;
    }
    if (pay[e] <= 0) enabled[kTradeLowerPay + e] = false;
    // A trader cannot raise a payment beyond what he holds of the element.
    if (pay[e] >= trader.energy[e]) enabled[kTradeRaisePay + e] = false;
  }
  return enabled;
}

bool TradeOffer::PressArrow(int button, const PlayerStatus& trader) {
  if (button < 0 || button >= kTradeArrowCount || !ArrowsEnabled(trader)[button]) return false;
  const int e = button % kElementCount;
  // The button's group of five picks the field and the direction: button 17 falls in group 3,
  // raise pay, for element 2.
  switch (button / kElementCount) {
    case 0:
      --receive[e];
      break;
    case 1:
      ++receive[e];
      break;
    case 2:
      --pay[e];
      break;
    default:
      ++pay[e];
      break;
  }
  return true;
}

bool TradeOffer::CanOffer() const {
  for (int amount : pay) {
    if (amount > 0) return true;
  }
  return false;
}

int MirrorTradeButton(TradeOffer& view, int button) {
  if (button >= 0 && button < kTradeArrowCount) {
    const int e = button % kElementCount;
    // The trader's receive arrows move what the client pays, and the other way.
    int& amount = button < kTradeLowerPay ? view.pay[e] : view.receive[e];
    const bool raise = (button / kElementCount) % 2 == 1;
    amount += raise ? 1 : -1;
    return 0;
  }
  if (button == kTradeOffer) return 2;
  if (button == kTradeBack) return 1;
  return 0;
}

bool ClientCanAccept(const PlayerStatus& client, const TradeOffer& view) {
  for (int e = 0; e < kElementCount; ++e) {
    if (client.energy[e] < view.pay[e]) return false;
  }
  return true;
}

bool ApplyTrade(PlayerStatus& trader, PlayerStatus& partner, const TradeOffer& offer) {
  for (int e = 0; e < kElementCount; ++e) {
    // Every element is checked before anything changes, so a refused trade leaves both players as
    // they were.
    if (offer.pay[e] < 0 || offer.receive[e] < 0) return false;
    if (trader.energy[e] < offer.pay[e] || partner.energy[e] < offer.receive[e]) return false;
  }
  for (int e = 0; e < kElementCount; ++e) {
    // Energy only moves between the two players; gainedTotal and lostTotal stay as they are.
    trader.energy[e] += offer.receive[e] - offer.pay[e];
    partner.energy[e] += offer.pay[e] - offer.receive[e];
  }
  return true;
}
