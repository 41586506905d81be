/*
 * Tests sound start-up and shutdown on the fixture's manual audio clock. It covers pairing of
 * start and terminate, the primary buffer's rate against the device's, failure of every call when
 * no output opens, the DirectMusic fallback, when the stream thread refills, the volume and pan
 * scale conversions, and the capture file's header. SoundDeviceTest does not start sound in SetUp,
 * so each test sets processor counts and platform failure switches before StartSound or Prepare.
 * Each test ends sound through EndSound, which checks that the runtime's live memory blocks return
 * to their count from before the start.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/dsound/dsound.h"
#include "platform/kernel/threads.h"
#include "runtime/core/text_encoding.h"
#include "runtime/sound/music.h"
#include "runtime/sound/soft_sound.h"
#include "tests/runtime/sound/sound_fixture.h"

namespace sound_test {
namespace {

class SoundDeviceTest : public SoundTest {
 protected:
  // Left empty so that no sound is started with one processor before the test body runs; each test
  // starts what it needs, and the inherited TearDown still ends it.
  void SetUp() override {}
};

TEST_F(SoundDeviceTest, StartsOnceAndEndsOnce) {
  StartSound(1);
  // A second initialization while sound is already running is refused with -1.
  EXPECT_EQ(InitializeDirectSound(), -1);
  // One logical processor was reported, so no stream thread is started.
  EXPECT_EQ(IsSoundStreamThreadRunning(), 0);
  EXPECT_NE(SoundSysData.NoSoundBuffer, nullptr);
  LOADSOUND_GPARAM params;
  GetCreateSoundParams(&params);
  EXPECT_EQ(params.CreateType, 0);
  EXPECT_EQ(params.SkipMask, 0);
  EXPECT_EQ(params.Option1, 2);
  EXPECT_EQ(params.Option2, 0);
  EXPECT_EQ(TerminateDirectSound(), 0);
  // Cleared so that EndSound does not call TerminateDirectSound again and expect 0 from a device
  // already shut down.
  started_ = false;
  // Terminating twice returns -1 the second time.
  EXPECT_EQ(TerminateDirectSound(), -1);
  std::string log = Log();
  EXPECT_NE(log.find(SJIS("DirectSound の初期化は正常に終了しました")), std::string::npos);
  EXPECT_NE(log.find(SJIS("DirectSound の終了処理は正常に終了しました")), std::string::npos);
  EXPECT_NE(log.find(SJIS("利用可能チャンネル")), std::string::npos);
  EndSound();
}

// Each case gives the device's highest rate and the rate the primary buffer should get: 96000 is
// capped to 44100, and 22050 is kept as it is.
TEST_F(SoundDeviceTest, PrimaryRateIsTheDevicesUpTo44100) {
  struct Case {
    DWORD deviceMax;
    DWORD primary;
  } cases[] = {{96000, 44100}, {22050, 22050}};
  for (const Case& c : cases) {
    PlatformDsoundSetDeviceRates(100, c.deviceMax);
    StartSound(1);
    WAVEFORMATEX format{};
    // The primary buffer is always 16-bit stereo, whatever the device's rate.
    ASSERT_EQ(SoundSysData.PrimaryBuffer->GetFormat(&format, sizeof(format), nullptr), DS_OK);
    EXPECT_EQ(format.nSamplesPerSec, c.primary);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.wBitsPerSample, 16);
    EndSound();
  }
  // Called after the loop, not inside it, so the last case's rates do not carry into later tests.
  PlatformDsoundSetDeviceRates(0, 0);
}

TEST_F(SoundDeviceTest, WithoutAnAudioDeviceEverySoundCallFails) {
  // Prepare sets up the clock, log, COM and ACM without initializing sound, so the failing
  // InitializeDirectSound below is the only start attempted.
  Prepare();
  PlatformAudioSetOpenFailure(true);
  EXPECT_EQ(InitializeDirectSound(), -1);
  // Switched back at once; the calls below fail because sound never started, not because the
  // device still refuses to open.
  PlatformAudioSetOpenFailure(false);
  std::string wave = Put("beep.wav", PcmWave(1, 8000, std::vector<int16_t>(800, 1000)));
  EXPECT_EQ(LoadSoundMem(wave.c_str(), 3, -1), -1);
  // This value was never returned by a load, so there is no sound to play.
  EXPECT_EQ(PlaySoundMem(0x0C010000, kPlayTypeBack, 1), -1);
  EXPECT_EQ(PlayMusic(wave.c_str(), kPlayTypeLoop), -1);
  // With no music playing, checking and stopping music report 0 rather than an error.
  EXPECT_EQ(CheckMusic(), 0);
  EXPECT_EQ(StopMusic(), 0);
  EXPECT_EQ(SetVolumeMusic(100), -1);
  EXPECT_EQ(PauseSoundMemAll(1), -1);
  EXPECT_EQ(PauseSoftSoundAll(1), -1);
  EXPECT_EQ(ProcessStreamSoundMemAll(), -1);
  EXPECT_EQ(ProcessSoftSoundAll(), -1);
  EXPECT_EQ(ProcessMusicMemAll(), -1);
  // Returns -1 because initialization failed; started_ stays false, so the fixture does not expect
  // 0 here.
  EXPECT_EQ(TerminateDirectSound(), -1);
  EXPECT_NE(Log().find(SJIS("初期化に失敗しました")), std::string::npos);
}

TEST_F(SoundDeviceTest, DirectMusicModeFallsBackWithoutItsLoader) {
  SetMidiMode(kMidiModeDirectMusic);
  StartSound(1);
  EXPECT_EQ(SoundSysData.MidiMode, kMidiModeDirectMusic);
  EXPECT_NE(SoundSysData.DirectMusicPerformance, nullptr);
  EXPECT_NE(SoundSysData.DirectSoundObject, nullptr);
  EndSound();

  // With the loader class hidden, start-up drops to MCI mode with no performance object, but it
  // still creates the DirectSound object.
  PlatformHideComClass(CLSID_DirectMusicLoader, true);
  StartSound(1);
  EXPECT_EQ(SoundSysData.MidiMode, kMidiModeMci);
  EXPECT_EQ(SoundSysData.DirectMusicPerformance, nullptr);
  EXPECT_NE(SoundSysData.DirectSoundObject, nullptr);
  EXPECT_NE(Log().find(SJIS("前バージョンでの初期化処理に移ります")), std::string::npos);
  EndSound();
  // Both switches are restored so that later tests start in the default mode with the loader
  // available.
  PlatformHideComClass(CLSID_DirectMusicLoader, false);
  SetMidiMode(kMidiModeMci);
}

TEST_F(SoundDeviceTest, TheStreamThreadRefillsOnlyWithTwoProcessors) {
  // Three seconds of counting stereo frames, long enough that the write position lags the play
  // position once half a second has played.
  std::vector<int16_t> samples = Counting(44100 * 3, 0);
  for (int processors : {1, 2}) {
    SCOPED_TRACE(processors);
    StartSound(processors);
    EXPECT_EQ(IsSoundStreamThreadRunning(), processors >= 2 ? 1 : 0);
    LOADSOUND_GPARAM params;
    GetCreateSoundParams(&params);
    params.CreateType = kCreateTypeMemory;
    std::string path = Put("long.wav", PcmWave(2, 44100, samples));
    int handle = LoadSoundMemBase(&params, path.c_str(), 1, -1, 0, 0);
    ASSERT_NE(handle, -1);
    ASSERT_EQ(PlaySoundMem(handle, kPlayTypeBack, 1), 0);
    // The write position right after the play; any later change can only come from a refill.
    int first = Record(handle)->StreamWritePos;
    // Half a second played leaves a quarter of a second written ahead:
    // less than the refill keeps.
    PlatformAudioAdvance(22050);
    // The thread gets up to three seconds on a loaded machine; without it a
    // few of its periods show that nothing refills.
    int polls = processors >= 2 ? 300 : 10;
    // The loop stops early once the position moves. 300 polls of 10 ms give the thread up to three
    // seconds, while 10 polls are enough to show that nothing moves with one processor.
    for (int i = 0; i < polls && Record(handle)->StreamWritePos == first; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Record(handle)->StreamWritePos != first, processors >= 2);
    EndSound();
  }
}

// A stream thread that cannot be started leaves the refills to the message
// pump instead of holding up the start for ever.
TEST_F(SoundDeviceTest, AStreamThreadThatCannotStartLeavesTheWorkToThePump) {
  // A failure count far above any number of resumes start-up makes, so every thread resume fails
  // during this start and none after it.
  PlatformFailThreadResumes(1 << 30);
  StartSound(2);
  PlatformFailThreadResumes(0);
  // Two processors would normally start the thread, but start-up still succeeds without it, and
  // the DirectSound object exists.
  EXPECT_EQ(IsSoundStreamThreadRunning(), 0);
  EXPECT_NE(SoundSysData.DirectSoundObject, nullptr);
  EndSound();
}

TEST(SoundVolume, HundredthsOfADecibelFromTheScales) {
  struct Case {
    int volume;
    int decibel;
  } volumes[] = {{255, 0}, {300, 0}, {256, 0}, {128, -299}, {1, -2406}, {0, -10000}, {-5, -10000}};
  for (const Case& c : volumes) EXPECT_EQ(SoundVolumeToDecibel(c.volume), c.decibel) << c.volume;

  // The software mixer's scales: 256 is full, -600 is about a quarter.
  struct Mix {
    LONG decibel;
    int volume;
    int pan;
  } mixes[] = {{-10000, 0, -256}, {0, 256, 0}, {10000, 256, 256}, {-600, 64, -64}, {600, 256, 64}, {-20000, 0, -256}};
  for (const Mix& m : mixes) {
    EXPECT_EQ(SoftwareVolumeFromDecibel(m.decibel), m.volume) << m.decibel;
    EXPECT_EQ(SoftwarePanFromDecibel(m.decibel), m.pan) << m.decibel;
  }
}

// With no capture file open, closing fails with -1.
TEST(SoundCapture, ClosingWithoutACaptureWritesNothing) { EXPECT_EQ(CloseSoundCaptureFile(), -1); }

TEST(SoundCapture, TheCaptureFileGetsItsHeaderWhenItCloses) {
  ScratchDirectory directory;
  std::string path = directory.DosPath() + "\\capture.wav";
  ASSERT_EQ(OpenSoundCaptureFile(path.c_str()), 0);
  std::vector<int16_t> frames = {1, -1, 2, -2, 3, -3};
  // Six int16 values make three stereo frames, which is 12 data bytes.
  ASSERT_EQ(WriteSoundCaptureSamples(frames.data(), 3), 0);
  ASSERT_EQ(CloseSoundCaptureFile(), 0);
  std::ifstream in(directory.path() / "capture.wav", std::ios::binary);
  Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The RIFF size of 50 is 4 for the WAVE tag, plus 8 + 18 for the fmt chunk, plus 8 + 12 for the
  // data chunk. The 18-byte fmt body makes the header 46 bytes rather than 44.
  Bytes expected = {'R', 'I', 'F', 'F', 50, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 18, 0, 0, 0,
                    1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 0, 0,
                    'd', 'a', 't', 'a', 12, 0, 0, 0};
  ASSERT_EQ(file.size(), 46u + 12u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 46), expected);
  // The file is already closed, so a second close returns -1.
  EXPECT_EQ(CloseSoundCaptureFile(), -1);
}

}  // namespace
}  // namespace sound_test
