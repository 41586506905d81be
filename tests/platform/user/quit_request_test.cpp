#include "platform/user/quit_request.h"

#include <SDL2/SDL.h>
#include <signal.h>

#include "platform/display/video.h"
#include "platform/user/sdl_bridge.h"
#include "recording_window.h"

namespace {

// Puts SIGTERM, SIGINT and SDL2's signal setting back as the test program
// had them.
class QuitRequestTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    sigaction(SIGTERM, nullptr, &savedTerm_);
    sigaction(SIGINT, nullptr, &savedInt_);
  }
  void TearDown() override {
    sigaction(SIGTERM, &savedTerm_, nullptr);
    sigaction(SIGINT, &savedInt_, nullptr);
    SDL_ResetHint(SDL_HINT_NO_SIGNAL_HANDLERS);
    UserTest::TearDown();
  }
  static void SetDisposition(int signal, void (*handler)(int)) {
    struct sigaction action{};
    action.sa_handler = handler;
    sigaction(signal, &action, nullptr);
  }
  static void (*Disposition(int signal))(int) {
    struct sigaction action{};
    sigaction(signal, nullptr, &action);
    return action.sa_handler;
  }

  struct sigaction savedTerm_{};
  struct sigaction savedInt_{};
};

// A request that comes before the window exists waits for it: at start-up
// it used to be drained from SDL2's queue and dropped, and the program ran
// on.
TEST_F(QuitRequestTest, ARequestBeforeTheWindowClosesTheWindowOnceItExists) {
  int closes = 0;
  SetMessageHandler([&](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message != WM_CLOSE) return false;
    ++closes;
    *result = 0;
    return true;
  });
  ASSERT_TRUE(PlatformEnsureSdlVideo());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  DrainMessages();
  HWND window = CreateMainWindow();
  DrainMessages();
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(closes, 1) << "one request, one close, once the window exists";
}

TEST_F(QuitRequestTest, SigtermAndSigintCloseTheWindow) {
  HWND window = CreateMainWindow();
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    SetDisposition(signal, SIG_DFL);
    PlatformCatchQuitSignals();
    ASSERT_NE(Disposition(signal), SIG_DFL);
    raise(signal);
    auto got = TakeMessages({WM_CLOSE});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, window);
  }
}

// A program started with a signal ignored (nohup, a background job) keeps
// it ignored.
TEST_F(QuitRequestTest, AnIgnoredSignalStaysIgnored) {
  SetDisposition(SIGINT, SIG_IGN);
  PlatformCatchQuitSignals();
  EXPECT_EQ(Disposition(SIGINT), SIG_IGN);
}

}  // namespace
