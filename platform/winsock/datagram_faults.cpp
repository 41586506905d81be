// The datagram fault hook: seeded loss, duplication and reordering of the
// datagrams a process sends, for tests of network play over a network that
// loses, repeats and reorders. A held-back datagram waits, per socket, for
// the next datagram that socket sends and goes out right after it.
#include "platform/winsock/datagram_faults.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <random>
#include <unordered_map>
#include <vector>

#include "platform/winsock/bsd_socket.h"

namespace {

constexpr int kPercent = 100;
constexpr size_t kMaxTarget = 28;

struct HeldDatagram {
  std::vector<unsigned char> bytes;
  unsigned char target[kMaxTarget];
  int targetLength;
  int flags;
};

struct DatagramFaults {
  std::atomic<bool> on{false};
  std::mutex lock;
  PlatformDatagramFaults chances;
  std::mt19937 generator;
  std::unordered_map<SOCKET, HeldDatagram> held;
};

DatagramFaults& Faults() {
  static DatagramFaults faults;
  return faults;
}

enum class Fate { kSend, kLose, kDuplicate, kHoldBack };

// One draw decides a datagram's fate: loss first, then duplication, then
// reordering, each over its own share of 0..99.
Fate Draw(DatagramFaults& faults) {
  const int roll = static_cast<int>(faults.generator() % kPercent);
  const PlatformDatagramFaults& c = faults.chances;
  if (roll < c.lossPercent) return Fate::kLose;
  if (roll < c.lossPercent + c.duplicatePercent) return Fate::kDuplicate;
  if (roll < c.lossPercent + c.duplicatePercent + c.reorderPercent) return Fate::kHoldBack;
  return Fate::kSend;
}

int Clamped(int percent) { return percent < 0 ? 0 : (percent > kPercent ? kPercent : percent); }

}  // namespace

void PlatformSetDatagramFaults(const PlatformDatagramFaults& chances) {
  DatagramFaults& faults = Faults();
  std::lock_guard<std::mutex> guard(faults.lock);
  faults.chances = chances;
  faults.chances.lossPercent = Clamped(chances.lossPercent);
  faults.chances.duplicatePercent = Clamped(chances.duplicatePercent);
  faults.chances.reorderPercent = Clamped(chances.reorderPercent);
  faults.generator.seed(chances.seed);
  const bool on = faults.chances.lossPercent + faults.chances.duplicatePercent + faults.chances.reorderPercent > 0;
  // Nothing is left behind when the hook goes off: what was held back is
  // sent to its target from the socket that sent it, if that is still open.
  if (!on) {
    SocketService& service = Sockets();
    std::lock_guard<std::mutex> sockets(service.lock);
    for (const auto& [s, datagram] : faults.held) {
      auto it = service.sockets.find(s);
      if (it == service.sockets.end()) continue;
      int error = 0;
      bsd::Send(it->second->fd, datagram.bytes.data(), datagram.bytes.size(), datagram.flags, datagram.target,
                datagram.targetLength, &error);
    }
    faults.held.clear();
  }
  faults.on.store(on, std::memory_order_release);
}

long SendDatagramThroughFaults(const SocketEntry& entry, const void* data, size_t size, int flags, const void* to,
                               int toLength, int* error) {
  DatagramFaults& faults = Faults();
  if (!faults.on.load(std::memory_order_acquire) || entry.Stream() || to == nullptr || toLength <= 0 ||
      static_cast<size_t>(toLength) > kMaxTarget) {
    return bsd::Send(entry.fd, data, size, flags, to, toLength, error);
  }
  std::lock_guard<std::mutex> guard(faults.lock);
  const Fate fate = Draw(faults);
  long result = static_cast<long>(size);
  switch (fate) {
    case Fate::kLose:
      break;
    case Fate::kDuplicate:
      result = bsd::Send(entry.fd, data, size, flags, to, toLength, error);
      if (result >= 0) bsd::Send(entry.fd, data, size, flags, to, toLength, error);
      break;
    case Fate::kHoldBack: {
      // One datagram waits at a time; a second in a row goes out at once.
      if (faults.held.count(entry.id) != 0) {
        result = bsd::Send(entry.fd, data, size, flags, to, toLength, error);
        break;
      }
      HeldDatagram& held = faults.held[entry.id];
      const auto* bytes = static_cast<const unsigned char*>(data);
      held.bytes.assign(bytes, bytes + size);
      std::memcpy(held.target, to, static_cast<size_t>(toLength));
      held.targetLength = toLength;
      held.flags = flags;
      return result;
    }
    case Fate::kSend:
      result = bsd::Send(entry.fd, data, size, flags, to, toLength, error);
      break;
  }
  auto it = faults.held.find(entry.id);
  if (it != faults.held.end()) {
    int heldError = 0;
    bsd::Send(entry.fd, it->second.bytes.data(), it->second.bytes.size(), it->second.flags, it->second.target,
              it->second.targetLength, &heldError);
    faults.held.erase(it);
  }
  return result;
}

void DropHeldDatagram(SOCKET s) {
  DatagramFaults& faults = Faults();
  if (!faults.on.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> guard(faults.lock);
  faults.held.erase(s);
}
