/*
 * Tests the soft sound player, a ring buffer fed with queued samples and played through the
 * platform audio. It checks what the start writes, where the end of the data is marked, how new
 * samples follow silence, and how pausing all players keeps their state. MakePlayer creates a
 * 16-bit stereo 44,100 Hz player. Player reads its SOFTSOUNDDATA record from the handle table so
 * the checks can look at positions and flags directly.
 */
#include <gtest/gtest.h>

#include "runtime/sound/soft_sound.h"
#include "tests/runtime/sound/sound_fixture.h"

namespace sound_test {
namespace {

class SoftSoundTest : public SoundTest {
 protected:
  static constexpr int kBufferFrames = 44100;
  static constexpr int kLeadFrames = 4410;

  int MakePlayer() {
    WAVEFORMATEX format = PcmFormat(2, 44100, 16);
    // A buffer of one second and a lead of a tenth, passed in bytes: 44,100 × 4 and 4,410 × 4.
    return MakeSoftSoundPlayer(&format, kBufferFrames * 4, kLeadFrames * 4);
  }
  static SOFTSOUNDDATA* Player(int handle) {
    return reinterpret_cast<SOFTSOUNDDATA*>(GetHandleInfo(&SoftSoundHandleManage, handle));
  }
};

TEST_F(SoftSoundTest, ARingThatRunsDryEndsInSilenceAndMarksWhere) {
  int handle = MakePlayer();
  ASSERT_NE(handle, -1);
  std::vector<int16_t> first = Counting(2000, 1);
  // Queued before the start, so the start writes these samples first.
  ASSERT_EQ(QueueSoftSoundPlayer(handle, first.data(), 2000), 0);
  ASSERT_EQ(StartSoftSoundPlayer(handle), 0);
  SOFTSOUNDDATA* player = Player(handle);
  // The start fills two leads: the 2,000 queued frames and silence after them.
  EXPECT_EQ(player->WritePos, 2 * kLeadFrames * 4);
  EXPECT_EQ(player->QueuedSamples, 0);
  // The queued data ends at frame 2,000, byte 8,000.
  EXPECT_EQ(player->DataEndPos, 2000 * 4);
  EXPECT_EQ(player->DataEndPassed, 0);

  // Frames 1 to 1,500 play, so the end at frame 2,000 is not yet passed.
  std::vector<int> heard = Play(1500);
  EXPECT_EQ(heard[1499], 1500);
  ProcessSoftSoundAll();
  EXPECT_EQ(player->DataEndPassed, 0);
  // Frames 1,501 to 2,500 play. Index 499 is frame 2,000, the last queued, and silence follows.
  heard = Play(1000);
  EXPECT_EQ(heard[499], 2000);
  EXPECT_EQ(heard[500], 0);
  ProcessSoftSoundAll();
  // The processing run after the cursor has gone past DataEndPos is what marks it passed.
  EXPECT_EQ(player->DataEndPassed, 1);

  // New samples follow once the cursor comes within a lead of the write
  // position, and they end the silence.
  std::vector<int16_t> more = Counting(3000, 5001);
  ASSERT_EQ(QueueSoftSoundPlayer(handle, more.data(), 3000), 0);
  heard.clear();
  // 20 passes of 1,323 frames cover 26,460 frames from frame 2,501 on, past the old write position
  // at frame 8,820 and the 3,000 new frames after it.
  for (int pass = 0; pass < 20; ++pass) {
    std::vector<int> piece = Play(1323);
    heard.insert(heard.end(), piece.begin(), piece.end());
    ProcessSoftSoundAll();
  }
  // Heard from frame 2500 on: silence up to the old write position, then the
  // new samples without a gap.
  size_t start = static_cast<size_t>(2 * kLeadFrames - 2500);
  EXPECT_EQ(heard[start - 1], 0);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(heard[start + static_cast<size_t>(i)], 5001 + i) << i;
  // Silence again after the 3,000 new frames.
  EXPECT_EQ(heard[start + 3000], 0);
}

TEST_F(SoftSoundTest, PausingTwiceKeepsWhatTheFirstPauseSaw) {
  int playing = MakePlayer();
  // A second player that is never started, so its flag should stay 0.
  int stopped = MakePlayer();
  std::vector<int16_t> samples = Counting(20000, 1);
  QueueSoftSoundPlayer(playing, samples.data(), 20000);
  ASSERT_EQ(StartSoftSoundPlayer(playing), 0);
  EXPECT_EQ(Play(100)[99], 100);
  ASSERT_EQ(PauseSoftSoundAll(1), 0);
  // The second pause finds the player already paused, and WasPlayingFlag keeps the 1 the first
  // pause recorded.
  ASSERT_EQ(PauseSoftSoundAll(1), 0);
  EXPECT_EQ(Player(playing)->WasPlayingFlag, 1);
  EXPECT_EQ(Player(stopped)->WasPlayingFlag, 0);
  // Paused output is silence.
  EXPECT_EQ(Play(100)[50], 0);
  ASSERT_EQ(PauseSoftSoundAll(0), 0);
  // Resuming continues at sample 101, right after the 100 heard.
  EXPECT_EQ(Play(1)[0], 101);
  EXPECT_EQ(Player(playing)->PausedFlag, 0);
  EXPECT_EQ(DeleteSoftSound(stopped), 0);
  EXPECT_EQ(DeleteSoftSound(playing), 0);

  WAVEFORMATEX mono = PcmFormat(1, 8000, 8);
  Bytes data(100, 1);
  // Sound data made from 100 bytes of 8-bit mono. DeleteSoftSound removes it like a player,
  // leaving no soft sound handle.
  int block = MakeSoftSoundData(&mono, data.data(), 100);
  ASSERT_NE(block, -1);
  EXPECT_EQ(DeleteSoftSound(block), 0);
  EXPECT_EQ(SoftSoundHandleManage.count, 0);
}

}  // namespace
}  // namespace sound_test
