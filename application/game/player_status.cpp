/*
 * Sums, tests and spends one player's energies and points. PointTotal counts each high power spot
 * double. EffectiveRate is the lower of the element's rate and the general rate. Pay subtracts
 * without checking, leaving CanPay as the test. LoseAll empties one element into the lost total
 * and returns the amount.
 */
#include "application/game/player_status.h"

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
    if (energy[e] < cost[e]) return false;
  }
  return true;
}

void PlayerStatus::Pay(const Energies& cost) {
  for (int e = 0; e < kElementCount; ++e) energy[e] -= cost[e];
}

int PlayerStatus::LoseAll(int element) {
  const int amount = energy[element];
  lostTotal += amount;
  energy[element] = 0;
  return amount;
}
