/*
 * ProcessMessage wraps ProcessMessageCore in the runtime lock. The core makes passes that dispatch
 * queued window messages, and while the window is inactive they sleep and run the asleep pump
 * steps. The passes stop once the window is awake and either the queue is empty or five messages
 * have gone. Afterwards the core serves queued activation changes, then runs the pump steps and
 * main-thread calls in a fixed order. WaitWhileInactive repeats whole calls until the window is
 * active again or the program must end.
 */
#include "runtime/core/message_pump.h"

#include "platform/user/user.h"
#include "runtime/core/area_services.h"
#include "runtime/core/async_load.h"
#include "runtime/core/main_window.h"
#include "runtime/core/runtime_lock.h"
#include "runtime/core/startup.h"
#include "runtime/core/thread.h"
#include "runtime/core/timer.h"

namespace {

constexpr DWORD kInactiveSleepMs = 1;
constexpr DWORD kInactivePassSleepMs = 24;
constexpr int kPartialRepaintIntervalMs = 64;

// Set while the kShutOut steps run, so a ProcessMessageCore call made from inside them returns 0
// at once.
int gPumpShut = 0;
// Non-zero during a screen flip; NeedsInactiveWait then reports that no wait is needed.
int gScreenFlipInProgress = 0;

bool Sleeping() { return (!WindowState.activeFlag || WindowState.minimizedFlag) && !GetAlwaysRunFlag(); }

// Active and not minimised, always-run, closing, or activation changes to
// serve: the call returns after one round.
bool Awake() {
  return (WindowState.activeFlag && !WindowState.minimizedFlag) || GetAlwaysRunFlag() ||
         WindowState.closePostedFlag || WindowState.activationCount > 0;
}

// Dispatches up to five messages. Returns false when the passes must end at
// once (a message came after the quit flag).
bool DispatchMessages(int* messageCount, bool* quiet) {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_ACTIVATEAPP && WindowState.windowModeFlag) {
      WindowState.activeFlag = LOWORD(message.wParam) != 0 ? 1 : 0;
    }
    // A message taken after the quit flag is set is removed from the queue but neither translated
    // nor dispatched.
    if (WindowState.quitFlag) return false;
    if (message.message == WM_QUIT) {
      WindowState.quitFlag = 1;
      SetEndRequestFlag();
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    // messageCount is kept across the passes of one call, so the limit applies to the whole call,
    // not to each pass.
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
    // The entry is copied and removed before HandleActivation runs; the read index wraps at
    // kActivationRingSize.
    WindowState.activationRead = (WindowState.activationRead + 1) % kActivationRingSize;
    --WindowState.activationCount;
    HandleActivation(entry.wParam, entry.cameAsActivateApp);
  }
}

}  // namespace

int ProcessMessageCore() {
  if (gPumpShut) return 0;
  WindowState.inPumpFlag = 1;
  if (WindowState.mainWindow == nullptr) {
    WindowState.inPumpFlag = 0;
    return WindowState.quitFlag ? -1 : 0;
  }
  int messageCount = 0;
  int passCount = 0;
  bool quiet = false;
  // Off the main thread the loop makes at most one pass and skips the steps after the passes that
  // are reserved for the main thread.
  bool mainThread = GetCurrentThreadId() == WindowState.mainThreadId;
  for (;;) {
    // quiet starts false, so at least one dispatch pass runs; after that it is true when a pass
    // found no message or reached the message limit.
    if (Awake() && (quiet || WindowState.quitFlag)) break;
    quiet = true;
    if (Sleeping()) {
      SleepWrap(kInactiveSleepMs);
      // While asleep, a pending partial paint is presented at most once every 64 ms.
      if (WindowState.partialPaintPending && GetNowCount() - WindowState.lastPresentTime > kPartialRepaintIntervalMs) {
        Screen().present();
        WindowState.lastPresentTime = GetNowCount();
        WindowState.partialPaintPending = 0;
      }
    }
    if (!DispatchMessages(&messageCount, &quiet)) break;
    if (Sleeping()) {
      RunPumpSteps(PumpPlace::kAsleep);
      RunMainThreadCalls();
      SleepWrap(kInactivePassSleepMs);
    }
    if (WindowState.quitFlag || !mainThread) break;
    ++passCount;
    if (WindowState.endingFlag != 0 && passCount >= kMaxEndingPasses) break;
  }
  if (mainThread) RunPumpSteps(PumpPlace::kMainThreadAfterPasses);
  if (!WindowState.closePostedFlag) ServeActivationRing();

  RunPumpSteps(PumpPlace::kBeforeMainThreadCalls);
  if (!WindowState.quitFlag) RunMainThreadCalls();
  RunPumpSteps(PumpPlace::kAfterMainThreadCalls);
  gPumpShut = 1;
  RunPumpSteps(PumpPlace::kShutOut);
  gPumpShut = 0;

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
