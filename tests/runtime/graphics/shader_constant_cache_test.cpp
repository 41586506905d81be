/*
 * Tests the shader constant cache. Numbered sets each write constant ranges into their own tables,
 * and a mask chooses which sets are active. For every register, the highest active set that wrote
 * it owns the value copied into the merged table. Resetting a range hands those registers back to
 * the next lower active writer. The range list helpers keep sorted intervals, joining touching
 * ones and splitting on removal.
 */
#include "runtime/graphics/shader_constant_cache.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Registers in the merged table are 16 bytes, four floats each; this returns the first float of
// register reg.
float MergedPixelFloat(int reg) {
  float v;
  std::memcpy(&v, GetShaderConstantCache()->merged[kShaderConstantPixelFloat].data + reg * 16, sizeof(v));
  return v;
}

TEST(ShaderConstantCache, HighestActiveSetOwnsAndResetGivesBack) {
  InitShaderConstantCache();
  ShaderConstantCache* cache = GetShaderConstantCache();
  // Mask 3 makes sets 0 and 1 active.
  ApplyShaderConstantSetMask(cache, 3);
  const float drawing[4] = {1, 2, 3, 4};
  const float filter[4] = {9, 9, 9, 9};
  const float later[4] = {5, 6, 7, 8};
  SetShaderConstantRange(cache, kShaderConstantPixelFloat, 0, 0, drawing, 1, 1);
  EXPECT_EQ(MergedPixelFloat(0), 1.0f);
  SetShaderConstantRange(cache, kShaderConstantPixelFloat, 1, 0, filter, 1, 0);
  EXPECT_EQ(MergedPixelFloat(0), 9.0f);
  // Set 0 writes under set 1: its table changes, the device keeps set 1's.
  SetShaderConstantRange(cache, kShaderConstantPixelFloat, 0, 0, later, 1, 1);
  EXPECT_EQ(MergedPixelFloat(0), 9.0f);
  EXPECT_EQ(cache->owner[kShaderConstantPixelFloat][0], 1);
  ResetShaderConstantRange(cache, kShaderConstantPixelFloat, 1, 0, 1);
  EXPECT_EQ(cache->owner[kShaderConstantPixelFloat][0], 0);
  EXPECT_EQ(MergedPixelFloat(0), 5.0f);
}

TEST(ShaderConstantCache, MaskChangeMovesOwnershipOfKeptRanges) {
  InitShaderConstantCache();
  ShaderConstantCache* cache = GetShaderConstantCache();
  const float a[8] = {1, 1, 1, 1, 2, 2, 2, 2};
  const float b[4] = {7, 7, 7, 7};
  SetShaderConstantRange(cache, kShaderConstantPixelFloat, 0, 3, a, 2, 1);
  SetShaderConstantRange(cache, kShaderConstantPixelFloat, 2, 4, b, 1, 1);
  // Set 0 wrote registers 3 and 4 and set 2 wrote register 4, but with no set active nothing
  // reaches the merged table.
  EXPECT_EQ(MergedPixelFloat(3), 0.0f);  // no set active yet
  ApplyShaderConstantSetMask(cache, 1);
  EXPECT_EQ(MergedPixelFloat(4), 2.0f);
  // Mask 5 adds set 2, which takes register 4 from set 0. Register 3 has no writer above set 0 and
  // stays at 1.
  ApplyShaderConstantSetMask(cache, 5);
  EXPECT_EQ(MergedPixelFloat(3), 1.0f);
  EXPECT_EQ(MergedPixelFloat(4), 7.0f);
  // Dropping set 2 gives register 4 back to set 0's value of 2.
  ApplyShaderConstantSetMask(cache, 1);
  EXPECT_EQ(MergedPixelFloat(4), 2.0f);
}

TEST(ShaderConstantCache, RangeListsMergeAndSplit) {
  ShaderConstantRangeList list = {};
  ShaderConstantRangeListInsert(&list, 0, 4);
  ShaderConstantRangeListInsert(&list, 8, 12);
  ASSERT_EQ(list.count, 2);
  // The range 4-8 touches both neighbours and joins them into 0-12.
  ShaderConstantRangeListInsert(&list, 4, 8);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.ranges[0].start, 0);
  EXPECT_EQ(list.ranges[0].end, 12);
  ShaderConstantRangeListRemove(&list, 5, 7);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.ranges[0].end, 5);
  EXPECT_EQ(list.ranges[1].start, 7);
  ShaderConstantRangeListInsert(&list, 20, 22);
  // The range 2-21 covers 7-12 and overlaps 20-22, so everything joins into 0-22.
  ShaderConstantRangeListInsert(&list, 2, 21);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.ranges[0].end, 22);
}

}  // namespace
