/*
 * Tests PlayMusic and its companions. An MP3 plays as a looping stream sound, MIDI plays through
 * the sequencer from a temporary file, only one piece is current at a time, and a file neither way
 * can play leaves nothing behind. MusicTest stops the music before SoundTest tears down. Handles
 * counts sound and music handles together, and RunFor advances the platform audio while giving
 * stream sounds their processing between steps.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/core/text_encoding.h"
#include "runtime/sound/music.h"
#include "tests/runtime/sound/sound_fixture.h"
#include "tests/support/midi_fixture.h"
#include "tests/support/mp3_encode.h"

namespace sound_test {
namespace {

class MusicTest : public SoundTest {
 protected:
  // Music is stopped before SoundTest tears down, so any handle it holds is gone first.
  void TearDown() override {
    StopMusic();
    SoundTest::TearDown();
  }

  // Sound and music handles are summed, so a leftover of either kind shows.
  static int Handles() { return SoundHandleManage.count + MusicHandleManage.count; }

  static void RunFor(int frames) {
    // Steps of 1,323 frames (30 ms at 44,100 Hz) with stream processing after each; frames is
    // rounded up to a whole number of steps.
    for (int done = 0; done < frames; done += 1323) {
      PlatformAudioAdvance(1323);
      ProcessStreamSoundMemAll();
    }
  }
};

TEST_F(MusicTest, Mp3MusicFallsBackToALoopingStreamSound) {
  // Half a second of music.
  std::string path = Put("bgm.mp3", EncodeMp3(SineTone(44100, 2, 440, 22050), 44100, 2, 128));
  // Plays half a second of music in a loop.
  ASSERT_EQ(PlayMusic(path.c_str(), kPlayTypeLoop), 0);
  int isSound = 0;
  // isSound comes back 1 when the current music is a sound handle rather than a music handle.
  int sound = GetCurrentMusicHandle(&isSound);
  ASSERT_EQ(isSound, 1);
  ASSERT_NE(GetSoundData(sound), nullptr);
  // The sound is the only handle, with no music handle beside it.
  EXPECT_EQ(Handles(), 1);
  SOUNDHANDLEDATA* record = Record(sound);
  EXPECT_EQ(record->StreamFlag, 1);
  EXPECT_EQ(record->Source[0].Kind, kStreamSourceMemory);
  // Fed from memory and converted through the ACM, not the graph.
  EXPECT_EQ(record->Source[0].Conv.MethodType, kSoundConvMethodAcm);
  EXPECT_EQ(CheckMusic(), 1);

  // SetVolumeMusic on a sound-backed piece reaches the sound's DirectSound buffer.
  ASSERT_EQ(SetVolumeMusic(128), 0);
  LONG volume = 0;
  ASSERT_EQ(record->Buffer[0].DSBuffer->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -299);

  // Two seconds later the half-second piece still plays, and it is heard.
  std::vector<float> mixed;
  // Two seconds is four times the length of the piece, so it is still playing only because it
  // loops.
  RunFor(44100 * 2);
  // The next 4,410 frames of mixed output are captured to check the tone is audible.
  PlatformAudioAdvance(4410, &mixed);
  float peak = 0;
  for (float v : mixed) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 0.1f);
  EXPECT_EQ(CheckMusic(), 1);
  EXPECT_EQ(CheckSoundMem(sound), 1);

  // Stopping deletes the sound handle itself.
  EXPECT_EQ(StopMusic(), 0);
  EXPECT_EQ(CheckMusic(), 0);
  EXPECT_EQ(GetSoundData(sound), nullptr);
  EXPECT_EQ(Handles(), 0);
}

TEST_F(MusicTest, OnlyOnePieceIsEverCurrent) {
  EXPECT_EQ(CheckMusic(), 0);
  // Stopping with nothing playing still returns 0.
  EXPECT_EQ(StopMusic(), 0);
  std::string mp3 = Put("a.mp3", EncodeMp3(SineTone(22050, 1, 300, 22050), 22050, 1, 64));
  std::string midi = Put("b.mid", OneNoteMidi(4800));
  ASSERT_EQ(PlayMusic(mp3.c_str(), kPlayTypeBack), 0);
  // Playing again replaces the current piece and never adds a second handle.
  ASSERT_EQ(PlayMusic(mp3.c_str(), kPlayTypeLoop), 0);
  EXPECT_EQ(Handles(), 1);
  // A MIDI piece replaces the MP3. The count stays at one and the current handle becomes a music
  // handle.
  ASSERT_EQ(PlayMusic(midi.c_str(), kPlayTypeBack), 0);
  EXPECT_EQ(Handles(), 1);
  int isSound = 1;
  EXPECT_NE(GetCurrentMusicHandle(&isSound), 0);
  EXPECT_EQ(isSound, 0);
  // An MP3 replacing the MIDI turns the current handle back into a sound handle.
  ASSERT_EQ(PlayMusic(mp3.c_str(), kPlayTypeBack), 0);
  EXPECT_EQ(Handles(), 1);
  EXPECT_EQ(GetCurrentMusicHandle(&isSound) != 0 && isSound == 1, true);
}

TEST_F(MusicTest, MidiPlaysThroughTheSequencerFromATemporaryFile) {
  std::string midi = Put("song.mid", OneNoteMidi(480));
  ASSERT_EQ(PlayMusic(midi.c_str(), kPlayTypeLoop), 0);
  int isSound = 1;
  int music = GetCurrentMusicHandle(&isSound);
  EXPECT_EQ(isSound, 0);
  EXPECT_EQ(music & 0x7C000000, 0x14000000);
  EXPECT_EQ(CheckMusic(), 1);
  // Counts regular files in the temporary directory whose names start with "tmp" and whose first
  // four bytes are the MIDI header "MThd".
  auto temporaryMidiFiles = [this] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TempDirectory())) {
      std::ifstream in(entry.path(), std::ios::binary);
      char head[4] = {};
      if (entry.is_regular_file() && entry.path().filename().string().rfind("tmp", 0) == 0 && in.read(head, 4) &&
          std::string(head, 4) == "MThd") {
        ++count;
      }
    }
    return count;
  };
  EXPECT_GE(temporaryMidiFiles(), 1);
  // The end of a looping piece plays it again.
  ProcessMciMusicNotify();
  EXPECT_EQ(CheckMusic(), 1);
  // Volume is not the sequencer's business.
  EXPECT_EQ(SetVolumeMusic(10), 0);
  EXPECT_EQ(StopMusic(), 0);
  EXPECT_EQ(CheckMusic(), 0);
  // Stopping removes the temporary MIDI file.
  EXPECT_EQ(temporaryMidiFiles(), 0);
  EXPECT_EQ(Handles(), 0);
}

TEST_F(MusicTest, WhatNeitherWayPlaysLeavesNoMusic) {
  // 5,000 bytes of one value are neither a sound nor a MIDI file.
  std::string path = Put("noise.bin", Bytes(5000, 0x11));
  EXPECT_EQ(PlayMusic(path.c_str(), kPlayTypeLoop), -1);
  EXPECT_EQ(CheckMusic(), 0);
  EXPECT_EQ(Handles(), 0);
  // A missing path fails the same way and leaves no handle.
  EXPECT_EQ(PlayMusic((scratch_.DosPath() + "\\missing.mp3").c_str(), kPlayTypeLoop), -1);
  EXPECT_EQ(Handles(), 0);
  // The failure is logged from LoadMusicMem.
  EXPECT_NE(Log().find(SJIS("の読み込みに失敗しました in LoadMusicMem")), std::string::npos);
}

}  // namespace
}  // namespace sound_test
