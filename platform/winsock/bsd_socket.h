// The BSD side of the socket service: the only code that sees the system's
// socket headers. Addresses cross this boundary in the platform's own layouts
// (sockaddr_in of 16 bytes, sockaddr_in6 of 28, families 2 and 23) and are
// converted here; failures come back as -1 with a WSA error number. A signal
// arriving during a blocking call is no failure: the call goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bsd {

// Socket calls. `family` is the platform's number (2 or 23); `type` and
// `protocol` use numbers shared by both worlds (1 stream, 2 datagram; 6, 17).
int OpenSocket(int family, int type, int protocol, int* error);
void CloseSocket(int fd);
// Shuts both directions so that a call blocked on the socket in another
// thread returns before the descriptor goes away.
void WakeBlockedCalls(int fd);
int SetNonBlocking(int fd, int* error);
// A stream socket may be bound again to a port whose old connections still
// linger, as the platform allows.
int AllowAddressReuse(int fd, int* error);
int SetBufferSizes(int fd, int sendBytes, int receiveBytes, int* error);
int Bind(int fd, const void* address, int length, int* error);
int Listen(int fd, int backlog, int* error);
// `address` may be null; otherwise *length must hold an address of `family`.
int Accept(int fd, int family, void* address, int* length, int* error);
int Connect(int fd, const void* address, int length, int* error);
// `to` null: send on the connected socket.
long Send(int fd, const void* data, size_t size, int flags, const void* to, int toLength, int* error);
// A datagram longer than the buffer fills it and fails with WSAEMSGSIZE (the
// rest is dropped unless the call only peeked). `from` may be null.
long Receive(int fd, int family, bool datagram, void* buffer, size_t size, int flags, void* from, int* fromLength,
             int* error);
int Shutdown(int fd, int how, int* error);
int LocalAddress(int fd, int family, void* address, int* length, int* error);
// The socket's pending error (connect result, reset) as a WSA number; 0 when
// none. Reading it clears it.
int TakePendingError(int fd);
// Bytes waiting to be read (stream), 0 at the end of the stream.
long BytesAvailable(int fd);
// Whether a stream has ended: no byte waits and none will come. Unlike a
// count of 0 this is never true just because another thread took the
// bytes meanwhile.
bool AtEndOfStream(int fd);
// Whether a local address (port) has been given to the socket yet.
bool IsBound(int fd);

// Readiness.
constexpr unsigned kReadable = 1;
constexpr unsigned kWritable = 2;
constexpr unsigned kPeerClosed = 4;  // the peer shut its sending side
constexpr unsigned kHangUp = 8;
constexpr unsigned kError = 16;

struct PollItem {
  int fd;
  unsigned wanted;  // kReadable | kWritable | kPeerClosed
  unsigned ready;   // filled by Poll; kHangUp and kError come unasked
};
// Waits up to timeoutMs (-1 forever, 0 not at all) for any item.
void Poll(PollItem* items, size_t count, int timeoutMs);

// A descriptor that Poll sees readable after Wake, until Drain.
int OpenWaker();
void Wake(int waker);
void DrainWaker(int waker);
void CloseWaker(int waker);

// Names.
int HostName(char* buffer, size_t size, int* error);

struct ResolvedAddress {
  int family;  // platform number
  int socktype;
  int protocol;
  unsigned char address[28];  // platform layout
  int length;
};
// getaddrinfo with the platform's numbers; 0 or a WSA error.
int Resolve(const char* node, const char* service, int flags, int family, int socktype, int protocol,
            std::vector<ResolvedAddress>* out, std::string* canonicalName);
// The host name of a raw 4-byte (family 2) or 16-byte (family 23) address;
// 0 or a WSA error.
int ReverseLookup(const void* address, int length, int family, std::string* name);
// The dotted forms inet_aton accepts; the address in network byte order.
bool ParseIPv4(const char* text, uint32_t* networkOrder);

}  // namespace bsd
