/*
 * Tests the clipboard text helpers against the system clipboard: a null buffer asks for the size
 * including the terminator, a second call copies the text, and -1 means no text or a clipboard
 * that cannot be opened.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/clipboard.h"
#include "runtime/core/core_api.h"
#include "runtime/core/thread.h"

namespace {

// Empties through the raw system calls, so the helpers then find no text.
void EmptyTheClipboard() {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
}

TEST(ClipboardTest, TextGoesInAndComesBack) {
  ASSERT_EQ(0, SetClipboardText("clip text"));
  int size = GetClipboardText(nullptr);
  ASSERT_GE(size, static_cast<int>(sizeof("clip text")));
  std::vector<char> buffer(static_cast<size_t>(size), 'x');
  ASSERT_EQ(0, GetClipboardText(buffer.data()));
  EXPECT_STREQ("clip text", buffer.data());

  EmptyTheClipboard();
  EXPECT_EQ(-1, GetClipboardText(nullptr));
  EXPECT_EQ(-1, GetClipboardText(buffer.data()));
}

// While another thread holds the clipboard open, setting still returns 0 but leaves the old text,
// and getting fails.
TEST(ClipboardTest, ClipboardHeldElsewhereIsLeftAlone) {
  ASSERT_EQ(0, SetClipboardText("kept"));
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    holding = OpenClipboard(nullptr) != FALSE;
    while (!release) SleepWrap(1);
    CloseClipboard();
  });
  while (!holding) SleepWrap(1);
  EXPECT_EQ(0, SetClipboardText("replaced"));
  EXPECT_EQ(-1, GetClipboardText(nullptr));  // cannot be opened now
  release = true;
  holder.join();
  char buffer[32] = {};
  ASSERT_EQ(0, GetClipboardText(buffer));
  EXPECT_STREQ("kept", buffer);
}

}  // namespace
