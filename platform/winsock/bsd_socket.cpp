/*
 * Carries the platform's socket calls over to POSIX descriptors. Addresses are converted between
 * the platform's byte layout and native sockaddr structures, and errno and getaddrinfo codes are
 * mapped to WSA codes. Most calls return -1 and store the WSA code through *error, while ToNative,
 * TakePendingError, Resolve and ReverseLookup return the code itself. Blocking calls repeat after
 * EINTR. Poll and the eventfd-based waker let a thread sleep on many descriptors and be woken on
 * demand.
 */
#include "platform/winsock/bsd_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/winsock/wsa_errors.h"

// A signal whose handler was installed without SA_RESTART cuts a blocking
// socket call short with EINTR (a blocking send, once part of its bytes went
// out, with a short count). The platform knows no such outcome, so each call
// here repeats, or finishes, what a signal interrupted.

namespace bsd {
namespace {

// The platform's address layouts, by byte offset: family (2 bytes, host
// order), port (2 bytes, network order), then for family 2 the 4-byte
// address, for family 23 the flow label (4), the 16-byte address and the
// scope id (4).
constexpr int kPlatformInet = 2;
constexpr int kPlatformInet6 = 23;
// 2 family bytes, 2 port bytes and 4 address bytes, then eight zero bytes.
constexpr int kPlatformInetSize = 16;
// 2 + 2 + 4 flow label + 16 address + 4 scope id.
constexpr int kPlatformInet6Size = 28;
// The older sockaddr_in6 without the scope id is still accepted as input.
constexpr int kPlatformInet6MinSize = 24;

// Any errno not listed becomes WSAEINVAL. EPIPE is reported as a reset connection, and EBADF as a
// non-socket.
int WsaFromErrno(int e) {
  switch (e) {
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN:
    case EINPROGRESS: return WSAEWOULDBLOCK;  // a non-blocking connect under way
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ENAMETOOLONG: return WSAENAMETOOLONG;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
  }
}

// Reads errno, so it must follow the failing system call before anything else can change errno.
int Fail(int* error) {
  *error = WsaFromErrno(errno);
  return -1;
}

// 0 maps to AF_UNSPEC, which Resolve uses for any family; OpenSocket refuses it because its check
// treats AF_UNSPEC (0) as a failure.
int NativeFamily(int platformFamily) {
  switch (platformFamily) {
    case 0: return AF_UNSPEC;
    case kPlatformInet: return AF_INET;
    case kPlatformInet6: return AF_INET6;
    default: return -1;
  }
}

// memcpy avoids an unaligned read; the value stays in host order, which is the order of the family
// field.
uint16_t ReadU16(const unsigned char* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Platform layout -> native sockaddr. 0, or a WSA error.
int ToNative(const void* address, int length, sockaddr_storage* out, socklen_t* outLength) {
  if (address == nullptr || length < 2) return WSAEFAULT;
  const auto* p = static_cast<const unsigned char*>(address);
  std::memset(out, 0, sizeof(*out));
  switch (ReadU16(p)) {
    case kPlatformInet: {
      if (length < kPlatformInetSize) return WSAEFAULT;
      auto* in = reinterpret_cast<sockaddr_in*>(out);
      in->sin_family = AF_INET;
      std::memcpy(&in->sin_port, p + 2, 2);
      std::memcpy(&in->sin_addr, p + 4, 4);
      *outLength = sizeof(sockaddr_in);
      return 0;
    }
    case kPlatformInet6: {
      if (length < kPlatformInet6MinSize) return WSAEFAULT;
      auto* in6 = reinterpret_cast<sockaddr_in6*>(out);
      in6->sin6_family = AF_INET6;
      std::memcpy(&in6->sin6_port, p + 2, 2);
      std::memcpy(&in6->sin6_flowinfo, p + 4, 4);
      std::memcpy(&in6->sin6_addr, p + 8, 16);
      if (length >= kPlatformInet6Size) std::memcpy(&in6->sin6_scope_id, p + 24, 4);
      *outLength = sizeof(sockaddr_in6);
      return 0;
    }
    default:
      return WSAEAFNOSUPPORT;
  }
}

int PlatformSize(int nativeFamily) {
  // Any family other than AF_INET6 is sized as IPv4.
  return nativeFamily == AF_INET6 ? kPlatformInet6Size : kPlatformInetSize;
}

// Native sockaddr -> platform layout into a buffer of *length bytes, which
// must hold the whole record; *length becomes the record's size.
int FromNative(const sockaddr_storage& in, void* address, int* length) {
  int size = PlatformSize(in.ss_family);
  if (*length < size) return WSAEFAULT;
  auto* p = static_cast<unsigned char*>(address);
  std::memset(p, 0, size);
  if (in.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(in);
    uint16_t family = kPlatformInet6;
    std::memcpy(p, &family, 2);
    std::memcpy(p + 2, &in6.sin6_port, 2);
    std::memcpy(p + 4, &in6.sin6_flowinfo, 4);
    std::memcpy(p + 8, &in6.sin6_addr, 16);
    std::memcpy(p + 24, &in6.sin6_scope_id, 4);
  } else {
    const auto& in4 = reinterpret_cast<const sockaddr_in&>(in);
    uint16_t family = kPlatformInet;
    std::memcpy(p, &family, 2);
    std::memcpy(p + 2, &in4.sin_port, 2);
    std::memcpy(p + 4, &in4.sin_addr, 4);
  }
  *length = size;
  return 0;
}

// The caller's address buffer must be able to take an address of the
// socket's family before anything is received into it.
bool AddressBufferFits(int family, const int* length) {
  // A null length always fails. Any family other than the platform's IPv6 needs 16 bytes.
  return length != nullptr && *length >= (family == kPlatformInet6 ? kPlatformInet6Size : kPlatformInetSize);
}

// Only the three platform bits are accepted; any other bit fails with WSAEOPNOTSUPP instead of
// being ignored.
int NativeFlags(int flags, int* error) {
  constexpr int kOob = 0x1, kPeek = 0x2, kDontRoute = 0x4;
  if ((flags & ~(kOob | kPeek | kDontRoute)) != 0) {
    *error = WSAEOPNOTSUPP;
    return -1;
  }
  int native = 0;
  if (flags & kOob) native |= MSG_OOB;
  if (flags & kPeek) native |= MSG_PEEK;
  if (flags & kDontRoute) native |= MSG_DONTROUTE;
  return native;
}

// A failed fcntl counts as non-blocking, so Send then returns its first count without trying to
// finish.
bool IsBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) == 0;
}

// EAI_SYSTEM carries its cause in errno; any code not listed becomes WSANO_RECOVERY.
int WsaFromAddrInfoError(int e) {
  switch (e) {
    case EAI_AGAIN: return WSATRY_AGAIN;
    case EAI_BADFLAGS: return WSAEINVAL;
    case EAI_FAIL: return WSANO_RECOVERY;
    case EAI_FAMILY: return WSAEAFNOSUPPORT;
    case EAI_MEMORY: return WSA_NOT_ENOUGH_MEMORY;
    case EAI_NONAME: return WSAHOST_NOT_FOUND;
    case EAI_SERVICE: return WSATYPE_NOT_FOUND;
    case EAI_SOCKTYPE: return WSAESOCKTNOSUPPORT;
#ifdef EAI_NODATA
    case EAI_NODATA: return WSANO_DATA;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return WSANO_DATA;
#endif
    case EAI_SYSTEM: return WsaFromErrno(errno);
    default: return WSANO_RECOVERY;
  }
}

}  // namespace

// Only stream and datagram types are accepted, and the protocol is passed through unchanged.
// SOCK_CLOEXEC keeps the descriptor from passing to programs started through exec.
int OpenSocket(int family, int type, int protocol, int* error) {
  int nativeFamily = NativeFamily(family);
  if (nativeFamily <= 0) {
    *error = WSAEAFNOSUPPORT;
    return -1;
  }
  if (type != SOCK_STREAM && type != SOCK_DGRAM) {
    *error = WSAESOCKTNOSUPPORT;
    return -1;
  }
  int fd = ::socket(nativeFamily, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) return Fail(error);
  if (nativeFamily == AF_INET6) {
    // IPv6 sockets carry IPv6 only, as on the platform, so an IPv4 socket
    // can share their port.
    int on = 1;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
  }
  return fd;
}

void CloseSocket(int fd) { ::close(fd); }

// Ending both directions makes calls blocked in reads or writes on the socket return, without
// closing the descriptor.
void WakeBlockedCalls(int fd) { ::shutdown(fd, SHUT_RDWR); }

int SetNonBlocking(int fd, int* error) {
  int flags = ::fcntl(fd, F_GETFL);
  // Keeps the other file status flags and adds only O_NONBLOCK.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return Fail(error);
  return 0;
}

int AllowAddressReuse(int fd, int* error) {
  int on = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) < 0) return Fail(error);
  return 0;
}

int SetBufferSizes(int fd, int sendBytes, int receiveBytes, int* error) {
  if (::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBytes, sizeof(sendBytes)) < 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof(receiveBytes)) < 0) {
    return Fail(error);
  }
  return 0;
}

int Bind(int fd, const void* address, int length, int* error) {
  sockaddr_storage native;
  socklen_t nativeLength = 0;
  if (int e = ToNative(address, length, &native, &nativeLength); e != 0) {
    *error = e;
    return -1;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&native), nativeLength) < 0) return Fail(error);
  return 0;
}

int Listen(int fd, int backlog, int* error) {
  if (::listen(fd, backlog) < 0) return Fail(error);
  return 0;
}

int Accept(int fd, int family, void* address, int* length, int* error) {
  // The buffer is checked before accept4, so a too-small buffer fails without taking a connection
  // from the queue.
  if (address != nullptr && !AddressBufferFits(family, length)) {
    *error = WSAEFAULT;
    return -1;
  }
  sockaddr_storage peer;
  socklen_t peerLength;
  int client;
  do {
    // accept4 overwrites the length, so it is reset before every retry.
    peerLength = sizeof(peer);
    client = ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
  } while (client < 0 && errno == EINTR);
  if (client < 0) return Fail(error);
  // The fit check above guarantees that FromNative has room here.
  if (address != nullptr) FromNative(peer, address, length);
  return client;
}

int Connect(int fd, const void* address, int length, int* error) {
  sockaddr_storage native;
  socklen_t nativeLength = 0;
  if (int e = ToNative(address, length, &native, &nativeLength); e != 0) {
    *error = e;
    return -1;
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&native), nativeLength) == 0) return 0;
  if (errno != EINTR) return Fail(error);
  // The system goes on connecting after the signal; calling connect again
  // would only be told that it is under way. The connect has ended when
  // the socket turns writable, and its pending error is the verdict.
  PollItem item = {fd, kWritable, 0};
  // Poll repeats after its own EINTR, so this waits until the connect ends one way or the other.
  Poll(&item, 1, -1);
  if (int e = TakePendingError(fd); e != 0) {
    *error = e;
    return -1;
  }
  return 0;
}

long Send(int fd, const void* data, size_t size, int flags, const void* to, int toLength, int* error) {
  // An unsupported flag fails here, before any byte is sent.
  int native = NativeFlags(flags, error);
  if (native < 0) return -1;
  // A peer that has gone must not raise SIGPIPE: the platform reports it as
  // an error of the call.
  native |= MSG_NOSIGNAL;
  sockaddr_storage target;
  socklen_t targetLength = 0;
  if (to != nullptr) {
    if (int e = ToNative(to, toLength, &target, &targetLength); e != 0) {
      *error = e;
      return -1;
    }
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  auto sendPart = [&](size_t from) {
    ssize_t n;
    do {
      n = to != nullptr
              ? ::sendto(fd, bytes + from, size - from, native, reinterpret_cast<sockaddr*>(&target), targetLength)
              : ::send(fd, bytes + from, size - from, native);
    } while (n < 0 && errno == EINTR);
    return n;
  };
  ssize_t sent = sendPart(0);
  if (sent < 0) return Fail(error);
  // Only a stream sends part of its bytes, and a blocking one only when a
  // signal (or a failure) came after the first went out. A blocking send
  // on the platform takes every byte, so the rest follows; a failure on the
  // way shows in the count, and the next send reports it.
  size_t total = static_cast<size_t>(sent);
  // For example, a blocking 1000-byte send cut off after 400 bytes sends the remaining 600 from
  // offset 400. If a later part returns 0 or fails, the count sent so far is returned.
  if (total > 0 && total < size && IsBlocking(fd)) {
    while (total < size) {
      ssize_t more = sendPart(total);
      if (more <= 0) break;
      total += static_cast<size_t>(more);
    }
  }
  return static_cast<long>(total);
}

// recvmsg is used so that msg_flags can report MSG_TRUNC. A 1500-byte datagram read into 512 bytes
// fills the buffer and the sender's address, yet returns -1 with WSAEMSGSIZE.
long Receive(int fd, int family, bool datagram, void* buffer, size_t size, int flags, void* from, int* fromLength,
             int* error) {
  int native = NativeFlags(flags, error);
  if (native < 0) return -1;
  if (from != nullptr && !AddressBufferFits(family, fromLength)) {
    *error = WSAEFAULT;
    return -1;
  }
  sockaddr_storage peer;
  std::memset(&peer, 0, sizeof(peer));
  iovec part = {buffer, size};
  msghdr message = {};
  message.msg_name = &peer;
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  ssize_t got;
  do {
    // recvmsg overwrites the name length, so it is reset before every retry.
    message.msg_namelen = sizeof(peer);
    got = ::recvmsg(fd, &message, native);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return Fail(error);
  // When the system gives no address, the caller's buffer and *fromLength are left as they were.
  if (from != nullptr && message.msg_namelen > 0) FromNative(peer, from, fromLength);
  if (datagram && (message.msg_flags & MSG_TRUNC) != 0) {
    *error = WSAEMSGSIZE;
    return -1;
  }
  return static_cast<long>(got);
}

int Shutdown(int fd, int how, int* error) {
  // The platform's how is an index: 0 for reads, 1 for writes, 2 for both.
  static constexpr int kHow[] = {SHUT_RD, SHUT_WR, SHUT_RDWR};
  if (how < 0 || how > 2) {
    *error = WSAEINVAL;
    return -1;
  }
  if (::shutdown(fd, kHow[how]) < 0) return Fail(error);
  return 0;
}

int LocalAddress(int fd, int family, void* address, int* length, int* error) {
  // Unlike Accept and Receive, a null address here is an error.
  if (address == nullptr || !AddressBufferFits(family, length)) {
    *error = WSAEFAULT;
    return -1;
  }
  sockaddr_storage local;
  socklen_t localLength = sizeof(local);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) < 0) return Fail(error);
  FromNative(local, address, length);
  return 0;
}

// Reading SO_ERROR also clears it, so a second call returns 0 until a new error arrives.
int TakePendingError(int fd) {
  int e = 0;
  socklen_t length = sizeof(e);
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &length) < 0) return WsaFromErrno(errno);
  return e == 0 ? 0 : WsaFromErrno(e);
}

// A failed query reads as nothing queued.
long BytesAvailable(int fd) {
  int count = 0;
  if (::ioctl(fd, FIONREAD, &count) < 0) return 0;
  return count;
}

// Peeks without waiting, so no data is consumed. 0 means the peer ended the stream in order; a
// waiting byte or EAGAIN both give false.
bool AtEndOfStream(int fd) {
  char byte;
  ssize_t got;
  do {
    got = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  return got == 0;
}

bool IsBound(int fd) {
  sockaddr_storage local;
  socklen_t length = sizeof(local);
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) < 0) return false;
  // An unbound socket reports port 0 from getsockname.
  if (local.ss_family == AF_INET6) return reinterpret_cast<sockaddr_in6&>(local).sin6_port != 0;
  return reinterpret_cast<sockaddr_in&>(local).sin_port != 0;
}

// Never fails: on timeout or error every ready is 0. POLLHUP and POLLERR can be set without being
// asked for, so kHangUp and kError may appear in any item. A timeout of -1 waits for ever, and 0
// only looks.
void Poll(PollItem* items, size_t count, int timeoutMs) {
  std::vector<pollfd> fds(count);
  for (size_t i = 0; i < count; ++i) {
    short events = 0;
    if (items[i].wanted & kReadable) events |= POLLIN;
    if (items[i].wanted & kWritable) events |= POLLOUT;
    if (items[i].wanted & kPeerClosed) events |= POLLRDHUP;
    fds[i] = {items[i].fd, events, 0};
  }
  int n;
  do {
    n = ::poll(fds.data(), fds.size(), timeoutMs);
  } while (n < 0 && errno == EINTR);
  for (size_t i = 0; i < count; ++i) {
    unsigned ready = 0;
    short r = n > 0 ? fds[i].revents : 0;
    if (r & POLLIN) ready |= kReadable;
    if (r & POLLOUT) ready |= kWritable;
    if (r & POLLRDHUP) ready |= kPeerClosed;
    if (r & POLLHUP) ready |= kHangUp;
    if (r & (POLLERR | POLLNVAL)) ready |= kError;
    items[i].ready = ready;
  }
}

// Non-blocking, so neither Wake nor DrainWaker can stall. Writes add to one counter, and a single
// read returns the total and resets it to 0, so one drain clears any number of wakes.
int OpenWaker() { return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void Wake(int waker) {
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(waker, &one, sizeof(one));
}

void DrainWaker(int waker) {
  uint64_t value;
  [[maybe_unused]] ssize_t n = ::read(waker, &value, sizeof(value));
}

void CloseWaker(int waker) { ::close(waker); }

int HostName(char* buffer, size_t size, int* error) {
  char name[256] = {};
  // Passing one byte less keeps the last byte zero even if gethostname truncates without a
  // terminator.
  if (::gethostname(name, sizeof(name) - 1) < 0) return Fail(error);
  size_t length = std::strlen(name);
  // The name plus its terminator must fit: "host" needs 5 bytes.
  if (buffer == nullptr || length + 1 > size) {
    *error = WSAEFAULT;
    return -1;
  }
  std::memcpy(buffer, name, length + 1);
  return 0;
}

// The platform's flag bits and family are mapped to getaddrinfo hints. Results other than IPv4 and
// IPv6 are skipped, and each one kept is converted to the platform layout. The first canonical
// name is taken only while *canonicalName is still empty.
int Resolve(const char* node, const char* service, int flags, int family, int socktype, int protocol,
            std::vector<ResolvedAddress>* out, std::string* canonicalName) {
  constexpr int kPassive = 0x01, kCanonName = 0x02, kNumericHost = 0x04, kNumericServ = 0x08;
  addrinfo hints = {};
  if (flags & kPassive) hints.ai_flags |= AI_PASSIVE;
  if (flags & kCanonName) hints.ai_flags |= AI_CANONNAME;
  if (flags & kNumericHost) hints.ai_flags |= AI_NUMERICHOST;
  if (flags & kNumericServ) hints.ai_flags |= AI_NUMERICSERV;
  hints.ai_family = NativeFamily(family);
  if (hints.ai_family < 0) return WSAEAFNOSUPPORT;
  hints.ai_socktype = socktype;
  hints.ai_protocol = protocol;
  addrinfo* list = nullptr;
  int e = ::getaddrinfo(node, service, &hints, &list);
  if (e != 0) return WsaFromAddrInfoError(e);
  for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
    if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
    if (canonicalName != nullptr && a->ai_canonname != nullptr && canonicalName->empty()) {
      *canonicalName = a->ai_canonname;
    }
    ResolvedAddress r = {};
    sockaddr_storage native = {};
    // The copy is bounded by sockaddr_storage in case ai_addrlen is larger.
    std::memcpy(&native, a->ai_addr, a->ai_addrlen < sizeof(native) ? a->ai_addrlen : sizeof(native));
    r.family = a->ai_family == AF_INET6 ? kPlatformInet6 : kPlatformInet;
    r.socktype = a->ai_socktype;
    r.protocol = a->ai_protocol;
    // Starts at the buffer's full size; FromNative sets it to 16 or 28.
    r.length = sizeof(r.address);
    FromNative(native, r.address, &r.length);
    out->push_back(r);
  }
  ::freeaddrinfo(list);
  // WSANO_DATA is returned when *out is still empty after the loop.
  return out->empty() ? WSANO_DATA : 0;
}

// address holds bare address bytes (4 or 16), not a sockaddr. NI_NAMEREQD makes an address with no
// name an error, instead of returning it as numeric text.
int ReverseLookup(const void* address, int length, int family, std::string* name) {
  sockaddr_storage native = {};
  socklen_t nativeLength;
  if (family == kPlatformInet && length >= 4) {
    auto& in = reinterpret_cast<sockaddr_in&>(native);
    in.sin_family = AF_INET;
    std::memcpy(&in.sin_addr, address, 4);
    nativeLength = sizeof(sockaddr_in);
  } else if (family == kPlatformInet6 && length >= 16) {
    auto& in6 = reinterpret_cast<sockaddr_in6&>(native);
    in6.sin6_family = AF_INET6;
    std::memcpy(&in6.sin6_addr, address, 16);
    nativeLength = sizeof(sockaddr_in6);
  } else {
    // A known family with too few bytes fails as WSAEFAULT; any other family fails as
    // WSAEAFNOSUPPORT.
    return family == kPlatformInet || family == kPlatformInet6 ? WSAEFAULT : WSAEAFNOSUPPORT;
  }
  char host[NI_MAXHOST];
  int e = ::getnameinfo(reinterpret_cast<sockaddr*>(&native), nativeLength, host, sizeof(host), nullptr, 0,
                        NI_NAMEREQD);
  if (e != 0) return WsaFromAddrInfoError(e);
  *name = host;
  return 0;
}

// inet_aton also accepts shortened forms such as "127.1"; s_addr is already in network order.
bool ParseIPv4(const char* text, uint32_t* networkOrder) {
  in_addr parsed;
  if (::inet_aton(text, &parsed) == 0) return false;
  *networkOrder = parsed.s_addr;
  return true;
}

}  // namespace bsd
