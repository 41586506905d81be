// The audio renderer in a file's graph, on a clock the test moves and an
// audio output it advances by hand: what is heard is the sound due at the
// clock's stream time; it holds while paused, goes on from the new place
// after a seek, falls silent when stopped, takes the graph's volume and
// balance, and the end is reported once the sound is played. Without an
// audio device the graph plays silent through the null renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/com.h"
#include "platform/dshow/dshow.h"
#include "platform/dsound/audio_output.h"
#include "tests/support/heard_sound.h"
#include "tests/support/manual_reference_clock.h"
#include "tests/support/movie_encode.h"
#include "tests/support/scratch_directory.h"

namespace {

constexpr REFERENCE_TIME kStep = 100000;  // 10 ms: one block of the test sound
// Blocks the renderer may be off by before it catches up (its drift
// tolerance is 60 ms).
constexpr int kBlockTolerance = 6;

class AudioRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    PlatformAudioSetManualClock(true);
  }
  void TearDown() override {
    for (IUnknown* i : {static_cast<IUnknown*>(audio_), static_cast<IUnknown*>(seeking_),
                        static_cast<IUnknown*>(control_), static_cast<IUnknown*>(events_)}) {
      if (i != nullptr) i->Release();
    }
    if (graph_ != nullptr) graph_->Release();
    PlatformAudioSetOpenFailure(false);
    PlatformAudioSetManualClock(false);
    CoUninitialize();
  }

  // A file of `seconds100` hundredths of sound (and no pictures) rendered
  // into a graph on the manual clock.
  HRESULT Open(int seconds100) {
    MovieSpec spec;
    spec.frames = 0;
    spec.audioSeconds100 = seconds100;
    const std::filesystem::path file = directory_.path() / "sound.mkv";
    EXPECT_EQ("", EncodeFfmpegMovie(spec, "matroska", file.string()));
    std::string dos = "Z:" + file.string();
    for (char& c : dos) c = c == '/' ? '\\' : c;
    const std::u16string wide(dos.begin(), dos.end());
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph_)),
              S_OK);
    EXPECT_EQ(UseManualClock(graph_, &clock_), S_OK);
    graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_));
    graph_->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking_));
    graph_->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio_));
    graph_->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events_));
    return graph_->RenderFile(reinterpret_cast<LPCWSTR>(wide.c_str()), nullptr);
  }

  bool HasFilter(const char16_t* name) {
    IBaseFilter* filter = nullptr;
    if (graph_->FindFilterByName(reinterpret_cast<LPCWSTR>(name), &filter) != S_OK) return false;
    filter->Release();
    return true;
  }

  // Runs after the renderer has had time to take in what it holds ahead.
  void Run() {
    ASSERT_EQ(control_->Pause(), S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(control_->Run(), S_OK);
  }

  // One 10-ms step of the output at the clock's time, then the clock moves
  // on.
  std::vector<float> Step(bool expectSound = true) {
    std::vector<float> mixed = HearOutput(kMovieAudioBlock, expectSound);
    clock_.now += kStep;
    return mixed;
  }

  // Plays `steps` steps from stream time `stream` (in steps) of a sound
  // that starts at block `first`, and checks every sample heard against
  // the block due; the number of steps heard exactly in step.
  int PlayAndCheck(int steps, int stream, int first, float gain = 1.0f) {
    int exact = 0;
    for (int s = 0; s < steps; ++s) {
      const std::vector<float> mixed = Step();
      const int due = first + stream + s;
      bool inStep = true;
      for (int i = 0; i < kMovieAudioBlock; ++i) {
        const int block = MovieAudioBlockHeard(mixed[2 * i], mixed[2 * i + 1], gain);
        if (block == -1) continue;  // the source was behind
        EXPECT_GE(block, due - kBlockTolerance) << "step " << s << " sample " << i;
        EXPECT_LE(block, due) << "nothing is heard before its time; step " << s << " sample " << i;
        if (block != due) inStep = false;
      }
      exact += inStep ? 1 : 0;
    }
    return exact;
  }

  ScratchDirectory directory_;
  ManualReferenceClock clock_;
  IGraphBuilder* graph_ = nullptr;
  IMediaControl* control_ = nullptr;
  IMediaSeeking* seeking_ = nullptr;
  IBasicAudio* audio_ = nullptr;
  IMediaEvent* events_ = nullptr;
};

TEST_F(AudioRendererTest, TheSoundIsHeardInStepWithTheClockThroughPauseSeekAndStop) {
  ASSERT_EQ(Open(300), S_OK);
  EXPECT_TRUE(HasFilter(u"Audio Renderer"));
  EXPECT_FALSE(HasFilter(u"Null Renderer"));
  Run();
  EXPECT_GE(PlayAndCheck(30, 0, 0), 25) << "heard as the clock goes";

  // Paused: nothing is heard, and the sound goes on where it stopped.
  ASSERT_EQ(control_->Pause(), S_OK);
  for (int s = 0; s < 5; ++s) {
    const std::vector<float> mixed = Step(false);
    EXPECT_TRUE(IsSilent(mixed));
  }
  ASSERT_EQ(control_->Run(), S_OK);
  EXPECT_GE(PlayAndCheck(20, 30, 0), 15);

  // A seek to 2 s: what was queued from before is never heard.
  LONGLONG to = 200 * kStep;
  ASSERT_EQ(seeking_->SetPositions(&to, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  EXPECT_GE(PlayAndCheck(20, 0, 200), 15);

  // The graph's volume and balance: -20 dB is a tenth; a balance to the left
  // takes the right side down by its value.
  ASSERT_EQ(audio_->put_Volume(-2000), S_OK);
  std::vector<float> mixed = Step();
  const int block = MovieAudioBlockHeard(mixed[400], mixed[401], 0.1f);
  EXPECT_GE(block, 220 - kBlockTolerance);
  EXPECT_LE(block, 220);
  ASSERT_EQ(audio_->put_Volume(0), S_OK);
  ASSERT_EQ(audio_->put_Balance(-600), S_OK);
  mixed = Step();
  EXPECT_NEAR(mixed[401] / mixed[400], -std::pow(10.0, -600 / 2000.0), 1e-4);
  ASSERT_EQ(audio_->put_Balance(0), S_OK);

  // Stopped: silence, and the end is never reported.
  ASSERT_EQ(control_->Stop(), S_OK);
  mixed = Step(false);
  EXPECT_TRUE(IsSilent(mixed));
}

TEST_F(AudioRendererTest, TheEndIsReportedOnceTheSoundIsPlayed) {
  ASSERT_EQ(Open(30), S_OK);
  Run();
  LONG code = 0;
  // A source still behind holds the clock (a silent step is mixed again),
  // so every block is heard however slowly the source delivers it.
  int last = -1;
  int steps = 0;
  while (last < 29 && steps < 200) {
    EXPECT_EQ(events_->WaitForCompletion(0, &code), E_ABORT) << "not before it is heard; heard up to " << last;
    const std::vector<float> mixed = Step();
    for (size_t i = 0; i + 1 < mixed.size(); i += 2) last = std::max(last, MovieAudioBlockHeard(mixed[i], mixed[i + 1]));
    ++steps;
  }
  ASSERT_EQ(last, 29);
  EXPECT_GE(steps, 30 - kBlockTolerance) << "the sound was played at its pace";
  // The rest of the last block; the end follows without another step, as
  // soon as the source's end of stream is in.
  Step(false);
  Step(false);
  EXPECT_EQ(events_->WaitForCompletion(10000, &code), S_OK);
  EXPECT_EQ(EC_COMPLETE, code);
}

TEST_F(AudioRendererTest, WithoutAnAudioDeviceTheGraphPlaysSilent) {
  PlatformAudioSetOpenFailure(true);
  ASSERT_EQ(Open(20), S_OK);
  EXPECT_FALSE(HasFilter(u"Audio Renderer"));
  EXPECT_TRUE(HasFilter(u"Null Renderer"));
  ASSERT_EQ(control_->Run(), S_OK);
  LONG code = 0;
  EXPECT_EQ(events_->WaitForCompletion(5000, &code), S_OK);
  EXPECT_EQ(EC_COMPLETE, code);
}

}  // namespace
