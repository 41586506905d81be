/*
 * Drives key-input strings through the runtime's editing step: each test creates a handle, sets
 * its text and cursor, makes it active, then queues bytes with PushInputChar (or sends SDL2
 * events) and pumps, so that the editing step applies them; text, byte cursor, selection and
 * status are read back afterwards. Cases cover cursor movement, Shift selection, the clipboard,
 * length limits, character restrictions, Enter and Escape, and handle checks including reused
 * slots.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/handle_manager.h"
#include "runtime/core/text_encoding.h"
#include "runtime/runtime.h"
#include "tests/runtime/input/input_fixture.h"

namespace {

// Codes the editing step reads as commands rather than text; they are queued like typed bytes.
constexpr char kLeft[] = "\x1D";
constexpr char kRight[] = "\x1C";
constexpr char kHome[] = "\x1A";
constexpr char kEnd[] = "\x19";
constexpr char kDelete[] = "\x10";
constexpr char kBackspace[] = "\x08";
constexpr char kCopy[] = "\x03";
constexpr char kCut[] = "\x18";
constexpr char kPaste[] = "\x16";
const std::string kA = "\x82\xA0";  // "あ" in Shift-JIS

class KeyInputTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    ClearInputChars();
  }
  void TearDown() override {
    DeleteAllKeyInputStrings();
    InputTest::TearDown();
  }

  // Bytes as the window procedure queues them, edited by the pump, with the
  // Shift key held or not.
  void Type(const std::string& bytes, bool shift = false) {
    // Shift is pressed and pumped on its own first so the keyboard read the editing step consults
    // already sees it held; with it, movement keys extend the selection and Delete cuts.
    if (shift) {
      Key(SDL_SCANCODE_LSHIFT, true);
      Pump();
    }
    // Pushing straight into the queue skips the SDL2 text path; a failed push returns from Type
    // only, so the caller goes on.
    for (char c : bytes) ASSERT_EQ(PushInputChar(static_cast<unsigned char>(c)), 0);
    Pump();
    if (shift) {
      Key(SDL_SCANCODE_LSHIFT, false);
      Pump();
    }
  }

  static std::string TextOf(int handle) {
    // Prefilled with a non-zero byte, so the returned string ends only where the call writes its
    // terminator.
    std::vector<char> buffer(4096, '\x7F');
    EXPECT_EQ(GetKeyInputStringText(handle, buffer.data()), 0);
    return buffer.data();
  }
};

struct Step {
  std::string bytes;
  bool shift;
};

struct EditCase {
  const char* name;
  int maxLength;
  std::string text;  // before, with the cursor at `cursor`
  int cursor;
  std::vector<Step> steps;
  std::string expectText;
  int expectCursor;
  // Start is the selection's anchor and end its cursor side, not sorted: Shift-Left twice from 4
  // gives 4 and 2; -1 for both means no selection.
  int expectStart;
  int expectEnd;
};

TEST_F(KeyInputTest, EditingKeys) {
  const EditCase cases[] = {
      {"typing", 10, "", 0, {{"abc", false}}, "abc", 3, -1, -1},
      {"backspace after moving", 10, "abc", 3, {{kLeft, false}, {kLeft, false}, {kBackspace, false}}, "bc", 0, -1, -1},
      {"delete at the cursor", 10, "abc", 1, {{kDelete, false}}, "ac", 1, -1, -1},
      {"delete at the end does nothing", 10, "abc", 3, {{kDelete, false}}, "abc", 3, -1, -1},
      {"insert in the middle", 10, "ac", 1, {{"b", false}}, "abc", 2, -1, -1},
      {"shift left selects", 10, "abcd", 4, {{std::string(kLeft) + kLeft, true}}, "abcd", 2, 4, 2},
      {"backspace deletes the selection", 10, "abcd", 4, {{std::string(kLeft) + kLeft, true}, {kBackspace, false}},
       "ab", 2, -1, -1},
      {"moving without shift drops the selection", 10, "abcd", 4, {{kLeft, true}, {kLeft, false}}, "abcd", 2, -1, -1},
      {"shift home from the end, then typing replaces all", 10, "hello", 5, {{kHome, true}, {"x", false}}, "x", 1,
       -1, -1},
      {"shift end keeps the selection start", 10, "abcd", 1, {{kRight, true}, {kEnd, true}}, "abcd", 4, 1, 4},
      {"typing over a selection", 10, "abcd", 1, {{kEnd, true}, {"Z", false}}, "aZ", 2, -1, -1},
      {"home and end", 10, "abc", 1, {{kHome, false}, {"<", false}, {kEnd, false}, {">", false}}, "<abc>", 5, -1,
       -1},
      {"shift delete cuts, paste puts back", 10, "abcd", 4,
       {{std::string(kLeft) + kLeft + kDelete, true}, {kHome, false}, {kPaste, false}}, "cdab", 2, -1, -1},
      {"copy and paste", 10, "ab", 2, {{kHome, true}, {kCopy, false}, {kEnd, false}, {kPaste, false}}, "abab", 4, -1,
       -1},
      {"cut without a selection does nothing", 10, "ab", 1, {{kCut, false}}, "ab", 1, -1, -1},
      {"a full text drops its last character", 3, "abc", 1, {{"X", false}}, "aXb", 2, -1, -1},
      {"editing keys without a job and control characters", 10, "ab", 1, {{"\x17\x15\x09\x1E\x1F\x01", false}}, "ab",
       1, -1, -1},
      {"double-byte characters move and go whole", 10, "a" + kA + "b", 4,
       {{kLeft, false}, {kLeft, false}, {kRight, false}, {kBackspace, false}}, "ab", 1, -1, -1},
      {"delete takes a double-byte character whole", 10, "a" + kA + "b", 1, {{kDelete, false}}, "ab", 1, -1, -1},
      {"a double-byte character fills the end of a full text", 4, "abcd", 4, {{kA, false}}, "ab" + kA, 4, -1, -1},
      {"too wide for the text leaves it alone", 1, "a", 1, {{kA, false}}, "a", 1, -1, -1},
  };
  // Each case gets a fresh handle, set up before activation and deleted after, so text, cursor and
  // selection don't carry over.
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    int handle = CreateKeyInputString(c.maxLength, 0, 0, 0);
    ASSERT_NE(handle, -1);
    ASSERT_EQ(SetKeyInputStringText(handle, c.text.c_str()), 0);
    ASSERT_EQ(SetKeyInputStringCursor(handle, c.cursor), 0);
    ASSERT_EQ(ActivateKeyInputString(handle), 0);
    // Cursors count bytes: in "a" + kA + "b" from 4, Left goes to 3, Left again jumps the pair to
    // 1, Right returns to 3, and Backspace removes both bytes, leaving "ab" at 1.
    for (const Step& step : c.steps) Type(step.bytes, step.shift);
    EXPECT_EQ(TextOf(handle), c.expectText);
    EXPECT_EQ(GetKeyInputStringCursor(handle), c.expectCursor);
    int start = 0, end = 0;
    ASSERT_EQ(GetKeyInputStringSelection(handle, &start, &end), 0);
    EXPECT_EQ(start, c.expectStart);
    EXPECT_EQ(end, c.expectEnd);
    // No case types Enter or Escape, so each string is still typing.
    EXPECT_EQ(GetKeyInputStringStatus(handle), kKeyInputTyping);
    EXPECT_EQ(DeleteKeyInputString(handle), 0);
  }
}

TEST_F(KeyInputTest, PastedTextIsTypedInTurn) {
  // Paste types the clipboard's characters one after another, so the length limit applies to each
  // as if keyed.
  ASSERT_EQ(SetClipboardText("abc"), 0);
  int handle = CreateKeyInputString(2, 0, 0, 0);
  ASSERT_EQ(ActivateKeyInputString(handle), 0);
  Type(kPaste);
  // The third character makes room by dropping the second.
  EXPECT_EQ(TextOf(handle), "ac");
}

TEST_F(KeyInputTest, CharacterRestrictions) {
  struct Case {
    const char* name;
    int singleByteOnly, numericOnly, doubleByteOnly;
    std::string typed;
    std::string expect;
  };
  const Case cases[] = {
      {"numbers", 0, 1, 0, "-1.5", "-1.5"},
      {"a second point, a late minus, letters", 0, 1, 0, "1.5.-a" + kA + "2", "1.52"},
      {"single-byte only", 1, 0, 0, "a" + kA + "b", "ab"},
      {"double-byte only", 0, 0, 1, "a" + kA + "b", kA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int handle = CreateKeyInputString(20, 0, c.singleByteOnly, c.numericOnly, c.doubleByteOnly);
    ASSERT_EQ(ActivateKeyInputString(handle), 0);
    Type(c.typed);
    EXPECT_EQ(TextOf(handle), c.expect);
    DeleteKeyInputString(handle);
  }
}

TEST_F(KeyInputTest, EnterEndsAndEscapeCancelsOnlyWhereAllowed) {
  // The second creation argument decides Escape: with 0 it is ignored, with 1 it cancels the
  // string.
  int strict = CreateKeyInputString(10, 0, 0, 0);
  int lenient = CreateKeyInputString(10, 1, 0, 0);
  ASSERT_EQ(ActivateKeyInputString(strict), 0);
  Type("ab\x1B");
  EXPECT_EQ(GetKeyInputStringStatus(strict), kKeyInputTyping);
  EXPECT_EQ(GetActiveKeyInputString(), strict);
  // What follows Enter stays queued for whoever reads next.
  Type("c\rd");
  EXPECT_EQ(GetKeyInputStringStatus(strict), kKeyInputEnded);
  EXPECT_EQ(GetActiveKeyInputString(), -1);
  // The ignored Escape adds nothing, and Enter ends the string and clears the active handle.
  EXPECT_EQ(TextOf(strict), "abc");
  unsigned char next[2];
  EXPECT_EQ(PopInputChar(next, 1), 1);
  EXPECT_EQ(next[0], 'd');

  ASSERT_EQ(ActivateKeyInputString(lenient), 0);
  Type("x\x1By");
  EXPECT_EQ(GetKeyInputStringStatus(lenient), kKeyInputCancelled);
  // After cancelling, the "y" behind Escape is not typed into it.
  EXPECT_EQ(TextOf(lenient), "x");
  // An ended string types again once made active again.
  ClearInputChars();
  ASSERT_EQ(ActivateKeyInputString(strict), 0);
  EXPECT_EQ(GetKeyInputStringStatus(strict), kKeyInputTyping);
  Type("!");
  EXPECT_EQ(TextOf(strict), "abc!");
}

TEST_F(KeyInputTest, HandlesAreCheckedAndTheLastDeletionSwitchesTheImeOff) {
  int first = CreateKeyInputString(4, 0, 0, 0);
  int second = CreateKeyInputString(4, 0, 0, 0);
  ASSERT_NE(first, -1);
  ASSERT_NE(second, -1);
  // The handle carries its kind in kHandleKindBits and its table slot in kHandleSlotBits.
  EXPECT_EQ(first & kHandleKindBits, kHandleKindKeyInput);
  ASSERT_EQ(ActivateKeyInputString(first), 0);
  EXPECT_EQ(GetIMEEnable(), 1);
  EXPECT_EQ(DeleteKeyInputString(first), 0);
  EXPECT_EQ(GetActiveKeyInputString(), -1);
  EXPECT_EQ(GetIMEEnable(), 1);  // one string is left
  // A deleted handle, and one naming its slot with another check number.
  EXPECT_EQ(DeleteKeyInputString(first), -1);
  int reused = CreateKeyInputString(4, 0, 0, 0);
  // The freed slot is reused under a new check number, so the old handle no longer matches and
  // each call with it fails.
  EXPECT_EQ(reused & kHandleSlotBits, first & kHandleSlotBits);
  EXPECT_NE(reused, first);
  EXPECT_EQ(GetKeyInputStringStatus(first), -1);
  EXPECT_EQ(ActivateKeyInputString(first), -1);
  EXPECT_EQ(GetKeyInputStringStatus(0x20000000 | (reused & 0x03FFFFFF)), -1);  // another kind
  // A maximum length of 0 is refused.
  EXPECT_EQ(CreateKeyInputString(0, 0, 0, 0), -1);
  // The editing step refuses an active handle gone bad.
  CharInput.activeKeyInput = first;
  EXPECT_EQ(ProcessKeyInputStrings(), -1);
  // Put back to -1 at once so later pumps and teardown don't meet the stale handle.
  CharInput.activeKeyInput = -1;
  EXPECT_EQ(DeleteKeyInputString(second), 0);
  EXPECT_EQ(DeleteKeyInputString(reused), 0);
  EXPECT_EQ(GetIMEEnable(), 0);
  // The table holds 256.
  std::vector<int> handles;
  // Filling all kMaxKeyInputStrings slots makes the next creation fail; DeleteAllKeyInputStrings
  // then invalidates each one.
  for (int i = 0; i < kMaxKeyInputStrings; ++i) handles.push_back(CreateKeyInputString(1, 0, 0, 0));
  EXPECT_EQ(CreateKeyInputString(1, 0, 0, 0), -1);
  EXPECT_EQ(DeleteAllKeyInputStrings(), 0);
  for (int h : handles) EXPECT_EQ(GetKeyInputStringStatus(h), -1);
}

// A line typed on the keyboard, edited with its keys and ended with Enter,
// as the window service hands SDL2's events to the runtime.
TEST_F(KeyInputTest, ALineTypedEditedAndEnded) {
  // Trace: "helo", Left and "l" give "hello"; End and " あ" append; Backspace takes the double-byte
  // character whole; "world" gives "hello world"; Shift-Left selects the "d", which Delete
  // removes.
  int handle = CreateKeyInputString(16, 1, 0, 0);
  ASSERT_EQ(ActivateKeyInputString(handle), 0);
  Text("helo");
  Tap(SDL_SCANCODE_LEFT);
  Text("l");
  Tap(SDL_SCANCODE_END);
  Text(" あ");
  Tap(SDL_SCANCODE_BACKSPACE);
  Text("world");
  Key(SDL_SCANCODE_LSHIFT, true);
  // Separate pumps for Shift down, the tap and Shift up let a separate keyboard read see each
  // change, since reads are at most once per millisecond.
  Pump();
  Tap(SDL_SCANCODE_LEFT);
  Pump();
  Key(SDL_SCANCODE_LSHIFT, false);
  Pump();
  Tap(SDL_SCANCODE_DELETE);  // the selected "d"
  Pump();
  EXPECT_EQ(TextOf(handle), "hello worl");
  EXPECT_EQ(GetKeyInputStringStatus(handle), kKeyInputTyping);
  Tap(SDL_SCANCODE_RETURN);
  Pump();
  EXPECT_EQ(GetKeyInputStringStatus(handle), kKeyInputEnded);
  // Ending keeps the text as it was.
  EXPECT_EQ(TextOf(handle), "hello worl");
}

}  // namespace
