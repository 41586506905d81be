// WinSock 2.2: the socket calls, records and codes the runtime uses, carried on
// BSD sockets.
//
// SOCKET values are the layer's own handles, never file descriptors; calls
// report failure as SOCKET_ERROR (or INVALID_SOCKET, or null) with the reason
// in WSAGetLastError, per thread, in the WSA numbering. Sockets block until
// WSAAsyncSelect makes them non-blocking, as on the platform the runtime was
// written for, and from then on a poll thread posts FD_READ, FD_WRITE,
// FD_ACCEPT, FD_CONNECT and FD_CLOSE to the chosen window with PostMessageA.
// Address records use the platform's layouts (AF_INET6 is 23 here) and are
// converted at the BSD boundary. Nothing in this header may be mixed with the
// system's socket headers in one file.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/winsock/wsa_errors.h"

using SOCKET = UINT_PTR;
// The same types as the C library's. The platform's 32-bit u_long is spelt
// ULONG here, since the C library's u_long is 64 bits wide.
using u_char = unsigned char;
using u_short = unsigned short;
using u_int = unsigned int;

constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
constexpr int SOCKET_ERROR = -1;

constexpr int AF_UNSPEC = 0;
constexpr int AF_INET = 2;
constexpr int AF_INET6 = 23;
constexpr int PF_UNSPEC = AF_UNSPEC;
constexpr int PF_INET = AF_INET;
constexpr int PF_INET6 = AF_INET6;

constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;

constexpr int IPPROTO_IP = 0;
constexpr int IPPROTO_TCP = 6;
constexpr int IPPROTO_UDP = 17;

constexpr ULONG INADDR_ANY = 0x00000000;
constexpr ULONG INADDR_LOOPBACK = 0x7F000001;
constexpr ULONG INADDR_NONE = 0xFFFFFFFF;

constexpr int MSG_OOB = 0x1;
constexpr int MSG_PEEK = 0x2;

constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

constexpr int SOMAXCONN = 0x7FFFFFFF;

// Network events of WSAAsyncSelect.
constexpr LONG FD_READ = 0x01;
constexpr LONG FD_WRITE = 0x02;
constexpr LONG FD_OOB = 0x04;
constexpr LONG FD_ACCEPT = 0x08;
constexpr LONG FD_CONNECT = 0x10;
constexpr LONG FD_CLOSE = 0x20;

// The last parameter of a socket notification: event in the low word, error
// in the high word.
constexpr LPARAM WSAMAKESELECTREPLY(WORD event, WORD error) { return static_cast<LPARAM>(MAKELONG(event, error)); }
constexpr WORD WSAGETSELECTEVENT(LPARAM lParam) { return LOWORD(static_cast<DWORD_PTR>(lParam)); }
constexpr WORD WSAGETSELECTERROR(LPARAM lParam) { return HIWORD(static_cast<DWORD_PTR>(lParam)); }

constexpr int AI_PASSIVE = 0x01;
constexpr int AI_CANONNAME = 0x02;
constexpr int AI_NUMERICHOST = 0x04;
constexpr int AI_NUMERICSERV = 0x08;

constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  u_short iMaxSockets;
  u_short iMaxUdpDg;
  char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

struct in_addr {
  union {
    union {
      struct {
        u_char s_b1, s_b2, s_b3, s_b4;
      } S_un_b;
      struct {
        u_short s_w1, s_w2;
      } S_un_w;
      ULONG S_addr;
    } S_un;
    ULONG s_addr;
  };
};
using IN_ADDR = in_addr;

struct in6_addr {
  union {
    union {
      u_char Byte[16];
      u_short Word[8];
    } u;
    u_char s6_addr[16];
  };
};
using IN6_ADDR = in6_addr;

struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};
using SOCKADDR = sockaddr;

struct sockaddr_in {
  short sin_family;
  u_short sin_port;  // network byte order
  in_addr sin_addr;
  char sin_zero[8];
};
using SOCKADDR_IN = sockaddr_in;

struct sockaddr_in6 {
  short sin6_family;
  u_short sin6_port;  // network byte order
  ULONG sin6_flowinfo;
  in6_addr sin6_addr;
  ULONG sin6_scope_id;
};
using SOCKADDR_IN6 = sockaddr_in6;

static_assert(sizeof(sockaddr) == 16 && sizeof(sockaddr_in) == 16 && sizeof(sockaddr_in6) == 28);

struct hostent {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};
using HOSTENT = hostent;

struct addrinfo {
  int ai_flags;
  int ai_family;
  int ai_socktype;
  int ai_protocol;
  size_t ai_addrlen;
  char* ai_canonname;
  sockaddr* ai_addr;
  addrinfo* ai_next;
};
using ADDRINFOA = addrinfo;
using PADDRINFOA = addrinfo*;

// Start-up and errors.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

// Sockets.
SOCKET socket(int family, int type, int protocol);
int bind(SOCKET s, const sockaddr* name, int nameLength);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* address, int* addressLength);
int connect(SOCKET s, const sockaddr* name, int nameLength);
int send(SOCKET s, const char* data, int length, int flags);
int recv(SOCKET s, char* buffer, int length, int flags);
int sendto(SOCKET s, const char* data, int length, int flags, const sockaddr* to, int toLength);
int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength);
int shutdown(SOCKET s, int how);
int closesocket(SOCKET s);
int getsockname(SOCKET s, sockaddr* name, int* nameLength);

// Makes the socket non-blocking and has the given events posted to the
// window as `message` (wParam the socket, lParam WSAMAKESELECTREPLY); events 0
// cancels. Each event is posted once and posted again only after its
// re-enabling call (recv/recvfrom for FD_READ, send/sendto failing with
// WSAEWOULDBLOCK for FD_WRITE, accept for FD_ACCEPT) finds the condition
// still true.
int WSAAsyncSelect(SOCKET s, HWND window, UINT message, LONG events);

// Names and addresses.
int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result);
void freeaddrinfo(addrinfo* info);
hostent* gethostbyname(const char* name);
hostent* gethostbyaddr(const char* address, int length, int type);
int gethostname(char* name, int nameLength);
ULONG inet_addr(const char* text);
u_short htons(u_short value);
u_short ntohs(u_short value);
ULONG htonl(ULONG value);
ULONG ntohl(ULONG value);

// Test hook: the next socket call named `callName` ("recvfrom", "WSAStartup",
// ...; null for whichever socket call comes next, on any thread) fails with
// `wsaError` without touching the socket.
void PlatformFailNextSocketCall(const char* callName, int wsaError);
void PlatformResetSocketFaults();

// Test hook: asks the system for send and receive buffers of about the given
// sizes in bytes (it rounds them and keeps a minimum of its own), so that a
// test can make a blocking send wait for its reader with little data. A
// listening socket hands its sizes on to the connections it accepts. 0 or
// SOCKET_ERROR.
int PlatformSetSocketBuffersForTest(SOCKET s, int sendBytes, int receiveBytes);

// Test hook, off unless a test turns it on: every datagram that sendto
// sends is lost, sent twice, or held back and sent after the next one, by
// chances in percent drawn from a generator seeded with `seed` (one draw
// per datagram, in the order they are sent, so one seed replays the same
// faults for the same sends). The call reports success either way, as a
// real network would. All chances 0 turns the hook off and sends what is
// held back.
struct PlatformDatagramFaults {
  unsigned seed = 0;
  int lossPercent = 0;
  int duplicatePercent = 0;
  int reorderPercent = 0;
};
void PlatformSetDatagramFaults(const PlatformDatagramFaults& faults);
