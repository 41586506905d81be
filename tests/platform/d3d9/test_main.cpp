// The drawing tests run Mesa's software rasteriser without its worker
// threads, also when started by hand: the tests' small pictures gain nothing
// from them. A value set from outside wins.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("LP_NUM_THREADS", "0", 0);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
