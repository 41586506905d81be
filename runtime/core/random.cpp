/*
 * Keeps one process-wide generator whose state is regenerated and tempered a whole table at a
 * time. GetRandom32 reads that table, refilling it when it is used up and seeding with
 * kDefaultSeed if SeedRandom was never called.
 */
#include "runtime/core/random.h"

namespace {

constexpr int kStateWords = 624;
constexpr int kShiftWords = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr uint32_t kDefaultSeed = 4357;

struct RandomState {
  uint32_t state[kStateWords];
  uint32_t output[kStateWords];
  // Starts past the end, so the first draw triggers seeding or generation.
  int index = kStateWords;
  bool seeded = false;
};

RandomState gRandom;

// Regenerates the whole state and tempers it into the output table at once,
// so that drawing a number is a table read.
void GenerateRandom() {
  uint32_t* mt = gRandom.state;
  for (int k = 0; k < kStateWords; ++k) {
    // The modulo wraps the neighbour and shifted indices past the last word.
    uint32_t y = (mt[k] & kUpperMask) | (mt[(k + 1) % kStateWords] & kLowerMask);
    mt[k] = mt[(k + kShiftWords) % kStateWords] ^ (y >> 1) ^ ((y & 1) ? kMatrixA : 0);
  }
  for (int k = 0; k < kStateWords; ++k) {
    uint32_t y = mt[k];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    gRandom.output[k] = y;
  }
  gRandom.index = 0;
}

void InitRandomState(uint32_t seed) {
  for (int k = 0; k < kStateWords; ++k) {
    uint32_t word = seed & 0xFFFF0000u;
    // Each state word takes its high 16 bits from the current seed and its low 16 bits from the
    // next step.
    seed = seed * 69069u + 1;
    word |= seed >> 16;
    seed = seed * 69069u + 1;
    gRandom.state[k] = word;
  }
  gRandom.seeded = true;
  GenerateRandom();
}

}  // namespace

int SeedRandom(uint32_t seed) {
  InitRandomState(seed);
  return 0;
}

uint32_t GetRandom32() {
  if (gRandom.index >= kStateWords) {
    if (!gRandom.seeded) {
      InitRandomState(kDefaultSeed);
    } else {
      GenerateRandom();
    }
  }
  return gRandom.output[gRandom.index++];
}

int GetRandom(int32_t max) {
  // The draw times max + 1, shifted down 32 bits, lands in 0..max: max 9 multiplies by 10 and
  // gives 0..9. max -1 multiplies by 2^32 and returns the raw draw.
  uint64_t product = static_cast<uint64_t>(GetRandom32()) * (static_cast<uint64_t>(static_cast<uint32_t>(max)) + 1);
  return static_cast<int>(static_cast<uint32_t>(product >> 32));
}
