/*
 * Runs the other end of the two-process tests: RunNetworkPeer takes a mode and port, loads the
 * platform functions, runs the UDP, TCP or rude peer, then ends networking and returns the exit
 * code the test collects through WaitPeer. The UDP peer sends frames of records within a window of
 * acknowledgements, and the TCP peer sends the message sizes in order and checks their echo, both
 * through the runtime's own functions. The rude peer uses plain sockets and leaves through _exit,
 * skipping RunNetworkPeer's cleanup. The record and stream builders serve both sides, so test and
 * peer expect the same bytes.
 */
#include "tests/runtime/network/peer_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "runtime/core/core_api.h"
#include "runtime/core/platform_functions.h"
#include "platform/winsock/winsock.h"
#include "runtime/network/network_system.h"

extern char** environ;

namespace {

constexpr auto kPeerPatience = std::chrono::seconds(20);
// The exit code of every failing path, apart from 0 for success and from WaitPeer's -1 for an
// abnormal end.
constexpr int kPeerFailure = 3;

using Clock = std::chrono::steady_clock;

IPV4ADDRESS Loopback() { return IPV4ADDRESS{{127, 0, 0, 1}}; }

// The socket window belongs to this thread and no message pump runs here,
// so its events are served directly.
void Pump() { ProcessNetWorkMessage(1); }

int RunUdpPeer(int port) {
  int s = MakeUDPSocket(-1);
  if (s < 0) return kPeerFailure;
  // Starting at -1 makes frame 0 the first progress; the loop ends once frame kUdpFrames - 1 is
  // acknowledged.
  int acked = -1;
  int frame = 0;
  auto lastProgress = Clock::now();
  while (acked < kUdpFrames - 1) {
    // A new frame goes out only within the window: with acked at 3, frames up to 7 are sent and
    // frame 8 waits.
    if (frame < kUdpFrames && frame - acked <= kUdpWindow) {
      for (int i = 0; i < kUdpPerFrame; ++i) {
        std::vector<unsigned char> record = UdpRecord(kUdpData, frame, i);
        if (NetWorkSendUDP(s, Loopback(), port, record.data(), kUdpRecordSize) != kUdpRecordSize) {
          return kPeerFailure;
        }
      }
      ++frame;
    }
    Pump();
    unsigned char ack[kUdpRecordSize];
    while (CheckNetWorkRecvUDP(s) == 1) {
      int n = NetWorkRecvUDP(s, nullptr, nullptr, ack, kUdpRecordSize, 0);
      if (n != kUdpRecordSize || ack[0] != kUdpAck) continue;
      // The frame number sits low byte first in bytes 1 and 2; late or repeated acknowledgements
      // of lower frames neither move acked nor reset the patience.
      int ackedFrame = ack[1] | ack[2] << 8;
      if (ackedFrame > acked) {
        acked = ackedFrame;
        lastProgress = Clock::now();
      }
    }
    // Patience counts from the last progress, not from the start, so a slow exchange that keeps
    // moving is not cut off.
    if (Clock::now() - lastProgress > kPeerPatience) return kPeerFailure;
    // Sleeps only while the window is full, so sending frames never waits.
    if (frame - acked > kUdpWindow) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return DeleteUDPSocket(s) == 0 ? 0 : kPeerFailure;
}

int RunTcpPeer(int port) {
  int c = ConnectTCPNetWork(Loopback(), port);
  if (c < 0) return kPeerFailure;
  auto start = Clock::now();
  while (GetTCPNetWorkState(c) != kTCPStateOpen) {
    Pump();
    // A negative state means the runtime dropped the connection.
    if (GetTCPNetWorkState(c) < 0 || Clock::now() - start > kPeerPatience) return kPeerFailure;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  std::vector<unsigned char> stream = TcpPeerStream();
  size_t offset = 0;
  // The offset walks through TcpPeerStream, so the messages sent, the empty one included, add up
  // to exactly that stream.
  for (int size : TcpPeerMessageSizes()) {
    if (NetWorkSendTCP(c, stream.data() + offset, size) != 0) return kPeerFailure;
    offset += static_cast<size_t>(size);
    Pump();
  }
  std::vector<unsigned char> echo;
  std::vector<unsigned char> buffer(1 << 16);
  auto lastProgress = Clock::now();
  // The echo may come in any pieces; each read takes up to 64 KiB and appends it.
  while (echo.size() < stream.size()) {
    Pump();
    int got = NetWorkRecvTCP(c, buffer.data(), static_cast<int>(buffer.size()), 0);
    if (got < 0) return kPeerFailure;
    if (got > 0) {
      echo.insert(echo.end(), buffer.begin(), buffer.begin() + got);
      lastProgress = Clock::now();
    } else {
      if (Clock::now() - lastProgress > kPeerPatience) return kPeerFailure;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  if (echo != stream) return kPeerFailure;
  return CloseTCPNetWork(c) == 0 ? 0 : kPeerFailure;
}

// A blocking socket of the socket service connected to the port, or
// INVALID_SOCKET.
SOCKET ConnectPlain(int port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

bool SendAll(SOCKET s, const std::vector<unsigned char>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    int n = send(s, reinterpret_cast<const char*>(bytes.data()) + done, static_cast<int>(bytes.size() - done), 0);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::vector<unsigned char> LengthBytes(int32_t length) {
  uint32_t value = static_cast<uint32_t>(length);
  return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
          static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

int RunRudePeer(int port) {
  // Plain sockets wait without a bound; a test that never answers must not
  // keep this process for ever.
  alarm(static_cast<unsigned>(kPeerPatience.count()));
  WSADATA data = {};
  if (WSAStartup(0x0202, &data) != 0) return kPeerFailure;
  SOCKET kept = ConnectPlain(port);
  SOCKET hostile = ConnectPlain(port);
  if (kept == INVALID_SOCKET || hostile == INVALID_SOCKET) return kPeerFailure;
  std::vector<unsigned char> bad = LengthBytes(kRudeLength);
  // 100 filler bytes follow the negative length.
  bad.insert(bad.end(), 100, 0x55);
  if (!SendAll(hostile, bad)) return kPeerFailure;
  // The test drops the connection: the stream ends or is reset.
  char byte;
  // Only an ended or reset stream passes; any byte read back fails the peer.
  if (recv(hostile, &byte, 1, 0) > 0) return kPeerFailure;
  if (!SendAll(kept, RudePeerStream())) return kPeerFailure;
  // Gone without a word: the system closes both sockets.
  _exit(0);
}

}  // namespace

std::vector<unsigned char> RudePeerStream() {
  std::vector<unsigned char> stream = LengthBytes(kRudeMessageBytes);
  for (int i = 0; i < kRudeMessageBytes; ++i) stream.push_back(static_cast<unsigned char>(i * 13 + (i >> 8)));
  std::vector<unsigned char> half = LengthBytes(kRudeMessageBytes);
  stream.insert(stream.end(), half.begin(), half.end());
  // The second header announces kRudeMessageBytes, but only half of them follow: 2500 bytes.
  stream.insert(stream.end(), kRudeMessageBytes / 2, 0xAA);
  return stream;
}

std::vector<unsigned char> UdpRecord(unsigned char kind, int frame, int index) {
  // Filler is frame * kUdpPerFrame + index cut to a byte: frame 30, index 5 gives 365, stored as
  // 109.
  std::vector<unsigned char> record(kUdpRecordSize, static_cast<unsigned char>(frame * kUdpPerFrame + index));
  record[0] = kind;
  record[1] = static_cast<unsigned char>(frame);
  record[2] = static_cast<unsigned char>(frame >> 8);
  record[3] = static_cast<unsigned char>(index);
  return record;
}

// Includes an empty message and sizes far beyond the peer's 64 KiB read buffer.
std::vector<int> TcpPeerMessageSizes() { return {0, 1, 3, 4, 5, 1000, 65536, 1 << 20, 3 << 20}; }

std::vector<unsigned char> TcpPeerStream() {
  std::vector<unsigned char> stream;
  for (int size : TcpPeerMessageSizes()) {
    // Each byte depends on its index and its message's size, so a misplaced or lost piece changes
    // the comparison.
    for (int i = 0; i < size; ++i) stream.push_back(static_cast<unsigned char>(i * 7 + size + (i >> 9)));
  }
  return stream;
}

pid_t SpawnPeer(const char* mode, int port) {
  std::string portText = std::to_string(port);
  // Starts the same program again.
  char self[] = "/proc/self/exe";
  char* argv[] = {self, const_cast<char*>(kPeerFlag), const_cast<char*>(mode), portText.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

int WaitPeer(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int RunNetworkPeer(int argc, char** argv) {
  // argv begins at the mode, not at the program's name: argv[0] is the mode and argv[1] the port.
  if (argc < 2) return kPeerFailure;
  std::string mode = argv[0];
  int port = std::atoi(argv[1]);
  LoadPlatformFunctions();
  SetOutputLogFileFlag(0);
  int result = kPeerFailure;
  if (mode == "udp") result = RunUdpPeer(port);
  if (mode == "tcp") result = RunTcpPeer(port);
  if (mode == "rude") result = RunRudePeer(port);
  // An unknown mode runs nothing and leaves the result at kPeerFailure.
  TerminateNetWork();
  FreePlatformFunctions();
  return result;
}
