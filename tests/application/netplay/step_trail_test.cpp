// A seat's trail of sync steps: each step once per run of records, with the
// number of records in the run, the latest steps kept when it is full.
#include <gtest/gtest.h>

#include <vector>

#include "application/netplay/player_record.h"

namespace {

std::vector<std::pair<int, int>> Steps(const StepTrail& trail) {
  std::vector<std::pair<int, int>> steps;
  for (int i = 0; i < trail.size(); ++i) steps.emplace_back(trail[i], trail.Records(i));
  return steps;
}

TEST(StepTrailTest, KeepsEachRunOfRecordsAsOneStepWithItsCount) {
  StepTrail trail;
  for (uint8_t step : {29, 29, 29, 30, 29, 30, 30}) trail.Add(step);
  EXPECT_EQ(Steps(trail), (std::vector<std::pair<int, int>>{{29, 3}, {30, 1}, {29, 1}, {30, 2}}));
  EXPECT_TRUE(trail.Has(29));
  EXPECT_FALSE(trail.Has(31));
  trail.reset();
  EXPECT_FALSE(trail.any());
  trail.Add(8);
  EXPECT_EQ(Steps(trail), (std::vector<std::pair<int, int>>{{8, 1}}));
}

TEST(StepTrailTest, ACountStopsAt255AndAFullTrailDropsItsOldestSteps) {
  StepTrail trail;
  for (int i = 0; i < 300; ++i) trail.Add(5);
  EXPECT_EQ(Steps(trail), (std::vector<std::pair<int, int>>{{5, 255}}));
  for (int i = 0; i < StepTrail::kCapacity; ++i) {
    trail.Add(static_cast<uint8_t>(10 + i));
    trail.Add(static_cast<uint8_t>(10 + i));
  }
  ASSERT_EQ(trail.size(), StepTrail::kCapacity);
  EXPECT_EQ(trail[0], 10);
  EXPECT_EQ(trail.Records(0), 2);
  EXPECT_EQ(trail[StepTrail::kCapacity - 1], 10 + StepTrail::kCapacity - 1);
  EXPECT_EQ(trail.Records(StepTrail::kCapacity - 1), 2);
}

}  // namespace
