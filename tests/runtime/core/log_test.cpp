/*
 * Checks the error log's file output. Each test starts a log in a scratch directory and reads it
 * back, and MaskStamps turns each time stamp into "T:", optionally collecting the stamp values.
 * The tests cover stamping only at the start of a line, tab indentation, CR LF line ends, Shift
 * JIS bytes, long texts, a log switched off by flag, a log without the timer library, and eight
 * threads writing at once.
 */
#include "runtime/core/log.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/text_encoding.h"
#include "runtime/core/thread.h"
#include "runtime/core/core_api.h"
#include "runtime/core/platform_functions.h"
#include "tests/support/runtime_log.h"

namespace {

TEST(LogTest, StampsIndentsAndEndsLinesWithCrLf) {
  ScratchDirectory directory;
  StartLogIn(directory);
  EXPECT_EQ(-1, ErrorLogAdd("first "));
  ErrorLogAdd("line\n");  // one line, one stamp
  ErrorLogTabAdd();
  ErrorLogTabAdd();
  // The two tabs indent only the stamped first line; "second" follows with neither stamp nor tabs.
  ErrorLogAdd("indented\nsecond\n");
  ErrorLogTabSub();
  ErrorLogTabSub();
  ErrorLogTabSub();  // stays at 0
  ErrorLogAdd("a\r\nb\nc\n");  // after the first CR LF the text is copied as it stands
  // Formatted text without a newline still ends with CR LF in the expected output, like the other
  // lines.
  EXPECT_EQ(-1, ErrorLogFmtAdd("%d", 5));
  ErrorLogAdd("");  // writes nothing, not even a stamp
  ErrorLogAdd("last\n");

  EXPECT_EQ(
      "T:first line\r\n"
      "T:\t\tindented\r\nsecond\r\n"
      "T:a\r\nb\nc\n"
      "T:5\r\n"
      "T:last\r\n",
      MaskStamps(directory.ReadLog()));
}

TEST(LogTest, StampsAreMillisecondsSinceTheLogStarted) {
  ScratchDirectory directory;
  StartLogIn(directory);
  ErrorLogAdd("one\n");
  // Stamps are milliseconds since StartLog: the first is under a second, and the 30 ms sleep must
  // put at least 25 between the two stamps.
  SleepWrap(30);
  ErrorLogAdd("two\n");
  std::vector<int> stamps;
  ASSERT_EQ("T:one\r\nT:two\r\n", MaskStamps(directory.ReadLog(), &stamps));
  EXPECT_LT(stamps[0], 1000);
  EXPECT_GE(stamps[1] - stamps[0], 25);
}

TEST(LogTest, WritesShiftJisBytes) {
  ScratchDirectory directory;
  StartLogIn(directory);
  // SJIS converts each literal to Shift JIS bytes; each expected line is the raw bytes with stamp
  // and line end removed.
  ErrorLogAdd(SJIS("成功しました\n"));
  ErrorLogFmtAdd(SJIS("%sハンドル"), SJIS("ＣＯＭ"));
  std::vector<std::string> lines = LogLinesWithoutStamps(directory.ReadLog());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ("\x90\xac\x8c\xf7\x82\xb5\x82\xdc\x82\xb5\x82\xbd", lines[0]);
  EXPECT_EQ("\x82\x62\x82\x6e\x82\x6c\x83\x6e\x83\x93\x83\x68\x83\x8b", lines[1]);
}

TEST(LogTest, LongTextsAreWrittenWhole) {
  ScratchDirectory directory;
  StartLogIn(directory);
  std::string text;
  // 100 lines of 11 bytes go out in one call; the expected text has a single stamp, with every LF
  // turned into CR LF.
  for (int i = 0; i < 100; ++i) text += "0123456789\n";
  ErrorLogAdd(text.c_str());
  std::string expected = "T:";
  for (int i = 0; i < 100; ++i) expected += "0123456789\r\n";
  EXPECT_EQ(expected, MaskStamps(directory.ReadLog()));
}

TEST(LogTest, SwitchedOffLogWritesNoFile) {
  ScratchDirectory directory;
  LoadPlatformFunctions();
  SetLogDirectory(directory.DosPath().c_str());
  // With the output flag at 0 no log file is created; the flag is set back to 1 so later tests log
  // again.
  SetOutputLogFileFlag(0);
  StartLog();
  ErrorLogAdd("nothing\n");
  ErrorLogFmtAdd("%d", 1);
  EXPECT_FALSE(directory.HasLog());
  SetOutputLogFileFlag(1);
}

TEST(LogTest, NothingIsWrittenWithoutTheTimerLibrary) {
  ScratchDirectory directory;
  StartLogIn(directory);
  // Freeing the platform functions removes the timer, after which ErrorLogAdd and GetNowCount both
  // return -1 and the file stays empty.
  FreePlatformFunctions();
  EXPECT_EQ(-1, ErrorLogAdd("dropped\n"));
  EXPECT_EQ(-1, GetNowCount());
  EXPECT_EQ("", directory.ReadLog());
}

TEST(LogTest, ThreadsLoggingAtOnceLoseNothing) {
  ScratchDirectory directory;
  StartLogIn(directory);
  constexpr int kThreads = 8;
  constexpr int kLines = 150;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) ErrorLogFmtAdd("thread %d line %d", t, i);
    });
  }
  for (std::thread& thread : threads) thread.join();

  // Every line whole, stamped, and each one there exactly once.
  std::vector<std::string> lines = LogLinesWithoutStamps(directory.ReadLog());
  std::set<std::string> unique(lines.begin(), lines.end());
  // 8 threads times 150 lines gives 1200 lines, each whole, starting with "thread " and appearing
  // exactly once.
  EXPECT_EQ(static_cast<size_t>(kThreads * kLines), lines.size());
  EXPECT_EQ(lines.size(), unique.size());
  for (const std::string& line : lines) EXPECT_EQ(0u, line.find("thread ")) << line;
}

}  // namespace
