// Movies as graphics on a started runtime: a movie file given to LoadGraph
// shows its frames as the movie plays, to its end or round and round; play,
// pause, pause-all and resume-all follow the play-state rules; the sound of
// a movie is its clock; on the device, 4:2:0 frames go through a YUV surface
// that outlives a device loss; damaged files fail their load and leave
// nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "runtime/graphics/device_restore.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/movie/movie_manager.h"
#include "runtime/movie/theora_decoder.h"
#include "runtime/sound/sound_api.h"
#include "tests/runtime/movie/movie_fixture.h"
#include "tests/support/movie_encode.h"

namespace {

// The grey read back from the screen may differ from the grey the movie encodes for a frame by up
// to 4 either way, in each comparison of this file.
constexpr int kGreyTolerance = 4;
// Adds to MovieFixture a bounded polling loop and a helper that encodes and writes a movie in one
// call.
class MoviePlaybackTest : public MovieFixture {
 protected:
  // Updates the movie until done() or ten seconds have passed.
  template <typename Done>
  bool UpdateUntil(int movie, Done done) {
    // The ten-second deadline bounds every wait, so a movie that never meets the condition makes
    // UpdateUntil return false instead of hanging the test.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      // The movie is updated before done() is asked, so each check sees the state after an update;
      // the 2 ms sleep lets real time move between updates.
      UpdateMovieFrame(movie);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Reached only when the deadline passed with done() never true.
    return false;
  }
  // With the default audio100 of 0 the movie carries no sound, which is why the first test finds
  // m->sound at -1; the Write result is the runtime path LoadGraph and OpenMovieFile take.
  std::string MakeMovie(const std::string& name, int frames, int fps, int audio100 = 0) {
    MovieSpec spec;
    spec.frames = frames;
    spec.fpsNumerator = fps;
    spec.audioSeconds100 = audio100;
    return Write(name, EncodeTheoraMovie(spec));
  }
};

// 12 frames at 40 per second last about 0.3 s, well inside the ten-second deadline of the loop
// below.
TEST_F(MoviePlaybackTest, ATheoraMovieLoadedAsAGraphicPlaysToItsEnd) {
  const std::string path = MakeMovie("clip.ogv", 12, 40);
  const int graph = LoadGraph(path.c_str());
  ASSERT_GE(graph, 0) << directory_.ReadLog();
  int w = 0;
  int h = 0;
  GetGraphSize(graph, &w, &h);
  EXPECT_EQ(32, w);
  EXPECT_EQ(32, h);
  const int movie = MovieOf(graph);
  ASSERT_GE(movie, 0);
  MOVIEHANDLEDATA* m = GetMovieRecord(movie);
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(1, m->theoraFlag);
  EXPECT_EQ(-1, m->sound);
  EXPECT_EQ(1, m->stopped);
  // A loaded movie starts stopped and already shows frame 0.
  EXPECT_NEAR(MovieFrameGrey(0), DrawnGrey(graph, 8, 8), kGreyTolerance);

  ASSERT_EQ(0, PlayMovie(movie, kMoviePlayBackground));
  std::vector<int> seen;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  // No UpdateMovieFrame here: each DrawnGrey brings the movie up to date, and MovieFrameOfGrey
  // maps the grey back to one of the 12 frame indices; seen keeps each change of frame, never a
  // repeat.
  while (m->stopped == 0 && Clock::now() < deadline) {
    const int frame = MovieFrameOfGrey(DrawnGrey(graph, 8, 8), 12);
    if (seen.empty() || seen.back() != frame) seen.push_back(frame);
  }
  // At its end the movie sets stopped back to 1, clears playRequested and holds frame 11, the last
  // of 12.
  ASSERT_EQ(1, m->stopped) << "the movie ended";
  EXPECT_EQ(0, m->playRequested);
  EXPECT_EQ(11, GetTheoraCurrentFrame(m->decoder));
  EXPECT_NEAR(MovieFrameGrey(11), DrawnGrey(graph, 8, 8), kGreyTolerance);
  SaveScreen("movie_last_frame.png");
  // Frames may be skipped between draws but the sequence must rise strictly.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]) << "frames only go forward";
  EXPECT_EQ(11, seen.back());

  // Played again at its end: it shows the last frame and stops again.
  ASSERT_EQ(0, PlayMovie(movie, kMoviePlayBackground));
  // A play request at the end only redraws the last frame; the movie does not restart from 0.
  EXPECT_TRUE(UpdateUntil(movie, [&] { return m->stopped == 1; }));
  EXPECT_EQ(11, GetTheoraCurrentFrame(m->decoder));

  // Deleting the graphic closes its movie too, so the handle no longer has a record.
  EXPECT_EQ(0, DeleteGraph(graph));
  EXPECT_EQ(nullptr, GetMovieRecord(movie)) << "the graphic closes its movie";
}

// 8 frames at 100 per second take 80 ms a round, so two wraps come quickly.
TEST_F(MoviePlaybackTest, ALoopingMovieWrapsAndNeverStops) {
  const std::string path = MakeMovie("loop.ogv", 8, 100);
  const int graph = LoadGraph(path.c_str());
  ASSERT_GE(graph, 0);
  const int movie = MovieOf(graph);
  MOVIEHANDLEDATA* m = GetMovieRecord(movie);
  ASSERT_EQ(0, PlayMovie(movie, kMoviePlayLoop));
  int last = 0;
  int wraps = 0;
  // A wrap shows as the current frame falling below the previous reading; two wraps prove the
  // movie passed its end twice while stopped stayed 0.
  EXPECT_TRUE(UpdateUntil(movie, [&] {
    const int frame = GetTheoraCurrentFrame(m->decoder);
    if (frame < last) ++wraps;
    last = frame;
    return wraps >= 2;
  }));
  EXPECT_EQ(0, m->stopped);
  // Drawing moves the movie on first, so the frame shown is the one current
  // after the draw.
  const int grey = DrawnGrey(graph, 8, 8);
  // The comparison uses the frame current after DrawnGrey, since the draw itself may have moved
  // the movie on.
  EXPECT_NEAR(MovieFrameGrey(GetTheoraCurrentFrame(m->decoder)), grey, kGreyTolerance) << "a frame of the loop is shown";
}

// 40 frames at 10 per second give a four-second movie, long enough to pause in the middle.
TEST_F(MoviePlaybackTest, PlayAndPauseFollowThePlayStateRules) {
  const std::string path = MakeMovie("rules.ogv", 40, 10);
  const int movie = OpenMovieFile(nullptr, path.c_str(), nullptr, nullptr, 0, 0);
  ASSERT_GE(movie, 0);
  MOVIEHANDLEDATA* m = GetMovieRecord(movie);
  // Handles that name no movie, here movie + 1 and -1, return -1.
  EXPECT_EQ(-1, PlayMovie(movie + 1, 1));
  EXPECT_EQ(-1, PauseMovie(-1));
  ASSERT_EQ(0, PlayMovie(movie, 0));
  // Play type 0 is stored as kMoviePlayBackground.
  EXPECT_EQ(kMoviePlayBackground, m->playType) << "type 0 plays as 1";
  // A play call on a running movie still returns 0 but leaves its type unchanged.
  ASSERT_EQ(0, PlayMovie(movie, kMoviePlayLoop));
  EXPECT_EQ(kMoviePlayBackground, m->playType) << "a running movie keeps its type";

  // Resumed, a movie goes on from the frame on show, not from where the
  // time of its pause would put it.
  ASSERT_TRUE(UpdateUntil(movie, [&] { return GetTheoraCurrentFrame(m->decoder) >= 2; }));
  // The one-second sleep would be 10 frames at 10 per second; the check after resuming allows
  // fewer than 5 frames of progress, so the paused time must not count.
  ASSERT_EQ(0, PauseMovie(movie));
  const int paused = GetTheoraCurrentFrame(m->decoder);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // kMoviePlayKeepType resumes with the type the movie already had.
  ASSERT_EQ(0, PlayMovie(movie, kMoviePlayKeepType));
  UpdateMovieFrame(movie);
  EXPECT_GE(GetTheoraCurrentFrame(m->decoder), paused);
  EXPECT_LT(GetTheoraCurrentFrame(m->decoder), paused + 5);
  CloseMovieHandle(movie);
}

// Four movies in four states: playing, paused by the user, played to its end, and never played.
TEST_F(MoviePlaybackTest, ResumeAllRestartsOnlyTheMoviesItPaused) {
  const std::string path = MakeMovie("many.ogv", 40, 10);
  // Two frames at 100 per second end within a few updates.
  const std::string shortPath = MakeMovie("short.ogv", 2, 100);
  const int running = OpenMovieFile(nullptr, path.c_str(), nullptr, nullptr, 0, 0);
  const int userPaused = OpenMovieFile(nullptr, path.c_str(), nullptr, nullptr, 0, 0);
  const int ended = OpenMovieFile(nullptr, shortPath.c_str(), nullptr, nullptr, 0, 0);
  const int neverPlayed = OpenMovieFile(nullptr, path.c_str(), nullptr, nullptr, 0, 0);
  ASSERT_GE(running, 0);
  ASSERT_GE(userPaused, 0);
  ASSERT_GE(ended, 0);
  ASSERT_GE(neverPlayed, 0);
  // Return values are not checked here; the state tables below check the outcome.
  PlayMovie(running, 1);
  PlayMovie(userPaused, 1);
  PauseMovie(userPaused);
  PlayMovie(ended, 1);
  MOVIEHANDLEDATA* e = GetMovieRecord(ended);
  ASSERT_TRUE(UpdateUntil(ended, [&] { return e->stopped == 1; }));

  // Pause-all stops every movie, and only the one that was playing keeps playRequested at 1, which
  // is what resume-all goes by.
  ASSERT_EQ(0, PauseAllMovies());
  struct Expect {
    int movie;
    int stopped;
    int playRequested;
  };
  // Each row is a movie handle with its expected stopped and playRequested.
  for (const Expect& x : {Expect{running, 1, 1}, Expect{userPaused, 1, 0}, Expect{ended, 1, 0},
                          Expect{neverPlayed, 1, 0}}) {
    EXPECT_EQ(x.stopped, GetMovieRecord(x.movie)->stopped) << x.movie;
    EXPECT_EQ(x.playRequested, GetMovieRecord(x.movie)->playRequested) << x.movie;
  }
  // Resume-all restarts only the movie with playRequested 1; the user-paused, ended and
  // never-played ones stay stopped.
  ASSERT_EQ(0, ResumeAllMovies());
  for (const Expect& x : {Expect{running, 0, 1}, Expect{userPaused, 1, 0}, Expect{ended, 1, 0},
                          Expect{neverPlayed, 1, 0}}) {
    EXPECT_EQ(x.stopped, GetMovieRecord(x.movie)->stopped) << x.movie;
    EXPECT_EQ(x.playRequested, GetMovieRecord(x.movie)->playRequested) << x.movie;
  }
  for (int movie : {running, userPaused, ended, neverPlayed}) EXPECT_EQ(0, CloseMovieHandle(movie));
}

// 10 frames at 20 per second with a sound track passed as audio100 of 50.
TEST_F(MoviePlaybackTest, TheSoundOfAMovieIsItsClock) {
  const std::string path = MakeMovie("voiced.ogv", 10, 20, 50);
  const int movie = OpenMovieFile(nullptr, path.c_str(), nullptr, nullptr, 0, 0);
  ASSERT_GE(movie, 0);
  MOVIEHANDLEDATA* m = GetMovieRecord(movie);
  ASSERT_NE(-1, m->sound) << "the Vorbis stream beside the pictures";
  ASSERT_EQ(0, PlayMovie(movie, 1));
  // The sound must run past the 400 ms window checked below.
  ASSERT_GT(GetSoundTotalTime(m->sound), 400);
  // The frame follows the sound's position.
  const auto until = Clock::now() + std::chrono::milliseconds(400);
  int highest = 0;
  UpdateUntil(movie, [&] {
    const int ms = GetSoundCurrentTime(m->sound);
    const int frame = GetTheoraCurrentFrame(m->decoder);
    // The expected frame is the sound position times 20 per second, capped at 9, the last frame:
    // at 230 ms it is 4, so frames 3 to 5 pass.
    EXPECT_LE(std::abs(frame - std::min(ms * 20 / 1000, 9)), 1) << ms;
    highest = std::max(highest, frame);
    // The loop ends after 400 ms; the result of UpdateUntil is not checked because ending by time
    // is expected.
    return Clock::now() >= until;
  });
  EXPECT_EQ(0, m->stopped);
  // Paused, the sound stops and the picture with it.
  ASSERT_EQ(0, PauseMovie(movie));
  const int paused = GetTheoraCurrentFrame(m->decoder);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  UpdateMovieFrame(movie);
  // Over the 200 ms pause four frames would have passed at 20 per second; with the sound paused
  // the frame must not move.
  EXPECT_EQ(paused, GetTheoraCurrentFrame(m->decoder));
  CloseMovieHandle(movie);
}

// Runs only in hardware mode, where the decoder keeps a YUV surface for 4:2:0 frames.
TEST_F(MoviePlaybackTest, OnTheDeviceFramesGoThroughAYuvSurfaceAcrossADeviceLoss) {
  ASSERT_EQ(1, IsHardwareMode());
  const int graph = LoadGraph(MakeMovie("surface.ogv", 40, 10).c_str());
  ASSERT_GE(graph, 0) << directory_.ReadLog();
  const int movie = MovieOf(graph);
  MOVIEHANDLEDATA* m = GetMovieRecord(movie);
  // A non-null decoder field shows the surface was made on load.
  ASSERT_NE(nullptr, GetTheoraDecoderField(m->decoder));
  EXPECT_EQ(static_cast<uint32_t>(D3DFMT_YV12), m->decoder->surfaceFormat) << "the first format tried";
  ASSERT_EQ(0, PlayMovie(movie, kMoviePlayBackground));
  ASSERT_TRUE(UpdateUntil(movie, [&] { return GetTheoraCurrentFrame(m->decoder) >= 3; }));
  // Pausing holds the frame so the same grey can be checked before and after the device loss.
  ASSERT_EQ(0, PauseMovie(movie));
  const int frame = GetTheoraCurrentFrame(m->decoder);
  EXPECT_NEAR(MovieFrameGrey(frame), DrawnGrey(graph, 8, 8), kGreyTolerance);
  SaveScreen("movie_yuv_surface.png");

  // The surface goes with the device objects and is made again for the
  // next picture, on the new device.
  PlatformD3d9LoseDevices();
  ASSERT_EQ(0, ResetGraphicsDevice()) << directory_.ReadLog();
  ASSERT_EQ(1, IsHardwareMode());
  // The paused frame still draws right after the reset, and the surface exists again on the new
  // device.
  EXPECT_NEAR(MovieFrameGrey(frame), DrawnGrey(graph, 8, 8), kGreyTolerance);
  EXPECT_NE(nullptr, GetTheoraDecoderField(m->decoder));
  ASSERT_EQ(0, PlayMovie(movie, kMoviePlayBackground));
  // Playing on after the reset must move at least two frames past the one held.
  ASSERT_TRUE(UpdateUntil(movie, [&] { return GetTheoraCurrentFrame(m->decoder) >= frame + 2; }));
  ASSERT_EQ(0, PauseMovie(movie));
  EXPECT_NEAR(MovieFrameGrey(GetTheoraCurrentFrame(m->decoder)), DrawnGrey(graph, 8, 8), kGreyTolerance);

  // Other samplings keep to the RGB picture.
  MovieSpec spec;
  spec.frames = 4;
  // With chroma 2 the movie is not 4:2:0, so no YUV surface is made and the decoder field stays
  // null.
  spec.chroma = 2;
  const int other = LoadGraph(Write("422.ogv", EncodeTheoraMovie(spec)).c_str());
  ASSERT_GE(other, 0);
  EXPECT_EQ(nullptr, GetTheoraDecoderField(GetMovieRecord(MovieOf(other))->decoder));
  EXPECT_NEAR(MovieFrameGrey(0), DrawnGrey(other, 8, 8), kGreyTolerance);
  EXPECT_EQ(0, DeleteGraph(other));
  EXPECT_EQ(0, DeleteGraph(graph));
}

TEST_F(MoviePlaybackTest, DamagedMovieFilesFailTheirLoadAndLeaveNothing) {
  MovieSpec spec;
  const std::vector<uint8_t> movie = EncodeTheoraMovie(spec);
  std::vector<uint8_t> garbage(3000);
  // A fixed multiply-and-shift fills the bytes, so the damaged file is the same on every run.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  // A valid movie cut to its first 200 bytes, bytes that form no movie, and an empty file.
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"cut.ogv", std::vector<uint8_t>(movie.begin(), movie.begin() + 200)},
      {"garbage.avi", garbage},
      {"empty.ogv", {}},
  };
  for (const auto& [name, bytes] : files) {
    const std::string path = Write(name, bytes);
    EXPECT_EQ(-1, LoadGraph(path.c_str())) << name;
    // Each failed load writes the file name to the runtime log.
    EXPECT_TRUE(Logged(name.c_str())) << name;
  }
  // None of the failed loads leaves a movie handle behind.
  EXPECT_EQ(0, MovieHandleManage.count);
}

}  // namespace
