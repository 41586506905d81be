// Blocking socket calls under a storm of timer signals whose handler was
// installed without SA_RESTART. Each call runs on a thread of its own that
// takes the signals; the test sees the call blocked in the system and
// signals coming on, which surely cut the call short, and only then gives it
// what it waits for. The call must end as though no signal had come.
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/winsock/socket_support.h"
#include "tests/support/signal_storm.h"

namespace {

constexpr auto kStormPeriod = std::chrono::microseconds(100);
// Signals the blocked call must live through before it is released.
constexpr long kSignalsWhileBlocked = 5;
constexpr auto kPatience = std::chrono::seconds(60);

// The number of the system call the thread is asleep in, or -1 when it runs
// or is asleep outside one.
long AsleepIn(pid_t thread) {
  std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
  std::string first;
  if (!(in >> first) || first == "running") return -1;
  return std::stol(first);
}

// One blocking call on a thread of its own, under a signal storm at that
// thread from before the call until it returns. `unblock` ends a call that
// is still waiting when the test gives up on it (a closesocket).
class StormedCall {
 public:
  StormedCall(std::function<long()> call, std::function<void()> unblock)
      : call_(std::move(call)), unblock_(std::move(unblock)), thread_([this] { Run(); }) {}
  ~StormedCall() {
    if (!done_.load()) unblock_();
    Join();
  }
  StormedCall(const StormedCall&) = delete;
  StormedCall& operator=(const StormedCall&) = delete;

  // Waits until the call is asleep in one of `calls` (system call numbers)
  // and kSignalsWhileBlocked signals have come since. False when it ended
  // first, as a call that a signal failed does, or the storm never ran.
  bool BlockedThroughSignals(std::initializer_list<long> calls) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    auto waiting = [&] { return !done_.load() && std::chrono::steady_clock::now() < deadline; };
    while (waiting() && storm_.load() == kStormUnknown) std::this_thread::yield();
    if (storm_.load() != kStormRunning) return false;
    auto asleepInCall = [&] {
      const long current = AsleepIn(thread_id_.load());
      for (long call : calls) {
        if (current == call) return true;
      }
      return false;
    };
    while (waiting() && !asleepInCall()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const long start = SignalStorm::Handled();
    while (waiting() && SignalStorm::Handled() < start + kSignalsWhileBlocked) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return waiting();
  }

  long Result() {
    Join();
    return result_;
  }
  int Error() {
    Join();
    return error_;
  }

 private:
  static constexpr int kStormUnknown = 0, kStormRunning = 1, kStormMissing = 2;

  void Run() {
    thread_id_.store(gettid());
    {
      SignalStorm storm(kStormPeriod);
      storm_.store(storm.Running() ? kStormRunning : kStormMissing);
      result_ = call_();
      error_ = WSAGetLastError();
    }
    done_.store(true);
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  std::function<long()> call_;
  std::function<void()> unblock_;
  std::atomic<pid_t> thread_id_{0};
  std::atomic<int> storm_{kStormUnknown};
  std::atomic<bool> done_{false};
  long result_ = 0;
  int error_ = 0;
  std::thread thread_;  // last: it starts once everything above is set
};

using InterruptedCall = WinsockTest;

// A loopback listener with no room left in its queue (no backlog, one
// connection made): it drops the next connection's first request, whose
// connect then waits in the system until a retry finds room or the listener
// closes. INVALID_SOCKET when it cannot be set up.
SOCKET FullListener(sockaddr_in* address) {
  u_short port = 0;
  SOCKET listener = BoundSocket(SOCK_STREAM, &port);
  if (listener == INVALID_SOCKET || listen(listener, 0) != 0) return INVALID_SOCKET;
  *address = Loopback(port);
  SOCKET first = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (connect(first, Generic(*address), sizeof(*address)) != 0) return INVALID_SOCKET;
  return listener;
}

TEST_F(InterruptedCall, AcceptWaitsOnForItsConnection) {
  u_short port = 0;
  SOCKET listener = BoundSocket(SOCK_STREAM, &port);
  ASSERT_EQ(listen(listener, 4), 0);
  sockaddr_in peer = {};
  int peerLength = sizeof(peer);
  StormedCall accepting([&] { return static_cast<long>(accept(listener, Generic(peer), &peerLength)); },
                        [&] { closesocket(listener); });
  EXPECT_TRUE(accepting.BlockedThroughSignals({SYS_accept4}));

  SOCKET client = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to = Loopback(port);
  ASSERT_EQ(connect(client, Generic(to), sizeof(to)), 0);
  ASSERT_NE(static_cast<SOCKET>(accepting.Result()), INVALID_SOCKET) << accepting.Error();
  sockaddr_in local = {};
  int localLength = sizeof(local);
  ASSERT_EQ(getsockname(client, Generic(local), &localLength), 0);
  EXPECT_EQ(peer.sin_port, local.sin_port);
}

TEST_F(InterruptedCall, ConnectWaitsOnUntilTheConnectionIsMade) {
  sockaddr_in to = {};
  SOCKET listener = FullListener(&to);
  ASSERT_NE(listener, INVALID_SOCKET);
  SOCKET second = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  StormedCall connecting([&] { return static_cast<long>(connect(second, Generic(to), sizeof(to))); },
                         [&] { closesocket(second); });
  // Once a signal has cut the connect short, it waits for the connection
  // to be made in a poll.
  EXPECT_TRUE(connecting.BlockedThroughSignals({SYS_connect, SYS_poll, SYS_ppoll}));

  SOCKET firstServer = accept(listener, nullptr, nullptr);
  ASSERT_NE(firstServer, INVALID_SOCKET);
  ASSERT_EQ(connecting.Result(), 0) << connecting.Error();
  SOCKET secondServer = accept(listener, nullptr, nullptr);
  ASSERT_NE(secondServer, INVALID_SOCKET);
  ASSERT_EQ(send(second, "up", 2, 0), 2);
  char got[2] = {};
  ASSERT_EQ(recv(secondServer, got, 2, MSG_PEEK), 2);
  EXPECT_EQ(std::string(got, 2), "up");
}

TEST_F(InterruptedCall, ConnectToAPortThatRefusesFailsWithTheRefusal) {
  // The refusal of a connect that a signal cut short still reaches the
  // caller, read from the socket when the attempt ends.
  sockaddr_in to = {};
  SOCKET listener = FullListener(&to);
  ASSERT_NE(listener, INVALID_SOCKET);
  SOCKET second = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  StormedCall connecting([&] { return static_cast<long>(connect(second, Generic(to), sizeof(to))); },
                         [&] { closesocket(second); });
  EXPECT_TRUE(connecting.BlockedThroughSignals({SYS_connect, SYS_poll, SYS_ppoll}));
  ASSERT_EQ(closesocket(listener), 0);
  EXPECT_EQ(connecting.Result(), SOCKET_ERROR);
  EXPECT_EQ(connecting.Error(), WSAECONNREFUSED);
}

TEST_F(InterruptedCall, ReceiveWaitsOnForBytesAndDatagrams) {
  TcpPair p = ConnectedPair();
  ASSERT_NE(p.server, INVALID_SOCKET);
  char buffer[16] = {};
  StormedCall receiving([&] { return static_cast<long>(recv(p.server, buffer, sizeof(buffer), 0)); },
                        [&] { closesocket(p.server); });
  EXPECT_TRUE(receiving.BlockedThroughSignals({SYS_recvmsg}));
  ASSERT_EQ(send(p.client, "hello", 5, 0), 5);
  ASSERT_EQ(receiving.Result(), 5) << receiving.Error();
  EXPECT_EQ(std::string(buffer, 5), "hello");

  // A datagram's sender comes through whole after the interruptions.
  u_short port = 0;
  SOCKET receiver = BoundSocket(SOCK_DGRAM, &port);
  u_short senderPort = 0;
  SOCKET sender = BoundSocket(SOCK_DGRAM, &senderPort);
  sockaddr_in from = {};
  int fromLength = sizeof(from);
  StormedCall receivingFrom(
      [&] { return static_cast<long>(recvfrom(receiver, buffer, sizeof(buffer), 0, Generic(from), &fromLength)); },
      [&] { closesocket(receiver); });
  EXPECT_TRUE(receivingFrom.BlockedThroughSignals({SYS_recvmsg}));
  sockaddr_in to = Loopback(port);
  ASSERT_EQ(sendto(sender, "dgram", 5, 0, Generic(to), sizeof(to)), 5);
  ASSERT_EQ(receivingFrom.Result(), 5) << receivingFrom.Error();
  EXPECT_EQ(std::string(buffer, 5), "dgram");
  EXPECT_EQ(fromLength, static_cast<int>(sizeof(from)));
  EXPECT_EQ(ntohs(from.sin_port), senderPort);
  EXPECT_EQ(from.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
}

TEST_F(InterruptedCall, BlockingSendTakesEveryByte) {
  // Far more than the connection's buffers hold, so that the send waits
  // for the reader; a signal then comes either before any byte of a part
  // went out or after some did.
  constexpr size_t kBytes = 32u << 20;
  std::vector<char> data(kBytes);
  for (size_t i = 0; i < kBytes; ++i) data[i] = static_cast<char>(i * 7 + i / 4099);
  TcpPair p = ConnectedPair();
  ASSERT_NE(p.server, INVALID_SOCKET);
  StormedCall sending(
      [&] {
        long sent = send(p.client, data.data(), static_cast<int>(kBytes), 0);
        // The reader stops at the end, however much came.
        shutdown(p.client, SD_SEND);
        return sent;
      },
      [&] { closesocket(p.client); });
  EXPECT_TRUE(sending.BlockedThroughSignals({SYS_sendto}));

  // One byte of room more than was sent, to see that no more came.
  std::vector<char> got(kBytes + 1);
  size_t total = 0;
  for (int n = 1; n > 0; total += static_cast<size_t>(n)) {
    n = recv(p.server, got.data() + total, static_cast<int>(got.size() - total), 0);
    ASSERT_GE(n, 0) << WSAGetLastError();
  }
  EXPECT_EQ(sending.Result(), static_cast<long>(kBytes)) << sending.Error();
  ASSERT_EQ(total, kBytes);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
}

}  // namespace
