/*
 * Checks the runtime's queue of typed characters: its 1024-byte capacity, that Shift-JIS lead and
 * trail bytes are handed out only as a pair, that SDL2 text and key taps reach it in order as
 * characters and editing codes, and how characters are counted in a byte string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/text_encoding.h"
#include "runtime/runtime.h"
#include "tests/runtime/input/input_fixture.h"

namespace {

// Everything queued, as the characters PopInputChar hands out.
std::vector<std::string> PopAll() {
  // Pops until PopInputChar returns 0; the two-byte buffer fits a double-byte character, and a
  // lone lead byte also ends the loop, leaving it queued.
  std::vector<std::string> chars;
  unsigned char c[2];
  while (int n = PopInputChar(c, 1)) chars.emplace_back(reinterpret_cast<char*>(c), static_cast<size_t>(n));
  return chars;
}

class CharInputTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    // The queue is shared runtime state, so each test starts from empty.
    ClearInputChars();
  }
};

TEST_F(CharInputTest, RingHoldsAThousandAndTwentyFourBytes) {
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(PushInputChar(static_cast<unsigned char>('a' + i % 26)), 0) << i;
  // The 1025th byte is refused, and the first 1024 come back in push order.
  EXPECT_EQ(PushInputChar('!'), -1);
  std::vector<std::string> chars = PopAll();
  ASSERT_EQ(chars.size(), 1024u);
  EXPECT_EQ(chars[0], "a");
  EXPECT_EQ(chars[1023], std::string(1, static_cast<char>('a' + 1023 % 26)));
  // Emptied, it takes bytes again across its wrap.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(PushInputChar('x'), 0);
  EXPECT_EQ(PopAll().size(), 10u);
}

TEST_F(CharInputTest, DoubleByteCharactersComeWhole) {
  const unsigned char lead = 0x82, trail = 0xA0;  // "あ" in Shift-JIS
  ASSERT_EQ(PushInputChar('a'), 0);
  ASSERT_EQ(PushInputChar(lead), 0);
  unsigned char c[2];
  EXPECT_EQ(PopInputChar(c, 0), 1);  // a look leaves it queued
  EXPECT_EQ(c[0], 'a');
  EXPECT_EQ(PopInputChar(c, 1), 1);
  // A lead byte alone waits for its trail byte.
  EXPECT_EQ(PopInputChar(c, 1), 0);
  EXPECT_EQ(PopInputChar(c, 1), 0);
  ASSERT_EQ(PushInputChar(trail), 0);
  EXPECT_EQ(PopInputChar(c, 0), 2);
  EXPECT_EQ(PopInputChar(c, 1), 2);
  EXPECT_EQ(c[0], lead);
  EXPECT_EQ(c[1], trail);
  EXPECT_EQ(PopInputChar(c, 1), 0);
  // Editing codes are single characters even where the character set would
  // take them for lead bytes.
  ASSERT_EQ(PushInputChar(0x1D), 0);
  ASSERT_EQ(PushInputChar('b'), 0);
  EXPECT_EQ(PopAll(), (std::vector<std::string>{"\x1D", "b"}));
}

TEST_F(CharInputTest, TypedCharactersAndEditingKeysArriveInOrder) {
  Text("a");
  Tap(SDL_SCANCODE_LEFT);
  Text("あ");
  Tap(SDL_SCANCODE_BACKSPACE);
  Tap(SDL_SCANCODE_DELETE);
  Tap(SDL_SCANCODE_HOME);
  Tap(SDL_SCANCODE_RETURN);
  Tap(SDL_SCANCODE_ESCAPE);
  Pump();
  // Each tap becomes one control code between the typed characters, and the UTF-8 text is compared
  // in its SJIS() form.
  std::vector<std::string> expected = {"a",    "\x1D", SJIS("あ"), "\x08", "\x10", "\x1A", "\r", "\x1B"};
  EXPECT_EQ(PopAll(), expected);
}

TEST(CharCounting, DoubleByteCharactersCountOnce) {
  const std::string text = std::string("a") + "\x82\xA0" + "b" + "\x82\xA2";
  struct Case {
    int bytes;
    int chars;
  };
  // The text is 6 bytes holding 4 characters: 3 bytes reach through the first pair and count 2,
  // and a limit of 100 still counts 4, so counting stops at the text's end.
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{3, 2}, Case{4, 3}, Case{6, 4}, Case{100, 4}}) {
    EXPECT_EQ(CountChars(text.c_str(), c.bytes), c.chars) << c.bytes;
  }
  int editCodes = 0;
  for (int b = 0; b < 256; ++b) editCodes += IsEditControlCode(static_cast<unsigned char>(b));
  // Exactly nine byte values count as editing codes; 0x15 is one and 0x08 is not.
  EXPECT_EQ(editCodes, 9);
  EXPECT_EQ(IsEditControlCode(0x15), 1);
  EXPECT_EQ(IsEditControlCode(0x08), 0);
}

}  // namespace
