/*
 * One seat's bookkeeping: the totals of energy and points, payment against costs, losses, and the
 * card hand, which keeps its order and slides towards its resting places frame by frame.
 */
#include "application/rules/player_status.h"

#include <algorithm>

int PlayerStatus::EnergyTotal() const {
  int total = 0;
  for (int e : energy) total += e;
  return total;
}

int PlayerStatus::PointTotal() const {
  return powerSpots + 2 * highPowerSpots + victoryPoints + specialCardPoints + longestBypassPoints;
}

int PlayerStatus::EffectiveRate(int element) const { return std::min(rates[element], generalRate); }

bool PlayerStatus::CanPay(const Energies& cost) const {
  for (int e = 0; e < kElementCount; ++e) {
    // Each element must be covered on its own; a surplus in one never makes up another.
    if (energy[e] < cost[e]) return false;
  }
  return true;
}

void PlayerStatus::Pay(const Energies& cost) {
  // Pay does no test of its own; call CanPay first, or energies can go negative.
  for (int e = 0; e < kElementCount; ++e) energy[e] -= cost[e];
}

int PlayerStatus::LoseAll(int element) {
  const int amount = energy[element];
  lostTotal += amount;
  energy[element] = 0;
  return amount;
}

void PlayerStatus::GainCard(int kind) { hand.push_back(MakeSpellCard(kind)); }

bool PlayerStatus::RemoveCard(int kind) {
  for (auto card = hand.begin(); card != hand.end(); ++card) {
    if (card->cardKind == kind) {
      // Returning straight after erase keeps the invalidated iterator from being used; only the
      // first card of the kind goes.
      hand.erase(card);
      return true;
    }
  }
  return false;
}

std::vector<int> PlayerStatus::HandKinds() const {
  std::vector<int> kinds;
  for (const CSpellCard& card : hand) kinds.push_back(card.cardKind);
  return kinds;
}

void PlayerStatus::UpdateHand(bool cardsUsable) {
  int k = 0;
  for (CSpellCard& card : hand) {
    card.enabled = cardsUsable ? 1 : 0;
    card.Update();
    // Later cards slide slower; a long hand's last cards still move.
    const int rest = kHandX + kHandSpacing * k;
    const int step = std::max(1, kHandSlide - kHandSlideFalloff * k);
    if (card.x > rest) card.x = std::max(rest, card.x - step);
    ++k;
  }
}

void PlayerStatus::DisableHand() {
  for (CSpellCard& card : hand) card.enabled = 0;
}

void PlayerStatus::HideHand() {
  for (CSpellCard& card : hand) card.x = kHandOffScreenX;
}
