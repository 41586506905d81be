#include "runtime/core/message_pump.h"

#include "platform/user/user.h"
#include "runtime/core/async_load.h"
#include "runtime/core/main_window.h"
#include "runtime/core/runtime_lock.h"
#include "runtime/core/startup.h"
#include "runtime/core/thread.h"
#include "runtime/core/timer.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/input/char_input.h"
#include "runtime/input/input_system.h"
#include "runtime/network/network_system.h"
#include "runtime/sound/music.h"
#include "runtime/sound/sound_device.h"

namespace {

constexpr DWORD kInactiveSleepMs = 1;
constexpr DWORD kInactivePassSleepMs = 24;
constexpr int kPartialRepaintIntervalMs = 64;

int gKeyInputGuard = 0;
int gScreenFlipInProgress = 0;

bool Sleeping() { return (!WindowState.activeFlag || WindowState.minimizedFlag) && !GetAlwaysRunFlag(); }

// Active and not minimised, always-run, closing, or activation changes to
// serve: the call returns after one round.
bool Awake() {
  return (WindowState.activeFlag && !WindowState.minimizedFlag) || GetAlwaysRunFlag() ||
         WindowState.closePostedFlag || WindowState.activationCount > 0;
}

bool SingleProcessor() { return SystemInfo.logicalProcessors <= 1; }

// Dispatches up to five messages. Returns false when the passes must end at
// once (a message came after the quit flag).
bool DispatchMessages(int* messageCount, bool* quiet) {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_ACTIVATEAPP && WindowState.windowModeFlag) {
      WindowState.activeFlag = LOWORD(message.wParam) != 0 ? 1 : 0;
    }
    if (WindowState.quitFlag) return false;
    if (message.message == WM_QUIT) {
      WindowState.quitFlag = 1;
      SetEndRequestFlag();
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    if (++*messageCount == kMaxMessagesPerPass) {
      *messageCount = 0;
      *quiet = true;
      return true;
    }
    *quiet = false;
  }
  return true;
}

void ServeActivationRing() {
  while (WindowState.activationCount > 0) {
    ACTIVATIONENTRY entry = WindowState.activationRing[WindowState.activationRead];
    WindowState.activationRead = (WindowState.activationRead + 1) % kActivationRingSize;
    --WindowState.activationCount;
    HandleActivation(entry.wParam, entry.cameAsActivateApp);
  }
}

void RefillSoundOnSingleProcessor() {
  if (!SingleProcessor()) return;
  ProcessStreamSoundMemAll();
  ProcessSoftSoundAll();
}

}  // namespace

int ProcessMessageCore() {
  if (gKeyInputGuard) return 0;
  WindowState.inPumpFlag = 1;
  if (WindowState.mainWindow == nullptr) {
    WindowState.inPumpFlag = 0;
    return WindowState.quitFlag ? -1 : 0;
  }
  int messageCount = 0;
  int passCount = 0;
  bool quiet = false;
  bool mainThread = GetCurrentThreadId() == WindowState.mainThreadId;
  for (;;) {
    if (Awake() && (quiet || WindowState.quitFlag)) break;
    quiet = true;
    if (Sleeping()) {
      SleepWrap(kInactiveSleepMs);
      if (WindowState.partialPaintPending && GetNowCount() - WindowState.lastPresentTime > kPartialRepaintIntervalMs) {
        ScreenFlipSystem();
        WindowState.lastPresentTime = GetNowCount();
        WindowState.partialPaintPending = 0;
      }
    }
    if (!DispatchMessages(&messageCount, &quiet)) break;
    if (Sleeping()) {
      ProcessNetWorkMessage(1);
      RefillSoundOnSingleProcessor();
      RunMainThreadCalls();
      SleepWrap(kInactivePassSleepMs);
    }
    if (WindowState.quitFlag || !mainThread) break;
    ++passCount;
    if (WindowState.endingFlag != 0 && passCount >= kMaxEndingPasses) break;
  }
  if (mainThread) UpdateFullScreenCursor();
  if (!WindowState.closePostedFlag) ServeActivationRing();

  RefillSoundOnSingleProcessor();
  if (!WindowState.quitFlag) RunMainThreadCalls();
  ProcessMusicMemAll();
  UpdateKeyboardInputState(0);
  UpdateJoypadVibration();
  ProcessNetWorkMessage(1);
  gKeyInputGuard = 1;
  ProcessKeyInputStrings();
  gKeyInputGuard = 0;

  WindowState.inPumpFlag = 0;
  return WindowState.quitFlag ? -1 : 0;
}

int ProcessMessage() {
  LockRuntime();
  int result = ProcessMessageCore();
  UnlockRuntime();
  return result;
}

int NeedsInactiveWait() {
  if (gScreenFlipInProgress || WindowState.paintingFlag) return 0;
  if (WindowState.activeFlag && !WindowState.minimizedFlag) return 0;
  return GetAlwaysRunFlag() ? 0 : 1;
}

int WaitWhileInactive() {
  int needed = NeedsInactiveWait();
  if (needed == 0 || WindowState.quitFlag || WindowState.mainWindow == nullptr) return needed;
  int result = 0;
  do {
    result = ProcessMessageCore();
  } while (result == 0 && !(WindowState.activeFlag && !WindowState.minimizedFlag));
  return result;
}

int WaitWindowActive() {
  if (!WindowState.activeFlag) WaitWhileInactive();
  return 0;
}

int SetScreenFlipInProgress(int flag) {
  gScreenFlipInProgress = flag;
  return 0;
}
