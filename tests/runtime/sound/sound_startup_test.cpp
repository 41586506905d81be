/*
 * Starts and ends the runtime twice, once with a working audio output and once with the output
 * made to fail on open, and checks the sound calls and the log each time. Both tests write a short
 * MP3 tone into the fixture's scratch directory and hand its DOS-style path to the runtime. Each
 * test sets a platform audio switch before LibraryInit and clears it again before it returns.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/dsound/audio_output.h"
#include "runtime/core/text_encoding.h"
#include "runtime/sound/sound_api.h"
#include "runtime/sound/sound_device.h"
#include "tests/support/mp3_encode.h"
#include "tests/support/runtime_fixture.h"

namespace {

class SoundStartupTest : public RuntimeTest {};

TEST_F(SoundStartupTest, TheRuntimeStartsSoundAndEndsIt) {
  PlatformAudioSetManualClock(true);
  SetAlwaysRunFlag(1);
  ASSERT_EQ(LibraryInit(), 0);
  EXPECT_EQ(IsSoundInitialized(), 1);
  std::vector<uint8_t> mp3 = EncodeMp3(SineTone(22050, 2, 440, 44100), 22050, 2, 64);
  std::ofstream(directory_.path() / "bgm.mp3", std::ios::binary)
      .write(reinterpret_cast<const char*>(mp3.data()), static_cast<std::streamsize>(mp3.size()));
  std::string path = directory_.DosPath() + "\\bgm.mp3";
  ASSERT_EQ(PlayMusic(path.c_str(), 3), 0);
  // CheckMusic gives 1 while the music plays; after LibraryEnd the same call gives 0, so ending
  // the runtime also stops the music.
  EXPECT_EQ(CheckMusic(), 1);
  EXPECT_EQ(ProcessMessage(), 0);
  EXPECT_EQ(LibraryEnd(), 0);
  EXPECT_EQ(IsSoundInitialized(), 0);
  EXPECT_EQ(CheckMusic(), 0);
  EXPECT_TRUE(Logged(SJIS("DirectSound の初期化は正常に終了しました")));
  EXPECT_TRUE(Logged(SJIS("DirectSound の終了処理は正常に終了しました")));
  EXPECT_FALSE(Logged(SJIS("サウンドデバイスが使えないため")));
  PlatformAudioSetManualClock(false);
}

// No sound card is an ordinary machine: the runtime starts, pumps and ends
// without sound, and the game's sound calls only report failure.
TEST_F(SoundStartupTest, WithoutAnAudioDeviceTheRuntimeRunsSilent) {
  // Set before LibraryInit so that the device open fails during startup, and LibraryInit must
  // still return 0.
  PlatformAudioSetOpenFailure(true);
  SetAlwaysRunFlag(1);
  ASSERT_EQ(LibraryInit(), 0);
  EXPECT_EQ(IsSoundInitialized(), 0);
  std::vector<uint8_t> mp3 = EncodeMp3(SineTone(22050, 2, 440, 44100), 22050, 2, 64);
  std::ofstream(directory_.path() / "bgm.mp3", std::ios::binary)
      .write(reinterpret_cast<const char*>(mp3.data()), static_cast<std::streamsize>(mp3.size()));
  std::string path = directory_.DosPath() + "\\bgm.mp3";
  EXPECT_EQ(LoadSoundMem(path.c_str(), 3, -1), -1);
  EXPECT_EQ(PlayMusic(path.c_str(), 3), -1);
  EXPECT_EQ(CheckMusic(), 0);
  EXPECT_EQ(SetVolumeMusic(10), -1);
  EXPECT_EQ(ProcessMessage(), 0);
  EXPECT_EQ(ProcessMessage(), 0);
  EXPECT_EQ(LibraryEnd(), 0);
  // Cleared before the log assertions, because a failed ASSERT returns from the test and would
  // leave the failure switch set.
  PlatformAudioSetOpenFailure(false);
  EXPECT_FALSE(Logged(SJIS("DirectSound の初期化は正常に終了しました")));
  const std::string log = Log();
  const std::string silent = SJIS("サウンドデバイスが使えないため、音を鳴らさずに動作します");
  const size_t at = log.find(silent);
  ASSERT_NE(at, std::string::npos) << "one line says the program plays silently";
  // A second search from just past the first match must find nothing, so the silent-mode line is
  // written once even though ProcessMessage ran twice.
  EXPECT_EQ(log.find(silent, at + 1), std::string::npos);
}

}  // namespace
