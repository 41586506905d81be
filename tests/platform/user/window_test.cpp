/*
 * Tests window classes, the messages of creation and destruction, frame geometry, window values
 * and text, and FindWindowA against the user layer and its SDL2 bridge. Most windows use the
 * recording class, whose log RecordedKinds, RecordedSequence and RecordedFor read back to check
 * which messages came and in what order. SetMessageHandler lets a test answer a message in place
 * of that class. Only the main thread's first top-level window gets an SDL_Window, and its size
 * follows the client area.
 */
#include <SDL2/SDL.h>

#include <cstring>
#include <thread>

#include "platform/display/video.h"
#include "platform/kernel/errors.h"
#include "platform/user/sdl_bridge.h"
#include "recording_window.h"

namespace {

using WindowTest = UserTest;

// With these edge ex-styles the frame adds 5 pixels at the sides and bottom and 24 at the top, a
// 19 pixel caption plus 5, as the geometry case below shows.
constexpr DWORD kWindowedStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kWindowedExStyle = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;

// A plain TEST, since registration and lookup need no recorded window.
TEST(WindowClass, NamesAreUniqueWithoutRegardToCase) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Unique";
  ATOM atom = RegisterClassExA(&wc);
  ASSERT_NE(atom, 0);
  wc.lpszClassName = "UNIQUE";
  // Registration fails with 0 because "UNIQUE" clashes with "Unique" when case is ignored.
  EXPECT_EQ(RegisterClassExA(&wc), 0);
  wc.cbSize = 0;
  wc.lpszClassName = "Other";
  EXPECT_EQ(RegisterClassExA(&wc), 0) << "the structure's size is checked";
  // MAKEINTATOM lets the returned atom stand in for the class name.
  HWND w = CreateWindowExA(0, MAKEINTATOM(atom), "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // The lowercase name still finds the class.
  EXPECT_FALSE(UnregisterClassA("unique", nullptr)) << "a class with windows stays";
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClassA("unique", nullptr));
  // Once unregistered, the name no longer creates windows.
  EXPECT_EQ(CreateWindowExA(0, "Unique", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, CreationAndDestructionSendTheirMessagesInOrder) {
  // SDL2 video must be up before a top-level window can get an SDL_Window.
  ASSERT_TRUE(PlatformEnsureSdlVideo());

  // Created visible, with a child, then destroyed: what each window hears.
  const std::initializer_list<UINT> kinds = {WM_NCCREATE, WM_CREATE,   WM_SIZE,    WM_MOVE,      WM_SHOWWINDOW,
                                             WM_ACTIVATEAPP, WM_ACTIVATE, WM_DESTROY, WM_NCDESTROY};
  // The 320 by 200 client area grows to a 330 by 229 outer size: -5 to 325 across and -24 to 205
  // down.
  RECT r{0, 0, 320, 200};
  AdjustWindowRectEx(&r, kWindowedStyle, FALSE, kWindowedExStyle);
  HWND w = CreateWindowExA(kWindowedExStyle, kRecordingClass, "order", kWindowedStyle | WS_VISIBLE, 10, 10,
                           r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_NE(PlatformGetSdlWindow(w), nullptr) << "the main thread's first top-level window is an SDL2 window";
  // Minimised and zero-sized, the child hears no WM_SIZE or WM_MOVE.
  HWND child = CreateWindowExA(WS_EX_TRANSPARENT, kRecordingClass, "child", WS_CHILD | WS_MINIMIZE, 0, 0, 0, 0, w,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(PlatformGetSdlWindow(child), nullptr);
  // Creating the visible top-level window made it the foreground window, which is why the
  // activation messages are in its log.
  EXPECT_EQ(GetForegroundWindow(), w);
  // Destroying the parent takes the child with it and clears the foreground window.
  ASSERT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(GetForegroundWindow(), nullptr);

  EXPECT_EQ(RecordedKinds(w, kinds), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                                                         WM_ACTIVATEAPP, WM_ACTIVATE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_EQ(RecordedKinds(child, kinds), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}))
      << "a minimised child hears no size";
  // The child goes between its parent's WM_DESTROY and WM_NCDESTROY.
  using Seen = std::vector<std::pair<HWND, UINT>>;
  EXPECT_EQ(RecordedSequence({WM_DESTROY, WM_NCDESTROY}),
            (Seen{{w, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {w, WM_NCDESTROY}}));
  // A second destroy of a dead handle fails.
  EXPECT_FALSE(DestroyWindow(w));
}

TEST_F(WindowTest, ACreateFailureLeavesNoWindow) {
  // Returning true makes the handler's answer stand for the class; -1 from WM_CREATE refuses the
  // creation.
  SetMessageHandler([](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message != WM_CREATE) return false;
    *result = -1;
    return true;
  });
  EXPECT_EQ(CreateWindowExA(0, kRecordingClass, "refused", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr),
            nullptr);
  // Removed at once so later messages get the class's own answers again.
  SetMessageHandler(nullptr);
  // A refused creation still sends WM_DESTROY and WM_NCDESTROY after the two create messages, and
  // the handle they carried is gone.
  auto seen = RecordedSequence({WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY});
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[3].second, static_cast<UINT>(WM_NCDESTROY));
  EXPECT_FALSE(IsWindow(seen[0].first));

  // Forces the next top-level creation to fail; it is reset right after so later creations are
  // unaffected.
  PlatformSetCreateWindowFailure(true);
  EXPECT_EQ(CreateWindowExA(0, kRecordingClass, "fault", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  PlatformSetCreateWindowFailure(false);
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr), nullptr);
}

TEST(WindowGeometry, FramesFollowTheStyle) {
  struct Case {
    DWORD style;
    DWORD exStyle;
    BOOL menu;
    RECT expected;
  };
  // Each expected rectangle is the 100 by 50 client rectangle grown by its frame; a menu raises
  // the top by 19 more, from -23 to -42.
  const Case cases[] = {
      {WS_POPUP, 0, FALSE, {0, 0, 100, 50}},
      {WS_POPUP | WS_BORDER, 0, FALSE, {-1, -1, 101, 51}},
      {kWindowedStyle, kWindowedExStyle, FALSE, {-5, -24, 105, 55}},
      {WS_OVERLAPPEDWINDOW, 0, FALSE, {-4, -23, 104, 54}},
      {WS_OVERLAPPEDWINDOW, 0, TRUE, {-4, -42, 104, 54}},
  };
  for (const Case& c : cases) {
    RECT r{0, 0, 100, 50};
    ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, c.exStyle));
    // The style is printed in hex to name the failing case.
    EXPECT_EQ(r.left, c.expected.left) << std::hex << c.style;
    EXPECT_EQ(r.top, c.expected.top) << std::hex << c.style;
    EXPECT_EQ(r.right, c.expected.right) << std::hex << c.style;
    EXPECT_EQ(r.bottom, c.expected.bottom) << std::hex << c.style;
  }
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
}

TEST_F(WindowTest, RectanglesMovesAndSizes) {
  // The test expects this window's client origin at screen point (100, 50).
  HWND w = CreateMainWindow(320, 200);
  ASSERT_NE(w, nullptr);
  RECT client;
  ASSERT_TRUE(GetClientRect(w, &client));
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 200);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  EXPECT_EQ(origin.x, 100);
  EXPECT_EQ(origin.y, 50);
  POINT back = origin;
  ScreenToClient(w, &back);
  EXPECT_EQ(back.x, 0);
  EXPECT_EQ(back.y, 0);

  RECT window;
  GetWindowRect(w, &window);
  // Only the position changes, by 7 pixels, so WM_SIZE must not come.
  ASSERT_TRUE(MoveWindow(w, window.left + 7, window.top, window.right - window.left, window.bottom - window.top,
                         TRUE));
  auto moved = RecordedFor(w);
  ASSERT_EQ(RecordedKinds(w, {WM_SIZE, WM_MOVE}), std::vector<UINT>{WM_MOVE}) << "only what changed is told";
  for (auto& m : moved) {
    if (m.message == WM_MOVE) {
      // MAKELPARAM holds x in the low word and y in the high word: the client origin moved from
      // 100 to 107.
      EXPECT_EQ(m.lParam, MAKELPARAM(107, 50));
    }
  }
  ClearRecorded();
  // The outer size grows by 10 and 20, so the client grows by the same to 330 by 220.
  SetWindowPos(w, HWND_TOPMOST, 0, 0, window.right - window.left + 10, window.bottom - window.top + 20,
               SWP_NOMOVE);
  EXPECT_EQ(RecordedKinds(w, {WM_SIZE, WM_MOVE}), std::vector<UINT>{WM_SIZE});
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 330);
  EXPECT_EQ(client.bottom, 220);
  EXPECT_TRUE(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // A style without a frame turns the whole rectangle into client area.
  ClearRecorded();
  SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
  SetWindowLongA(w, GWL_EXSTYLE, 0);
  // SWP_FRAMECHANGED makes the new style take effect; the client area then fills the whole
  // rectangle and its origin moves, hence both WM_SIZE and WM_MOVE.
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, window.right - window.left + 10);
  EXPECT_EQ(RecordedKinds(w, {WM_SIZE, WM_MOVE}), (std::vector<UINT>{WM_SIZE, WM_MOVE}));

  int sdlWidth = 0;
  int sdlHeight = 0;
  SDL_Window* sdl = PlatformGetSdlWindow(w);
  ASSERT_NE(sdl, nullptr);
  SDL_GetWindowSize(sdl, &sdlWidth, &sdlHeight);
  EXPECT_EQ(sdlWidth, client.right) << "the SDL2 window is the client area";
  EXPECT_EQ(sdlHeight, client.bottom);
}

TEST_F(WindowTest, ValuesTextAndSubclassing) {
  HWND w = CreateTarget();
  // The previous value is returned, 0 for an unset slot.
  EXPECT_EQ(SetWindowLongPtrA(w, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), 1234);
  // Index 8 lies in the class's extra bytes.
  EXPECT_EQ(SetWindowLongPtrA(w, 8, -5), 0);
  EXPECT_EQ(GetWindowLongPtrA(w, 8), -5);
  // The previous four bytes at 12 are the high half of the 64-bit -5 stored at 8, all ones, so -1
  // comes back.
  EXPECT_EQ(SetWindowLongA(w, 12, 77), -1) << "the high half of the value at 8";
  // Cleared first so the check below shows that the failed read set an error.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrA(w, 12), 0) << "8 bytes from 12 run past the 16 extra bytes";
  EXPECT_NE(GetLastError(), 0u);

  // Eight ASCII bytes plus six more make the 14 that GetWindowTextA reports.
  ASSERT_TRUE(SetWindowTextA(w, "caption \x83\x65\x83\x58\x83\x67"));
  char text[64];
  EXPECT_EQ(GetWindowTextA(w, text, sizeof(text)), 14);
  EXPECT_STREQ(text, "caption \x83\x65\x83\x58\x83\x67");
  // A buffer of 5 holds 4 characters and the terminator.
  EXPECT_EQ(GetWindowTextA(w, text, 5), 4);
  EXPECT_STREQ(text, "capt");
  EXPECT_EQ(FindWindowA(nullptr, "CAPTION \x83\x65\x83\x58\x83\x67"), nullptr) << "message-only windows are not found";

  // Static because a captureless lambda, made a plain function pointer by unary +, cannot capture
  // them.
  static WNDPROC previous = nullptr;
  static int seen = 0;
  seen = 0;
  // Read before replacement so the subclass can chain to the old procedure.
  previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC));
  auto subclass = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_USER) ++seen;
    return CallWindowProcA(previous, window, message, wParam, lParam);
  };
  SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+subclass));
  SendMessageA(w, WM_USER, 0, 0);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(RecordedKinds(w, {WM_USER}).size(), 1u) << "the old procedure still runs";
}

TEST_F(WindowTest, FindWindowLooksAtThisProcessesTopLevelWindows) {
  HWND main = CreateMainWindow();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(FindWindowA("recordingwindow", nullptr), main);
  // Title lookup ignores ASCII case.
  EXPECT_EQ(FindWindowA(nullptr, "MAIN"), main);
  // A trail byte that looks like a letter keeps its case: 0x83 0x41 and
  // 0x83 0x61 are different characters.
  SetWindowTextA(main, "\x83\x41");
  EXPECT_EQ(FindWindowA(nullptr, "\x83\x41"), main);
  EXPECT_EQ(FindWindowA(nullptr, "\x83\x61"), nullptr);
  SetWindowTextA(main, "main");
  // A class and title must both match.
  EXPECT_EQ(FindWindowA("RecordingWindow", "other"), nullptr);
  std::thread([] {
    HWND w = CreateWindowExA(0, kRecordingClass, "elsewhere", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(PlatformGetSdlWindow(w), nullptr) << "only the main thread makes SDL2 windows";
    // Another thread's lookups still find the main thread's window.
    EXPECT_EQ(FindWindowA(nullptr, "main"), FindWindowA(kRecordingClass, "main"));
    EXPECT_EQ(FindWindowA(nullptr, "elsewhere"), w);
    DestroyWindow(w);
  }).join();
  DestroyWindow(main);
  // Both windows are gone, so none of the class remains.
  EXPECT_EQ(FindWindowA(kRecordingClass, nullptr), nullptr);
}

}  // namespace
