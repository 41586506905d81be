// The main window: the one top-level window the runtime draws into, windowed
// (captioned and centred) or full screen (a topmost borderless popup), its
// state and settings, its creation at start-up and its end at shutdown, the
// switch between the two modes, the client rectangle, the cursor and the
// cursor position in the program's screen coordinates.
//
// A second copy of the same program (same window class name) is refused at
// creation through a per-user named lock, not by searching the desktop's
// windows. The screen saver switch is the platform's process-local setting.
#pragma once

#include "platform/base/wintypes.h"
#include "runtime/core/core_api.h"

constexpr int kWindowTextSize = 256;
constexpr const char* kDefaultWindowCaption = "Kelvo";
constexpr const char* kDefaultWindowClassName = "Z123987U";
constexpr int kActivationRingSize = 512;

// The ending flag: set while the runtime ends, and once WM_CLOSE arrived.
constexpr int kEndingRuntimeEnd = 1;
constexpr int kEndingCloseReceived = 4;

struct ACTIVATIONENTRY {
  WPARAM wParam;
  int cameAsActivateApp;
};

struct WINDOWSTATE {
  HINSTANCE instance;
  HWND mainWindow;
  DWORD mainThreadId;
  char caption[kWindowTextSize];
  char className[kWindowTextSize];
  int windowModeFlag;  // 1 windowed, 0 full screen
  int visibleStyleFlag;
  int activeFlag;
  int minimizedFlag;
  int quitFlag;
  int closePostedFlag;
  int windowDestroyedFlag;
  int endingFlag;
  int creatingFlag;
  int modeChangeFlag;
  int inPumpFlag;
  int paintingFlag;
  int partialPaintPending;
  int lastPresentTime;  // milliseconds of the last re-presentation
  RECT windowRect;
  RECT clientRect;  // screen coordinates
  int captionHeight;
  double scaleX;  // 0 or below reads as 1.0
  double scaleY;
  int cursorVisibleRequest;
  int cursorShown;
  int desktopWidth;
  int desktopHeight;
  int desktopColorBits;
  int compositionDisabled;
  HANDLE instanceLock;  // the named lock that tells a second copy apart
  ACTIVATIONENTRY activationRing[kActivationRingSize];
  int activationRead;
  int activationWrite;
  int activationCount;
};

extern WINDOWSTATE WindowState;

// Both called only by start-up and shutdown.
int CreateMainWindow();
int DestroyMainWindow();

int SetWindowModeFlag(int flag);
int SetWindowStyle();
int UpdateWindowLayout();
int ForceForegroundWindow(HWND window, int topmost);
// 1 show, 0 hide, -1 apply the stored request again.
int SetMouseCursorVisible(int flag);
// The window the device presents into: always the main window.
HWND GetDrawTargetWindow();
// Returns the horizontal factor.
double GetWindowScale(double* x, double* y);
// Switches desktop composition on (1) or off (0) where the platform has it.
int EnableDesktopComposition(int enable);
// The character set from the system's code page, unless one was chosen.
int ChooseCharSetFromCodePage();

// The window procedure and what it runs on activation changes.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// 0, or -1 when it asked the window to close.
int HandleActivation(WPARAM wParam, int cameAsActivateApp);
int UpdateClientRectOnMove(LPARAM lParam);
