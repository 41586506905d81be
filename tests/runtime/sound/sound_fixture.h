// Sound started on the manual audio clock: the device plays only the frames
// a test advances it by, so cursor and refill logic are exact. One logical
// processor, so no stream thread runs and a test refills streams itself.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/dsound/audio_output.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/timer.h"
#include "runtime/file/file_api.h"
#include "runtime/sound/acm_library.h"
#include "runtime/sound/sound_api.h"
#include "runtime/sound/sound_device.h"
#include "runtime/sound/sound_handle.h"
#include "tests/support/runtime_log.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/sound_data.h"

namespace sound_test {

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override { StartSound(1); }
  void TearDown() override { EndSound(); }

  // Everything sound needs, without starting sound itself.
  void Prepare() {
    PlatformAudioSetManualClock(true);
    // Temporary files (the sequencer's MIDI copies) stay in this test's own
    // directory, out of the way of test programs running side by side.
    const char* tmp = std::getenv("TMPDIR");
    hadTmpDir_ = tmp != nullptr;
    if (hadTmpDir_) savedTmpDir_ = tmp;
    std::filesystem::create_directories(TempDirectory());
    setenv("TMPDIR", TempDirectory().c_str(), 1);
    StartLogIn(scratch_);
    ASSERT_EQ(DllFunctionTable.CoInitializeExFunc(nullptr, COINIT_MULTITHREADED), S_OK);
    comStarted_ = true;
    blocks_ = MemLiveBlockCount();
    LoadAcmLibrary();
    SetFileAccessFunctions(nullptr);
  }

  void StartSound(int processors) {
    Prepare();
    SystemInfo.logicalProcessors = processors;
    ASSERT_EQ(InitializeDirectSound(), 0);
    started_ = true;
  }

  void EndSound() {
    if (started_) {
      EXPECT_EQ(TerminateDirectSound(), 0);
    }
    // Every block of runtime memory that sound took is back.
    if (comStarted_) {
      EXPECT_EQ(MemLiveBlockCount(), blocks_);
    }
    started_ = false;
    FreeAcmLibrary();
    if (comStarted_) DllFunctionTable.CoUninitializeFunc();
    comStarted_ = false;
    PlatformAudioSetManualClock(false);
    if (hadTmpDir_) {
      setenv("TMPDIR", savedTmpDir_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

  std::filesystem::path TempDirectory() const { return scratch_.path() / "temp"; }

  // Writes a file into the scratch directory; its path as the runtime names it.
  std::string Put(const std::string& name, const Bytes& bytes) {
    std::ofstream out(scratch_.path() / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return scratch_.DosPath() + "\\" + name;
  }

  // The mix of the next `frames` frames, left channel, as 16-bit values.
  static std::vector<int> Play(int frames) {
    std::vector<float> mixed;
    PlatformAudioAdvance(frames, &mixed);
    std::vector<int> left(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) left[static_cast<size_t>(i)] = static_cast<int>(std::lround(mixed[2 * i] * 32768));
    return left;
  }

  std::string Log() const { return scratch_.ReadLog(); }

  ScratchDirectory scratch_;
  bool started_ = false;
  bool hadTmpDir_ = false;
  std::string savedTmpDir_;
  bool comStarted_ = false;
  int64_t blocks_ = 0;
};

// Stereo 16-bit frames at 44.1 kHz whose left sample counts up from `first`
// (so that every frame heard can be told apart) and whose right is 0.
inline std::vector<int16_t> Counting(int frames, int first) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 0);
  for (int i = 0; i < frames; ++i) out[static_cast<size_t>(i) * 2] = static_cast<int16_t>(first + i);
  return out;
}

inline SOUNDHANDLEDATA* Record(int handle) { return GetSoundData(handle); }

}  // namespace sound_test
