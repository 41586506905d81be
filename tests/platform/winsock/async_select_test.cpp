#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/messages.h"
#include "tests/platform/winsock/socket_support.h"

namespace {

constexpr UINT kSocketMessage = 0x505;
// Long enough for any loaded machine; a notification that is due arrives
// within milliseconds.
constexpr auto kPatience = std::chrono::seconds(5);
// How long a notification that must not come is waited for.
constexpr auto kQuiet = std::chrono::milliseconds(50);

struct Notification {
  SOCKET socket;
  WORD event;
  WORD error;
};

// The socket notifications of one window, taken from its thread's queue.
class Notifications {
 public:
  explicit Notifications(HWND window) : window_(window) {}

  // Waits for `event` on `s`; its error code, or -1 when it never came.
  int Wait(SOCKET s, WORD event) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
      for (auto it = seen_.begin(); it != seen_.end(); ++it) {
        if (it->socket == s && it->event == event) {
          int error = it->error;
          seen_.erase(it);
          return error;
        }
      }
      if (std::chrono::steady_clock::now() > deadline) return -1;
      Pump();
    }
  }

  // True when `event` on `s` does not come for a while (and none is held).
  bool Quiet(SOCKET s, WORD event) {
    auto until = std::chrono::steady_clock::now() + kQuiet;
    while (std::chrono::steady_clock::now() < until) Pump();
    for (const auto& n : seen_) {
      if (n.socket == s && n.event == event) return false;
    }
    return true;
  }

 private:
  void Pump() {
    MSG msg;
    bool any = false;
    while (PeekMessageA(&msg, window_, 0, 0, PM_REMOVE)) {
      any = true;
      if (msg.message != kSocketMessage) {
        DispatchMessageA(&msg);
        continue;
      }
      seen_.push_back({static_cast<SOCKET>(msg.wParam), WSAGETSELECTEVENT(msg.lParam), WSAGETSELECTERROR(msg.lParam)});
    }
    if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  HWND window_;
  std::vector<Notification> seen_;
};

LRESULT TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

class AsyncSelect : public WinsockTest {
 protected:
  // Runs `body` on a thread of its own that owns a hidden window, as the
  // socket window of the runtime is owned by the thread that made it.
  void OnWindowThread(const std::function<void(HWND, Notifications&)>& body) {
    std::thread owner([&] {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = TestWindowProc;
      wc.lpszClassName = "SocketTestWindow";
      RegisterClassA(&wc);
      HWND window = CreateWindowExA(0, "SocketTestWindow", "SocketTestWindow", 0, 0, 0, 0, 0, nullptr, nullptr,
                                    nullptr, nullptr);
      ASSERT_NE(window, nullptr);
      Notifications notes(window);
      body(window, notes);
      DestroyWindow(window);
    });
    owner.join();
  }
};

TEST_F(AsyncSelect, DatagramReadIsPostedAgainOnlyWhileDataRemains) {
  OnWindowThread([](HWND window, Notifications& notes) {
    u_short port = 0, senderPort = 0;
    SOCKET receiver = BoundSocket(SOCK_DGRAM, &port);
    SOCKET sender = BoundSocket(SOCK_DGRAM, &senderPort);
    ASSERT_EQ(WSAAsyncSelect(receiver, window, kSocketMessage, FD_READ | FD_WRITE), 0);
    EXPECT_EQ(notes.Wait(receiver, FD_WRITE), 0);

    // Non-blocking now: an empty socket answers at once.
    char buffer[64];
    EXPECT_EQ(recvfrom(receiver, buffer, sizeof(buffer), 0, nullptr, nullptr), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    sockaddr_in to = Loopback(port);
    ASSERT_EQ(sendto(sender, "one", 3, 0, Generic(to), sizeof(to)), 3);
    ASSERT_EQ(sendto(sender, "two", 3, 0, Generic(to), sizeof(to)), 3);
    EXPECT_EQ(notes.Wait(receiver, FD_READ), 0);
    EXPECT_TRUE(notes.Quiet(receiver, FD_READ)) << "no second FD_READ before the socket is read";

    EXPECT_EQ(recv(receiver, buffer, sizeof(buffer), 0), 3);
    EXPECT_EQ(notes.Wait(receiver, FD_READ), 0) << "the second datagram is announced after the first is read";
    EXPECT_EQ(recv(receiver, buffer, sizeof(buffer), 0), 3);
    EXPECT_TRUE(notes.Quiet(receiver, FD_READ)) << "nothing is left to announce";
    EXPECT_TRUE(notes.Quiet(receiver, FD_WRITE)) << "a send that succeeds does not re-arm FD_WRITE";

    // Cancelling the selection stops the notifications but the socket stays
    // non-blocking.
    ASSERT_EQ(WSAAsyncSelect(receiver, window, 0, 0), 0);
    ASSERT_EQ(sendto(sender, "three", 5, 0, Generic(to), sizeof(to)), 5);
    EXPECT_TRUE(notes.Quiet(receiver, FD_READ));
    EXPECT_EQ(recv(receiver, buffer, sizeof(buffer), 0), 5);
    EXPECT_EQ(recv(receiver, buffer, sizeof(buffer), 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  });
}

TEST_F(AsyncSelect, ConnectionLifeCycle) {
  OnWindowThread([](HWND window, Notifications& notes) {
    constexpr LONG kAll = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;
    u_short port = 0;
    SOCKET listener = BoundSocket(SOCK_STREAM, &port);
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(WSAAsyncSelect(listener, window, kSocketMessage, FD_ACCEPT | FD_READ | FD_WRITE | FD_CLOSE), 0);

    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(WSAAsyncSelect(client, window, kSocketMessage, kAll), 0);
    sockaddr_in to = Loopback(port);
    // A non-blocking connect is under way and ends with FD_CONNECT.
    EXPECT_EQ(connect(client, Generic(to), sizeof(to)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_EQ(notes.Wait(client, FD_CONNECT), 0);
    EXPECT_EQ(notes.Wait(client, FD_WRITE), 0);

    EXPECT_EQ(notes.Wait(listener, FD_ACCEPT), 0);
    SOCKET server = accept(listener, nullptr, nullptr);
    ASSERT_NE(server, INVALID_SOCKET);
    // The accepted socket carries the listener's selection.
    EXPECT_EQ(notes.Wait(server, FD_WRITE), 0);
    EXPECT_TRUE(notes.Quiet(listener, FD_ACCEPT));

    // Partial reads: FD_READ comes back while bytes remain.
    ASSERT_EQ(send(client, "0123456789", 10, 0), 10);
    EXPECT_EQ(notes.Wait(server, FD_READ), 0);
    char buffer[16] = {};
    EXPECT_EQ(recv(server, buffer, 4, 0), 4);
    EXPECT_EQ(notes.Wait(server, FD_READ), 0);
    EXPECT_EQ(recv(server, buffer + 4, sizeof(buffer) - 4, 0), 6);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_TRUE(notes.Quiet(server, FD_READ));

    // The peer closes: FD_CLOSE without error, then the end of the stream.
    ASSERT_EQ(closesocket(client), 0);
    EXPECT_EQ(notes.Wait(server, FD_CLOSE), 0);
    EXPECT_EQ(recv(server, buffer, sizeof(buffer), 0), 0);
    EXPECT_TRUE(notes.Quiet(server, FD_CLOSE)) << "FD_CLOSE comes once";
  });
}

TEST_F(AsyncSelect, DataLeftByAClosingPeerIsAnnouncedBeforeTheClose) {
  OnWindowThread([](HWND window, Notifications& notes) {
    TcpPair p = ConnectedPair();
    ASSERT_NE(p.server, INVALID_SOCKET);
    ASSERT_EQ(send(p.client, "last words", 10, 0), 10);
    ASSERT_EQ(closesocket(p.client), 0);
    ASSERT_EQ(WSAAsyncSelect(p.server, window, kSocketMessage, FD_READ | FD_CLOSE), 0);
    EXPECT_EQ(notes.Wait(p.server, FD_READ), 0);
    EXPECT_EQ(notes.Wait(p.server, FD_CLOSE), 0);
    char buffer[16];
    EXPECT_EQ(recv(p.server, buffer, sizeof(buffer), 0), 10);
    EXPECT_EQ(recv(p.server, buffer, sizeof(buffer), 0), 0);
  });
}

TEST_F(AsyncSelect, FailedConnectAndResetConnectionCarryTheirErrors) {
  OnWindowThread([](HWND window, Notifications& notes) {
    u_short port = 0;
    SOCKET unused = BoundSocket(SOCK_STREAM, &port);
    ASSERT_EQ(closesocket(unused), 0);  // nothing listens on the port now
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(WSAAsyncSelect(client, window, kSocketMessage, FD_CONNECT | FD_WRITE), 0);
    sockaddr_in to = Loopback(port);
    connect(client, Generic(to), sizeof(to));
    EXPECT_EQ(notes.Wait(client, FD_CONNECT), WSAECONNREFUSED);
    EXPECT_TRUE(notes.Quiet(client, FD_WRITE));

    // Closing with unread data resets the connection.
    TcpPair p = ConnectedPair();
    ASSERT_NE(p.server, INVALID_SOCKET);
    ASSERT_EQ(WSAAsyncSelect(p.client, window, kSocketMessage, FD_CLOSE), 0);
    ASSERT_EQ(send(p.client, "unread", 6, 0), 6);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(closesocket(p.server), 0);
    EXPECT_EQ(notes.Wait(p.client, FD_CLOSE), WSAECONNRESET);
  });
}

TEST_F(AsyncSelect, WriteIsPostedAgainAfterAFullSocketDrains) {
  OnWindowThread([](HWND window, Notifications& notes) {
    TcpPair p = ConnectedPair();
    ASSERT_NE(p.server, INVALID_SOCKET);
    ASSERT_EQ(WSAAsyncSelect(p.client, window, kSocketMessage, FD_WRITE), 0);
    EXPECT_EQ(notes.Wait(p.client, FD_WRITE), 0);
    std::string chunk(65536, 'c');
    long long queued = 0;
    for (;;) {
      int n = send(p.client, chunk.data(), static_cast<int>(chunk.size()), 0);
      if (n == SOCKET_ERROR) break;
      queued += n;
    }
    ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_TRUE(notes.Quiet(p.client, FD_WRITE));
    // The blocking peer takes everything; room appears and FD_WRITE follows.
    std::vector<char> sink(1 << 20);
    while (queued > 0) {
      int n = recv(p.server, sink.data(), static_cast<int>(sink.size()), 0);
      ASSERT_GT(n, 0);
      queued -= n;
    }
    EXPECT_EQ(notes.Wait(p.client, FD_WRITE), 0);
  });
}

TEST_F(AsyncSelect, AnUnwatchedConnectSettlesWhenTheSocketIsUsed) {
  OnWindowThread([](HWND window, Notifications&) {
    u_short port = 0;
    SOCKET listener = BoundSocket(SOCK_STREAM, &port);
    ASSERT_EQ(listen(listener, 1), 0);
    SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Selecting and cancelling leaves the socket non-blocking and unwatched.
    ASSERT_EQ(WSAAsyncSelect(client, window, kSocketMessage, FD_CONNECT), 0);
    ASSERT_EQ(WSAAsyncSelect(client, window, 0, 0), 0);
    sockaddr_in to = Loopback(port);
    EXPECT_EQ(connect(client, Generic(to), sizeof(to)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    int sent = SOCKET_ERROR;
    while (sent == SOCKET_ERROR && std::chrono::steady_clock::now() < deadline) {
      sent = send(client, "x", 1, 0);
      if (sent == SOCKET_ERROR) {
        ASSERT_EQ(WSAGetLastError(), WSAENOTCONN);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    EXPECT_EQ(sent, 1);
  });
}

TEST_F(AsyncSelect, ClosedSocketsAndBadWindowsAreRefused) {
  OnWindowThread([](HWND window, Notifications& notes) {
    u_short port = 0;
    SOCKET s = BoundSocket(SOCK_DGRAM, &port);
    EXPECT_EQ(WSAAsyncSelect(s, nullptr, kSocketMessage, FD_READ), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    ASSERT_EQ(WSAAsyncSelect(s, window, kSocketMessage, FD_READ), 0);
    ASSERT_EQ(closesocket(s), 0);
    SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in to = Loopback(port);
    sendto(sender, "late", 4, 0, Generic(to), sizeof(to));
    EXPECT_TRUE(notes.Quiet(s, FD_READ)) << "nothing is posted for a closed socket";
    EXPECT_EQ(WSAAsyncSelect(s, window, kSocketMessage, FD_READ), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
  });
}

// The poll thread may be waiting on a selected socket when it is closed;
// the port is free all the same the moment closesocket returns.
TEST_F(AsyncSelect, ClosingASelectedSocketFreesItsPortAtOnce) {
  OnWindowThread([](HWND window, Notifications&) {
    for (int round = 0; round < 5; ++round) {
      u_short port = 0;
      SOCKET s = BoundSocket(SOCK_DGRAM, &port);
      ASSERT_EQ(WSAAsyncSelect(s, window, kSocketMessage, FD_READ | FD_WRITE), 0);
      // Time for the poll thread to settle into its wait on the socket.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ASSERT_EQ(closesocket(s), 0);
      SOCKET again = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
      sockaddr_in at = Loopback(port);
      ASSERT_EQ(bind(again, Generic(at), sizeof(at)), 0) << "round " << round;
      closesocket(again);
    }
  });
}

// Data that another thread takes between the poll thread's look at the
// socket and its count of waiting bytes is no end of the stream.
TEST_F(AsyncSelect, DataTakenMeanwhileIsNoClose) {
  OnWindowThread([](HWND window, Notifications& notes) {
    constexpr int kBytes = 3000;
    TcpPair pair = ConnectedPair();
    ASSERT_NE(pair.server, INVALID_SOCKET);
    ASSERT_EQ(WSAAsyncSelect(pair.server, window, kSocketMessage, FD_READ | FD_CLOSE), 0);
    std::atomic<int> received{0};
    std::thread reader([&] {
      char byte;
      while (received.load() < kBytes) {
        if (recv(pair.server, &byte, 1, 0) == 1) received.fetch_add(1);
      }
    });
    for (int i = 0; i < kBytes; ++i) {
      ASSERT_EQ(send(pair.client, "x", 1, 0), 1);
      if (i % 4 == 0) std::this_thread::yield();
    }
    reader.join();
    EXPECT_TRUE(notes.Quiet(pair.server, FD_CLOSE));
    closesocket(pair.client);
    EXPECT_EQ(notes.Wait(pair.server, FD_CLOSE), 0);
    closesocket(pair.server);
    closesocket(pair.listener);
  });
}

}  // namespace
