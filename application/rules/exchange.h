// Exchange at rates: the player pays the rate of one element (4, 3 with a
// general port, 2 with that element's port) for one unit of the element
// wanted. The element wanted is never paid with.
#pragma once

#include <array>

#include "application/rules/player_status.h"

// The elements the player can pay with for the wanted one.
std::array<bool, kElementCount> PayableElements(const PlayerStatus& player, int wanted);

// Pays `amount` of `paid` and receives one `wanted`; only elements 0..4 are
// touched. Returns false (and changes nothing) when the payment cannot be
// made.
bool ApplyExchange(PlayerStatus& player, int paid, int amount, int wanted);

// The CPU's exchange: the last element in order whose energy exceeds its
// rate and is not the one wanted, or -1.
int CpuExchangePayment(const PlayerStatus& player, int wanted);
