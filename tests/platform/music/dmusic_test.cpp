/*
 * Checks the MIDI file parser and the DirectMusic loader and performance built on it.
 * ParseMidiFile is fed the fixture's bytes, hand-built multi-track files and damaged copies, and
 * MidiTicksToMs and MidiMsToTicks convert through the parsed tempo map. DirectMusicTest switches
 * audio output to a manual clock, so sound is made only when a test calls PlatformAudioAdvance
 * with a frame count. Rms measures the returned mix, and the timings take 44100 frames as one
 * second. The fixture closes the performance down before releasing it, then requires the audio
 * device to be closed again.
 */
#include "platform/music/dmusic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/com/com.h"
#include "platform/dsound/audio_output.h"
#include "platform/music/midi_file.h"
#include "platform/music/midi_synth.h"
#include "tests/support/midi_fixture.h"

namespace {

TEST(MidiFile, WellFormedFilesAreTakenWhole) {
  std::vector<uint8_t> smf = OneNoteMidi(480, 250000);
  MIDI_FILE_INFO info;
  ASSERT_TRUE(ParseMidiFile(smf.data(), smf.size(), &info));
  EXPECT_EQ(info.format, 0);
  EXPECT_EQ(info.tracks, 1);
  EXPECT_EQ(info.division, 480);
  EXPECT_EQ(info.lengthTicks, 480u);
  EXPECT_EQ(MidiTicksToMs(info, 480), 250u);  // a quarter note at 240 beats per minute

  // The same file inside a RIFF "RMID" wrapper.
  std::vector<uint8_t> rmid = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
  // The wrapper is 'RIFF', a size, 'RMID', 'data' and a little-endian 32-bit data size; the size
  // after 'RIFF' stays 0 and the parse still succeeds.
  uint32_t n = static_cast<uint32_t>(smf.size());
  rmid.insert(rmid.end(), {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                           static_cast<uint8_t>(n >> 24)});
  rmid.insert(rmid.end(), smf.begin(), smf.end());
  ASSERT_TRUE(ParseMidiFile(rmid.data(), rmid.size(), &info));
  // The SMF data starts after five four-byte fields: 4 × 5 = 20.
  EXPECT_EQ(info.smfOffset, 20u);
  EXPECT_EQ(info.smfSize, smf.size());
}

// Wraps event bytes in an MTrk chunk with a big-endian 32-bit length; 12 event bytes give the
// length bytes 0, 0, 0, 12.
std::vector<uint8_t> Track(std::vector<uint8_t> events) {
  uint32_t n = static_cast<uint32_t>(events.size());
  std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k', static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                                static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  chunk.insert(chunk.end(), events.begin(), events.end());
  return chunk;
}

TEST(MidiFile, TempoChangesMapTicksAndTimes) {
  // Two tracks: the tempo halves the quarter note at tick 480; the note
  // track runs to tick 960 (with running status for its note off).
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0};
  std::vector<uint8_t> tempo = Track({0x83, 0x60, 0xFF, 0x51, 3, 0x03, 0xD0, 0x90, 0x00, 0xFF, 0x2F, 0x00});
  std::vector<uint8_t> notes = Track({0x00, 0x90, 0x3C, 0x64, 0x87, 0x40, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00});
  file.insert(file.end(), tempo.begin(), tempo.end());
  file.insert(file.end(), notes.begin(), notes.end());
  MIDI_FILE_INFO info;
  ASSERT_TRUE(ParseMidiFile(file.data(), file.size(), &info));
  // The note track's end at tick 960 sets the length, later than the tempo track's end at 480.
  EXPECT_EQ(info.lengthTicks, 960u);
  struct Case {
    uint64_t tick, ms;
  } cases[] = {{0, 0}, {240, 250}, {480, 500}, {720, 625}, {960, 750}};
  for (const Case& c : cases) {
    EXPECT_EQ(MidiTicksToMs(info, c.tick), c.ms) << c.tick;
    EXPECT_EQ(MidiMsToTicks(info, c.ms), c.tick) << c.ms;
  }
}

TEST(MidiFile, MalformedFilesAreRefused) {
  std::vector<uint8_t> good = OneNoteMidi();
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;  // written at `at`; empty cuts the file there
  } cases[] = {
      {"not a MIDI header", 0, {'M', 'T', 'h', 'x'}},
      {"format 3", 9, {3}},
      {"no tracks", 11, {0}},
      {"format 0 with two tracks", 11, {2}},
      {"division 0", 12, {0, 0}},
      {"track longer than the file", 20, {0x7F}},
      {"data byte without a status", 22, {0x00, 0x3C}},
      {"five-byte delta time", 29, {0x80, 0x80, 0x80, 0x80, 0x00}},
      {"system message inside a file", 23, {0xF2}},
      {"cut inside the track", 30, {}},
  };
  // Each case edits a fresh copy of the fixture: it overwrites bytes at the given offset or, when
  // the bytes are empty, truncates the file there.
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    if (c.bytes.empty()) {
      bad.resize(c.at);
    } else {
      std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(c.at));
    }
    MIDI_FILE_INFO info;
    EXPECT_FALSE(ParseMidiFile(bad.data(), bad.size(), &info)) << c.what;
  }
  // A buffer that begins with neither a MIDI header nor a RIFF wrapper is refused too.
  const uint8_t mp3[] = {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  MIDI_FILE_INFO info;
  EXPECT_FALSE(ParseMidiFile(mp3, sizeof(mp3), &info));
}

// Root mean square of the samples; an empty mix would give 0/0, so each caller passes one filled
// by PlatformAudioAdvance.
double Rms(const std::vector<float>& mix) {
  double sum = 0;
  for (float v : mix) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(mix.size()));
}

class DirectMusicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the manual clock, time passes only in the frames a test asks for, so the checks do not
    // depend on real time.
    PlatformAudioSetManualClock(true);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicLoader8,
                               reinterpret_cast<void**>(&loader_)),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IDirectMusicPerformance8, reinterpret_cast<void**>(&performance_)),
              S_OK);
  }
  void TearDown() override {
    if (performance_) {
      // CloseDown comes before Release, and TearDown then checks that the audio device has closed.
      performance_->CloseDown();
      performance_->Release();
    }
    if (loader_) loader_->Release();
    CoUninitialize();
    EXPECT_FALSE(PlatformAudioIsOpen());
    PlatformAudioSetManualClock(false);
    // Resets the process-wide audio clock and sound-font settings that a test may have changed.
    PlatformMusicSetSoundFont(nullptr);
  }

  // Describes the bytes as an in-memory segment and asks the loader for an IDirectMusicSegment8.
  HRESULT Load(std::vector<uint8_t>& bytes, IDirectMusicSegment8** segment) {
    DMUS_OBJECTDESC desc = PlatformMusicSegmentDesc(bytes.data(), bytes.size());
    return loader_->GetObject(&desc, IID_IDirectMusicSegment8, reinterpret_cast<void**>(segment));
  }

  IDirectMusicLoader8* loader_ = nullptr;
  IDirectMusicPerformance8* performance_ = nullptr;
};

TEST_F(DirectMusicTest, PlaysASegmentUntilItsEnd) {
  IDirectMusic* music = nullptr;
  IDirectSound* directSound = nullptr;
  // Asks for 44100 Hz output, the rate the frame counts below assume.
  DMUS_AUDIOPARAMS params{sizeof(DMUS_AUDIOPARAMS), TRUE, DMUS_AUDIOPARAMS_FEATURES | DMUS_AUDIOPARAMS_SAMPLERATE,
                          DMUS_AUDIOF_ALL, 0, 44100, {}};
  ASSERT_EQ(performance_->InitAudio(&music, &directSound, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64,
                                    DMUS_AUDIOF_ALL, &params),
            S_OK);
  ASSERT_NE(directSound, nullptr);
  DSCAPS caps{};
  caps.dwSize = sizeof(caps);
  EXPECT_EQ(directSound->GetCaps(&caps), DS_OK);  // an initialised device
  IDirectMusic8* music8 = nullptr;
  ASSERT_EQ(music->QueryInterface(IID_IDirectMusic8, reinterpret_cast<void**>(&music8)), S_OK);
  DMUS_PORTCAPS port{};
  port.dwSize = sizeof(port);
  // Exactly one output port is listed: index 0 fills the caps and index 1 ends the enumeration
  // with S_FALSE.
  EXPECT_EQ(music8->EnumPort(0, &port), S_OK);
  EXPECT_EQ(port.dwClass, DMUS_PC_OUTPUTCLASS);
  EXPECT_NE(port.wszDescription[0], 0);
  EXPECT_EQ(music8->EnumPort(1, &port), S_FALSE);
  music8->Release();
  music->Release();

  // Starts at 1 so the check shows that GetGlobalParam wrote the default of 0.
  LONG master = 1;
  ASSERT_EQ(performance_->GetGlobalParam(GUID_PerfMasterVolume, &master, sizeof(master)), S_OK);
  EXPECT_EQ(master, 0);

  std::vector<uint8_t> smf = OneNoteMidi();  // half a second
  IDirectMusicSegment8* segment = nullptr;
  ASSERT_EQ(Load(smf, &segment), S_OK);
  EXPECT_EQ(segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr), S_OK);
  EXPECT_EQ(segment->Download(performance_), S_OK);
  EXPECT_EQ(performance_->IsPlaying(segment, nullptr), S_FALSE);
  ASSERT_EQ(performance_->PlaySegmentEx(segment, nullptr, nullptr, DMUS_SEGF_DEFAULT, 0, nullptr, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(performance_->IsPlaying(segment, nullptr), S_OK);
  std::vector<float> mix;
  // 11025 frames at 44100 Hz is 0.25 s, inside the half-second note.
  PlatformAudioAdvance(11025, &mix);  // a quarter of a second: the note sounds
  EXPECT_GT(Rms(mix), 0.001);
  EXPECT_EQ(performance_->IsPlaying(segment, nullptr), S_OK);
  // Another 0.5 s takes playback to 0.75 s, past the segment's end, so it has stopped.
  PlatformAudioAdvance(22050);
  EXPECT_EQ(performance_->IsPlaying(segment, nullptr), S_FALSE);

  // Endless repeats keep it going; StopEx ends it.
  EXPECT_EQ(segment->SetRepeats(DMUS_SEG_REPEAT_INFINITE), S_OK);
  ASSERT_EQ(performance_->PlaySegmentEx(segment, nullptr, nullptr, DMUS_SEGF_DEFAULT, 0, nullptr, nullptr, nullptr),
            S_OK);
  // Two seconds, four times the segment's length, and it still plays.
  PlatformAudioAdvance(44100 * 2);
  EXPECT_EQ(performance_->IsPlaying(segment, nullptr), S_OK);
  EXPECT_EQ(performance_->StopEx(segment, 0, 0), S_OK);
  EXPECT_EQ(performance_->IsPlaying(segment, nullptr), S_FALSE);
  PlatformAudioAdvance(44100);  // the release dies away
  // After a second of release time, a further 0.1 s must be nearly silent.
  PlatformAudioAdvance(4410, &mix);
  EXPECT_LT(Rms(mix), 1e-4);

  EXPECT_EQ(segment->Unload(performance_), S_OK);
  EXPECT_EQ(loader_->ReleaseObjectByUnknown(segment), S_OK);
  segment->Release();
  directSound->Release();
}

TEST_F(DirectMusicTest, MasterVolumeScalesTheSynthesiser) {
  ASSERT_EQ(performance_->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64,
                                    DMUS_AUDIOF_ALL, nullptr),
            S_OK);
  std::vector<uint8_t> smf = OneNoteMidi(44100);
  IDirectMusicSegment8* segment = nullptr;
  ASSERT_EQ(Load(smf, &segment), S_OK);
  double loud = 0, quiet = 0;
  // Master volume is in hundredths of a decibel: -2000 is -20 dB, an amplitude ratio of
  // 10^(-20/20) = 0.1, which the check below expects within 0.03.
  for (LONG volume : {0L, -2000L}) {
    ASSERT_EQ(performance_->SetGlobalParam(GUID_PerfMasterVolume, &volume, sizeof(volume)), S_OK);
    ASSERT_EQ(performance_->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr), S_OK);
    std::vector<float> mix;
    // The first 0.1 s is discarded and the next 0.1 s measured.
    PlatformAudioAdvance(4410);  // past the note's attack
    PlatformAudioAdvance(4410, &mix);
    (volume == 0 ? loud : quiet) = Rms(mix);
  }
  EXPECT_NEAR(quiet / loud, 0.1, 0.03);  // about -20 dB: the synthesiser is not exactly linear
  segment->Release();
}

TEST_F(DirectMusicTest, WhatIsNotMidiOrHasNoSynthesiserFails) {
  std::vector<uint8_t> text(100, 'x');
  IDirectMusicSegment8* segment = nullptr;
  // 100 bytes of text are no MIDI stream, and the out pointer stays null.
  EXPECT_EQ(Load(text, &segment), DMUS_E_UNSUPPORTED_STREAM);
  EXPECT_EQ(segment, nullptr);

  // A sound font that does not exist leaves no synthesiser, so InitAudio fails with
  // DMUS_E_NO_AUDIO; the open-failure hook below makes it fail with DSERR_NODRIVER instead.
  PlatformMusicSetSoundFont("/nonexistent/font.sf2");
  EXPECT_EQ(performance_->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64,
                                    DMUS_AUDIOF_ALL, nullptr),
            DMUS_E_NO_AUDIO);
  PlatformMusicSetSoundFont(nullptr);
  PlatformAudioSetOpenFailure(true);
  EXPECT_EQ(performance_->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64,
                                    DMUS_AUDIOF_ALL, nullptr),
            DSERR_NODRIVER);
  PlatformAudioSetOpenFailure(false);
  std::vector<uint8_t> smf = OneNoteMidi();
  ASSERT_EQ(Load(smf, &segment), S_OK);
  // Loading needs no audio, but every InitAudio here failed, so playing reports DMUS_E_NOT_INIT.
  EXPECT_EQ(performance_->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr), DMUS_E_NOT_INIT);
  segment->Release();
}

}  // namespace
