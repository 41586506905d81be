// Network sockets inside the runtime: the network state, the record of a
// network handle, and the functions that start-up, shutdown, the window
// procedure, the message pump and the socket code share.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"
#include "runtime/core/handle_manager.h"
#include "runtime/core/ring_buffer.h"
#include "runtime/core/thread.h"
#include "runtime/network/network_api.h"

// The private window message that carries socket events.
constexpr unsigned int kWinSockMessage = 0x0505;
constexpr const char* kWinSockWindowClass = "WinSockProc";

constexpr int kMaxNetWorkHandles = 8192;
constexpr WORD kWinSockVersion = 0x0202;
constexpr int kHostNameSize = 256;
// The network thread's pump interval.
constexpr DWORD kNetWorkThreadIntervalMs = 8;
// How long deleting a connection goes on receiving and sending.
constexpr int kTCPFlushLimitMs = 1000;
// CheckNetWorkRecvUDP peeks this much; a longer datagram still counts.
constexpr int kUDPPeekBytes = 16;

// Limits on what a peer can make the runtime do. A message length outside
// 0..kMaxTCPMessageBytes is an error on the connection. The receive ring
// stops taking messages once it holds kTCPRecvHoldBytes that the application
// has not read (the peer's sends then wait in the network), so it never
// grows past about 2.5 times that. One transfer call makes at most
// kMaxTCPRoundsPerCall rounds (a message each when receiving), one pump
// dispatches at most kMaxSocketMessagesPerPump socket messages; the rest
// follows on the next event or pass.
constexpr int kMaxTCPMessageBytes = 16 * 1024 * 1024;
constexpr int kTCPRecvHoldBytes = 16 * 1024 * 1024;
constexpr int kMaxTCPSendRingBytes = 64 * 1024 * 1024;
constexpr int kMaxTCPRoundsPerCall = 64;
constexpr int kMaxSocketMessagesPerPump = 256;
constexpr int kTCPHeaderBytes = 4;

struct NETWORKHANDLEDATA {
  HANDLEINFO info;  // its last-result field takes the result of a send or receive run as a task
  int udpFlag;
  int connectedFlag;   // TCP: the connection is open on our side
  int ipv6Flag;
  int errorFlag;       // TCP: a transfer failed; the pump drops the handle
  int connectPendingFlag;
  int peerConnectedFlag;
  int closedWord;      // 1 once the delete callback closed the socket; 0 at accept and FD_CLOSE
  int spareStateWord;  // 0 at accept and close; read by nothing
  int acceptNewFlag;   // 1 from accept until the application takes the connection
  int useRecvRingFlag;
  int useSendRingFlag;
  UINT_PTR socket;  // 0 once closed

  int recvToCome;      // bytes of the current incoming message still to come
  RINGBUF recvRing;
  int recvMessageLength;
  int recvCompleteBytes;  // bytes of whole messages in the ring, not yet read
  int recvHeldFlag;       // stopped at kTCPRecvHoldBytes until the application reads

  RINGBUF sendRing;
  int sendToGo;        // bytes of the outgoing message still to send; also its length header
  int sendHeaderToGo;  // header bytes still to send

  unsigned char peerIPv4[4];
  unsigned char peerIPv6[16];
  int port;  // network byte order; UDP: own port or -1 (unbound); TCP: the peer's
  int readableFlag;  // UDP: FD_READ came, cleared by every receive
  int writableFlag;  // UDP: FD_WRITE came, cleared by every successful send
  // TCP: FD_READ / FD_WRITE that arrived while a transfer was running, to
  // be carried out once it has finished.
  int deferredEvents;
};

struct NETWORKSYSTEM {
  int initialized;
  unsigned char myIPv4[4];
  HWND parentWindow;
  HWND socketWindow;
  int windowDestroyedFlag;
  THREADDATA thread;
  int threadStopFlag;   // read across threads through atomic_ref
  int threadEndedFlag;  // likewise
  int listenHandle;     // 0 when none
  int noRecvRingFlag;
  int noSendRingFlag;
  int recvBusyFlag;
  int sendBusyFlag;
};

// The manager is kept apart from the state, which an end clears whole, so
// that its check numbers carry on and old handles stay refused.
extern HANDLEMANAGE NetWorkManage;
extern NETWORKSYSTEM NetWorkSystem;

// Holds the network lock (the manager's lock) while the manager is set up.
class NetWorkLock {
 public:
  NetWorkLock();
  ~NetWorkLock();
  NetWorkLock(const NetWorkLock&) = delete;
  NetWorkLock& operator=(const NetWorkLock&) = delete;
  void Leave();

 private:
  bool held_;
};

// 0, also when already up; -1 with networking left off.
int InitializeNetWork(HWND parent);
// Ends networking when it is up (thread, handles, socket window, the socket
// library); 0 either way.
int TerminateNetWork();
// Deletes the broken and closed connections first when asked to, then
// dispatches the socket window's messages that wait in the calling thread's
// queue; 0.
int ProcessNetWorkMessage(int deleteClosed);
// Records a socket event on the socket's handle or runs its transfer; 1, the
// accept result, or 0 (logged) for a socket that no handle has.
LRESULT HandleWinSockEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK WinSockWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int NetWorkDeleteCallback(HANDLEINFO* info);
// Logs the text with the socket library's last error; -1.
int NetWorkErrorLog(const char* text);

// The record of a live network handle (not one still being set up by a
// task), or null.
NETWORKHANDLEDATA* GetNetWorkHandle(int handle);

int MakeUDPSocketBase(int ipv6, int port, int asyncFlag);

// TCP transfers, run from the socket events.
int AcceptNetWork();
int RecvSocket(int handle);
int SendSocket(int handle);
// Turns a start and an end that stand at the capacity back to 0.
int RingBufferRewind(RINGBUF* ring);

// The socket library's error, or 0 without it.
int NetWorkLastError();
