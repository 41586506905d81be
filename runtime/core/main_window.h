// The main window: the one top-level window the runtime draws into, its
// state and settings, its creation at start-up and its end at shutdown.
#pragma once

#include "platform/base/wintypes.h"

constexpr int kWindowTextSize = 256;
constexpr const char* kDefaultWindowCaption = "Kelvo";
constexpr const char* kDefaultWindowClassName = "Z123987U";

// The ending flag: set while the runtime ends, and once WM_CLOSE arrived.
constexpr int kEndingRuntimeEnd = 1;
constexpr int kEndingCloseReceived = 4;

struct WINDOWSTATE {
  HINSTANCE instance;
  HWND mainWindow;
  DWORD mainThreadId;
  char caption[kWindowTextSize];
  char className[kWindowTextSize];
  int windowModeFlag;  // 1 windowed, 0 full screen
  int visibleStyleFlag;
  int activeFlag;
  int quitFlag;
  int closePostedFlag;
  int windowDestroyedFlag;
  int endingFlag;
  int creatingFlag;
};

extern WINDOWSTATE WindowState;

// Both called only by start-up and shutdown.
int CreateMainWindow();
int DestroyMainWindow();

int SetWindowModeFlag(int flag);
int GetWindowModeFlag();
HWND GetMainWindowHandle();
int GetWindowCloseFlag();
int ForceForegroundWindow(HWND window, int topmost);
// The desktop's size and colour depth; each pointer may be null.
int GetDesktopScreenInfo(int* width, int* height, int* colorBits);

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
