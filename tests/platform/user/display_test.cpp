/*
 * Tests the display, system-parameter, clipboard, cursor, message-box and module services that the
 * platform layer provides over SDL2. Each test first brings up SDL2 video, either through
 * PlatformEnsureSdlVideo or through a UserTest window. It then checks each Win32-style call
 * against its own return values and against the SDL2 state the call drives, such as the
 * screen-saver switch, the desktop clipboard or cursor visibility. The tests that change the
 * display mode, the foreground lock timeout or the cursor count set them back before they return,
 * so later tests start from the defaults.
 */
#include <SDL2/SDL.h>

#include <thread>

#include "platform/display/video.h"
#include "platform/kernel/heap.h"
#include "platform/kernel/module.h"
#include "platform/user/sdl_bridge.h"
#include "recording_window.h"

namespace {

using DisplayTest = UserTest;

// The current mode reports 32 bits and the screen metrics. Every listed mode is 16 or 32 bits, and
// the desktop size is listed at both depths, so a program can ask for 16 bits at the desktop's
// size.
TEST(DisplayModes, ModesAreReportedAtSixteenAndThirtyTwoBits) {
  ASSERT_TRUE(PlatformEnsureSdlVideo());
  DEVMODEA current{};
  current.dmSize = sizeof(current);
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current));
  EXPECT_EQ(current.dmBitsPerPel, 32u) << "a 4-byte desktop is 32-bit, never 24";
  // The call leaves dmSize as the caller set it.
  EXPECT_EQ(current.dmSize, sizeof(DEVMODEA));
  EXPECT_EQ(static_cast<int>(current.dmPelsWidth), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(static_cast<int>(current.dmPelsHeight), GetSystemMetrics(SM_CYSCREEN));

  bool desktopAt16 = false;
  bool desktopAt32 = false;
  DEVMODEA mode{};
  DWORD i = 0;
  // Modes are numbered from 0, and the loop stops at the first index the call refuses, so i ends
  // as the number of modes.
  for (; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
    EXPECT_TRUE(mode.dmBitsPerPel == 16 || mode.dmBitsPerPel == 32) << mode.dmBitsPerPel;
    bool desktopSize = mode.dmPelsWidth == current.dmPelsWidth && mode.dmPelsHeight == current.dmPelsHeight;
    desktopAt16 |= desktopSize && mode.dmBitsPerPel == 16;
    desktopAt32 |= desktopSize && mode.dmBitsPerPel == 32;
  }
  EXPECT_GT(i, 0u);
  EXPECT_TRUE(desktopAt16);
  EXPECT_TRUE(desktopAt32);
}

// A mode change shows in ENUM_CURRENT_SETTINGS but not in ENUM_REGISTRY_SETTINGS. The change and
// the reset each send exactly one WM_DISPLAYCHANGE.
TEST_F(DisplayTest, ChangingTheModeHoldsForThisProcessOnly) {
  // The window is what receives WM_DISPLAYCHANGE.
  HWND target = CreateMainWindow();
  ASSERT_NE(target, nullptr);
  DEVMODEA desktop{};
  ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &desktop));

  DEVMODEA mode{};
  mode.dmSize = sizeof(mode);
  mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
  // 123x45 is not a listed size, so the mode is refused even at a supported depth.
  mode.dmPelsWidth = 123;
  mode.dmPelsHeight = 45;
  mode.dmBitsPerPel = 16;
  EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
  mode.dmPelsWidth = desktop.dmPelsWidth;
  mode.dmPelsHeight = desktop.dmPelsHeight;
  // The desktop size is valid, but 24 is not one of the two depths.
  mode.dmBitsPerPel = 24;
  EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
  mode.dmBitsPerPel = 16;
  // CDS_TEST only checks the mode, so the current depth stays 32.
  EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
  DEVMODEA now{};
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &now);
  EXPECT_EQ(now.dmBitsPerPel, 32u) << "a test changes nothing";

  ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &now);
  EXPECT_EQ(now.dmBitsPerPel, 16u);
  EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &now);
  EXPECT_EQ(now.dmBitsPerPel, 32u) << "the desktop keeps its own mode";
  // TakeMessages dispatches every other message, so only display-change messages remain in
  // changes.
  auto changes = TakeMessages({WM_DISPLAYCHANGE});
  ASSERT_EQ(changes.size(), 1u);
  // wParam carries the new depth. lParam packs width into the low word and height into the high
  // word, so a 1024x768 desktop gives MAKELPARAM(1024, 768).
  EXPECT_EQ(changes[0].wParam, 16u);
  EXPECT_EQ(changes[0].lParam, MAKELPARAM(static_cast<WORD>(desktop.dmPelsWidth),
                                          static_cast<WORD>(desktop.dmPelsHeight)));

  // A null mode with flags 0 returns to the desktop mode and posts one more WM_DISPLAYCHANGE.
  EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &now);
  EXPECT_EQ(now.dmBitsPerPel, 32u);
  EXPECT_EQ(TakeMessages({WM_DISPLAYCHANGE}).size(), 1u);
}

// The screen-saver flag is kept per process and is forwarded to SDL2's screen-saver switch in both
// directions.
TEST(SystemParameters, TheScreenSaverSettingIsThisProcesses) {
  ASSERT_TRUE(PlatformEnsureSdlVideo());
  BOOL active = FALSE;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
  EXPECT_TRUE(active);
  // For SPI_SETSCREENSAVEACTIVE the new value travels in uiParam, not through the pointer.
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_SENDCHANGE));
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
  EXPECT_FALSE(active);
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, SPIF_SENDCHANGE);
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());

  // Starting at 1 means a later read of 0 can only come from the setter.
  DWORD timeout = 1;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0));
  DWORD saved = timeout;
  // SPI_SETFOREGROUNDLOCKTIMEOUT takes the value itself in the pointer argument, hence the
  // integer-to-pointer cast.
  SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<PVOID>(uintptr_t{0}), 0);
  SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &timeout, 0);
  EXPECT_EQ(timeout, 0u);
  // Restores the timeout that was read first.
  SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, reinterpret_cast<PVOID>(uintptr_t{saved}), 0);
}

// Copies text, terminator included, into a new movable global block and returns the unlocked
// handle. The caller owns the block until SetClipboardData accepts it.
HANDLE TextBlock(const char* text) {
  HANDLE memory = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
  std::strcpy(static_cast<char*>(GlobalLock(memory)), text);
  GlobalUnlock(memory);
  return memory;
}

std::string ClipboardText() {
  if (!OpenClipboard(nullptr)) return "<closed>";
  std::string text = "<none>";
  if (HANDLE memory = GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(GlobalLock(memory));
    GlobalUnlock(memory);
  }
  CloseClipboard();
  return text;
}

// Text put on the clipboard in the process's multibyte encoding reads back unchanged through the
// Win32 calls and converted from SDL2's desktop clipboard. Text set on the desktop comes back
// converted the other way.
TEST(Clipboard, TextGoesThroughGlobalMemoryAndTheDesktop) {
  ASSERT_TRUE(PlatformEnsureSdlVideo());
  const char kText[] = "\x93\xfa\x96\x7b hex";  // "日本 hex" in Shift-JIS
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  HANDLE memory = TextBlock(kText);
  // SetClipboardData returns the handle it took.
  EXPECT_EQ(SetClipboardData(CF_TEXT, memory), memory);
  ASSERT_TRUE(CloseClipboard());
  // A second close fails because the clipboard is no longer open.
  EXPECT_FALSE(CloseClipboard());
  EXPECT_EQ(ClipboardText(), kText);

  // SDL_GetClipboardText returns a copy that must be released with SDL_free.
  char* desktop = SDL_GetClipboardText();
  EXPECT_STREQ(desktop, "\xE6\x97\xA5\xE6\x9C\xAC hex");
  SDL_free(desktop);
  SDL_SetClipboardText("\xE3\x81\x82 from elsewhere");
  EXPECT_EQ(ClipboardText(), "\x82\xA0 from elsewhere");
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));

  // While another thread holds it, the clipboard neither opens nor changes.
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Every call on this thread fails while the main thread holds the clipboard. The block it made
  // is freed here because the clipboard never took it.
  std::thread([] {
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_FALSE(EmptyClipboard());
    HANDLE other = TextBlock("other");
    EXPECT_EQ(SetClipboardData(CF_TEXT, other), nullptr);
    GlobalFree(other);
  }).join();
  CloseClipboard();
  // The refused writes left the earlier text in place.
  EXPECT_EQ(ClipboardText(), "\x82\xA0 from elsewhere");
}

// ShowCursor keeps a counter that starts at 0. The SDL2 cursor shows only while the counter is 0
// or more and a cursor shape is set.
TEST(Cursor, TheDisplayCountDecidesVisibility) {
  ASSERT_TRUE(PlatformEnsureSdlVideo());
  // Each call returns the counter after its change, so the first hide goes from 0 to -1.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  // A numeric id that names no system cursor yields null.
  EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
  // SetCursor returns the old shape so it can be put back.
  HCURSOR previous = SetCursor(nullptr);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "no shape, no cursor";
  SetCursor(previous);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

  ASSERT_TRUE(SetCursorPos(12, 34));
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, 34);
}

// MessageBoxA writes its caption and text to stderr and answers with its first button without
// waiting. LoadLibraryA resolves some system library names to modules whose exports are the
// platform's own functions.
TEST(SmallServices, MessageBoxesAndRunTimeModules) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "\x83\x65\x83\x58\x83\x67", "title", MB_OK), IDOK);
  // MB_YESNO answers IDYES, its first button.
  EXPECT_EQ(MessageBoxA(nullptr, "", "", MB_YESNO), IDYES);
  std::string written = ::testing::internal::GetCapturedStderr();
  // The text shown on stderr is converted from the process's encoding.
  EXPECT_NE(written.find("title: \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"), std::string::npos) << written;

  HMODULE dwm = LoadLibraryA("dwmapi.dll");
  ASSERT_NE(dwm, nullptr);
  // The export is looked up by name and cast to its signature before the call.
  auto enable = reinterpret_cast<HRESULT (*)(UINT)>(GetProcAddress(dwm, "DwmEnableComposition"));
  ASSERT_NE(enable, nullptr);
  EXPECT_EQ(enable(0), S_OK);
  FreeLibrary(dwm);
  HMODULE user = LoadLibraryA("User32.dll");
  ASSERT_NE(user, nullptr);
  // The looked-up export is the very function the test links against.
  EXPECT_EQ(GetProcAddress(user, "WINNLSEnableIME"), reinterpret_cast<FARPROC>(&WINNLSEnableIME));
  FreeLibrary(user);
}

}  // namespace
