/*
 * Drives the input method layer with SDL text-editing and text-input events, then checks what a
 * window sees. It checks the WM_IME_* messages sent to the window procedure, the composition
 * strings read back in the active code page, open status, cancelling and the candidate list. The
 * fixture's window procedure records each input method message in gSeen and, for composition
 * messages, reads the announced string into gReadBack at that moment. Tests push SDL events and
 * then call Messages() to pump the queue and collect the recorded messages; the pump has to run
 * before any expectation on messages or composition state. TearDown cancels, closes and hides
 * candidates so one test's input method state does not carry into the next.
 */
#include "platform/imm/imm.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/user/messages.h"
#include "platform/user/sdl_bridge.h"
#include "platform/user/window.h"
#include "tests/support/test_events.h"

namespace {

// Returns the same non-null address on every call, so registration, creation and unregistration
// all use one matching instance handle.
HINSTANCE Instance() {
  static char marker;
  return reinterpret_cast<HINSTANCE>(&marker);
}

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The input method messages the window procedure received, in order, and
// the composition and result it read back while handling them.
std::vector<Seen> gSeen;
std::vector<std::string> gReadBack;

// Takes its own context reference and releases it. The read returns a byte count, and a zero or
// negative (error) count gives an empty string. Because it is called from inside the window
// procedure, it sees the composition as it stood when the message was sent.
std::string ReadString(HWND window, DWORD index) {
  HIMC context = ImmGetContext(window);
  char buffer[256];
  LONG n = ImmGetCompositionStringA(context, index, buffer, sizeof(buffer));
  ImmReleaseContext(window, context);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

LRESULT TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_NOTIFY:
      gSeen.push_back({message, wParam, lParam});
      return 0;
    case WM_IME_COMPOSITION:
      gSeen.push_back({message, wParam, lParam});
      // Result messages carry GCS_RESULTSTR; every other composition message reads the composition
      // in progress.
      gReadBack.push_back(ReadString(window, (lParam & GCS_RESULTSTR) != 0 ? GCS_RESULTSTR : GCS_COMPSTR));
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// Needed by EXPECT_EQ on vectors of Seen. The operator<< below makes gtest print a mismatch in
// hex.
bool operator==(const Seen& a, const Seen& b) {
  return a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << std::hex << "{0x" << s.message << ", 0x" << s.wParam << ", 0x" << s.lParam << "}";
}

// The lParam flags that every in-progress composition message is expected to carry.
constexpr LPARAM kCompositionFlags = GCS_COMPSTR | GCS_COMPATTR | GCS_COMPCLAUSE | GCS_CURSORPOS | GCS_DELTASTART;

class ImeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = TestWindowProc;
    wc.hInstance = Instance();
    wc.lpszClassName = "ImeTestWindow";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "ImeTestWindow", "ime", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240, nullptr,
                              nullptr, Instance(), nullptr);
    ASSERT_NE(window_, nullptr);
    // Pumps the messages that window creation queued, so each test's first Messages() call sees
    // only what the test caused.
    Messages();
    context_ = ImmGetContext(window_);
    ASSERT_NE(context_, nullptr);
  }

  void TearDown() override {
    // Cancels before closing so any composition ends, then hides candidates, and only then
    // releases the context and destroys the window. The final pump delivers the destruction
    // messages before the class is unregistered.
    ImmNotifyIME(context_, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
    ImmSetOpenStatus(context_, FALSE);
    PlatformImeHideCandidates(window_);
    ImmReleaseContext(window_, context_);
    DestroyWindow(window_);
    Messages();
    UnregisterClassA("ImeTestWindow", Instance());
  }

  // The input method messages that reached the window since the last call;
  // the characters the window service typed go to `typed`.
  std::vector<Seen> Messages(std::string* typed = nullptr) {
    MSG msg;
    // PM_REMOVE drains everything queued, including the window messages the SDL events were turned
    // into. A WM_CHAR wParam is recorded as a single byte.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_CHAR && typed != nullptr) typed->push_back(static_cast<char>(msg.wParam));
      DispatchMessageA(&msg);
    }
    std::vector<Seen> seen;
    // Swapping empties gSeen, so each call returns only the messages since the previous call.
    seen.swap(gSeen);
    return seen;
  }

  // start places the cursor and length marks a selection, both counted in characters: start 1 with
  // length 1 selects the second kana below. strncpy leaves the last byte of the zeroed buffer as
  // the terminator.
  void Editing(const char* utf8, int start, int length) {
    SDL_Event e = {};
    e.type = SDL_TEXTEDITING;
    e.edit.windowID = SDL_GetWindowID(PlatformGetSdlWindow(window_));
    std::strncpy(e.edit.text, utf8, sizeof(e.edit.text) - 1);
    e.edit.start = start;
    e.edit.length = length;
    SDL_PushEvent(&e);
  }

  void Typed(const char* utf8) {
    SDL_Event e = TestTextEvent(SDL_GetWindowID(PlatformGetSdlWindow(window_)), utf8);
    SDL_PushEvent(&e);
  }

  // Asks for the size with a null buffer, then reads exactly that many bytes. A negative error
  // size fails EXPECT_GE and yields an empty string.
  std::string Composition(DWORD index) {
    LONG size = ImmGetCompositionStringA(context_, index, nullptr, 0);
    EXPECT_GE(size, 0);
    std::string bytes(static_cast<size_t>(std::max<LONG>(size, 0)), '\0');
    if (size > 0) {
      EXPECT_EQ(ImmGetCompositionStringA(context_, index, bytes.data(), static_cast<DWORD>(size)), size);
    }
    return bytes;
  }

  HWND window_ = nullptr;
  HIMC context_ = nullptr;
};

TEST_F(ImeTest, EditingBecomesACompositionInTheActiveCodePage) {
  // か (0x82A9), then かな with な selected, then 漢字 (0x8ABF 0x8E9A).
  gReadBack.clear();
  Editing("\xE3\x81\x8B", 1, 0);
  // The first edit opens the context, starts a composition and sends one composition message. In
  // every expected composition message, wParam equals the last byte of the string checked after
  // it.
  std::vector<Seen> expected = {{WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0},
                                {WM_IME_STARTCOMPOSITION, 0, 0},
                                {WM_IME_COMPOSITION, 0xA9, kCompositionFlags}};
  EXPECT_EQ(Messages(), expected);
  EXPECT_TRUE(ImmGetOpenStatus(context_));
  EXPECT_EQ(Composition(GCS_COMPSTR), "\x82\xA9");
  // The cursor is a byte offset in the code-page string: start 1 falls after the first two-byte
  // character, giving 2.
  EXPECT_EQ(ImmGetCompositionStringA(context_, GCS_CURSORPOS, nullptr, 0), 2);

  Editing("\xE3\x81\x8B\xE3\x81\xAA", 1, 1);
  expected = {{WM_IME_COMPOSITION, 0xC8, kCompositionFlags}};
  EXPECT_EQ(Messages(), expected);
  EXPECT_EQ(Composition(GCS_COMPSTR), "\x82\xA9\x82\xC8");
  EXPECT_EQ(ImmGetCompositionStringA(context_, GCS_CURSORPOS, nullptr, 0), 2);
  // There is one attribute byte per string byte. The selected second character's two bytes get
  // attribute 1.
  EXPECT_EQ(Composition(GCS_COMPATTR), std::string("\0\0\1\1", 4));
  std::string clauses = Composition(GCS_COMPCLAUSE);
  // Clause information is an array of DWORD byte offsets, here 0 and 4: a single clause covering
  // the whole 4-byte string.
  ASSERT_EQ(clauses.size(), 2 * sizeof(DWORD));
  DWORD clause[2];
  std::memcpy(clause, clauses.data(), sizeof(clause));
  EXPECT_EQ(clause[0], 0u);
  EXPECT_EQ(clause[1], 4u);
  // The reader's buffer bounds what is copied.
  char two[2];
  EXPECT_EQ(ImmGetCompositionStringA(context_, GCS_COMPSTR, two, sizeof(two)), 2);

  Editing("\xE6\xBC\xA2\xE5\xAD\x97", 2, 0);
  Messages();
  EXPECT_EQ(Composition(GCS_COMPSTR), "\x8A\xBF\x8E\x9A");
  // start 2 falls after two two-byte characters, giving byte offset 4.
  EXPECT_EQ(ImmGetCompositionStringA(context_, GCS_CURSORPOS, nullptr, 0), 4);

  // Each composition message found the text it announced.
  std::vector<std::string> readBack = {"\x82\xA9", "\x82\xA9\x82\xC8", "\x8A\xBF\x8E\x9A"};
  EXPECT_EQ(gReadBack, readBack);

  // Finished text is the composition's result, told once: not also typed.
  Typed("\xE6\xBC\xA2\xE5\xAD\x97");
  std::string typed;
  // Committing sends the result message first and then ends the composition.
  expected = {{WM_IME_COMPOSITION, 0x9A, GCS_RESULTSTR | GCS_RESULTCLAUSE}, {WM_IME_ENDCOMPOSITION, 0, 0}};
  EXPECT_EQ(Messages(&typed), expected);
  EXPECT_EQ(gReadBack.back(), "\x8A\xBF\x8E\x9A");
  // Text committed during a composition arrives only as the result, so no WM_CHAR is queued.
  EXPECT_EQ(typed, "");
  EXPECT_EQ(Composition(GCS_COMPSTR), "");
  // The composition string is cleared, while the result stays readable after the composition ends.
  EXPECT_EQ(Composition(GCS_RESULTSTR), "\x8A\xBF\x8E\x9A");

  // A composition longer than the short event holds comes whole.
  std::string longText;
  std::string longShiftJis;
  for (int i = 0; i < 20; ++i) {
    longText += "\xE3\x81\x82";  // あ
    longShiftJis += "\x82\xA0";
  }
  SDL_Event e = {};
  e.type = SDL_TEXTEDITING_EXT;
  e.editExt.windowID = SDL_GetWindowID(PlatformGetSdlWindow(window_));
  // The text is heap-allocated because this event type carries a pointer instead of a short fixed
  // buffer. 20 characters of 3 UTF-8 bytes make 60 bytes, and start 20 falls after 20 two-byte
  // characters, at byte offset 40.
  e.editExt.text = SDL_strdup(longText.c_str());
  e.editExt.start = 20;
  SDL_PushEvent(&e);
  Messages();
  EXPECT_EQ(Composition(GCS_COMPSTR), longShiftJis);
  EXPECT_EQ(ImmGetCompositionStringA(context_, GCS_CURSORPOS, nullptr, 0), 40);
  // Cancels so the next part starts with no composition.
  ASSERT_TRUE(ImmNotifyIME(context_, NI_COMPOSITIONSTR, CPS_CANCEL, 0));
  Messages();

  // An emptied edit ends a composition too; text typed outside one is the
  // window service's characters.
  Editing("a", 1, 0);
  Messages();
  // An empty edit string ends the composition with no result message.
  Editing("", 0, 0);
  expected = {{WM_IME_ENDCOMPOSITION, 0, 0}};
  EXPECT_EQ(Messages(), expected);
  Typed("b");
  typed.clear();
  // Outside a composition, typed text produces no input method messages, only WM_CHAR.
  EXPECT_TRUE(Messages(&typed).empty());
  EXPECT_EQ(typed, "b");
}

TEST_F(ImeTest, OpenStatusAndCancelling) {
  // A closed context reports alphanumeric conversion mode; opening it sets the native mode bit,
  // checked below.
  ASSERT_TRUE(ImmSetOpenStatus(context_, FALSE));
  Messages();
  EXPECT_FALSE(ImmGetOpenStatus(context_));
  // Seeded with a value the call must overwrite, so a call that writes nothing would be caught.
  DWORD conversion = 99, sentence = 99;
  ASSERT_TRUE(ImmGetConversionStatus(context_, &conversion, &sentence));
  EXPECT_EQ(conversion, IME_CMODE_ALPHANUMERIC);

  ASSERT_TRUE(ImmSetOpenStatus(context_, TRUE));
  std::vector<Seen> expected = {{WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0}};
  EXPECT_EQ(Messages(), expected);
  EXPECT_TRUE(ImmGetOpenStatus(context_));
  ASSERT_TRUE(ImmGetConversionStatus(context_, &conversion, &sentence));
  EXPECT_NE(conversion & IME_CMODE_NATIVE, 0u);
  ASSERT_TRUE(ImmSetOpenStatus(context_, TRUE));
  EXPECT_TRUE(Messages().empty()) << "no change, no notification";

  // Cancelling drops the composition and ends it.
  Editing("\xE3\x81\x82", 1, 0);
  Messages();
  ASSERT_TRUE(ImmNotifyIME(context_, NI_COMPOSITIONSTR, CPS_CANCEL, 0));
  expected = {{WM_IME_ENDCOMPOSITION, 0, 0}};
  EXPECT_EQ(Messages(), expected);
  EXPECT_EQ(Composition(GCS_COMPSTR), "");
  // With the composition already cancelled, there is nothing to complete and the request fails.
  EXPECT_FALSE(ImmNotifyIME(context_, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));

  // Closing ends a composition under way.
  Editing("\xE3\x81\x82", 1, 0);
  Messages();
  ASSERT_TRUE(ImmSetOpenStatus(context_, FALSE));
  // Closing sends the end of the composition before the open-status notification.
  expected = {{WM_IME_ENDCOMPOSITION, 0, 0}, {WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0}};
  EXPECT_EQ(Messages(), expected);

  // Text cannot be pushed into the system's input method; clearing can.
  char text[] = "\x82\xA0";
  // Passing text is refused, while a null string with zero length clears and succeeds.
  EXPECT_FALSE(ImmSetCompositionStringA(context_, SCS_SETSTR, text, 2, nullptr, 0));
  EXPECT_TRUE(ImmSetCompositionStringA(context_, SCS_SETSTR, nullptr, 0, nullptr, 0));

  // Contexts belong to windows.
  EXPECT_EQ(ImmGetContext(nullptr), nullptr);
  // An arbitrary handle never issued as a context is refused by each call, and an unknown string
  // index is refused too.
  HIMC unknown = reinterpret_cast<HIMC>(static_cast<uintptr_t>(0x7777));
  EXPECT_FALSE(ImmGetOpenStatus(unknown));
  EXPECT_FALSE(ImmSetOpenStatus(unknown, TRUE));
  EXPECT_EQ(ImmGetCompositionStringA(unknown, GCS_COMPSTR, nullptr, 0), IMM_ERROR_GENERAL);
  EXPECT_EQ(ImmGetCompositionStringA(context_, 0x4000, nullptr, 0), IMM_ERROR_GENERAL);
  // ImmGetContext for the same window keeps returning the same handle.
  EXPECT_EQ(ImmGetContext(window_), context_);
}

TEST_F(ImeTest, CandidateListState) {
  EXPECT_EQ(ImmGetCandidateListA(context_, 0, nullptr, 0), 0u) << "no list before one is shown";
  const char* words[] = {"\xE6\xBC\xA2\xE5\xAD\x97", "\xE6\x84\x9F\xE3\x81\x98", "\xE5\xB9\xB9\xE4\xBA\x8B"};
  // Shows three candidates with index 1 selected. The first showing sends IMN_OPENCANDIDATE with
  // lParam 1, the bit for list 0.
  PlatformImeShowCandidates(window_, words, 3, 1);
  std::vector<Seen> expected = {{WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1}};
  EXPECT_EQ(Messages(), expected);

  DWORD size = ImmGetCandidateListA(context_, 0, nullptr, 0);
  // The size is the header up to dwOffset, one DWORD offset per candidate, and each word's bytes
  // plus a terminator. Each word is 4 Shift-JIS bytes plus a null, so 5 bytes.
  ASSERT_EQ(size, offsetof(CANDIDATELIST, dwOffset) + 3 * sizeof(DWORD) + 3 * 5);
  std::vector<BYTE> buffer(size);
  auto* list = reinterpret_cast<LPCANDIDATELIST>(buffer.data());
  // A buffer one byte short gets nothing copied and a result of 0, not a truncated list.
  EXPECT_EQ(ImmGetCandidateListA(context_, 0, list, size - 1), 0u) << "a buffer too small gets nothing";
  ASSERT_EQ(ImmGetCandidateListA(context_, 0, list, size), size);
  EXPECT_EQ(list->dwSize, size);
  EXPECT_EQ(list->dwCount, 3u);
  EXPECT_EQ(list->dwSelection, 1u);
  EXPECT_EQ(list->dwPageStart, 0u);
  const char* shiftJis[] = {"\x8A\xBF\x8E\x9A", "\x8A\xB4\x82\xB6", "\x8A\xB2\x8E\x96"};
  for (int i = 0; i < 3; ++i) {
    DWORD offset;
    // Offsets past the first lie beyond the declared dwOffset array, so they are copied out of the
    // raw buffer.
    std::memcpy(&offset, buffer.data() + offsetof(CANDIDATELIST, dwOffset) + i * sizeof(DWORD), sizeof(offset));
    ASSERT_LT(offset, size);
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer.data() + offset), shiftJis[i]) << i;
  }
  EXPECT_EQ(ImmGetCandidateListA(context_, 1, nullptr, 0), 0u) << "only list 0 exists";

  // Showing again while the list is open sends IMN_CHANGECANDIDATE instead of a second open. The
  // list now holds two words with selection 0.
  PlatformImeShowCandidates(window_, words, 2, 0);
  expected = {{WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 1}};
  EXPECT_EQ(Messages(), expected);
  // Selecting candidate 1 through ImmNotifyIME changes the selection the list reports.
  ASSERT_TRUE(ImmNotifyIME(context_, NI_SELECTCANDIDATESTR, 0, 1));
  Messages();
  // Two words need less room than three, so the old buffer suffices, and the copy returns the size
  // the query reports.
  ASSERT_EQ(ImmGetCandidateListA(context_, 0, list, size), ImmGetCandidateListA(context_, 0, nullptr, 0));
  EXPECT_EQ(list->dwSelection, 1u);
  ASSERT_TRUE(ImmNotifyIME(context_, NI_CLOSECANDIDATE, 0, 0));
  expected = {{WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1}};
  EXPECT_EQ(Messages(), expected);
  // After closing, there is no list to report, so the size query returns 0.
  EXPECT_EQ(ImmGetCandidateListA(context_, 0, nullptr, 0), 0u);
}

}  // namespace
