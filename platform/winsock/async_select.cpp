// WSAAsyncSelect: one poll thread watches every selected socket and posts its
// events to the chosen window.
//
// The platform's rules are kept: each event is posted once and then waits for
// its re-enabling call (FD_READ for recv/recvfrom, FD_ACCEPT for accept,
// FD_WRITE for a send that found the socket full); when that call leaves the
// condition true (data still waiting, another connection queued), the event is
// posted again. FD_CONNECT and FD_CLOSE come once per connection. The state
// the thread acts on is re-read under the lock at the moment it posts, so
// nothing is posted for a socket after closesocket or a new selection.
#include <vector>

#include "platform/user/messages.h"
#include "platform/winsock/bsd_socket.h"
#include "platform/winsock/socket_table.h"

namespace {

constexpr LONG kKnownEvents = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

void Post(SocketEntry& entry, LONG event, int error) {
  PostMessageA(entry.window, entry.message, static_cast<WPARAM>(entry.id),
               WSAMAKESELECTREPLY(static_cast<WORD>(event), static_cast<WORD>(error)));
}

bool Wants(const SocketEntry& entry, LONG event) { return (entry.events & event) != 0; }
bool May(const SocketEntry& entry, LONG event) { return (entry.events & entry.enabled & event) != 0; }

// What the socket must be watched for now; 0 leaves it out of the poll.
unsigned Interest(const SocketEntry& entry) {
  if (entry.window == nullptr || entry.events == 0) return 0;
  if (entry.listening) return May(entry, FD_ACCEPT) ? bsd::kReadable : 0;
  if (entry.Stream()) {
    if (entry.connecting) return bsd::kWritable;
    // An unconnected stream socket reads as hung up; there is nothing to
    // report for it.
    if (!entry.connected) return 0;
    // A hung-up connection stays readable and writable for ever: only data
    // still queued is left to report.
    if (entry.hungUp) return May(entry, FD_READ) && bsd::BytesAvailable(entry.fd) > 0 ? bsd::kReadable : 0;
  }
  unsigned want = 0;
  if (May(entry, FD_READ)) {
    // After the end of the stream only data still queued is worth a
    // notification; the end itself keeps a socket readable for ever.
    if (!entry.Stream() || !entry.endOfStream || bsd::BytesAvailable(entry.fd) > 0) want |= bsd::kReadable;
  }
  if (entry.Stream() && !entry.endOfStream && Wants(entry, FD_CLOSE) && !entry.closePosted) {
    want |= bsd::kPeerClosed;
  }
  if (entry.writeArmed && Wants(entry, FD_WRITE)) want |= bsd::kWritable;
  return want;
}

// Posts what the socket's current readiness calls for. Under the lock.
void Dispatch(SocketEntry& entry) {
  unsigned want = Interest(entry);
  if (want == 0) return;
  bsd::PollItem item = {entry.fd, want, 0};
  bsd::Poll(&item, 1, 0);
  unsigned ready = item.ready;
  if (ready == 0) return;

  if (entry.listening) {
    if (ready & bsd::kReadable) {
      Post(entry, FD_ACCEPT, 0);
      entry.enabled &= ~FD_ACCEPT;
    }
    return;
  }
  if (entry.Stream() && entry.connecting) {
    int error = bsd::TakePendingError(entry.fd);
    entry.connecting = false;
    if (error == 0) {
      entry.connected = true;
      entry.writeArmed = true;
    }
    if (Wants(entry, FD_CONNECT)) Post(entry, FD_CONNECT, error);
    return;
  }
  if (!entry.Stream()) {
    // A datagram socket's error (an unreachable port reported back) is
    // cleared so that it does not keep the poll awake.
    if (ready & bsd::kError) bsd::TakePendingError(entry.fd);
    if ((ready & bsd::kReadable) && May(entry, FD_READ)) {
      Post(entry, FD_READ, 0);
      entry.enabled &= ~FD_READ;
    }
    if ((ready & bsd::kWritable) && entry.writeArmed) {
      Post(entry, FD_WRITE, 0);
      entry.writeArmed = false;
    }
    return;
  }

  int closeError = 0;
  if (ready & bsd::kReadable) {
    if (bsd::BytesAvailable(entry.fd) > 0) {
      if (May(entry, FD_READ)) {
        Post(entry, FD_READ, 0);
        entry.enabled &= ~FD_READ;
      }
    } else if (bsd::AtEndOfStream(entry.fd)) {
      // Readable with nothing to read may also mean that a receive in
      // another thread took the bytes since the poll looked.
      entry.endOfStream = true;
    }
  }
  if (ready & bsd::kPeerClosed) entry.endOfStream = true;
  if (ready & (bsd::kHangUp | bsd::kError)) {
    entry.endOfStream = true;
    entry.hungUp = true;
    closeError = bsd::TakePendingError(entry.fd);
  }
  if ((ready & bsd::kWritable) && entry.writeArmed && !entry.hungUp) {
    Post(entry, FD_WRITE, 0);
    entry.writeArmed = false;
  }
  if (entry.endOfStream && Wants(entry, FD_CLOSE) && !entry.closePosted) {
    Post(entry, FD_CLOSE, closeError);
    entry.closePosted = true;
  }
}

void PollerMain(SocketService* service) {
  std::vector<std::shared_ptr<SocketEntry>> watched;
  std::vector<bsd::PollItem> items;
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(service->lock);
      if (service->stopPoller) break;
      watched.clear();
      items.clear();
      for (auto& [id, entry] : service->sockets) {
        unsigned want = Interest(*entry);
        if (want == 0) continue;
        watched.push_back(entry);
        items.push_back({entry->fd, want, 0});
      }
      items.push_back({service->waker, bsd::kReadable, 0});
    }
    bsd::Poll(items.data(), items.size(), -1);
    if (items.back().ready != 0) bsd::DrainWaker(service->waker);
    {
      std::lock_guard<std::mutex> guard(service->lock);
      if (service->stopPoller) break;
      for (size_t i = 0; i < watched.size(); ++i) {
        if (items[i].ready == 0) continue;
        auto it = service->sockets.find(watched[i]->id);
        if (it != service->sockets.end() && it->second == watched[i]) Dispatch(*watched[i]);
      }
    }
  }
  watched.clear();
}

}  // namespace

void WakeSocketPoller(SocketService& service) {
  if (service.waker < 0) {
    service.waker = bsd::OpenWaker();
    if (service.waker < 0) return;
  }
  if (!service.poller.joinable()) {
    service.stopPoller = false;
    service.poller = std::thread(PollerMain, &service);
  }
  bsd::Wake(service.waker);
}

void StopSocketPoller(SocketService& service, std::unique_lock<std::mutex>& held) {
  if (service.poller.joinable()) {
    service.stopPoller = true;
    bsd::Wake(service.waker);
    std::thread poller = std::move(service.poller);
    held.unlock();
    poller.join();
    held.lock();
  }
  if (service.waker >= 0) {
    bsd::CloseWaker(service.waker);
    service.waker = -1;
  }
}

void ReenableRead(SocketService& service, SocketEntry& entry) {
  if (!Wants(entry, FD_READ) || (entry.enabled & FD_READ)) return;
  entry.enabled |= FD_READ;
  WakeSocketPoller(service);
}

void ReenableAccept(SocketService& service, SocketEntry& entry) {
  if (!Wants(entry, FD_ACCEPT) || (entry.enabled & FD_ACCEPT)) return;
  entry.enabled |= FD_ACCEPT;
  WakeSocketPoller(service);
}

void ArmWrite(SocketService& service, SocketEntry& entry) {
  entry.writeArmed = true;
  if (Wants(entry, FD_WRITE)) WakeSocketPoller(service);
}

void NoteConnected(SocketService& service, SocketEntry& entry) {
  entry.connected = true;
  entry.writeArmed = true;
  if (entry.events != 0) WakeSocketPoller(service);
}

int WSAAsyncSelect(SOCKET s, HWND window, UINT message, LONG events) {
  if (SocketFaultDue("WSAAsyncSelect")) return SOCKET_ERROR;
  SocketService& service = Sockets();
  std::lock_guard<std::mutex> guard(service.lock);
  if (service.startups == 0) return SocketFail(WSANOTINITIALISED);
  auto it = service.sockets.find(s);
  if (it == service.sockets.end()) return SocketFail(WSAENOTSOCK);
  SocketEntry& entry = *it->second;
  events &= kKnownEvents;
  if (events != 0 && !IsWindow(window)) return SocketFail(WSAEINVAL);
  // The socket stays non-blocking even when the selection is cancelled.
  int error = 0;
  if (!entry.nonBlocking) {
    if (bsd::SetNonBlocking(entry.fd, &error) < 0) return SocketFail(error);
    entry.nonBlocking = true;
  }
  entry.window = events != 0 ? window : nullptr;
  entry.message = message;
  entry.events = events;
  entry.enabled = events;
  entry.closePosted = false;
  // A socket that can already send gets its FD_WRITE at once.
  entry.writeArmed = !entry.Stream() || entry.connected;
  WakeSocketPoller(service);
  return 0;
}
