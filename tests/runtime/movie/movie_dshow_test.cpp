// Movies that the Theora decoder refuses, played through the DirectShow
// graph and the runtime's renderer: other containers made here with FFmpeg,
// played to their end and round, a file inside an archive through a private
// temporary copy, a sound-only file, the sound of a movie heard in step with
// its pictures, and files nothing can render.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "runtime/core/text_encoding.h"
#include "runtime/file/archive_layer.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/movie/movie_manager.h"
#include "runtime/movie/movie_renderer.h"
#include "tests/runtime/movie/movie_fixture.h"
#include "tests/support/heard_sound.h"
#include "tests/support/manual_reference_clock.h"
#include "tests/support/movie_encode.h"
#include "tests/support/sound_data.h"
#include "tools/archiver/archive_writer.h"

namespace {

constexpr int kGreyTolerance = 4;
class MovieDshowTest : public MovieFixture {
 protected:
  std::string Make(const std::string& name, const MovieSpec& spec, const std::string& container) {
    const std::string failure = EncodeFfmpegMovie(spec, container, (directory_.path() / name).string());
    EXPECT_EQ("", failure);
    return directory_.DosPath() + "\\" + name;
  }
  // Draws until done() or ten seconds have passed; the grey of each
  // drawing goes to seen when it differs from the one before.
  template <typename Done>
  bool DrawUntil(int graph, int frames, std::vector<int>* seen, Done done) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      const int frame = MovieFrameOfGrey(DrawnGrey(graph), frames);
      if (seen->empty() || seen->back() != frame) seen->push_back(frame);
      if (done()) return true;
    }
    return false;
  }
};

TEST_F(MovieDshowTest, AnotherContainerPlaysToItsEndThroughTheRenderer) {
  for (const char* container : {"matroska", "avi"}) {
    SCOPED_TRACE(container);
    MovieSpec spec;
    spec.width = 16;
    spec.height = 12;
    spec.frames = 10;
    spec.fpsNumerator = 25;
    const std::string path = Make(std::string("clip.") + container, spec, container);
    const int graph = LoadGraph(path.c_str());
    ASSERT_GE(graph, 0) << directory_.ReadLog();
    int w = 0;
    int h = 0;
    GetGraphSize(graph, &w, &h);
    EXPECT_EQ(16, w);
    EXPECT_EQ(12, h);
    const int movie = MovieOf(graph);
    MOVIEHANDLEDATA* m = GetMovieRecord(movie);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(0, m->theoraFlag);
    // Ten frames of 40 ms; a container may leave out the last one's length.
    EXPECT_GE(m->stopPosition, 360 * 10000);
    EXPECT_LE(m->stopPosition, 400 * 10000);
    ASSERT_EQ(0, PlayMovie(movie, kMoviePlayBackground));
    std::vector<int> seen;
    ASSERT_TRUE(DrawUntil(graph, 10, &seen, [&] { return m->stopped == 1; })) << "the end test stops it";
    EXPECT_EQ(0, m->playRequested);
    // The last frame is on show once the renderer has it.
    DrawUntil(graph, 10, &seen, [&] { return seen.back() == 9; });
    EXPECT_EQ(9, seen.back());
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_GE(seen.size(), 2u) << "frames shown as they came";
    EXPECT_EQ(0, DeleteGraph(graph));
  }
}

TEST_F(MovieDshowTest, ALoopingMovieIsSetBackAndRunAgain) {
  MovieSpec spec;
  spec.frames = 6;
  spec.fpsNumerator = 30;
  const std::string path = Make("loop.mkv", spec, "matroska");
  const int graph = LoadGraph(path.c_str());
  ASSERT_GE(graph, 0) << directory_.ReadLog();
  const int movie = MovieOf(graph);
  MOVIEHANDLEDATA* m = GetMovieRecord(movie);
  ASSERT_EQ(0, PlayMovie(movie, kMoviePlayLoop));
  std::vector<int> seen;
  int wraps = 0;
  EXPECT_TRUE(DrawUntil(graph, 6, &seen, [&] {
    wraps = 0;
    for (size_t i = 1; i < seen.size(); ++i) wraps += seen[i] < seen[i - 1] ? 1 : 0;
    return wraps >= 2;
  }));
  EXPECT_EQ(0, m->stopped);
  // Paused and resumed by the system like any movie.
  ASSERT_EQ(0, PauseAllMovies());
  EXPECT_EQ(1, m->stopped);
  ASSERT_EQ(0, ResumeAllMovies());
  EXPECT_EQ(0, m->stopped);
  EXPECT_EQ(0, DeleteGraph(graph));
}

TEST_F(MovieDshowTest, OddSizesArriveAsRgb32) {
  MovieSpec spec;
  spec.width = 5;
  spec.height = 3;
  spec.frames = 3;
  const std::string path = Make("odd.mkv", spec, "matroska");
  int w = 0;
  int h = 0;
  const int movie = OpenMovieFile(nullptr, path.c_str(), &w, &h, 0, 0);
  ASSERT_GE(movie, 0) << directory_.ReadLog();
  EXPECT_EQ(5, w);
  EXPECT_EQ(3, h);
  MOVIEHANDLEDATA* m = GetMovieRecord(movie);
  EXPECT_EQ(kMovieFormatRGB32, m->renderer->formatCode);
  EXPECT_EQ(20, m->renderer->pitch);
  EXPECT_EQ(0, CloseMovieHandle(movie));
}

TEST_F(MovieDshowTest, AnArchiveMemberPlaysFromAPrivateTemporaryCopy) {
  // The copies go into a temporary directory of the test's own, shared and
  // sticky as the system's is, so that files other processes make in the
  // system's cannot change the count below.
  struct OwnTemporaryDirectory {
    explicit OwnTemporaryDirectory(const std::filesystem::path& path) {
      std::filesystem::create_directories(path);
      std::filesystem::permissions(path, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
      if (const char* old = std::getenv("TMPDIR")) saved = old;
      setenv("TMPDIR", path.c_str(), 1);
    }
    ~OwnTemporaryDirectory() {
      if (saved.empty()) {
        unsetenv("TMPDIR");
      } else {
        setenv("TMPDIR", saved.c_str(), 1);
      }
    }
    std::string saved;
  } temporary(directory_.path() / "temp");
  MovieSpec spec;
  spec.frames = 4;
  const std::filesystem::path made = directory_.path() / "made.mkv";
  ASSERT_EQ("", EncodeFfmpegMovie(spec, "matroska", made.string()));
  std::ifstream in(made, std::ios::binary);
  archiver::Member member;
  member.path = "intro.mkv";
  member.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  archiver::Member broken;
  broken.path = "broken.mkv";
  broken.data = std::vector<uint8_t>(member.data.begin(), member.data.begin() + 40);
  archiver::Options options;
  options.keyString = "MovieKey";
  std::vector<uint8_t> archive;
  std::string error;
  ASSERT_TRUE(archiver::BuildArchive({member, broken}, options, &archive, &error)) << error;
  Write("movies.dat", archive);
  SetUseArchiveFlag(1);
  SetArchiveExtension("dat");
  SetArchiveKey("MovieKey");

  const std::string inArchive = directory_.DosPath() + "\\movies\\intro.mkv";
  const int movie = OpenMovieFile(nullptr, inArchive.c_str(), nullptr, nullptr, 0, 0);
  ASSERT_GE(movie, 0) << directory_.ReadLog();
  MOVIEHANDLEDATA* m = GetMovieRecord(movie);
  ASSERT_EQ(1, m->temporaryCopy);
  std::string copy = std::filesystem::path(std::u16string(m->path)).string();
  ASSERT_EQ("Z:", copy.substr(0, 2));
  copy = copy.substr(2);
  for (char& c : copy) c = c == '\\' ? '/' : c;
  ASSERT_TRUE(std::filesystem::exists(copy));
  EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            std::filesystem::status(copy).permissions());
  EXPECT_EQ(member.data.size(), std::filesystem::file_size(copy));
  EXPECT_EQ(0, CloseMovieHandle(movie));
  EXPECT_FALSE(std::filesystem::exists(copy)) << "removed with the movie";

  // A copy that does not render either goes at once.
  const size_t before = std::distance(std::filesystem::directory_iterator(std::filesystem::path(copy).parent_path()),
                                      std::filesystem::directory_iterator());
  const std::string brokenPath = directory_.DosPath() + "\\movies\\broken.mkv";
  EXPECT_EQ(-1, OpenMovieFile(nullptr, brokenPath.c_str(), nullptr, nullptr, 0, 0));
  EXPECT_TRUE(Logged("broken.mkv"));
  EXPECT_EQ(before, static_cast<size_t>(std::distance(
                        std::filesystem::directory_iterator(std::filesystem::path(copy).parent_path()),
                        std::filesystem::directory_iterator())));
  CloseUnusedArchives();
  SetArchiveKey(nullptr);
  SetArchiveExtension(nullptr);
}

TEST_F(MovieDshowTest, ASoundOnlyFileOpensWithoutAPicture) {
  std::vector<int16_t> tone(11025, 2000);
  const std::string path = Write("voice.ogg", EncodeOggVorbis(tone, 22050, 1));
  int w = -1;
  int h = -1;
  const int movie = OpenMovieFile(nullptr, path.c_str(), &w, &h, 0, 0);
  ASSERT_GE(movie, 0) << directory_.ReadLog();
  EXPECT_EQ(0, w);
  EXPECT_EQ(0, h);
  MOVIEHANDLEDATA* m = GetMovieRecord(movie);
  EXPECT_EQ(0, m->theoraFlag);
  static int calls = 0;
  SetMovieFrameCallback(
      movie, [](MOVIEHANDLEDATA*, int) { return ++calls; }, 0);
  ASSERT_EQ(0, PlayMovie(movie, 1));
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (m->stopped == 0 && Clock::now() < deadline) {
    UpdateMovieFrame(movie);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(1, m->stopped);
  EXPECT_EQ(0, calls);
  EXPECT_EQ(0, CloseMovieHandle(movie));
}

TEST_F(MovieDshowTest, TheSoundPlaysInStepWithThePictures) {
  struct ManualAudio {
    ManualAudio() { PlatformAudioSetManualClock(true); }
    ~ManualAudio() { PlatformAudioSetManualClock(false); }
  } manualAudio;
  MovieSpec spec;
  spec.width = 16;
  spec.height = 12;
  spec.frames = 40;
  spec.fpsNumerator = 25;
  spec.audioSeconds100 = 160;
  const int graph = LoadGraph(Make("voiced.mkv", spec, "matroska").c_str());
  ASSERT_GE(graph, 0) << directory_.ReadLog();
  const int movie = MovieOf(graph);
  MOVIEHANDLEDATA* m = GetMovieRecord(movie);
  ManualReferenceClock clock;
  ASSERT_EQ(S_OK, UseManualClock(m->graph, &clock));
  ASSERT_EQ(0, PlayMovie(movie, kMoviePlayBackground));

  // Every 10 ms of stream time the block due is heard, and every 40 ms the
  // picture due is on show (the renderer may be a frame to either side of
  // it: it takes the frame due at its own wake-up); frames repeat their
  // greys every 18.
  constexpr REFERENCE_TIME kStep = 10 * ManualReferenceClock::kMillisecond;
  std::vector<int> seen;
  int stream = 0;  // in 10-ms steps
  auto play = [&](int steps) {
    for (int s = 0; s < steps; ++s, ++stream) {
      if (stream % 4 == 0) {
        const int due = stream / 4 % 18;
        auto near = [&] { return std::min((seen.back() - due + 18) % 18, (due - seen.back() + 18) % 18) <= 1; };
        EXPECT_TRUE(DrawUntil(graph, 40, &seen, near)) << "frame " << stream / 4 << " shows " << seen.back();
      }
      const std::vector<float> mixed = HearOutput(kMovieAudioBlock, true);
      const size_t middle = kMovieAudioBlock / 2 * 2;  // the left of the middle frame
      const int block = MovieAudioBlockHeard(mixed[middle], mixed[middle + 1]);
      EXPECT_LE(block, stream) << "at step " << stream;
      EXPECT_GE(block, stream - 6) << "at step " << stream;
      clock.now += kStep;
    }
  };
  play(40);
  // Paused, nothing is heard and the picture holds; played on, both go on
  // from there.
  ASSERT_EQ(0, PauseMovie(movie, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const int held = MovieFrameOfGrey(DrawnGrey(graph), 40);
  EXPECT_TRUE(held == 9 || held == 10) << held;
  for (int s = 0; s < 5; ++s) {
    EXPECT_TRUE(IsSilent(HearOutput(kMovieAudioBlock, false)));
    clock.now += kStep;
  }
  EXPECT_EQ(held, MovieFrameOfGrey(DrawnGrey(graph), 40));
  ASSERT_EQ(0, PlayMovie(movie, kMoviePlayKeepType, 0));
  play(40);
  SaveScreen("movie_dshow_sound.png");

  // Closed, the movie's sound leaves the output.
  EXPECT_EQ(0, DeleteGraph(graph));
  EXPECT_TRUE(IsSilent(HearOutput(kMovieAudioBlock, false)));
}

TEST_F(MovieDshowTest, FilesNothingRendersFailWithTheirMessage) {
  std::vector<uint8_t> garbage(4096);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>((i * 2654435761u) >> 11);
  MovieSpec spec;
  const std::string good = Make("whole.mkv", spec, "matroska");
  std::ifstream in(directory_.path() / "whole.mkv", std::ios::binary);
  std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"noise.mkv", garbage},
      {"cut.mkv", std::vector<uint8_t>(whole.begin(), whole.begin() + 30)},
      {"nothing.avi", {}},
  };
  for (const auto& [name, bytes] : files) {
    const std::string path = Write(name, bytes);
    EXPECT_EQ(-1, OpenMovieFile(nullptr, path.c_str(), nullptr, nullptr, 0, 0)) << name;
    EXPECT_TRUE(Logged((std::string(SJIS("ファイル:")) + path).c_str())) << name;
  }
  EXPECT_EQ(0, MovieHandleManage.count);
  EXPECT_EQ(-1, OpenMovieFile(nullptr, (directory_.DosPath() + "\\missing.mkv").c_str(), nullptr, nullptr, 0, 0));
}

}  // namespace
