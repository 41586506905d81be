#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/kernel/threads.h"
#include "platform/user/user.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/text_encoding.h"
#include "tests/runtime/network/network_fixture.h"

namespace {

size_t Count(const std::string& text, const char* what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

class NetworkLifeTest : public RuntimeNetworkTest {};

TEST_F(NetworkLifeTest, StartsWithTheFirstSocketAndEndsWithTheRuntime) {
  // Nothing to end before the first socket.
  EXPECT_EQ(0, TerminateNetWork());
  EXPECT_FALSE(Logged(SJIS("ネットワーク関連の終了処理を行います")));
  EXPECT_EQ(-1, CheckNetWorkRecvUDP(kHandleKindNetwork));

  int udp = MakeUDPSocket(-1);
  ASSERT_GE(udp, 0);
  HWND window = NetWorkSystem.socketWindow;
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(GetMainWindowHandle(), GetParent(window));
  EXPECT_EQ(1, IsThreadDataValid(&NetWorkSystem.thread));
  // Later sockets share the window and the thread.
  EXPECT_EQ(0, InitializeNetWork(nullptr));
  int listener = OpenTCPListenNetWork(0);
  ASSERT_GE(listener, 0);
  int client = ConnectTCPNetWork(Loopback(), BoundPort(listener));
  ASSERT_GE(client, 0);
  int server = -1;
  ASSERT_TRUE(PumpUntil([&] { return (server = GetNewAcceptTCPNetWork()) >= 0; }));
  EXPECT_EQ(window, NetWorkSystem.socketWindow);
  EXPECT_EQ(1u, Count(Log(), SJIS("ネットワーク関連を初期化します")));
  EXPECT_TRUE(Logged(SJIS("初期化を完了しました")));

  // The runtime's end takes every handle, the window and the thread along.
  ASSERT_EQ(0, LibraryEnd());
  EXPECT_TRUE(Logged(SJIS("ネットワーク関連の終了処理を行います")));
  EXPECT_TRUE(Logged(SJIS("ネットワーク関連の終了処理は完了しました")));
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(0, NetWorkSystem.initialized);
  EXPECT_EQ(-1, CheckNetWorkRecvUDP(udp));
  EXPECT_EQ(-1, GetTCPNetWorkState(server));
  EXPECT_EQ(blocksBeforeStart_, MemLiveBlockCount());

  // And networking starts again with the next runtime.
  ASSERT_EQ(0, LibraryInit());
  int again = MakeUDPSocket(-1);
  EXPECT_GE(again, 0);
  EXPECT_NE(udp, again);
  EXPECT_EQ(-1, CheckNetWorkRecvUDP(udp));
}

class NetworkStartTest : public NetworkTest {};

// A start that fails leaves networking off and nothing behind; the next
// socket tries again.
TEST_F(NetworkStartTest, AFailedStartIsTriedAgainByTheNextSocket) {
  struct Case {
    const char* what;
    const char* logged;
    void (*arrange)();
    void (*undo)();
  };
  const Case cases[] = {
      {"no socket library", SJIS("ws2_32.dllが導入されていません"),
       [] {
         FreePlatformFunctions();
         PlatformHideModule("ws2_32.dll", true);
         LoadPlatformFunctions();
       },
       [] {
         FreePlatformFunctions();
         PlatformHideModule("ws2_32.dll", false);
         LoadPlatformFunctions();
       }},
      {"start-up refused", SJIS("ws2_32.dllが導入されていません"),
       [] { PlatformFailNextSocketCall("WSAStartup", WSASYSNOTREADY); }, [] {}},
      {"class taken", SJIS("ネットワーク処理用の子ウインドウクラスの登録に失敗しました"),
       [] {
         WNDCLASSA taken = {};
         taken.lpfnWndProc = DefWindowProcA;
         taken.lpszClassName = kWinSockWindowClass;
         RegisterClassA(&taken);
       },
       [] { UnregisterClassA(kWinSockWindowClass, nullptr); }},
      {"no window", SJIS("ネットワーク処理用の子ウインドウの作成に失敗しました"),
       [] { PlatformSetCreateWindowFailure(true); }, [] { PlatformSetCreateWindowFailure(false); }},
      {"no thread", SJIS("ネットワーク処理用のスレッドの作成に失敗しました"), [] { PlatformFailThreadCreation(1); },
       [] {}},
      // A thread that can never be resumed fails the start instead of
      // holding it for ever.
      {"thread never resumed", SJIS("ネットワーク処理用のスレッドの開始に失敗しました"),
       [] { PlatformFailThreadResumes(1 << 30); }, [] { PlatformFailThreadResumes(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t blocksBefore = MemLiveBlockCount();
    c.arrange();
    EXPECT_EQ(-1, MakeUDPSocket(-1));
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_EQ(0, NetWorkSystem.initialized);
    EXPECT_EQ(0, NetWorkManage.initialized);
    EXPECT_EQ(blocksBefore, MemLiveBlockCount());
    c.undo();
    int udp = MakeUDPSocket(-1);
    EXPECT_GE(udp, 0);
    EXPECT_EQ(0, TerminateNetWork());
  }
}

// Socket events still queued when networking ends (more than one pump pass
// takes) do not keep the socket window alive: it closes, and networking
// starts again.
TEST_F(NetworkStartTest, EndingWithManyEventsQueuedClosesTheWindow) {
  // Each new socket announces that it can send.
  constexpr int kSockets = 2 * kMaxSocketMessagesPerPump;
  for (int i = 0; i < kSockets; ++i) ASSERT_GE(MakeUDPSocket(-1), 0);
  HWND window = NetWorkSystem.socketWindow;
  // Collected as they come and put back, so that all of them wait at once.
  std::vector<MSG> queued;
  ASSERT_TRUE(WaitFor([&] {
    MSG message;
    while (PeekMessageA(&message, window, 0, 0, PM_REMOVE)) queued.push_back(message);
    return queued.size() >= static_cast<size_t>(kSockets);
  }));
  for (const MSG& message : queued) PostMessageA(window, message.message, message.wParam, message.lParam);

  EXPECT_EQ(0, TerminateNetWork());
  EXPECT_FALSE(IsWindow(window));
  int again = MakeUDPSocket(-1);
  EXPECT_GE(again, 0) << Log();
}

TEST_F(NetworkStartTest, AnEventForASocketNoHandleHasIsLoggedAndIgnored) {
  int udp = MakeUDPSocket(-1);
  ASSERT_GE(udp, 0);
  NETWORKHANDLEDATA* h = GetNetWorkHandle(udp);
  h->writableFlag = 0;
  EXPECT_EQ(0, HandleWinSockEvent(NetWorkSystem.socketWindow, kWinSockMessage, h->socket + 4,
                                  WSAMAKESELECTREPLY(FD_WRITE, 0)));
  EXPECT_TRUE(Logged(SJIS("通信エラー No.1")));
  EXPECT_EQ(0, h->writableFlag);
  EXPECT_EQ(1, HandleWinSockEvent(NetWorkSystem.socketWindow, kWinSockMessage, h->socket,
                                  WSAMAKESELECTREPLY(FD_WRITE, 0)));
  EXPECT_EQ(1, h->writableFlag);
}

}  // namespace
