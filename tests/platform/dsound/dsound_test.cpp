/*
 * Drives the DirectSound emulation through its COM interfaces and checks cursors, rates, gain,
 * locking, duplicates, the primary buffer and argument validation against hand-worked numbers. The
 * fixture switches the audio output to the manual clock, so PlatformAudioAdvance(n, &mix) moves
 * the mix by exactly n output frames and can return the interleaved stereo floats those frames
 * produced. Expected cursors follow from bytes = frames * block align, with the write cursor 441
 * frames (10 ms at 44100) ahead while playing. The tests outside the fixture cover a missing
 * device, loading through DSOUND.DLL and the free-running clock.
 */
#include "platform/dsound/dsound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/com/com.h"
#include "platform/dsound/audio_output.h"
#include "platform/kernel/module.h"

namespace {

// Default flags for Make. They include every control the tests touch, so SetVolume, SetPan and
// SetFrequency are allowed; a buffer made without DSBCAPS_CTRLFREQUENCY rejects SetFrequency.
constexpr DWORD kCtrlAll = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY | DSBCAPS_GLOBALFOCUS |
                           DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_STATIC;

WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
  // Bytes per frame, e.g. 2 channels * 16 bits / 8 = 4, so 44100 Hz stereo gives 176400 bytes a
  // second; the braces follow WAVEFORMATEX field order with cbSize 0.
  WORD align = static_cast<WORD>(channels * bits / 8);
  return {WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

// A device on the manual clock, so that the mix advances only when a test
// says so.
class DirectSoundTest : public ::testing::Test {
 protected:
  // The manual clock is switched on before the device is created, and it is switched off only in
  // TearDown, after the device has been released.
  void SetUp() override {
    PlatformAudioSetManualClock(true);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_ALL, IID_IDirectSound, reinterpret_cast<void**>(&ds_)),
              S_OK);
    ASSERT_EQ(ds_->Initialize(nullptr), DS_OK);
    // Priority level is what the primary-buffer test needs for SetFormat.
    ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  }
  void TearDown() override {
    // ds_ stays null if SetUp stopped at a failed assertion before CoCreateInstance filled it.
    if (ds_) ds_->Release();
    CoUninitialize();
    // Checks that releasing the device and uninitialising COM left the audio output closed.
    EXPECT_FALSE(PlatformAudioIsOpen());
    PlatformAudioSetManualClock(false);
  }

  // format is taken by value, so lpwfxFormat points at a copy that lives through the
  // CreateSoundBuffer call. On failure the EXPECT records it and a null pointer comes back. The
  // caller owns the returned reference and must Release it.
  IDirectSoundBuffer* Make(WAVEFORMATEX format, DWORD bytes, DWORD flags = kCtrlAll) {
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    return buffer;
  }

  // Writes from offset 0 through an entire-buffer lock. The samples, two bytes each, must fill the
  // buffer exactly (four samples for an 8-byte buffer); otherwise the assertion ends the helper
  // before anything is copied.
  static void Fill16(IDirectSoundBuffer* buffer, const std::vector<int16_t>& samples) {
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    ASSERT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    ASSERT_EQ(n1, samples.size() * 2);
    std::memcpy(p1, samples.data(), n1);
    ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
  }

  static DWORD Play(IDirectSoundBuffer* buffer) {
    DWORD play = 0;
    EXPECT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
    return play;
  }

  static bool Playing(IDirectSoundBuffer* buffer) {
    DWORD status = 0;
    EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
    return (status & DSBSTATUS_PLAYING) != 0;
  }

  IDirectSound* ds_ = nullptr;
};

TEST_F(DirectSoundTest, CursorsFollowTheFramesTheDeviceConsumed) {
  // 1000 frames of 16-bit stereo at the output rate: one frame per device
  // frame, 4 bytes each.
  IDirectSoundBuffer* b = Make(Pcm(2, 44100, 16), 4000);
  // Both start at 1, so the zero checks prove the call wrote them.
  DWORD play = 1, write = 1;
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(write, 0u);  // stopped: both cursors together

  // 4000 bytes / 4 = 1000 frames; after 300 frames the play cursor is 300 * 4 = 1200 bytes and the
  // write cursor 1200 + 1764 = 2964.
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
  PlatformAudioAdvance(300);
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 1200u);
  EXPECT_EQ(write, 1200u + 441 * 4);  // 10 ms ahead while playing

  // The write cursor wraps with the buffer.
  PlatformAudioAdvance(600);
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 3600u);
  // After 900 frames the play cursor is 3600, and the write cursor 3600 + 1764 = 5364 wraps to
  // 1364.
  EXPECT_EQ(write, (3600u + 441 * 4) % 4000);

  // A one-shot buffer stops at its end and goes back to the start.
  PlatformAudioAdvance(100);
  // The 100 further frames bring the total to 1000, the buffer's length. The one-shot buffer
  // therefore stops with its play cursor reset to 0.
  EXPECT_FALSE(Playing(b));
  EXPECT_EQ(Play(b), 0u);
  b->Release();
}

TEST_F(DirectSoundTest, LoopingWrapsAndStopKeepsThePosition) {
  IDirectSoundBuffer* b = Make(Pcm(1, 44100, 16), 2000);  // 1000 frames
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DWORD status = 0;
  ASSERT_EQ(b->GetStatus(&status), DS_OK);
  EXPECT_EQ(status & (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  // 2000 mono 16-bit bytes are 1000 frames; 2250 looped frames leave 2250 % 1000 = 250 frames,
  // which is 500 bytes.
  PlatformAudioAdvance(2250);
  EXPECT_TRUE(Playing(b));
  EXPECT_EQ(Play(b), 500u);

  ASSERT_EQ(b->Stop(), DS_OK);
  PlatformAudioAdvance(100);
  EXPECT_FALSE(Playing(b));
  EXPECT_EQ(Play(b), 500u);
  ASSERT_EQ(b->Play(0, 0, 0), DS_OK);  // resumes where it stopped
  PlatformAudioAdvance(100);
  // 250 frames plus the 100 played after the restart give 350 frames, 700 bytes; the 100 frames
  // advanced while stopped did not count.
  EXPECT_EQ(Play(b), 700u);

  // Positions are rounded down to whole frames and must lie in the buffer.
  EXPECT_EQ(b->SetCurrentPosition(1001), DS_OK);
  // 1001 rounds down to 1000, frame 500. 2000 equals the buffer size, one past the last valid
  // byte.
  EXPECT_EQ(Play(b), 1000u);
  EXPECT_EQ(b->SetCurrentPosition(2000), DSERR_INVALIDPARAM);
  b->Release();
}

TEST_F(DirectSoundTest, FrequencySetsTheRateTheCursorMovesAt) {
  IDirectSoundBuffer* b = Make(Pcm(1, 44100, 16), 20000);  // 10000 frames
  struct Case {
    DWORD frequency;
    DWORD framesPer1000;
  } cases[] = {{22050, 500}, {88200, 2000}, {11025, 250}, {0, 1000}, {44100, 1000}};
  for (const Case& c : cases) {
    // Stop keeps the position, so each case rewinds to 0 first.
    ASSERT_EQ(b->SetCurrentPosition(0), DS_OK);
    ASSERT_EQ(b->SetFrequency(c.frequency), DS_OK);
    DWORD frequency = 0;
    ASSERT_EQ(b->GetFrequency(&frequency), DS_OK);
    EXPECT_EQ(frequency, c.frequency == 0 ? 44100u : c.frequency);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    PlatformAudioAdvance(1000);
    // Mono 16-bit, so the play cursor in bytes is twice the frames moved.
    EXPECT_EQ(Play(b), c.framesPer1000 * 2) << c.frequency;
    ASSERT_EQ(b->Stop(), DS_OK);
  }
  // 99 and 200001 lie just outside the accepted range and fail.
  EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetFrequency(200001), DSERR_INVALIDPARAM);
  b->Release();

  IDirectSoundBuffer* fixed = Make(Pcm(1, 44100, 16), 200, DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN);
  EXPECT_EQ(fixed->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
  fixed->Release();
}

TEST_F(DirectSoundTest, HalfRateInterpolatesBetweenFrames) {
  IDirectSoundBuffer* b = Make(Pcm(1, 22050, 16), 8);
  // 8192 / 32768 = 0.25, so the four frames are 0, 0.25, 0.5 and -0.5.
  Fill16(b, {0, 8192, 16384, -16384});
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  std::vector<float> mix;
  PlatformAudioAdvance(9, &mix);
  // Each output frame moves half a buffer frame, so the odd outputs are midpoints: 0.125 between 0
  // and 0.25, 0.0 between 0.5 and -0.5, and -0.25 between -0.5 and the looped-back frame 0. Frame
  // 0 itself repeats at the ninth output.
  const float expected[] = {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.0f, -0.5f, -0.25f, 0.0f};
  // The mix is interleaved left, right, so 2 * i is the left sample of output frame i.
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(mix[2 * i], expected[i], 1e-6) << i;
  b->Release();
}

TEST_F(DirectSoundTest, VolumeAndPanScaleTheMix) {
  IDirectSoundBuffer* b = Make(Pcm(1, 44100, 16), 2000);
  Fill16(b, std::vector<int16_t>(1000, 16384));  // 0.5
  struct Case {
    // Gains are 10^(hundredths of dB / 2000). Volume -600 scales both sides by 10^-0.3. Pan 1000
    // takes 10 dB off the left only (10^-0.5), and pan -2000 takes 20 dB off the right (0.5 * 0.1
    // = 0.05). At -10000 a side is silent, and volume -2000 with full right pan leaves the left
    // silent and the right at 0.05.
    LONG volume, pan;
    double left, right;
  } cases[] = {
      {0, 0, 0.5, 0.5},
      {-600, 0, 0.5 * std::pow(10.0, -0.3), 0.5 * std::pow(10.0, -0.3)},
      {0, 1000, 0.5 * std::pow(10.0, -0.5), 0.5},
      {0, -2000, 0.5, 0.05},
      {-2000, 10000, 0.0, 0.05},
      {0, -10000, 0.5, 0.0},
      {-10000, 0, 0.0, 0.0},
  };
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  for (const Case& c : cases) {
    ASSERT_EQ(b->SetVolume(c.volume), DS_OK);
    ASSERT_EQ(b->SetPan(c.pan), DS_OK);
    std::vector<float> mix;
    PlatformAudioAdvance(4, &mix);
    // Indices 6 and 7 are the left and right of the fourth output frame mixed after the new volume
    // and pan were set.
    EXPECT_NEAR(mix[6], c.left, 1e-5) << c.volume << " " << c.pan;
    EXPECT_NEAR(mix[7], c.right, 1e-5) << c.volume << " " << c.pan;
  }
  LONG value = 1;
  EXPECT_EQ(b->GetVolume(&value), DS_OK);
  // GetVolume returns the last value set, the -10000 of the final case. A volume above 0 and a pan
  // above 10000 fail.
  EXPECT_EQ(value, -10000);
  EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
  b->Release();
}

TEST_F(DirectSoundTest, VoicesSumAndEightBitStereoKeepsItsSides) {
  IDirectSoundBuffer* a = Make(Pcm(2, 44100, 8), 8);
  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // Eight bytes of 8-bit stereo are four frames, the whole buffer.
  ASSERT_EQ(a->Lock(0, 8, &p1, &n1, &p2, &n2, 0), DS_OK);
  const uint8_t frames[8] = {192, 64, 192, 64, 192, 64, 192, 64};  // +0.5 left, -0.5 right
  std::memcpy(p1, frames, 8);
  ASSERT_EQ(a->Unlock(p1, n1, p2, n2), DS_OK);
  IDirectSoundBuffer* b = Make(Pcm(1, 44100, 16), 8);
  Fill16(b, {8192, 8192, 8192, 8192});  // 0.25
  ASSERT_EQ(a->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  std::vector<float> mix;
  PlatformAudioAdvance(2, &mix);
  // 8-bit samples are unsigned around 128: (192 - 128) / 128 = 0.5 and (64 - 128) / 128 = -0.5.
  // The mono voice adds 0.25 to both sides, giving 0.75 left and -0.25 right.
  EXPECT_FLOAT_EQ(mix[0], 0.75f);
  EXPECT_FLOAT_EQ(mix[1], -0.25f);
  a->Release();
  b->Release();
}

TEST_F(DirectSoundTest, LockSplitsAtTheEndAndChecksItsRange) {
  IDirectSoundBuffer* b = Make(Pcm(2, 44100, 16), 4000);
  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // 3000 + 2000 runs past the 4000-byte end, so the lock splits into the last 1000 bytes and the
  // first 1000. p1 - p2 = 3000 shows that p2 is the buffer's start.
  ASSERT_EQ(b->Lock(3000, 2000, &p1, &n1, &p2, &n2, 0), DS_OK);
  EXPECT_EQ(n1, 1000u);
  EXPECT_EQ(n2, 1000u);
  EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 3000);
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
  // These are rejected in turn: an offset equal to the size, a length longer than the buffer, a
  // zero length without DSBLOCK_ENTIREBUFFER, and a wrapping range with no second pointer for the
  // wrapped part.
  EXPECT_EQ(b->Lock(4000, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 4001, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(3000, 2000, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);

  // From the write cursor: 10 ms ahead of the play cursor while playing.
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  PlatformAudioAdvance(10);
  // The offset argument 0 plays no part here. After 10 frames the write cursor is (10 + 441) * 4 =
  // 1804 bytes in, and the entire-buffer lock that follows yields the buffer start to measure
  // against.
  ASSERT_EQ(b->Lock(0, 8, &p1, &n1, &p2, &n2, DSBLOCK_FROMWRITECURSOR), DS_OK);
  ASSERT_EQ(b->Lock(0, 0, &p2, &n2, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
  EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), (10 + 441) * 4);
  b->Release();
}

TEST_F(DirectSoundTest, DuplicatesShareMemoryButPlayOnTheirOwn) {
  IDirectSoundBuffer* original = Make(Pcm(1, 44100, 16), 8);
  // -2000 is a gain of 0.1, so the duplicate's 0.5 samples mix at 0.05.
  ASSERT_EQ(original->SetVolume(-2000), DS_OK);
  IDirectSoundBuffer* copy = nullptr;
  ASSERT_EQ(ds_->DuplicateSoundBuffer(original, &copy), DS_OK);
  // The fill goes through the original after duplicating, so the copy sounding at 0.05 shows both
  // share one memory block.
  Fill16(original, {16384, 16384, 16384, 16384});
  LONG volume = 0;
  ASSERT_EQ(copy->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -2000);
  ASSERT_EQ(copy->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  std::vector<float> mix;
  PlatformAudioAdvance(3, &mix);
  EXPECT_NEAR(mix[0], 0.05, 1e-6);
  EXPECT_FALSE(Playing(original));
  // Only the copy moved: 3 frames of mono 16-bit are 6 bytes.
  EXPECT_EQ(Play(original), 0u);
  EXPECT_EQ(Play(copy), 6u);
  // The copy outlives the original's release and still plays its memory.
  original->Release();
  PlatformAudioAdvance(1, &mix);
  EXPECT_NEAR(mix[0], 0.05, 1e-6);
  copy->Release();
}

TEST_F(DirectSoundTest, PrimaryBufferFormatNeedsPriorityLevel) {
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
  IDirectSoundBuffer* again = nullptr;
  // A second create with the primary flag hands back the same object with another reference, which
  // the Release below drops.
  ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &again, nullptr), DS_OK);
  EXPECT_EQ(again, primary);
  again->Release();

  WAVEFORMATEX format = Pcm(2, 22050, 16);
  ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  // At DSSCL_NORMAL SetFormat refuses. Back at priority, the same format is kept, and GetFormat
  // writes back exactly one WAVEFORMATEX.
  EXPECT_EQ(primary->SetFormat(&format), DSERR_PRIOLEVELNEEDED);
  ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  EXPECT_EQ(primary->SetFormat(&format), DS_OK);
  WAVEFORMATEX read{};
  DWORD written = 0;
  ASSERT_EQ(primary->GetFormat(&read, sizeof(read), &written), DS_OK);
  EXPECT_EQ(written, sizeof(WAVEFORMATEX));
  EXPECT_EQ(std::memcmp(&read, &format, sizeof(format)), 0);
  WAVEFORMATEX bad = Pcm(2, 22050, 16);
  // 2 channels of 16 bits need a block align of 4.
  bad.nBlockAlign = 3;
  EXPECT_EQ(primary->SetFormat(&bad), DSERR_BADFORMAT);

  void *p1 = nullptr, *p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // Even at priority level the primary cannot be locked, yet it can be played.
  EXPECT_EQ(primary->Lock(0, 4, &p1, &n1, &p2, &n2, 0), DSERR_PRIOLEVELNEEDED);
  EXPECT_EQ(primary->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  EXPECT_TRUE(Playing(primary));
  // Buffers need a format and a size; the primary must have neither.
  desc.dwBufferBytes = 400;
  EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &again, nullptr), DSERR_INVALIDPARAM);
  primary->Release();
}

TEST_F(DirectSoundTest, BufferDescriptionsAreValidated) {
  // Only the first two succeed, including 4 bytes of 8000 Hz mono 8-bit. The rest fail in order: a
  // float format, 3 channels, 24 bits, a block align of 2 where 2 * 16 / 8 = 4, a 99 Hz rate, 3
  // bytes (less than one 4-byte frame) and 0x10000000 bytes.
  struct Case {
    WAVEFORMATEX format;
    DWORD bytes;
    HRESULT expected;
  } cases[] = {
      {Pcm(2, 44100, 16), 400, DS_OK},
      {Pcm(1, 8000, 8), 4, DS_OK},
      {{WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 352800, 8, 32, 0}, 400, DSERR_BADFORMAT},
      {Pcm(3, 44100, 16), 600, DSERR_BADFORMAT},
      {Pcm(2, 44100, 24), 600, DSERR_BADFORMAT},
      {{WAVE_FORMAT_PCM, 2, 44100, 176400, 2, 16, 0}, 400, DSERR_BADFORMAT},
      {Pcm(2, 99, 16), 400, DSERR_BADFORMAT},
      {Pcm(2, 44100, 16), 3, DSERR_INVALIDPARAM},
      {Pcm(2, 44100, 16), 0x10000000, DSERR_INVALIDPARAM},
  };
  for (const Case& c : cases) {
    WAVEFORMATEX format = c.format;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = kCtrlAll;
    desc.dwBufferBytes = c.bytes;
    desc.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &buffer, nullptr), c.expected) << c.format.nChannels << " " << c.bytes;
    // On failure the out pointer stays null; only successes hand back a buffer to release.
    EXPECT_EQ(buffer != nullptr, c.expected == DS_OK);
    if (buffer) buffer->Release();
  }
  DSBUFFERDESC desc{};
  // A dwSize other than sizeof(DSBUFFERDESC) fails, and so does a null description.
  desc.dwSize = 12;
  IDirectSoundBuffer* buffer = nullptr;
  EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &buffer, nullptr), DSERR_INVALIDPARAM);
  EXPECT_EQ(ds_->CreateSoundBuffer(nullptr, &buffer, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, CapsReportTheDeviceRates) {
  DSCAPS caps{};
  caps.dwSize = sizeof(caps);
  ASSERT_EQ(ds_->GetCaps(&caps), DS_OK);
  EXPECT_EQ(caps.dwMaxSecondarySampleRate, DSBFREQUENCY_MAX);
  EXPECT_TRUE(caps.dwFlags & DSCAPS_PRIMARYSTEREO);
  EXPECT_TRUE(caps.dwFlags & DSCAPS_PRIMARY16BIT);

  // The device rates narrow both the reported sample-rate range and what SetFrequency accepts, so
  // 44100 fails once the maximum is 22050. The rates are set to 0, 0 before the test ends.
  PlatformDsoundSetDeviceRates(8000, 22050);
  ASSERT_EQ(ds_->GetCaps(&caps), DS_OK);
  EXPECT_EQ(caps.dwMinSecondarySampleRate, 8000u);
  EXPECT_EQ(caps.dwMaxSecondarySampleRate, 22050u);
  IDirectSoundBuffer* b = Make(Pcm(1, 22050, 16), 400);
  EXPECT_EQ(b->SetFrequency(44100), DSERR_INVALIDPARAM);
  b->Release();
  PlatformDsoundSetDeviceRates(0, 0);

  // GetCaps checks dwSize, and 4 bytes is rejected.
  caps.dwSize = 4;
  EXPECT_EQ(ds_->GetCaps(&caps), DSERR_INVALIDPARAM);
}

TEST(DirectSound, NoAudioDeviceIsACleanFailure) {
  // With opening the output forced to fail, the object is still created, but Initialize fails. The
  // object is left uninitialized, so later calls report DSERR_UNINITIALIZED.
  PlatformAudioSetOpenFailure(true);
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  IDirectSound* ds = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_ALL, IID_IDirectSound, reinterpret_cast<void**>(&ds)),
            S_OK);
  EXPECT_EQ(ds->Initialize(nullptr), DSERR_NODRIVER);
  DSCAPS caps{};
  caps.dwSize = sizeof(caps);
  EXPECT_EQ(ds->GetCaps(&caps), DSERR_UNINITIALIZED);
  EXPECT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DSERR_UNINITIALIZED);
  ds->Release();

  // Starts non-null, so the check below proves DirectSoundCreate8 clears the out pointer on
  // failure.
  IDirectSound8* ds8 = reinterpret_cast<IDirectSound8*>(1);
  EXPECT_EQ(DirectSoundCreate8(nullptr, &ds8, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds8, nullptr);
  EXPECT_FALSE(PlatformAudioIsOpen());
  PlatformAudioSetOpenFailure(false);

  // Once a device is there again, creation works.
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds8, nullptr), DS_OK);
  // DirectSoundCreate8 returns an object that is already initialized.
  EXPECT_EQ(ds8->Initialize(nullptr), DSERR_ALREADYINITIALIZED);
  ds8->Release();
  CoUninitialize();
}

// A null guid marks the default device; returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectDevice(LPGUID guid, LPCSTR description, LPCSTR, LPVOID context) {
  auto* names = static_cast<std::vector<std::string>*>(context);
  names->push_back(std::string(guid == nullptr ? "default:" : "device:") + description);
  return TRUE;
}

TEST(DirectSound, ModuleCreatesAndEnumerates) {
  HMODULE module = LoadLibraryA("DSOUND.DLL");
  ASSERT_NE(module, nullptr);
  // Both entry points come from the module loaded by name, cast to the types of the directly
  // linked functions.
  auto enumerate = reinterpret_cast<decltype(&DirectSoundEnumerateA)>(GetProcAddress(module, "DirectSoundEnumerateA"));
  auto create = reinterpret_cast<decltype(&DirectSoundCreate8)>(GetProcAddress(module, "DirectSoundCreate8"));
  ASSERT_NE(enumerate, nullptr);
  ASSERT_NE(create, nullptr);

  IDirectSound8* ds = nullptr;
  ASSERT_EQ(create(nullptr, &ds, nullptr), DS_OK);
  std::vector<std::string> names;
  ASSERT_EQ(enumerate(&CollectDevice, &names), DS_OK);
  ASSERT_GE(names.size(), 1u);
  EXPECT_EQ(names[0], "default:Primary Sound Driver");
  // rfind from position 0 matches only at the start, so this checks that each later name begins
  // with device:.
  for (size_t i = 1; i < names.size(); ++i) EXPECT_EQ(names[i].rfind("device:", 0), 0u);
  ds->Release();
  FreeLibrary(module);
}

TEST(DirectSound, TheRealDeviceMovesTheCursor) {
  // Without the manual clock the audio driver (the dummy one in tests)
  // consumes frames on its own thread at its own pace.
  PlatformAudioSetManualClock(false);
  IDirectSound8* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), DS_OK);
  WAVEFORMATEX format = Pcm(2, 44100, 16);
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = kCtrlAll;
  // 176400 bytes are one second of 16-bit stereo at 44100 Hz.
  desc.dwBufferBytes = 176400;
  desc.lpwfxFormat = &format;
  IDirectSoundBuffer* b = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  DWORD play = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls every 5 ms, for up to 10 seconds, until the device's own thread has moved the play
  // cursor.
  while (play == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(b->GetCurrentPosition(&play, nullptr), DS_OK);
  }
  EXPECT_GT(play, 0u);
  // The cursor moves in whole 4-byte frames.
  EXPECT_EQ(play % 4, 0u);
  b->Release();
  ds->Release();
}

}  // namespace
