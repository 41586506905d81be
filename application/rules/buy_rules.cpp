/*
 * Gives the buy dialog the costs of its purchases and which of its ten buttons may be pressed,
 * from the buyer's status and whether the deck is empty.
 */
#include "application/rules/buy_rules.h"

const Energies& BuyCost(int choice) {
  static const Energies kNothing{};
  switch (choice) {
    case kBuyBypass:
      return kCostBypass;
    case kBuyPowerSpot:
      return kCostPowerSpot;
    case kBuyHighPowerSpot:
      return kCostHighPowerSpot;
    case kBuySpellCard:
      return kCostSpellCard;
    // Close, the exchanges and any other choice cost nothing; each reference is to a static
    // object, so it stays valid.
    default:
      return kNothing;
  }
}

bool CanAffordPowerSpot(const PlayerStatus& player) {
  return player.powerSpots < kMaxPowerSpots && player.CanPay(kCostPowerSpot);
}

std::array<bool, kBuyChoiceCount> BuyButtonsEnabled(const PlayerStatus& player, bool deckEmpty) {
  std::array<bool, kBuyChoiceCount> enabled;
  // Filling with true leaves close enabled; every other index is overwritten below.
  enabled.fill(true);
  enabled[kBuyBypass] = player.CanPay(kCostBypass);
  enabled[kBuyPowerSpot] = CanAffordPowerSpot(player);
  enabled[kBuyHighPowerSpot] =
      player.powerSpots >= 1 && player.highPowerSpots < kMaxHighPowerSpots && player.CanPay(kCostHighPowerSpot);
  enabled[kBuySpellCard] = !deckEmpty && player.CanPay(kCostSpellCard);
  for (int wanted = 0; wanted < kElementCount; ++wanted) {
    bool payable = false;
    for (int j = 0; j < kElementCount; ++j) {
      // The wanted element enters the test only by being excluded as a payment.
      if (j != wanted && player.energy[j] >= player.EffectiveRate(j)) payable = true;
    }
    enabled[kBuyExchangeFirst + wanted] = payable;
  }
  return enabled;
}
