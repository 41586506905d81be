#include "platform/dsound/audio_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// A source that counts the times the device mixed it.
class CountingSource final : public AudioSource {
 public:
  void Render(float*, int) override { renders.fetch_add(1); }
  std::atomic<int> renders{0};
};

// Lets go of the output from a static destructor, the way a sound object
// still open at exit does. Being constructed at program start, before the
// output's own state, it is destroyed after that state: the device must go
// on mixing, and the release must work, even then.
struct HeldAtExit {
  ~HeldAtExit() {
    if (!armed) return;
    const int before = source.renders.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (source.renders.load() < before + 3 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    AudioOutputRemoveSource(&source);
    AudioOutputRelease();
  }
  CountingSource source;
  bool armed = false;
};

HeldAtExit gHeldAtExit;

TEST(AudioOutputTest, ASourceStillPlayingAtExitIsMixedAndReleasedSafely) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!AudioOutputAcquire()) std::_Exit(2);
        AudioOutputAddSource(&gHeldAtExit.source);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (gHeldAtExit.source.renders.load() == 0 && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        gHeldAtExit.armed = true;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
