// Sprite animations and effects: definition files read into their tables
// (good files and every rule a file can break), and the timing of Update.
#include "application/framework/anime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/driver/game_test.h"

namespace {

// The default picture for Header; the load tests expect it to be found in the game's archives.
constexpr const char* kSheet = "system\\effect_bomb.png";

// A header of 20 lines naming the picture and the grid 96 x 8, 96 x 2.
std::string Header(const std::string& picture = kSheet, const std::string& across = "8") {
  std::string text = "label\n" + picture + "\nw\n96\nn\n" + across + "\nh\n96\nd\n2\n";
  for (int line = 11; line <= kAnimeHeaderLines; ++line) text += "free text\n";
  return text;
}

std::string Repeat(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// The file's bytes in a temporary file, opened for reading.
std::FILE* FileOf(const std::string& bytes) {
  // Returns null when no temporary file can be made. The rewind makes the next read start at the
  // first byte.
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return nullptr;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

struct ParseCase {
  const char* name;
  std::string text;
  AnimeLoadError error;
  // The line number reported with the error, or 0 when the error has none.
  int line;
};

TEST(AnimeDefinition, RefusesEveryBrokenRuleWithItsLine) {
  const std::string good = Header() + "[first]\n3:4:5:6\n";
  const ParseCase cases[] = {
      {"good", good, AnimeLoadError::kNone, 0},
      {"good with CRLF and no last line feed", "a\r\nb\r\n" + Repeat("1\r\n", 18) + "[\r\n7", AnimeLoadError::kNone, 0},
      {"ten [ lines are sequences 1..10", Header() + Repeat("[\n0\n", 10), AnimeLoadError::kNone, 0},
      {"eleven [ lines", Header() + Repeat("[\n0\n", 11), AnimeLoadError::kTooManySequences, 41},
      {"thirty entries", Header() + Repeat("1:1\n", 30), AnimeLoadError::kNone, 0},
      {"thirty-one entries", Header() + Repeat("1:1\n", 31), AnimeLoadError::kTooManyEntries, 51},
      {"line of 254 characters", Header() + std::string(254, '1') + "\n", AnimeLoadError::kNone, 0},
      {"line of 255 characters", Header() + std::string(255, '1') + "\n", AnimeLoadError::kLineTooLong, 21},
      {"over-long header line", "x\n" + std::string(300, 'p') + "\n", AnimeLoadError::kLineTooLong, 2},
      {"empty body line", Header() + "1:2\n\n3:4\n", AnimeLoadError::kEmptyLine, 22},
      {"body line of only CR", Header() + "1:2\r\n\r\n", AnimeLoadError::kEmptyLine, 22},
      {"five integers", Header() + "1:2:3:4:5\n", AnimeLoadError::kTooManyFields, 21},
      {"header cut short", "a\nb\nc\n", AnimeLoadError::kHeaderTooShort, 3},
      {"no cells across", Header(kSheet, "0"), AnimeLoadError::kBadCellGrid, 6},
      {"NUL byte", Header() + "1:2\n" + std::string(1, '\0') + "\n", AnimeLoadError::kNotText, 0},
      {"too large", Header() + Repeat("[\n", 5) + std::string(kAnimeMaxFileBytes, '1'), AnimeLoadError::kFileTooLarge,
       0},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    AnimeDefinition def;
    // A marker value that shows whether a refused parse wrote to the definition.
    def.cellWidth = -7;
    const AnimeParseResult result =
        ParseAnimeDefinition(c.text.data(), c.text.size(), AnimeDefinitionKind::kAnime, &def);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.line, c.line);
    // A refused file leaves the definition as it was.
    if (c.error != AnimeLoadError::kNone) {
      EXPECT_EQ(def.cellWidth, -7);
    }
  }
}

TEST(AnimeDefinition, FillsEntriesFieldByFieldFromLine21) {
  // Entries before the first "[" fill sequence 0, and each "[" line opens the next sequence
  // whatever follows the bracket. Fields are cell, duration and two spares, and any field not
  // given keeps its default of -1, 0, 100 or 100.
  const std::string text = Header() + "2:5\n-1\n[first]\n7\n12:4:100:100\n 9 : x3 : -4\n[second]\n[third]\n0:0:1:2\n";
  AnimeDefinition def;
  ASSERT_EQ(ParseAnimeDefinition(text.data(), text.size(), AnimeDefinitionKind::kAnime, &def).error,
            AnimeLoadError::kNone);
  EXPECT_STREQ(def.picturePath, kSheet);
  EXPECT_EQ(def.cellWidth, 96);
  EXPECT_EQ(def.cellsAcross, 8);
  EXPECT_EQ(def.cellHeight, 96);
  EXPECT_EQ(def.cellsDown, 2);
  struct Expected {
    int sequence, position, cell, duration, spare0, spare1;
  };
  const Expected expected[] = {
      {0, 0, 2, 5, 100, 100},  {0, 1, -1, 0, 100, 100},  {0, 2, -1, 0, 100, 100},
      // "7" sets the cell only.
      {1, 0, 7, 0, 100, 100},  {1, 1, 12, 4, 100, 100},
      // atoi's reading: blanks skipped, no digits gives 0.
      {1, 2, 9, 0, -4, 100},   {2, 0, -1, 0, 100, 100},  {3, 0, 0, 0, 1, 2},
      {3, 1, -1, 0, 100, 100}, {10, 29, -1, 0, 100, 100},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(testing::Message() << e.sequence << "/" << e.position);
    const AnimeEntry& entry = def.entries[e.sequence][e.position];
    EXPECT_EQ(entry.cell, e.cell);
    EXPECT_EQ(entry.duration, e.duration);
    EXPECT_EQ(entry.spare[0], e.spare0);
    EXPECT_EQ(entry.spare[1], e.spare1);
  }
}

TEST(AnimeDefinition, AnEffectHeaderIsLabelsBesideItsPicture) {
  // An effect header needs only the label and the picture path; the eighteen filler lines bring it
  // to 20 lines, and the first "[" opens sequence 1.
  const std::string text = "effect\nsystem\\effect_magic_circle.png\n" + Repeat("no number\n", 18) + "[\n0:59\n";
  AnimeDefinition def;
  ASSERT_EQ(ParseAnimeDefinition(text.data(), text.size(), AnimeDefinitionKind::kEffect, &def).error,
            AnimeLoadError::kNone);
  EXPECT_STREQ(def.picturePath, "system\\effect_magic_circle.png");
  EXPECT_EQ(def.entries[1][0].cell, 0);
  EXPECT_EQ(def.entries[1][0].duration, 59);
  // Read as an animation the same header has no cell grid.
  EXPECT_EQ(ParseAnimeDefinition(text.data(), text.size(), AnimeDefinitionKind::kAnime, &def).error,
            AnimeLoadError::kBadCellGrid);
}

TEST(AnimeDefinition, ReadsIntegersAsAtoiWithinTheRangeOfInt) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"42", 42}, {"  -17abc", -17}, {"+8", 8}, {"", 0}, {"x1", 0}, {"99999999999", 2147483647},
               {"-99999999999", -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(ParseLeadingInt(c.text, std::string(c.text).size()), c.value) << c.text;
}

// Update's timing on a table set by hand.
TEST(AnimeTiming, EntriesLastDurationPlusOneFramesAndSequencesWrap) {
  CAnime anime;
  // Duration 1 shows cell 3 for two frames and duration 0 shows cell 4 for one, so after the first
  // pass the run 3, 3, 4 repeats. Playback wraps to entry 0 after entry 1.
  anime.entries[0][0] = {3, 1, {100, 100}};
  anime.entries[0][1] = {4, 0, {100, 100}};
  anime.playMode = kAnimeRepeat;
  std::vector<int> cells;
  for (int frame = 0; frame < 7; ++frame) {
    anime.Update();
    cells.push_back(anime.CurrentEntry().cell);
  }
  EXPECT_EQ(cells, (std::vector<int>{3, 4, 3, 3, 4, 3, 3}));
  EXPECT_EQ(anime.playMode, kAnimeRepeat);

  // Played once, a lone entry of duration 0 stops after one frame.
  anime.Reset();
  anime.entries[2][0] = {5, 0, {100, 100}};
  // Restart selects sequence 2, where the only entry was just set.
  anime.Restart(2);
  anime.playMode = kAnimePlayOnce;
  anime.Update();
  EXPECT_EQ(anime.playMode, kAnimeStopped);
  EXPECT_EQ(anime.position, 0);
  EXPECT_EQ(anime.CurrentEntry().cell, 5);

  // Stopped and paused, nothing moves.
  for (int mode : {kAnimeStopped, kAnimePaused}) {
    anime.playMode = mode;
    anime.tick = 0;
    anime.Update();
    EXPECT_EQ(anime.tick, 0);
    EXPECT_EQ(anime.position, 0);
  }
}

TEST(AnimeTiming, AFullSequenceOfThirtyEntriesWrapsAfterItsLast) {
  CAnime anime;
  // Each entry lasts one frame, so the 29 Updates below walk from position 0 to 29, and the 30th
  // wraps back to 0.
  for (int p = 0; p < kAnimeEntryCount; ++p) anime.entries[10][p] = {p, 0, {100, 100}};
  anime.Restart(10);
  anime.playMode = kAnimeRepeat;
  for (int frame = 1; frame < kAnimeEntryCount; ++frame) anime.Update();
  EXPECT_EQ(anime.position, kAnimeEntryCount - 1);
  anime.Update();
  EXPECT_EQ(anime.position, 0);
  EXPECT_EQ(anime.CurrentEntry().cell, 0);
  // The sequence number is held to the table.
  anime.Restart(40);
  EXPECT_EQ(anime.sequence, kAnimeSequenceCount - 1);
  anime.Restart(-3);
  EXPECT_EQ(anime.sequence, 0);
}

// Loading through the runtime: the picture comes from the game's archives.
TEST_F(GameTest, LoadingAFileFillsTheAnimationOrLeavesItReset) {
  struct LoadCase {
    const char* name;
    std::string text;
    AnimeLoadError error;
    bool entriesKept;
  };
  const std::string body = "[\n1:3\n2:3\n";
  // A missing picture fails the load but keeps the parsed table and grid. Parse errors leave the
  // table at its defaults: entries[1][1] is -1 and cellsAcross is 0. In the kept cases
  // entries[1][1] is the body's "2:3", i.e. cell 2.
  const LoadCase cases[] = {
      {"good", Header() + body, AnimeLoadError::kNone, true},
      {"missing picture", Header("system\\no_such_picture.png") + body, AnimeLoadError::kMissingPicture, true},
      {"too many sequences", Header() + Repeat("[\n", 11), AnimeLoadError::kTooManySequences, false},
      {"too many entries", Header() + "[\n" + Repeat("1:1\n", 31), AnimeLoadError::kTooManyEntries, false},
      {"over-long line", Header() + body + std::string(400, '7') + "\n", AnimeLoadError::kLineTooLong, false},
      {"empty body line", Header() + "[\n1:3\n\n2:3\n", AnimeLoadError::kEmptyLine, false},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    CAnime anime;
    std::FILE* file = FileOf(c.text);
    ASSERT_NE(file, nullptr);
    // LoadDefinition returns 0 only when there is no error, and a loaded picture shows as a
    // non-negative sheet.
    EXPECT_EQ(anime.LoadDefinition(file), c.error == AnimeLoadError::kNone ? 0 : -1);
    EXPECT_EQ(anime.loadError, c.error);
    EXPECT_EQ(anime.sheet >= 0, c.error == AnimeLoadError::kNone);
    EXPECT_EQ(anime.entries[1][1].cell, c.entriesKept ? 2 : -1);
    EXPECT_EQ(anime.cellsAcross, c.entriesKept ? 8 : 0);
  }
}

TEST_F(GameTest, AnAnimationDrawsItsCellAndAnEffectItsWholePicture) {
  // With 8 cells across, cell 9 is row 9 / 8 = 1 and column 9 % 8 = 1. Its 96 x 96 square is drawn
  // with its top-left at (100, 100).
  const std::string text = Header() + "[\n9:100\n";
  CAnime anime;
  ASSERT_EQ(anime.LoadDefinition(FileOf(text)), 0);
  anime.Restart(1);
  anime.x = 100;
  anime.y = 100;
  CEffect effect;
  ASSERT_EQ(effect.LoadDefinition(FileOf("e\nsystem\\effect_magic_circle.png\n" + Repeat("\n", 18) + "[\n0:100\n")),
            0);
  effect.Restart(1);
  effect.x = 700;
  // Centred here, the effect's picture falls within the 200 x 200 box from (600, 200) to (800,
  // 400) checked below.
  effect.y = 300;

  class DrawScene : public CScene {
   public:
    DrawScene(CAnime& a, CEffect& e) : anime(a), effect(e) {}
    void Draw() override {
      anime.Draw();
      effect.Draw();
    }
    CAnime& anime;
    CEffect& effect;
  };
  // The scene only draws the two objects; one driver step renders a frame and returns its pixels.
  driver_.Switch(new DrawScene(anime, effect));
  const std::vector<uint32_t> screen = driver_.StepAndReadScreen();
  ASSERT_EQ(screen.size(), static_cast<size_t>(kScreenWidth * kScreenHeight));
  ASSERT_TRUE(WriteScreenPng(ScreenshotPath("anime_and_effect.png"), screen, kScreenWidth, kScreenHeight));
  // Counts non-zero pixels in the half-open rectangle [left, right) x [top, bottom).
  auto litIn = [&](int left, int top, int right, int bottom) {
    int lit = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) lit += ScreenPixel(screen, x, y) != 0 ? 1 : 0;
    }
    return lit;
  };
  // Cell 9 (the second row's second cell) fills its 96 x 96 square and
  // nothing beside it; the effect is centred on its position.
  EXPECT_GT(litIn(100, 100, 196, 196), 96 * 96 / 8);
  EXPECT_EQ(litIn(0, 0, 100, 100), 0);
  EXPECT_EQ(litIn(196, 100, 400, 196), 0);
  EXPECT_GT(litIn(600, 200, 800, 400), 200 * 200 / 8);
  // The diagnostics below.
  EXPECT_GT(litIn(512, 560, 1024, 600), 100);
}

}  // namespace
