// Fuzz target of the TCP message framing: a peer connects over loopback and
// sends a long first message, then the input (after its first byte, which
// sets the size of the pieces it is sent in), and closes. The connection
// must then hold exactly the bodies of the whole messages, or, when a length
// outside 0..16 MiB comes, be dropped (the peer stops sending once it finds
// the connection reset); anything else aborts.
//
// The peer runs on a thread of its own, its blocking connect and sends under
// a storm of timer signals whose handler was installed without SA_RESTART: a
// signal during a blocking call is no failure. Small socket buffers on both
// ends and the long first message make its sends wait for the runtime to
// read, so that the signals find them blocked; without that, loopback takes
// a send this small at once and no signal ever reaches one.
#include <algorithm>
#include <atomic>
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
// What each end asks for; the system keeps a few kilobytes at the least.
constexpr int kSocketBufferBytes = 4096;
// Many times what both ends' buffers hold together, so that its send waits
// for the runtime's reads over and over.
constexpr size_t kLeadBodyBytes = 64 * 1024;
constexpr size_t kHeaderBytes = 4;

struct Expected {
  std::vector<unsigned char> bodies;
  bool broken = false;
};

// The reference reading of the stream.
Expected Parse(const std::vector<uint8_t>& stream) {
  Expected expected;
  const uint8_t* data = stream.data();
  const size_t size = stream.size();
  size_t at = 0;
  while (size - at >= kHeaderBytes) {
    int32_t length = static_cast<int32_t>(static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
                                          static_cast<uint32_t>(data[at + 2]) << 16 |
                                          static_cast<uint32_t>(data[at + 3]) << 24);
    if (length < 0 || length > kMaxTCPMessageBytes) {
      expected.broken = true;
      break;
    }
    if (size - at - kHeaderBytes < static_cast<size_t>(length)) break;
    expected.bodies.insert(expected.bodies.end(), data + at + kHeaderBytes, data + at + kHeaderBytes + length);
    at += kHeaderBytes + static_cast<size_t>(length);
  }
  return expected;
}

// The long first message, then the input.
std::vector<uint8_t> Stream(const uint8_t* data, size_t size) {
  std::vector<uint8_t> stream(kHeaderBytes + kLeadBodyBytes);
  for (size_t i = 0; i < kHeaderBytes; ++i) stream[i] = static_cast<uint8_t>(kLeadBodyBytes >> (8 * i));
  // Not periodic in any power of two, so that a piece sent twice or left out
  // changes what arrives.
  for (size_t i = 0; i < kLeadBodyBytes; ++i) stream[kHeaderBytes + i] = static_cast<uint8_t>(i * 7 + i / 251);
  stream.insert(stream.end(), data, data + size);
  return stream;
}

SOCKET gListener = INVALID_SOCKET;
int gListenPort = 0;

bool StartOnce() {
  if (gListenPort != 0) return true;
  LoadPlatformFunctions();
  SetOutputLogFileFlag(0);
  int listener = OpenTCPListenNetWork(0);
  if (listener < 0) return false;
  gListener = GetNetWorkHandle(listener)->socket;
  // The runtime's end of each connection takes the listener's buffers.
  if (PlatformSetSocketBuffersForTest(gListener, kSocketBufferBytes, kSocketBufferBytes) != 0) return false;
  sockaddr_in address = {};
  int length = sizeof(address);
  getsockname(gListener, reinterpret_cast<sockaddr*>(&address), &length);
  gListenPort = ntohs(address.sin_port);
  // Networking stays up until the process ends; its thread-local text
  // conversions are gone by the time exit handlers would run.
  return true;
}

// What the peer's thread saw.
struct PeerRun {
  bool stormRan = false;
  bool connected = false;
  bool allSent = false;
  int sendError = 0;  // of the send that took fewer bytes than it was given
};

// Connects, sends the lead message in one call and the rest in pieces, and
// closes, all under the storm (the calling thread's).
void RunPeer(const std::vector<uint8_t>& stream, size_t piece, PeerRun* run) {
  SignalStorm storm(kSignalPeriod);
  run->stormRan = storm.Running();
  if (!run->stormRan) return;
  SOCKET peer = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (PlatformSetSocketBuffersForTest(peer, kSocketBufferBytes, kSocketBufferBytes) != 0) {
    closesocket(peer);
    return;
  }
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(gListenPort));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  run->connected = connect(peer, reinterpret_cast<const sockaddr*>(&to), sizeof(to)) == 0;
  size_t at = 0;
  while (run->connected && at < stream.size()) {
    const size_t n = at == 0 ? kHeaderBytes + kLeadBodyBytes : std::min(piece, stream.size() - at);
    const int sent = send(peer, reinterpret_cast<const char*>(stream.data() + at), static_cast<int>(n), 0);
    if (sent != static_cast<int>(n)) {
      run->sendError = WSAGetLastError();
      break;
    }
    at += n;
  }
  run->allSent = run->connected && at == stream.size();
  closesocket(peer);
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
  if (size == 0) return 0;
  // A listener that cannot be set up would let every input pass unseen.
  if (!StartOnce()) std::abort();
  const size_t piece = data[0] == 0 ? size : data[0];
  const std::vector<uint8_t> stream = Stream(data + 1, size - 1);
  const Expected expected = Parse(stream);

  PeerRun run;
  std::atomic<bool> peerDone{false};
  std::thread peer([&] {
    RunPeer(stream, piece, &run);
    peerDone.store(true);
  });
  // The runtime reads while the peer sends: the peer's sends wait for it.
  int handle = -1;
  PumpUntil([&] {
    if (handle < 0) handle = GetNewAcceptTCPNetWork();
    return peerDone.load();
  });
  peer.join();
  if (!run.stormRan || !run.connected) std::abort();
  if (!run.allSent) {
    // Only a stream the runtime must drop may refuse the rest: once it has
    // reset the connection there is no one to send to.
    const int error = run.sendError;
    if (!expected.broken || (error != WSAECONNRESET && error != WSAECONNABORTED && error != WSAESHUTDOWN)) {
      std::abort();
    }
  }
  // The lead message alone needs the connection accepted before it is sent.
  if (handle < 0) std::abort();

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
