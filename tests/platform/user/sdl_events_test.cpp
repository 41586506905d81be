/*
 * Tests how events pushed onto SDL2's queue come out of the platform's message queue as Win32
 * messages. Keys and text become key and character messages, mouse events carry positions and
 * button state, and window events become activation, move, size, paint and close. Registered
 * listeners see events before translation. The fixture makes the 320x200 main window and keeps its
 * SDL2 window id, which every pushed event carries so the event reaches that window. Events become
 * messages when the queue is read, so each test pushes events and then reads them with
 * TakeMessages, DrainMessages or PeekMessageA.
 */
#include <SDL2/SDL.h>

#include <cstring>

#include "platform/user/sdl_bridge.h"
#include "recording_window.h"
#include "tests/support/test_events.h"

namespace {

class SdlEventsTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    window_ = CreateMainWindow(320, 200);
    ASSERT_NE(window_, nullptr);
    id_ = SDL_GetWindowID(PlatformGetSdlWindow(window_));
  }
  void TearDown() override {
    ReleaseKeys();
    UserTest::TearDown();
  }

  // Focus events are marked with kTestFocusEventMark in data2; other window events keep the data
  // they are given.
  void PushWindowEvent(Uint8 event, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id_;
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    if (event == SDL_WINDOWEVENT_FOCUS_GAINED || event == SDL_WINDOWEVENT_FOCUS_LOST) {
      e.window.data2 = kTestFocusEventMark;
    }
    SDL_PushEvent(&e);
  }
  // Only the scancode is set and the key code stays zero, so the virtual key the tests expect has
  // to come from the scancode.
  void PushKey(SDL_Scancode scancode, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = id_;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    SDL_PushEvent(&e);
  }
  void PushText(const char* utf8) {
    SDL_Event e = TestTextEvent(id_, utf8);
    SDL_PushEvent(&e);
  }
  // Leaves no key down for the next test.
  void ReleaseKeys() {
    // Releases every key the tests press, including keys that are already up, then dispatches the
    // resulting messages.
    for (SDL_Scancode s : {SDL_SCANCODE_LALT, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_A,
                           SDL_SCANCODE_F4, SDL_SCANCODE_ESCAPE}) {
      PushKey(s, false);
    }
    DrainMessages();
  }

  HWND window_ = nullptr;
  Uint32 id_ = 0;
};

// With text input on, a key gives WM_KEYDOWN and WM_KEYUP, and the character comes from the text
// event as one WM_CHAR per byte of the multibyte encoding.
TEST_F(SdlEventsTest, KeysBecomeKeyMessagesAndCharacters) {
  PushKey(SDL_SCANCODE_A, true);
  PushText("a");
  PushKey(SDL_SCANCODE_A, false);
  PushKey(SDL_SCANCODE_ESCAPE, true);
  PushText("\xE3\x81\x82");  // HIRAGANA LETTER A, 0x82A0 in Shift-JIS
  auto got = TakeMessages({WM_KEYDOWN, WM_KEYUP, WM_CHAR});
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].message, WM_KEYDOWN);
  EXPECT_EQ(got[0].hwnd, window_);
  EXPECT_EQ(got[0].wParam, static_cast<WPARAM>('A'));
  // Bits 16-23 of lParam hold the scan code; the A key's is 0x1E.
  EXPECT_EQ((got[0].lParam >> 16) & 0xFF, 0x1E) << "the key's scan code";
  EXPECT_EQ(got[0].lParam & (KF_REPEAT_BIT | KF_UP_BIT), 0);
  EXPECT_EQ(got[1].message, WM_CHAR);
  EXPECT_EQ(got[1].wParam, static_cast<WPARAM>('a'));
  EXPECT_EQ(got[2].message, WM_KEYUP);
  // A key-up sets both the previous-state bit and the transition bit.
  EXPECT_EQ(got[2].lParam & (KF_REPEAT_BIT | KF_UP_BIT), KF_REPEAT_BIT | KF_UP_BIT);
  EXPECT_EQ(got[3].wParam, static_cast<WPARAM>(VK_ESCAPE));
  EXPECT_EQ(got[4].message, WM_CHAR);
  EXPECT_EQ(got[4].wParam, 0x82u) << "a double-byte character comes lead byte first";
  EXPECT_EQ(got[5].wParam, 0xA0u);

  // Control characters come from TranslateMessage, printable ones from text.
  MSG escape = got[3];
  ASSERT_TRUE(TranslateMessage(&escape));
  MSG m;
  // For Escape, TranslateMessage posts the control character.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_CHAR);
  EXPECT_EQ(m.wParam, 0x1Bu);
  MSG letter = got[0];
  TranslateMessage(&letter);
  // A printable key gets no WM_CHAR from TranslateMessage, because the text event already supplied
  // it and a second one would double the letter.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE)) << "while text input is on";
}

// With the IME off, text input stops, and TranslateMessage makes each character from the key plus
// the shift and control state.
TEST_F(SdlEventsTest, WithTheImeOffKeysTypeTheirOwnCharacters) {
  ASSERT_TRUE(WINNLSEnableIME(window_, FALSE));
  EXPECT_FALSE(SDL_IsTextInputActive());
  struct Case {
    bool shift;
    bool ctrl;
    SDL_Scancode key;
    int expected;
  };
  const Case cases[] = {
      {false, false, SDL_SCANCODE_A, 'a'}, {true, false, SDL_SCANCODE_A, 'A'}, {false, true, SDL_SCANCODE_C, 0x03},
      {true, false, SDL_SCANCODE_1, '!'},  {false, false, SDL_SCANCODE_RETURN, '\r'},
  };
  for (const Case& c : cases) {
    if (c.shift) PushKey(SDL_SCANCODE_LSHIFT, true);
    if (c.ctrl) PushKey(SDL_SCANCODE_LCTRL, true);
    PushKey(c.key, true);
    PushKey(c.key, false);
    if (c.shift) PushKey(SDL_SCANCODE_LSHIFT, false);
    if (c.ctrl) PushKey(SDL_SCANCODE_LCTRL, false);
    std::vector<int> chars;
    MSG m;
    // Messages are not dispatched here. The WM_CHAR posted by TranslateMessage is picked up by
    // this same loop, so each case collects exactly what the key produced.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_CHAR) chars.push_back(static_cast<int>(m.wParam));
      TranslateMessage(&m);
    }
    EXPECT_EQ(chars, std::vector<int>{c.expected}) << SDL_GetScancodeName(c.key);
  }
  // Turns the IME back on so text input is on again for later tests.
  WINNLSEnableIME(window_, TRUE);
  EXPECT_TRUE(SDL_IsTextInputActive());
}

// GetAsyncKeyState follows an event as soon as it is read. GetKeyState and GetKeyboardState follow
// only key messages that have been retrieved.
TEST_F(SdlEventsTest, KeyStateAndSystemKeys) {
  PushKey(SDL_SCANCODE_LSHIFT, true);
  MSG m;
  // PM_NOREMOVE turns the event into a queued WM_KEYDOWN without retrieving it.
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0) << "the key message is still queued";
  DrainMessages();
  // A negative SHORT, the high bit, means the key is down.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetKeyState(VK_LSHIFT), 0);
  // Only the left shift was pressed, so the right one stays up.
  EXPECT_EQ(GetKeyState(VK_RSHIFT), 0);
  BYTE keys[256];
  ASSERT_TRUE(GetKeyboardState(keys));
  EXPECT_EQ(keys[VK_SHIFT] & 0x80, 0x80);
  PushKey(SDL_SCANCODE_LSHIFT, false);
  DrainMessages();
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);

  // Alt+F4 comes as system keys, and the default procedure closes the window.
  ClearRecorded();
  PushKey(SDL_SCANCODE_LALT, true);
  PushKey(SDL_SCANCODE_F4, true);
  DrainMessages();
  // Alt, and F4 while Alt is held, both come as WM_SYSKEYDOWN. The default procedure turns Alt+F4
  // into WM_SYSCOMMAND, then WM_CLOSE and WM_DESTROY.
  EXPECT_EQ(RecordedKinds(window_, {WM_SYSKEYDOWN, WM_KEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}),
            (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
  // The window is gone, so TearDown's IsWindow check skips it.
  EXPECT_FALSE(IsWindow(window_));
}

// Motion and button messages carry client positions in lParam and the held buttons in wParam. The
// wheel message alone carries screen positions.
TEST_F(SdlEventsTest, MouseEventsCarryClientPositionsAndButtons) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = id_;
  e.motion.which = kTestPointerMark;
  e.motion.x = 10;
  e.motion.y = 20;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = id_;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = SDL_PRESSED;
  e.button.clicks = 1;
  e.button.x = 11;
  e.button.y = 21;
  SDL_PushEvent(&e);
  // e keeps its window id and position from the button-down event.
  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_RIGHT;  // released without a press: still a message
  e.button.state = SDL_RELEASED;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = id_;
  e.wheel.y = -2;
  e.wheel.mouseX = 15;
  e.wheel.mouseY = 25;
  SDL_PushEvent(&e);

  auto got = TakeMessages({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_RBUTTONUP, WM_MOUSEWHEEL});
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(got[0].lParam, MAKELPARAM(10, 20));
  EXPECT_EQ(got[1].message, WM_LBUTTONDOWN);
  EXPECT_EQ(got[1].wParam, MK_LBUTTON);
  EXPECT_EQ(got[2].message, WM_RBUTTONUP);
  EXPECT_EQ(got[2].wParam, MK_LBUTTON) << "the left button is still down";
  EXPECT_EQ(got[3].message, WM_MOUSEWHEEL);
  // Each wheel step is WHEEL_DELTA, so -2 steps give -240.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[3].wParam), -2 * WHEEL_DELTA);
  // The client origin is at (100, 50), where CreateMainWindow puts it, so the wheel's 15,25
  // becomes 115,75, and the cursor position follows the wheel event.
  EXPECT_EQ(GET_X_LPARAM(got[3].lParam), 100 + 15) << "the wheel reports screen coordinates";
  EXPECT_EQ(GET_Y_LPARAM(got[3].lParam), 50 + 25);
  POINT cursor;
  ASSERT_TRUE(GetCursorPos(&cursor));
  EXPECT_EQ(cursor.x, 115);
  EXPECT_EQ(cursor.y, 75);
  // No left-button release has come yet, so the button is still down.
  EXPECT_LT(GetKeyState(VK_LBUTTON), 0);

  e = {};
  e.type = SDL_MOUSEBUTTONUP;
  e.button.windowID = id_;
  e.button.button = SDL_BUTTON_LEFT;
  // This release carries no state or position, and the left button's key state still clears.
  SDL_PushEvent(&e);
  DrainMessages();
  EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
}

// Focus changes send WM_ACTIVATE and WM_ACTIVATEAPP straight to the window, in opposite orders for
// losing and gaining focus. Move, size, paint and close come as queued messages.
TEST_F(SdlEventsTest, WindowEventsBecomeActivationSizePaintAndClose) {
  ASSERT_EQ(GetForegroundWindow(), window_);
  // Activation is sent to the window while the events are taken, never
  // queued.
  auto activation = [this] {
    std::vector<RecordedMessage> seen;
    for (const RecordedMessage& m : RecordedFor(window_)) {
      if (m.message == WM_ACTIVATE || m.message == WM_ACTIVATEAPP) seen.push_back(m);
    }
    return seen;
  };
  ClearRecorded();
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  // Nothing activation-related is queued, and the log shows what was sent.
  EXPECT_TRUE(TakeMessages({WM_ACTIVATE, WM_ACTIVATEAPP}).empty());
  auto sent = activation();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].message, WM_ACTIVATE);
  // Losing focus sends WM_ACTIVATE with WA_INACTIVE first, then WM_ACTIVATEAPP with 0.
  EXPECT_EQ(LOWORD(sent[0].wParam), WA_INACTIVE);
  EXPECT_EQ(sent[1].message, WM_ACTIVATEAPP);
  EXPECT_EQ(sent[1].wParam, 0u);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(GetActiveWindow(), nullptr);

  ClearRecorded();
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);  // no change, no message
  EXPECT_TRUE(TakeMessages({WM_ACTIVATE, WM_ACTIVATEAPP}).empty());
  sent = activation();
  ASSERT_EQ(sent.size(), 2u);
  // Gaining focus sends WM_ACTIVATEAPP before WM_ACTIVATE, the reverse of losing it.
  EXPECT_EQ(sent[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(sent[0].wParam, 1u);
  EXPECT_EQ(LOWORD(sent[1].wParam), WA_ACTIVE);
  EXPECT_EQ(GetActiveWindow(), window_);

  std::vector<MSG> got;

  // data1 and data2 give the new position.
  PushWindowEvent(SDL_WINDOWEVENT_MOVED, 300, 200);
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  got = TakeMessages({WM_MOVE, WM_SIZE});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].lParam, MAKELPARAM(300, 200));
  EXPECT_EQ(got[1].wParam, SIZE_MINIMIZED);
  EXPECT_TRUE(IsIconic(window_));
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  // The moved position becomes the client origin.
  EXPECT_EQ(origin.x, 300);

  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  got = TakeMessages({WM_SIZE});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].wParam, SIZE_RESTORED);
  // Restoring reports the 320x200 client size in lParam.
  EXPECT_EQ(got[0].lParam, MAKELPARAM(320, 200));
  EXPECT_FALSE(IsIconic(window_));

  // Validating first means WM_PAINT can only come from the exposure.
  ValidateRect(window_, nullptr);
  PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
  got = TakeMessages({WM_PAINT});
  ASSERT_FALSE(got.empty());
  PAINTSTRUCT ps;
  BeginPaint(window_, &ps);
  EndPaint(window_, &ps);
  // Exposure invalidates the whole client area, so the paint rectangle is 320 wide.
  EXPECT_EQ(ps.rcPaint.right, 320);

  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  got = TakeMessages({WM_CLOSE});
  // The WM_CLOSE is taken, not dispatched, so the window survives for the next step.
  EXPECT_EQ(got.size(), 1u);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // SDL_QUIT also gives the main window a WM_CLOSE, and dispatching it lets the default procedure
  // destroy the window.
  SDL_PushEvent(&quit);
  got = TakeMessages({WM_CLOSE});
  ASSERT_EQ(got.size(), 1u) << "a request to end closes the main window";
  DispatchMessageA(&got[0]);
  EXPECT_FALSE(IsWindow(window_));
}

// Shared with the listener through its context pointer: how many text events it has seen and
// whether it should claim them.
struct Seen {
  int count = 0;
  bool claim = false;
};

// Counts only SDL_TEXTINPUT events and, when asked, claims the event being handled so that no
// message is made from it.
void CountTextEvents(const SDL_Event& e, void* context) {
  auto* seen = static_cast<Seen*>(context);
  if (e.type != SDL_TEXTINPUT) return;
  ++seen->count;
  if (seen->claim) PlatformClaimCurrentSdlEvent();
}

TEST_F(SdlEventsTest, ListenersSeeEventsFirstAndMayKeepThem) {
  Seen seen;
  // A listener is identified by its function and context pair, and removal passes the same pair.
  PlatformAddSdlEventListener(CountTextEvents, &seen);
  PushText("x");
  EXPECT_EQ(TakeMessages({WM_CHAR}).size(), 1u);
  EXPECT_EQ(seen.count, 1);
  seen.claim = true;
  PushText("y");
  EXPECT_TRUE(TakeMessages({WM_CHAR}).empty()) << "a claimed event is not translated";
  EXPECT_EQ(seen.count, 2);
  PlatformRemoveSdlEventListener(CountTextEvents, &seen);
  PushText("z");
  EXPECT_EQ(TakeMessages({WM_CHAR}).size(), 1u);
  // After removal the listener is not called, while the text still becomes a WM_CHAR.
  EXPECT_EQ(seen.count, 2);
}

}  // namespace
