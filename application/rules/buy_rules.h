// What the buy dialog offers: the four purchases and the five exchanges,
// gated by the buyer's energies, buildings, rates and the deck.
#pragma once

#include <array>

#include "application/rules/player_status.h"

constexpr int kBuyClose = 0;
constexpr int kBuyBypass = 1;
constexpr int kBuyPowerSpot = 2;
constexpr int kBuyHighPowerSpot = 3;
constexpr int kBuySpellCard = 4;
constexpr int kBuyExchangeFirst = 5;  // 5..9: exchange for element choice - 5
constexpr int kBuyChoiceCount = 10;

// The cost of purchases 1..4.
const Energies& BuyCost(int choice);

// The buttons left enabled: close always; each purchase while affordable
// and allowed; an exchange for element i while some other element j holds
// at least its rate.
std::array<bool, kBuyChoiceCount> BuyButtonsEnabled(const PlayerStatus& player, bool deckEmpty);

bool CanAffordPowerSpot(const PlayerStatus& player);
