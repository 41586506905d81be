/*
 * Checks and applies one element-for-element exchange. PayableElements marks the elements the
 * player holds at least its rate of, ApplyExchange moves the units, and the CPU picks a payment
 * only where it would keep more than the rate.
 */
#include "application/rules/exchange.h"

std::array<bool, kElementCount> PayableElements(const PlayerStatus& player, int wanted) {
  std::array<bool, kElementCount> payable{};
  for (int e = 0; e < kElementCount; ++e) payable[e] = e != wanted && player.energy[e] >= player.EffectiveRate(e);
  return payable;
}

bool ApplyExchange(PlayerStatus& player, int paid, int amount, int wanted) {
  if (!IsElement(paid) || !IsElement(wanted) || paid == wanted) return false;
  if (amount < 0 || player.energy[paid] < amount) return false;
  player.energy[paid] -= amount;
  ++player.energy[wanted];
  return true;
}

int CpuExchangePayment(const PlayerStatus& player, int wanted) {
  int payment = -1;
  for (int e = 0; e < kElementCount; ++e) {
    if (e != wanted && player.energy[e] > player.EffectiveRate(e)) payment = e;
  }
  return payment;
}
