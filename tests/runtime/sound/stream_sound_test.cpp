/*
 * Drives stream sounds built from in-memory PCM waves through the runtime's refill and checks,
 * sample by sample, what is heard. Each source is a Counting ramp, so a heard value names both the
 * source and the position in it, and a gap, repeat or jump shows as a break in the sequence.
 * MakeStream adds sources to one handle, Run alternates a 30 ms pass with a refill, and Expect
 * builds the ramps the output should match.
 */
#include <gtest/gtest.h>

#include "runtime/core/text_encoding.h"
#include "tests/runtime/sound/sound_fixture.h"

namespace sound_test {
namespace {

// One pass of the stream thread: 30 ms.
constexpr int kPassFrames = 1323;

class StreamSoundTest : public SoundTest {
 protected:
  // A stream sound of the given sources (stereo 16-bit at 44.1 kHz), each
  // with its play count.
  int MakeStream(const std::vector<std::pair<std::vector<int16_t>, int>>& sources, int shareHandle = -1) {
    LOADSOUND_GPARAM params;
    GetCreateSoundParams(&params);
    // The handle is taken first and every source is added to it; the first refused source makes
    // the whole call return -1.
    int handle = NewHandle(&SoundHandleManage, -1);
    for (const auto& [samples, count] : sources) {
      Bytes file = PcmWave(2, 44100, samples);
      if (AddStreamSoundMemToMem(&params, file.data(), static_cast<int>(file.size()), count, handle,
                                 kStreamSourceMemory, shareHandle, 0) != 0) {
        return -1;
      }
    }
    return handle;
  }

  // Plays on for `frames` frames, refilling every 30 ms as the stream
  // thread does; what was heard.
  static std::vector<int> Run(int frames) {
    std::vector<int> heard;
    // Whole passes are played even when fewer frames are asked for, and the result is then cut to
    // `frames`, so Run(10) moves the stream on by 1323 frames, not 10.
    while (static_cast<int>(heard.size()) < frames) {
      std::vector<int> piece = Play(kPassFrames);
      heard.insert(heard.end(), piece.begin(), piece.end());
      ProcessStreamSoundMemAll();
    }
    heard.resize(static_cast<size_t>(frames));
    return heard;
  }

  // The values `samples` should produce, `times` times over.
  static std::vector<int> Expect(const std::vector<std::pair<int, int>>& runs) {
    std::vector<int> out;
    for (auto [first, count] : runs) {
      for (int i = 0; i < count; ++i) out.push_back(first + i);
    }
    return out;
  }
};

TEST_F(StreamSoundTest, PlayCountsRepeatSourcesAndTheNextFollowsWithoutAGap) {
  // A play count of 2 plays the first source three times and a count of 0 plays the second once: 3
  // x 10000 + 15000 = 45000 samples heard. The total sample count still reports one pass of each,
  // 10000 + 15000 = 25000.
  int handle = MakeStream({{Counting(10000, 1), 2}, {Counting(15000, 10001), 0}});
  ASSERT_NE(handle, -1);
  EXPECT_EQ(GetSoundTotalSample(handle), 25000);
  ASSERT_EQ(PlaySoundMem(handle, kPlayTypeBack, 1), 0);
  std::vector<int> heard = Run(44100 * 2);
  std::vector<int> expected = Expect({{1, 10000}, {1, 10000}, {1, 10000}, {10001, 15000}});
  ASSERT_EQ(std::vector<int>(heard.begin(), heard.begin() + 45000), expected);
  // Then silence, and the stream stops once the cursor has passed the end.
  for (size_t i = 45000; i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << i;
  EXPECT_EQ(CheckSoundMem(handle), 0);
  EXPECT_EQ(Record(handle)->Active, 0);
}

TEST_F(StreamSoundTest, TheLastSourceStopsAfterAnEighthOfSilence) {
  int handle = MakeStream({{Counting(30000, 1), 0}});
  ASSERT_EQ(PlaySoundMem(handle, kPlayTypeBack, 1), 0);
  int stoppedAt = -1;
  for (int frames = 0; frames < 44100 * 2 && stoppedAt < 0; frames += kPassFrames) {
    Play(kPassFrames);
    ProcessStreamSoundMemAll();
    if (CheckSoundMem(handle) == 0) stoppedAt = frames + kPassFrames;
  }
  // Within one pass after the end, which the eighth of a second covers.
  EXPECT_GE(stoppedAt, 30000);
  // The bound is 30000 + 2 x 1323 = 32646, and the next check shows that two passes (2646 frames)
  // are less than an eighth of a second (5512 frames).
  EXPECT_LE(stoppedAt, 30000 + 2 * kPassFrames);
  EXPECT_LT(2 * kPassFrames, 44100 / 8);

  // A play after the end starts from the beginning.
  ASSERT_EQ(PlaySoundMem(handle, kPlayTypeBack, 0), 0);
  EXPECT_EQ(Run(10)[0], 1);
}

TEST_F(StreamSoundTest, LoopingReturnsToTheFirstSourceWithoutAGap) {
  int handle = MakeStream({{Counting(8000, 1), 0}, {Counting(6000, 20001), 1}});
  ASSERT_EQ(PlaySoundMem(handle, kPlayTypeLoop, 1), 0);
  std::vector<int> heard = Run(60000);
  // One round is 8000 + 6000 + 6000 = 20000 samples, since the second source, with a count of 1,
  // plays twice before the loop goes back to the first.
  std::vector<int> round = Expect({{1, 8000}, {20001, 6000}, {20001, 6000}});
  for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], round[i % round.size()]) << i;
  EXPECT_EQ(CheckSoundMem(handle), 1);
  // The time heard starts again with each round (60000 = 3 x 20000).
  EXPECT_LE(GetSoundCurrentTime(handle), 2 * 1000 / 44);
}

TEST_F(StreamSoundTest, AnEndlessSourceRestartsAtItsLoopStart) {
  int handle = MakeStream({{Counting(9000, 1), kPlayCountEndless}, {Counting(5000, 20001), 0}});
  // Replays of the source begin at sample 5000, whose Counting value is 5001.
  Record(handle)->Source[0].LoopStartSample = 5000;
  ASSERT_EQ(PlaySoundMem(handle, kPlayTypeBack, 1), 0);
  std::vector<int> heard = Run(44100 * 2);
  // The first pass is 1..9000, each later one 5001..9000 (4000 samples); the second source is
  // never reached, because the first never ends.
  std::vector<int> expected = Expect({{1, 9000}});
  while (expected.size() < heard.size()) {
    std::vector<int> again = Expect({{5001, 4000}});
    expected.insert(expected.end(), again.begin(), again.end());
  }
  expected.resize(heard.size());
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(CheckSoundMem(handle), 1);
  // Each time round the clock goes back to the loop start.
  int time = GetSoundCurrentTime(handle);
  // 5000 x 1000 / 44100 = 113 ms and 9000 x 1000 / 44100 = 204 ms: the loop start and the end of
  // the source.
  EXPECT_GE(time, 5000 * 1000 / 44100);
  EXPECT_LE(time, 9000 * 1000 / 44100);
}

TEST_F(StreamSoundTest, AFourthSourceAndAnotherFormatAreRefused) {
  int handle = MakeStream({{Counting(100, 1), 0}, {Counting(100, 1), 0}, {Counting(100, 1), 0}});
  ASSERT_NE(handle, -1);
  LOADSOUND_GPARAM params;
  GetCreateSoundParams(&params);
  Bytes fourth = PcmWave(2, 44100, Counting(100, 1));
  EXPECT_EQ(AddStreamSoundMemToMem(&params, fourth.data(), static_cast<int>(fourth.size()), 0, handle,
                                   kStreamSourceMemory, -1, 0),
            -1);
  int other = MakeStream({{Counting(100, 1), 0}});
  // A mono wave added to a stereo stream is refused and leaves the source count at 1.
  Bytes mono = PcmWave(1, 44100, std::vector<int16_t>(100, 5));
  EXPECT_EQ(AddStreamSoundMemToMem(&params, mono.data(), static_cast<int>(mono.size()), 0, other,
                                   kStreamSourceMemory, -1, 0),
            -1);
  EXPECT_EQ(Record(other)->SourceCount, 1);
  std::string log = Log();
  EXPECT_NE(log.find(SJIS("ストリーム風サウンドの制御データ領域がいっぱいです")), std::string::npos);
  EXPECT_NE(log.find(SJIS("フォーマットの違う音声データは同時に使うことは出来ません")), std::string::npos);
}

TEST_F(StreamSoundTest, TopFlagsResumeAndRestart) {
  int handle = MakeStream({{Counting(30000, 1), 0}});
  ASSERT_EQ(PlaySoundMem(handle, kPlayTypeBack, 1), 0);
  // Run(4 x 1323) ends exactly on a pass boundary, so 5292 frames have been played.
  Run(kPassFrames * 4);
  // Without the restart flag a play is refused while the sound is playing, and the sound keeps
  // playing.
  EXPECT_EQ(PlaySoundMem(handle, kPlayTypeBack, 0), -1);
  EXPECT_EQ(CheckSoundMem(handle), 1);
  EXPECT_EQ(StopSoundMem(handle), 0);
  EXPECT_EQ(CheckSoundMem(handle), 0);
  EXPECT_EQ(Play(10)[0], 0);
  // On from where it stopped.
  ASSERT_EQ(PlaySoundMem(handle, kPlayTypeBack, 0), 0);
  // Resumes at frame 5292, whose value is 5293; this Run plays one more whole pass, so the clock
  // reads 5 x 1323 x 1000 / 44100 = 150 ms.
  EXPECT_EQ(Run(10)[0], kPassFrames * 4 + 1);
  EXPECT_EQ(GetSoundCurrentTime(handle), kPassFrames * 5 * 1000 / 44100);  // Run plays whole passes
  // From the top again.
  ASSERT_EQ(PlaySoundMem(handle, kPlayTypeBack, 1), 0);
  EXPECT_EQ(Run(10)[0], 1);
}

TEST_F(StreamSoundTest, CreateTypeThreeDecodesFromTheOpenFile) {
  std::string path = Put("open.wav", PcmWave(2, 44100, Counting(12000, 7)));
  LOADSOUND_GPARAM params;
  GetCreateSoundParams(&params);
  params.CreateType = kCreateTypeOpenFile;
  int handle = LoadSoundMemBase(&params, path.c_str(), 1, -1, 0, 0);
  ASSERT_NE(handle, -1);
  SOUNDHANDLEDATA* sound = Record(handle);
  EXPECT_EQ(sound->StreamFlag, 1);
  EXPECT_EQ(sound->Source[0].Kind, kStreamSourceOpenFile);
  EXPECT_EQ(sound->SourceOpened[0], 1);
  ASSERT_EQ(PlaySoundMem(handle, kPlayTypeBack, 1), 0);
  std::vector<int> heard = Run(12000);
  EXPECT_EQ(heard, Expect({{7, 12000}}));
  EXPECT_EQ(DeleteSoundMem(handle), 0);
}

TEST_F(StreamSoundTest, SharersPlayThroughTheOwnersBufferOneAtATime) {
  int owner = MakeStream({{Counting(20000, 1), 0}});
  int sharer = MakeStream({{Counting(20000, 25001), 0}}, owner);
  ASSERT_NE(sharer, -1);
  EXPECT_EQ(Record(sharer)->ShareOwner, owner);
  EXPECT_EQ(Record(owner)->ShareCount, 1);
  EXPECT_FALSE(Record(sharer)->Buffer[0].Valid);

  ASSERT_EQ(PlaySoundMem(owner, kPlayTypeBack, 1), 0);
  EXPECT_EQ(Run(100)[0], 1);
  // The sharer takes the buffer: the owner stops.
  ASSERT_EQ(PlaySoundMem(sharer, kPlayTypeBack, 1), 0);
  EXPECT_EQ(CheckSoundMem(owner), 0);
  EXPECT_EQ(CheckSoundMem(sharer), 1);
  EXPECT_EQ(Run(100)[0], 25001);

  // The owner's deletion waits for its sharer.
  EXPECT_EQ(DeleteSoundMem(owner), 0);
  EXPECT_NE(GetSoundData(owner), nullptr);
  EXPECT_EQ(Record(owner)->DeletePending, 1);
  EXPECT_EQ(DeleteSoundMem(sharer), 0);
  EXPECT_EQ(GetSoundData(owner), nullptr);
  EXPECT_EQ(SoundHandleManage.count, 0);
}

}  // namespace
}  // namespace sound_test
