#include <gtest/gtest.h>

#include <string>

#include "platform/imm/imm.h"
#include "runtime/core/text_encoding.h"
#include "runtime/runtime.h"
#include "tests/runtime/input/input_fixture.h"

namespace {

class ImeTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    ClearInputChars();
    handle_ = CreateKeyInputString(64, 0, 0, 0);
    ASSERT_EQ(ActivateKeyInputString(handle_), 0);
    ASSERT_EQ(GetIMEEnable(), 1);
  }
  void TearDown() override {
    // The input method is the process's: leave it closed and empty.
    HWND window = GetMainWindowHandle();
    PlatformImeHideCandidates(window);
    HIMC context = ImmGetContext(window);
    ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    ImmSetOpenStatus(context, FALSE);
    ImmReleaseContext(window, context);
    Pump();
    InputTest::TearDown();
  }

  static std::string Composition(int* cursor = nullptr) {
    char buffer[256];
    int at = -1;
    if (!GetIMEComposition(buffer, sizeof(buffer), &at)) return "(none)";
    if (cursor != nullptr) *cursor = at;
    return buffer;
  }

  std::string Typed() {
    char buffer[128];
    EXPECT_EQ(GetKeyInputStringText(handle_, buffer), 0);
    return buffer;
  }

  int handle_ = -1;
};

TEST_F(ImeTest, CompositionIsReportedAndItsResultTypedOnce) {
  EXPECT_EQ(Composition(), "(none)");
  Editing("かな", 1, 1);  // な selected, the cursor after か
  Pump();
  int cursor = -1;
  EXPECT_EQ(Composition(&cursor), SJIS("かな"));
  EXPECT_EQ(cursor, 1);
  EXPECT_EQ(GetIMEOpenStatus(), 1);
  EXPECT_EQ(CharInput.clauseCount, 2);
  EXPECT_EQ(CharInput.attributeCount, 4);
  EXPECT_EQ(Typed(), "");  // nothing typed while composing

  Editing("漢字", 2, 0);
  Pump();
  EXPECT_EQ(Composition(&cursor), SJIS("漢字"));
  EXPECT_EQ(cursor, 2);
  Text("漢字");
  Pump();
  EXPECT_EQ(Composition(), "(none)");
  EXPECT_EQ(Typed(), SJIS("漢字"));
  // From Vista on, the end of a composition reads as a closed input method.
  EXPECT_EQ(GetIMEOpenStatus(), 0);

  // A composition cut to the reader's buffer keeps whole characters.
  Editing("あいう", 3, 0);
  Pump();
  char small[4];
  ASSERT_EQ(GetIMEComposition(small, sizeof(small), nullptr), 1);
  EXPECT_EQ(std::string(small), SJIS("あ"));
}

TEST_F(ImeTest, CandidateListFollowsTheInputMethod) {
  EXPECT_EQ(GetIMECandidateCount(nullptr), 0);
  const char* candidates[] = {"漢字", "感じ", "幹事"};
  PlatformImeShowCandidates(GetMainWindowHandle(), candidates, 3, 1);
  Pump();
  int selection = -1;
  ASSERT_EQ(GetIMECandidateCount(&selection), 3);
  EXPECT_EQ(selection, 1);
  char text[16];
  EXPECT_EQ(GetIMECandidate(2, text, sizeof(text)), 4);
  EXPECT_EQ(std::string(text), SJIS("幹事"));
  EXPECT_EQ(GetIMECandidate(3, text, sizeof(text)), -1);
  EXPECT_EQ(GetIMECandidate(-1, text, sizeof(text)), -1);

  // A changed list replaces the kept one.
  const char* fewer[] = {"感じ"};
  PlatformImeShowCandidates(GetMainWindowHandle(), fewer, 1, 0);
  Pump();
  EXPECT_EQ(GetIMECandidateCount(&selection), 1);
  EXPECT_EQ(selection, 0);
  PlatformImeHideCandidates(GetMainWindowHandle());
  Pump();
  EXPECT_EQ(GetIMECandidateCount(nullptr), 0);

  // Switching the input method off drops the list and the composition.
  PlatformImeShowCandidates(GetMainWindowHandle(), candidates, 3, 0);
  Editing("か", 1, 0);
  Pump();
  ASSERT_EQ(GetIMECandidateCount(nullptr), 3);
  ASSERT_EQ(SetIMEEnable(0), 0);
  EXPECT_EQ(GetIMECandidateCount(nullptr), 0);
  EXPECT_EQ(Composition(), "(none)");
}

TEST_F(ImeTest, ReactivationAppliesTheInputMethodAgain) {
  SetAlwaysRunFlag(1);  // the pump must not wait out the inactive window
  Editing("か", 1, 0);
  Pump();
  ASSERT_EQ(Composition(), SJIS("か"));
  ASSERT_EQ(GetIMEOpenStatus(), 1);
  Focus(false);
  Focus(true);
  Pump();
  // The composition was cancelled and could not be handed back: SDL2 takes
  // no text into the system's input method. The input method is open again.
  EXPECT_EQ(Composition(), "(none)");
  EXPECT_EQ(CharInput.imeResetStep, 0);
  HIMC context = ImmGetContext(GetMainWindowHandle());
  EXPECT_TRUE(ImmGetOpenStatus(context));
  ImmReleaseContext(GetMainWindowHandle(), context);
  EXPECT_EQ(Typed(), "");
}

}  // namespace
