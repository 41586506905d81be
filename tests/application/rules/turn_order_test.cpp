/*
 * Tests seat order among four seats: set-up placement runs forward from the first seat and then
 * back, and a turn passes to the next or previous seat, wrapping at either end.
 */
#include "application/rules/turn_order.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Placers(int firstSeat) {
  std::vector<int> order = {firstSeat};
  SetupStep step{firstSeat, false, false};
  // Each step feeds the previous seat and direction back in until setupDone, which must land on
  // the first seat; the guard of 20 steps ends a run that never finishes.
  for (int guard = 0; guard < 20; ++guard) {
    step = NextSetupPlacer(step.seat, firstSeat, step.reverse, 4);
    if (step.setupDone) {
      EXPECT_EQ(step.seat, firstSeat);
      return order;
    }
    order.push_back(step.seat);
  }
  ADD_FAILURE() << "set-up never ended";
  return order;
}

TEST(TurnOrderTest, EverySeatPlacesTwiceTheLastTwiceInARowTheFirstLast) {
  const std::vector<std::vector<int>> expected = {
      {0, 1, 2, 3, 3, 2, 1, 0}, {1, 2, 3, 0, 0, 3, 2, 1}, {2, 3, 0, 1, 1, 0, 3, 2}, {3, 0, 1, 2, 2, 1, 0, 3}};
  for (int first = 0; first < 4; ++first) EXPECT_EQ(Placers(first), expected[first]) << first;
}

TEST(TurnOrderTest, TurnPassesForwardAndBackwardWithWrap) {
  EXPECT_EQ(NextTurnSeat(2, false, 4), 3);
  EXPECT_EQ(NextTurnSeat(3, false, 4), 0);
  EXPECT_EQ(NextTurnSeat(0, true, 4), 3);
  // Going backward from seat 0 wraps to seat 3.
  EXPECT_EQ(NextTurnSeat(2, true, 4), 1);
}

}  // namespace
