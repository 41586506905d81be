// Fuzz target of the TCP message framing: a peer connects over loopback and
// sends the input (after its first byte, which sets the size of the pieces
// it is sent in) and closes. The connection must then hold exactly the
// bodies of the whole messages at the input's start, or, when a length
// outside 0..16 MiB comes first, be dropped (the peer stops sending once it
// finds the connection reset); anything else aborts. The peer's blocking
// connect and sends run under a storm of timer signals whose handler was
// installed without SA_RESTART: a signal during a blocking call is no
// failure.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/winsock/winsock.h"
#include "runtime/core/core_api.h"
#include "runtime/core/platform_functions.h"
#include "runtime/network/network_system.h"
#include "tests/support/signal_storm.h"

namespace {

constexpr auto kPatience = std::chrono::seconds(10);
// Dense enough to cut most loopback connects short. Only the peer's calls
// take the storm: through the runtime's side as well, the signals' cost
// slowed the big rings' work by seconds.
constexpr auto kSignalPeriod = std::chrono::microseconds(20);

struct Expected {
  std::vector<unsigned char> bodies;
  bool broken = false;
};

// The reference reading of the stream.
Expected Parse(const uint8_t* data, size_t size) {
  Expected expected;
  size_t at = 0;
  while (size - at >= 4) {
    int32_t length = static_cast<int32_t>(static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
                                          static_cast<uint32_t>(data[at + 2]) << 16 |
                                          static_cast<uint32_t>(data[at + 3]) << 24);
    if (length < 0 || length > kMaxTCPMessageBytes) {
      expected.broken = true;
      break;
    }
    if (size - at - 4 < static_cast<size_t>(length)) break;
    expected.bodies.insert(expected.bodies.end(), data + at + 4, data + at + 4 + length);
    at += 4 + static_cast<size_t>(length);
  }
  return expected;
}

int gListenPort = 0;

bool StartOnce() {
  if (gListenPort != 0) return true;
  LoadPlatformFunctions();
  SetOutputLogFileFlag(0);
  int listener = OpenTCPListenNetWork(0);
  if (listener < 0) return false;
  sockaddr_in address = {};
  int length = sizeof(address);
  getsockname(GetNetWorkHandle(listener)->socket, reinterpret_cast<sockaddr*>(&address), &length);
  gListenPort = ntohs(address.sin_port);
  // Networking stays up until the process ends; its thread-local text
  // conversions are gone by the time exit handlers would run.
  return true;
}

template <typename Call>
auto UnderSignals(Call call) {
  SignalStorm storm(kSignalPeriod);
  return call();
}

template <typename Done>
void PumpUntil(Done done) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) std::abort();
    ProcessNetWorkMessage(1);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || !StartOnce()) return 0;
  size_t piece = data[0] == 0 ? size : data[0];
  ++data;
  --size;
  Expected expected = Parse(data, size);

  SOCKET peer = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(gListenPort));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (UnderSignals([&] { return connect(peer, reinterpret_cast<const sockaddr*>(&to), sizeof(to)); }) != 0) {
    std::abort();
  }
  int handle = -1;
  PumpUntil([&] { return (handle = GetNewAcceptTCPNetWork()) >= 0; });
  for (size_t at = 0; at < size; at += piece) {
    size_t n = size - at < piece ? size - at : piece;
    const int sent =
        UnderSignals([&] { return send(peer, reinterpret_cast<const char*>(data + at), static_cast<int>(n), 0); });
    if (sent != static_cast<int>(n)) {
      // Only a stream the runtime must drop may refuse the rest: once it
      // has reset the connection there is no one to send to.
      const int error = WSAGetLastError();
      if (!expected.broken || (error != WSAECONNRESET && error != WSAECONNABORTED && error != WSAESHUTDOWN)) {
        std::abort();
      }
      break;
    }
    ProcessNetWorkMessage(1);
  }
  closesocket(peer);

  if (expected.broken) {
    PumpUntil([&] { return GetNetWorkHandle(handle) == nullptr; });
    return 0;
  }
  int want = static_cast<int>(expected.bodies.size());
  PumpUntil([&] { return GetNetWorkRecvTCPSize(handle) >= want; });
  std::vector<unsigned char> got(expected.bodies.size() + 1);
  if (GetNetWorkRecvTCPSize(handle) != want) std::abort();
  if (NetWorkRecvTCP(handle, got.data(), static_cast<int>(got.size()), 0) != want) std::abort();
  got.resize(expected.bodies.size());
  if (got != expected.bodies) std::abort();
  // Closed only once the close has come, so that a message left half-way
  // is not waited for.
  PumpUntil([&] { return GetTCPNetWorkState(handle) == kTCPStatePeerClosed; });
  CloseTCPNetWork(handle);
  return 0;
}
