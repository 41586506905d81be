/*
 * Picks the next placer of the two opening passes and the next seat of play.
 */
#include "application/rules/turn_order.h"

SetupStep NextSetupPlacer(int current, int firstSeat, bool reverse, int playerCount) {
  SetupStep step;
  if (!reverse) {
    const int next = (current + 1) % playerCount;
    // With 4 seats and first seat 0, the placers go 0, 1, 2, 3, 3, 2, 1, 0, and then the setup is
    // done.
    if (next == firstSeat) {
      step.seat = current;  // the last seat places again, beginning the second pass
      step.reverse = true;
    } else {
      step.seat = next;
    }
    return step;
  }
  if (current == firstSeat) {
    step.seat = firstSeat;
    step.setupDone = true;
    return step;
  }
  step.seat = (current + playerCount - 1) % playerCount;
  step.reverse = true;
  return step;
}

int NextTurnSeat(int current, bool reverse, int playerCount) {
  if (!reverse) return current + 1 >= playerCount ? 0 : current + 1;
  return current - 1 < 0 ? playerCount - 1 : current - 1;
}
