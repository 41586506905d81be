// Internal state of the window service, shared by its files: window classes,
// window records, the per-thread queues and the one lock that guards them.
//
// Lock order: gUser.lock is never held while a window procedure, a timer
// procedure, an SDL2 listener or an SDL2 call that may call back runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/wintypes.h"
#include "platform/user/messages.h"

struct SDL_Window;

namespace user_internal {

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int classExtra = 0;
  int windowExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  int windowCount = 0;
};

struct MessageQueue;

struct Timer {
  HWND window;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  uint64_t due;  // milliseconds of the service's clock
};

// A message sent to a window of another thread, waiting for its result.
struct SentMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<MessageQueue> sender;
};

struct MessageQueue {
  DWORD threadId = 0;
  bool alive = true;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> incoming;
  std::vector<Timer> timers;
  UINT_PTR nextThreadTimerId = 1;
  bool quitPosted = false;
  int quitCode = 0;
  std::condition_variable wake;
};

// What the SDL2 window was last told, so that only changes reach it.
struct SdlApplied {
  std::string ansiTitle;  // the window text it was made from
  std::string title;      // UTF-8
  int x = 0, y = 0, width = 0, height = 0;
  bool bordered = true;
  bool topmost = false;
  bool shown = false;
  bool minimized = false;
  bool fullscreen = false;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> windowClass;
  std::shared_ptr<MessageQueue> queue;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // parent or owner; HWND_MESSAGE for message-only
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  std::string text;
  RECT rect{};  // window rectangle: screen coordinates, or the parent's client coordinates for a child
  std::vector<uint8_t> extra;
  bool destroying = false;
  // What WM_MOVE and WM_SIZE last told the window, so that only changes are sent.
  bool reported = false;
  POINT reportedOrigin{};
  SIZE reportedSize{};
  bool hasUpdate = false;
  RECT update{};  // invalid area, client coordinates
  SDL_Window* sdl = nullptr;
  uint32_t sdlId = 0;
  SdlApplied applied;
};

struct UserState {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
  std::vector<std::shared_ptr<WindowClass>> classes;
  std::unordered_map<DWORD, std::shared_ptr<MessageQueue>> queues;
  uintptr_t nextWindowIndex = 0x1000;
  ATOM nextAtom = 0xC000;
  HWND active = nullptr;     // the active (and foreground) window
  HWND focus = nullptr;
  HWND sdlWindow = nullptr;  // the one window with an SDL2 window behind it
  bool failCreate = false;
};

// Frame metrics of the window model (also reported by GetSystemMetrics).
constexpr int kCaptionHeight = 19;
constexpr int kMenuHeight = 19;
constexpr int kBorderWidth = 1;
constexpr int kFixedFrameWidth = 3;
constexpr int kSizeFrameWidth = 4;
constexpr int kEdgeWidth = 2;

inline bool IsVisibleStyle(DWORD style) { return (style & WS_VISIBLE) != 0; }
inline bool IsMinimizedStyle(DWORD style) { return (style & WS_MINIMIZE) != 0; }

// The service's state; never destroyed, so it outlives every thread.
UserState& State();

// Must hold State().lock.
std::shared_ptr<Window> FindWindowLocked(HWND window);
std::shared_ptr<MessageQueue> CurrentQueueLocked();
bool IsOwnedByCurrentThreadLocked(const Window& window);
void WakeLocked(MessageQueue& queue);
void PostLocked(MessageQueue& queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

std::shared_ptr<WindowClass> FindWindowClassLocked(LPCSTR name);
// Names of classes and captions compare without regard to ASCII case, in the
// active code page.
bool AnsiEqualNoCase(const char* a, const char* b);

// Takes the lock.
std::shared_ptr<MessageQueue> CurrentQueue();
std::shared_ptr<Window> FindWindowRecord(HWND window);

// Milliseconds of the service's clock (timers, message times).
uint64_t NowMilliseconds();
DWORD MessageTime();

// Whether the calling thread is the process's main thread, the only one that
// makes SDL2 windows and reads SDL2's events.
bool IsProcessMainThread();

// Client area of a window in screen coordinates; frame insets of a style.
RECT FrameInsets(DWORD style, DWORD exStyle, bool menu);
RECT ClientRectOnScreenLocked(const Window& window);
SIZE ClientSizeLocked(const Window& window);
// Brings the SDL2 window in line with the record (main thread only; elsewhere
// it is deferred to the main thread's next message retrieval).
void ApplySdlState(HWND window);
void ApplyAllSdlStates();
// Posts the message, or sends it (post false).
void DeliverMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool post);
// Calls the window's procedure on this thread, keeping the record alive.
LRESULT CallWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sends (or, for changes that SDL2 reported, posts) WM_SIZE and WM_MOVE when
// the client area's size or place differs from what the window was last told.
void NotifyGeometry(HWND window, bool post);
// Activation: makes the window active (null: none), sending or posting the
// activation messages.
void ActivateWindow(HWND window, bool post);
// Removes every timer of a window; removes its queued messages.
void ForgetWindowLocked(const Window& window);
// Drains SDL2's queue into messages (main thread only).
void PumpSdlEvents();
// Quit requests (quit_request.h): noting one is safe in a signal handler; the
// main thread's message retrieval delivers it to the SDL2 window once there
// is one.
void NoteQuitRequest();
void DeliverQuitRequest();
// Starts SDL2's video (platform/display) and, the first time the window
// service finds it up, hands it what the service keeps for it; false when no
// display is available.
bool EnsureSdlVideo();
// Makes the SDL2 window of a record (main thread only); false on failure.
bool CreateSdlWindow(Window& window);
// Timers as the queue sees them (lock held).
bool TakeTimerLocked(MessageQueue& queue, HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG* out);
bool HasDueTimerLocked(const MessageQueue& queue, HWND filter, UINT filterMin, UINT filterMax);
uint64_t NextTimerDueLocked(const MessageQueue& queue);
bool TimerExistsLocked(const MessageQueue& queue, HWND window, UINT_PTR id, TIMERPROC proc);
// Cursor visibility as ShowCursor and SetCursor left it (main thread only).
void ApplyCursorState();
// Display modes are read again when the window service finds SDL2's video up.
void RefreshDisplayModes();
// The IME switch and the screen saver setting reach SDL2 when the window
// service finds its video up.
void ApplyTextInputState();
void ApplyScreenSaverState();
// Cursor position bookkeeping for the event translation.
void TrackCursor(POINT screen);
POINT TrackedCursor();
// Key table and key state bookkeeping for the event translation.
bool KeyFromScancode(int scancode, int* virtualKey, int* scanCode, bool* extended);
int GenericVirtualKey(int virtualKey);
void SetKeyDown(int virtualKey, bool down);
bool IsKeyDown(int virtualKey);
// A key or button message leaves the queue: the state that GetKeyState
// reports follows it.
void NoteRetrievedMessage(const MSG& msg);
// Whether SDL2's text input feeds WM_CHAR (the IME switch is on).
bool TextInputActive();
// The display mode the process currently sees.
void CurrentScreenSize(int* width, int* height);
// Whether the SDL2 window should now be full screen, and in which mode.
bool WantsFullscreen(const Window& window, int* width, int* height, int* refresh);
// The process's top-level windows that have a real SDL2 window, or all.
std::vector<HWND> TopLevelWindows();

}  // namespace user_internal
