/*
 * Tests sound handles from load to delete, driven frame by frame on the fixture's manual clock
 * with one processor. It covers static playback sample by sample, rotation through a handle's
 * buffers, volume in hundredths of a decibel, the 181-second streaming threshold, each supported
 * format, rejection of malformed files, pause and resume of all sounds, blocking play and
 * asynchronous loads. Cursor and Playing read a single buffer's play position and status. Record
 * exposes the handle's record so tests can check fields such as BufferCount and StreamFlag
 * directly. Counting tones let a heard sample show exactly which frame played.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "runtime/core/async_load.h"
#include "runtime/core/text_encoding.h"
#include "tests/runtime/sound/sound_fixture.h"
#include "tests/support/mp3_encode.h"

namespace sound_test {
namespace {

// Keeps the fixture's SetUp and TearDown, so every test starts with sound running on one processor
// and ends with the memory check.
class SoundHandleTest : public SoundTest {};

// The play cursor in bytes. For the 16-bit stereo sounds used here, that is 4 bytes per frame.
DWORD Cursor(SOUNDBUFFER* buffer) {
  DWORD play = 0;
  SoundBufferGetCurrentPosition(buffer, &play, nullptr);
  return play;
}

// True while the single buffer reports that it is playing.
bool Playing(SOUNDBUFFER* buffer) {
  int playing = 0;
  SoundBufferGetStatus(buffer, &playing);
  return playing != 0;
}

TEST_F(SoundHandleTest, AStaticSoundPlaysItsSamplesAndStops) {
  std::string path = Put("count.wav", PcmWave(2, 44100, Counting(1000, 1)));
  // The second argument asks for three buffers, and BufferCount confirms them.
  int handle = LoadSoundMem(path.c_str(), 3, -1);
  ASSERT_NE(handle, -1);
  // These bits of the handle are the same for every sound handle.
  EXPECT_EQ(handle & 0x7C000000, 0x0C000000);
  SOUNDHANDLEDATA* sound = Record(handle);
  EXPECT_EQ(sound->StreamFlag, 0);
  EXPECT_EQ(sound->BufferCount, 3);
  EXPECT_EQ(GetSoundTotalSample(handle), 1000);
  // 1000 frames at 44100 Hz last 22.68 ms, which is reported as 22.
  EXPECT_EQ(GetSoundTotalTime(handle), 22);
  EXPECT_EQ(CheckSoundMem(handle), 0);

  ASSERT_EQ(PlaySoundMem(handle, kPlayTypeBack, 1), 0);
  EXPECT_EQ(CheckSoundMem(handle), 1);
  std::vector<int> heard = Play(441);
  // The tone counts up from 1, so frame i is heard as i + 1.
  for (int i = 0; i < 441; ++i) ASSERT_EQ(heard[static_cast<size_t>(i)], i + 1) << i;
  // 441 frames at 44100 Hz are 10 ms.
  EXPECT_EQ(GetSoundCurrentTime(handle), 10);
  heard = Play(600);
  // Index 558 is frame 441 + 558 = 999, the last frame, with value 1000; after it the mix is
  // silent and the sound has stopped.
  EXPECT_EQ(heard[558], 1000);
  EXPECT_EQ(heard[559], 0);
  EXPECT_EQ(CheckSoundMem(handle), 0);

  // Looping goes on until stopped.
  ASSERT_EQ(PlaySoundMem(handle, kPlayTypeLoop, 1), 0);
  heard = Play(2500);
  // The loop restarts after 1000 frames, so index 1000 is frame 0 again and index 2499 is frame
  // 499, heard as 500.
  EXPECT_EQ(heard[1000], 1);
  EXPECT_EQ(heard[2499], 500);
  EXPECT_EQ(StopSoundMem(handle), 0);
  EXPECT_EQ(CheckSoundMem(handle), 0);
  EXPECT_EQ(DeleteSoundMem(handle), 0);
  // Once deleted, the handle is unknown, so checks and plays return -1.
  EXPECT_EQ(CheckSoundMem(handle), -1);
  EXPECT_EQ(PlaySoundMem(handle, kPlayTypeBack, 1), -1);
}

TEST_F(SoundHandleTest, RepeatedPlaysRotateThroughTheBuffers) {
  std::string path = Put("tone.wav", PcmWave(2, 44100, Counting(20000, 1)));
  // 20000 frames, so that no buffer finishes during the test.
  int handle = LoadSoundMem(path.c_str(), 3, -1);
  ASSERT_NE(handle, -1);
  SOUNDHANDLEDATA* sound = Record(handle);
  // Three plays from the top start the three buffers (1, 2, 0 in turn).
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(PlaySoundMem(handle, kPlayTypeBack, 1), 0);
    PlatformAudioAdvance(1000);
  }
  EXPECT_TRUE(Playing(&sound->Buffer[0]) && Playing(&sound->Buffer[1]) && Playing(&sound->Buffer[2]));
  // Buffer 1 started first and has played 3 × 1000 frames; buffer 0 started last and has played
  // 1000.
  EXPECT_EQ(Cursor(&sound->Buffer[1]), 3000u * 4);
  EXPECT_EQ(Cursor(&sound->Buffer[0]), 1000u * 4);

  // A fourth play from the top starts the first buffer played again.
  ASSERT_EQ(PlaySoundMem(handle, kPlayTypeBack, 1), 0);
  // Buffer 1, the oldest, is restarted from 0, while the others keep their positions.
  EXPECT_EQ(Cursor(&sound->Buffer[1]), 0u);
  EXPECT_EQ(Cursor(&sound->Buffer[2]), 2000u * 4);
  EXPECT_EQ(Cursor(&sound->Buffer[0]), 1000u * 4);
  // Without the top flag a play finds the next buffer playing and changes
  // nothing.
  ASSERT_EQ(PlaySoundMem(handle, kPlayTypeBack, 0), 0);
  EXPECT_EQ(Cursor(&sound->Buffer[2]), 2000u * 4);
  EXPECT_TRUE(Playing(&sound->Buffer[2]));

  int many = LoadSoundMem(path.c_str(), 12, -1);
  ASSERT_NE(many, -1);
  // A request for 12 buffers is capped at 10.
  EXPECT_EQ(Record(many)->BufferCount, 10);
}

TEST_F(SoundHandleTest, VolumeReachesEveryBufferAndTheNextPlay) {
  std::string path = Put("tone.wav", PcmWave(2, 44100, Counting(2000, 1000)));
  int handle = LoadSoundMem(path.c_str(), 2, -1);
  ASSERT_NE(handle, -1);
  struct Case {
    int volume;
    LONG decibel;
  } cases[] = {{128, -299}, {0, -10000}, {-3, -10000}, {300, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(ChangeVolumeSoundMem(c.volume, handle), 0);
    for (int i = 0; i < 2; ++i) {
      LONG volume = 1;
      ASSERT_EQ(Record(handle)->Buffer[i].DSBuffer->GetVolume(&volume), DS_OK);
      EXPECT_EQ(volume, c.decibel) << c.volume;
    }
  }
  // The return value is not checked here, because this call only sets the volume for the play
  // below.
  ChangeVolumeSoundMem(128, handle);
  ASSERT_EQ(PlaySoundMem(handle, kPlayTypeBack, 1), 0);
  std::vector<int> heard = Play(10);
  // -2.99 dB is a factor of 0.7085.
  EXPECT_NEAR(heard[5], 1005 * 0.7085, 2);
  // Flipping one bit of a valid handle gives a handle that no loaded sound has, so the change is
  // refused.
  EXPECT_EQ(ChangeVolumeSoundMem(100, handle ^ 0x10000), -1);
}

TEST_F(SoundHandleTest, SoundsOf181SecondsAndMoreAreStreamed) {
  // 8-bit mono at 8 kHz: one second is 8,000 bytes.
  WAVEFORMATEX format = PcmFormat(1, 8000, 8);
  struct Case {
    int bytes;
    int stream;
  } cases[] = {{8000 * 181 - 800, 0}, {8000 * 181, 1}};
  for (const Case& c : cases) {
    std::string path = Put("long.wav", WaveFile({{"fmt ", FormatBody(format)}, {"data", Bytes(c.bytes, 128)}}));
    int handle = LoadSoundMem(path.c_str(), 3, -1);
    ASSERT_NE(handle, -1);
    SOUNDHANDLEDATA* sound = Record(handle);
    EXPECT_EQ(sound->StreamFlag, c.stream) << c.bytes;
    // At 8-bit mono, one byte is one sample frame.
    EXPECT_EQ(GetSoundTotalSample(handle), c.bytes);
    if (c.stream) {
      // A streamed sound keeps the whole file in memory and uses one buffer despite the three
      // requested. Its stream buffer holds 8000 bytes, which is one second.
      EXPECT_EQ(sound->Source[0].Kind, kStreamSourceMemory);
      EXPECT_NE(sound->Source[0].HeldBytes, nullptr);
      EXPECT_EQ(sound->BufferCount, 1);
      EXPECT_EQ(sound->StreamBufferSize, 8000);
    } else {
      EXPECT_EQ(sound->PcmSize, c.bytes);
    }
    DeleteSoundMem(handle);
  }
}

TEST_F(SoundHandleTest, EveryFormatLoadsAndPlays) {
  std::vector<int16_t> tone = SineTone(22050, 2, 440, 11025);
  // cbSize is 32: 2 bytes for the samples per block, 2 for the coefficient count and 7 × 4 for the
  // coefficient pairs.
  WAVEFORMATEX msAdpcm = {WAVE_FORMAT_ADPCM, 1, 22050, 11155, 256, 4, 32};
  Bytes msExtra;
  // A 256-byte mono block has a 7-byte header holding 2 samples, plus 249 bytes of two nibbles
  // each: 2 + 498 = 500 samples.
  PutLe16(&msExtra, 500);
  PutLe16(&msExtra, 7);
  const int16_t coefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
  for (const auto& pair : coefficients) {
    PutLe16(&msExtra, static_cast<uint16_t>(pair[0]));
    PutLe16(&msExtra, static_cast<uint16_t>(pair[1]));
  }
  Bytes msBlocks;
  // Four blocks of 500 samples give the 2000 frames expected below.
  for (int b = 0; b < 4; ++b) {
    Bytes block(256, 0x21);
    block[0] = 0;     // predictor
    block[1] = 16;    // delta
    block[2] = 0;
    block[3] = 100;   // sample 1
    block[4] = 0;
    block[5] = 50;    // sample 2
    block[6] = 0;
    msBlocks.insert(msBlocks.end(), block.begin(), block.end());
  }
  // 2000 floats in stereo are 1000 frames.
  std::vector<float> floats(2000);
  for (size_t i = 0; i < floats.size(); ++i) floats[i] = static_cast<float>(i % 100) / 100.0f;
  struct Case {
    const char* name;
    Bytes file;
    int samples;
  } cases[] = {
      {"pcm8.wav", WaveFile({{"fmt ", FormatBody(PcmFormat(1, 11025, 8))}, {"data", Bytes(1000, 200)}}), 1000},
      {"pcm16.wav", PcmWave(2, 22050, tone), 11025},
      {"float.wav", FloatWave(2, 44100, floats), 1000},
      {"ima.wav", ImaWave(2, 22050, 512, 6, 300), 6 * ImaSamplesPerBlock(2, 512)},
      {"ms.wav", WaveFile({{"fmt ", FormatBody(msAdpcm, true, msExtra)}, {"data", msBlocks}}), 4 * 500},
      {"tone.ogg", EncodeOggVorbis(tone, 22050, 2), 11025},
      {"tone.mp3", EncodeMp3(tone, 22050, 2, 64), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Put(c.name, c.file);
    int handle = LoadSoundMem(path.c_str(), 1, -1);
    ASSERT_NE(handle, -1);
    // The MP3 case, marked -1, is only checked within 3 × 576 samples of the 11025 frames encoded.
    if (c.samples >= 0) {
      EXPECT_EQ(GetSoundTotalSample(handle), c.samples);
    } else {
      EXPECT_NEAR(GetSoundTotalSample(handle), 11025, 3 * 576);
    }
    EXPECT_EQ(PlaySoundMem(handle, kPlayTypeBack, 1), 0);
    PlatformAudioAdvance(100);
    // After 100 frames, every format is still playing.
    EXPECT_EQ(CheckSoundMem(handle), 1);
    DeleteSoundMem(handle);
  }
}

TEST_F(SoundHandleTest, MalformedFilesFailTheirLoadAndLeaveNoHandle) {
  WAVEFORMATEX sixChannels = PcmFormat(6, 44100, 16);
  WAVEFORMATEX pcm = PcmFormat(2, 22050, 16);
  WAVEFORMATEX ima = ImaFormat(2, 22050, 512);
  ima.cbSize = 200;
  Bytes ogg = EncodeOggVorbis(SineTone(22050, 1, 440, 4000), 22050, 1);
  // Only the first 58 bytes of the stream are kept.
  Bytes oggHeadersOnly(ogg.begin(), ogg.begin() + 58);
  Bytes oggJunk = {'O', 'g', 'g', 'S', 0, 2};
  oggJunk.resize(4000, 0x5A);
  Bytes mp3 = EncodeMp3(SineTone(22050, 1, 440, 4000), 22050, 1, 32);
  // A tag that says the audio starts beyond the end of the file.
  Bytes tagPastTheEnd = Concat({Id3v2Tag(3, 0, false), mp3});
  // Bytes 6 and 7 are the top two of the tag's four syncsafe size bytes; 0x7F there makes the
  // stated size far larger than the file.
  tagPastTheEnd[6] = 0x7F;
  tagPastTheEnd[7] = 0x7F;
  // Frame headers with nothing decodable behind them.
  Bytes syncsOnly;
  // 400 repeated four-byte frame headers.
  for (int i = 0; i < 400; ++i) syncsOnly.insert(syncsOnly.end(), {0xFF, 0xFB, 0x90, 0x00});
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"ogg cut inside its headers", oggHeadersOnly},
      {"ogg capture pattern and junk", oggJunk},
      {"mp3 tag past the end", tagPastTheEnd},
      {"mp3 frame headers only", syncsOnly},
      {"six channels", WaveFile({{"fmt ", FormatBody(sixChannels)}, {"data", Bytes(1200, 1)}})},
      {"truncated riff", Bytes({'R', 'I', 'F', 'F', 100, 0, 0, 0, 'W', 'A'})},
      {"fmt claiming more than the file", WaveFile({{"fmt ", FormatBody(pcm), 0x7FFFFFFF}})},
      {"lying extra size", WaveFile({{"fmt ", FormatBody(ima, true, {0xF9, 0x01})}, {"data", Bytes(1024, 0)}})},
      {"text", Bytes({'h', 'e', 'l', 'l', 'o'})},
      {"empty", Bytes()},
  };
  for (const Case& c : cases) {
    std::string path = Put("bad.wav", c.file);
    EXPECT_EQ(LoadSoundMem(path.c_str(), 3, -1), -1) << c.name;
    // A failed load leaves no handle behind.
    EXPECT_EQ(SoundHandleManage.count, 0) << c.name;
  }
  EXPECT_EQ(LoadSoundMem((scratch_.DosPath() + "\\missing.wav").c_str(), 3, -1), -1);
  std::string log = Log();
  // Across the cases, both numbered forms of the load failure message are logged.
  EXPECT_NE(log.find(SJIS("右記の音声ファイルのロードに失敗しました_1")), std::string::npos);
  EXPECT_NE(log.find(SJIS("右記の音声ファイルのロードに失敗しました_2")), std::string::npos);
}

TEST_F(SoundHandleTest, PauseAllStopsAndResumesOnlyWhatPlayed) {
  std::string path = Put("count.wav", PcmWave(2, 44100, Counting(5000, 1)));
  int playing = LoadSoundMem(path.c_str(), 1, -1);
  int idle = LoadSoundMem(path.c_str(), 1, -1);
  ASSERT_EQ(PlaySoundMem(playing, kPlayTypeLoop, 1), 0);
  PlatformAudioAdvance(100);
  ASSERT_EQ(PauseSoundMemAll(1), 0);
  ASSERT_EQ(PauseSoundMemAll(1), 0);  // a second pause keeps what the first saw
  EXPECT_EQ(CheckSoundMem(playing), 0);
  std::vector<int> heard = Play(50);
  // Nothing is heard while the sound is paused.
  EXPECT_EQ(heard[10], 0);
  ASSERT_EQ(PauseSoundMemAll(0), 0);
  EXPECT_EQ(CheckSoundMem(playing), 1);
  // Resuming restarts only what was playing at the pause; the idle sound stays stopped.
  EXPECT_EQ(CheckSoundMem(idle), 0);
  heard = Play(5);
  EXPECT_EQ(heard[0], 101);  // on from where it was, still looping
  // The loop flag survives the pause and resume.
  EXPECT_EQ(Record(playing)->Buffer[0].Loop, 1);
}

TEST_F(SoundHandleTest, PlayAndWaitReturnsOnceTheSoundHasEnded) {
  std::string path = Put("short.wav", PcmWave(2, 44100, Counting(4410, 1)));
  int handle = LoadSoundMem(path.c_str(), 1, -1);
  ASSERT_NE(handle, -1);
  std::atomic<bool> done{false};
  // PlaySoundMem below blocks until the sound ends, so a second thread has to advance the clock.
  // At 441 frames per step, the 4410 frames end after about ten steps.
  std::thread clock([&done] {
    while (!done.load()) {
      PlatformAudioAdvance(441);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(PlaySoundMem(handle, kPlayTypeNormal, 1), 0);
  // By the time the blocking play returns, the sound has stopped.
  EXPECT_EQ(CheckSoundMem(handle), 0);
  done = true;
  clock.join();
}

TEST_F(SoundHandleTest, AsynchronousLoadsRunAsTasks) {
  ASSERT_EQ(InitAsyncLoad(GetCurrentThreadId()), 0);
  // Two worker threads run the load tasks.
  ASSERT_EQ(StartAsyncWorkers(2), 0);
  std::string good = Put("good.wav", PcmWave(2, 44100, Counting(3000, 1)));
  std::string bad = Put("bad.wav", Bytes(300, 'x'));
  LOADSOUND_GPARAM params;
  GetCreateSoundParams(&params);
  int loaded = LoadSoundMemBase(&params, good.c_str(), 2, -1, 1, 0);
  int failed = LoadSoundMemBase(&params, bad.c_str(), 2, -1, 1, 0);
  ASSERT_NE(loaded, -1);
  // A file of 300 'x' bytes cannot load, but the handle exists until its task deletes it.
  ASSERT_NE(failed, -1);  // a handle at once, deleted by its task
  auto loading = [](int handle) {
    HANDLEINFO* info = GetHandleInfoLoading(&SoundHandleManage, handle);
    return info != nullptr && GetHandleLoadCount(info) != 0;
  };
  // The failed load's task lowers the count before it deletes the handle:
  // wait for the deletion itself.
  auto exists = [](int handle) { return GetHandleInfoLoading(&SoundHandleManage, handle) != nullptr; };
  // Waits up to about 2000 one-unit sleeps, until the good load finishes and the failed handle is
  // gone.
  for (int i = 0; i < 2000 && (loading(loaded) || exists(failed)); ++i) SleepWrap(1);
  EXPECT_EQ(GetSoundTotalSample(loaded), 3000);
  EXPECT_EQ(Record(loaded)->BufferCount, 2);
  EXPECT_EQ(CheckSoundMem(failed), -1);
  ASSERT_EQ(PlaySoundMem(loaded, kPlayTypeBack, 1), 0);
  // The third frame heard is 3, which is the start of the loaded tone.
  EXPECT_EQ(Play(3)[2], 3);
  // The workers are ended before the asynchronous state is torn down.
  EXPECT_EQ(EndAsyncWorkers(), 0);
  TermAsyncLoad();
}

}  // namespace
}  // namespace sound_test
