#include "platform/user/quit_request.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <csignal>
#include <mutex>

#include "platform/user/messages.h"
#include "platform/user/user_state.h"

using namespace user_internal;

namespace {

// Written by a signal handler, which may run on any thread.
std::atomic<bool> gQuitRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnQuitSignal(int) { gQuitRequested.store(true); }

void CatchSignal(int signal) {
  struct sigaction current{};
  if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction action{};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void PlatformCatchQuitSignals() {
  // SDL2's own handlers come only with its event queue, part way into
  // start-up, and put the request into that queue, where a retrieval before
  // the window exists would have to drop it. The service takes the signals
  // from the process's start and keeps a request until there is a window.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  CatchSignal(SIGTERM);
  CatchSignal(SIGINT);
}

namespace user_internal {

void NoteQuitRequest() { gQuitRequested.store(true); }

void DeliverQuitRequest() {
  if (!gQuitRequested.load()) return;
  HWND window = nullptr;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    window = State().sdlWindow;
  }
  if (window != nullptr && gQuitRequested.exchange(false)) PostMessageA(window, WM_CLOSE, 0, 0);
}

}  // namespace user_internal
