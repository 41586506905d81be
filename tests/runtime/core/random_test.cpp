#include "runtime/core/random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

// The 1998 reference generator, written as it was published: one word per
// call with the index kept between calls, and the 69069 seeding routine.
class ReferenceMt {
 public:
  explicit ReferenceMt(uint32_t seed) {
    for (int i = 0; i < 624; ++i) {
      mt_[i] = seed & 0xffff0000u;
      seed = 69069 * seed + 1;
      mt_[i] |= (seed & 0xffff0000u) >> 16;
      seed = 69069 * seed + 1;
    }
    mti_ = 624;
  }

  uint32_t Next() {
    static const uint32_t mag01[2] = {0x0, 0x9908b0dfu};
    uint32_t y;
    if (mti_ >= 624) {
      int kk;
      for (kk = 0; kk < 624 - 397; kk++) {
        y = (mt_[kk] & 0x80000000u) | (mt_[kk + 1] & 0x7fffffffu);
        mt_[kk] = mt_[kk + 397] ^ (y >> 1) ^ mag01[y & 0x1];
      }
      for (; kk < 623; kk++) {
        y = (mt_[kk] & 0x80000000u) | (mt_[kk + 1] & 0x7fffffffu);
        mt_[kk] = mt_[kk + (397 - 624)] ^ (y >> 1) ^ mag01[y & 0x1];
      }
      y = (mt_[623] & 0x80000000u) | (mt_[0] & 0x7fffffffu);
      mt_[623] = mt_[396] ^ (y >> 1) ^ mag01[y & 0x1];
      mti_ = 0;
    }
    y = mt_[mti_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
  }

 private:
  uint32_t mt_[624];
  int mti_;
};

TEST(Random, MatchesTheReferenceGeneratorAcrossRegenerations) {
  for (uint32_t seed : {0u, 1u, 4357u, 0xFFFFFFFFu}) {
    SeedRandom(seed);
    ReferenceMt reference(seed);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(GetRandom32(), reference.Next()) << "seed " << seed << " draw " << i;
  }
}

// Outputs of the 1998 generator for seed 0, kept as plain numbers so that a
// fault shared by the generator and the reference class above cannot hide:
// the first eight, the last of the first table, the first two of the second
// and the thousandth.
TEST(Random, SeedZeroGivesTheKnownOutputs) {
  SeedRandom(0);
  const uint32_t firstEight[] = {477480905u,  3667282373u, 2229421029u, 2807835183u,
                                 2861012660u, 1073088619u, 1216870646u, 3491468200u};
  for (uint32_t expected : firstEight) EXPECT_EQ(GetRandom32(), expected);
  for (int i = 8; i < 623; ++i) GetRandom32();
  EXPECT_EQ(GetRandom32(), 899856095u);
  EXPECT_EQ(GetRandom32(), 1355199074u);
  EXPECT_EQ(GetRandom32(), 835156042u);
  for (int i = 626; i < 999; ++i) GetRandom32();
  EXPECT_EQ(GetRandom32(), 3192690272u);
}

TEST(Random, UnseededGeneratorStartsAsIfSeededWith4357) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, never seeded
  EXPECT_EXIT(
      {
        ReferenceMt reference(4357);
        bool same = true;
        for (int i = 0; i < 700; ++i) same = same && GetRandom32() == reference.Next();
        std::exit(same ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Random, BoundedDrawsStayInRangeAndReachEveryValue) {
  SeedRandom(0);
  std::set<int> seen;
  for (int i = 0; i < 6000; ++i) {
    int v = GetRandom(5);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 5);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 6u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(GetRandom(0), 0);
}

TEST(Random, BoundedDrawIsTheHighHalfOfTheProduct) {
  SeedRandom(7);
  ReferenceMt reference(7);
  for (int i = 0; i < 100; ++i) {
    uint64_t expected = (static_cast<uint64_t>(reference.Next()) * 49) >> 32;
    ASSERT_EQ(GetRandom(48), static_cast<int>(expected));
  }
}

}  // namespace
