// Network sockets: the public functions. UDP sockets send and receive single
// datagrams; TCP connections carry messages, each a 4-byte length and its
// bytes, between the peer and a receive ring and a send ring. Nothing here
// blocks the frame loop: a call that would wait answers -3 instead.
//
// Networking starts with the first socket made and ends with the runtime.
// Every function returns -1 while networking is off or for a handle that is
// not a network handle of the right kind.
#pragma once

// An IPv4 address, first octet first (the a of a.b.c.d in octet[0]).
struct IPV4ADDRESS {
  unsigned char octet[4];
};

// Results of the sends and receives besides a byte count.
constexpr int kNetWorkError = -1;
constexpr int kNetWorkTooLong = -2;     // the datagram does not fit
constexpr int kNetWorkWouldBlock = -3;  // nothing waiting, or the send buffer is full

// UDP. A port is a host-order number 0..65535, or -1: unbound for
// MakeUDPSocket, the socket's own port for NetWorkSendUDP.
int MakeUDPSocket(int port);
int DeleteUDPSocket(int handle);
// The byte count sent; 0 when the send was queued as a loading task.
int NetWorkSendUDP(int handle, IPV4ADDRESS address, int port, const void* data, int size);
// Takes (or with peek set, copies and leaves) the next datagram. The sender's
// address and port are stored where given. The byte count; 0 when queued as
// a loading task, which then receives into the caller's buffer later.
int NetWorkRecvUDP(int handle, IPV4ADDRESS* address, int* port, void* buffer, int length, int peek);
// 1 when a datagram is waiting, 0 when none.
int CheckNetWorkRecvUDP(int handle);
// For sends and receives queued as loading tasks: 1 while the task is still
// pending, 0 once it has run (its result stored in *result).
int GetNetWorkAsyncResult(int handle, int* result);

// Test hook, off unless a test (or a test option of a program) turns it on:
// the datagrams this process sends are lost, sent twice, or sent after the
// next one, with the given chances in percent drawn from a generator seeded
// with `seed`. All chances 0 turns it off. 0, or -1 for a chance outside
// 0..100.
int SetNetWorkDatagramFaults(unsigned seed, int lossPercent, int duplicatePercent, int reorderPercent);

// TCP. One listening socket at a time accepts connections, which the
// application takes one by one; a connection is also opened by connecting.
// Messages longer than 16 MiB are refused: a peer that announces one (or a
// negative length) loses its connection.
int OpenTCPListenNetWork(int port);  // the listening handle
int CloseTCPListenNetWork();
int GetNewAcceptTCPNetWork();  // the oldest connection not yet taken, or -1
int ConnectTCPNetWork(IPV4ADDRESS address, int port);

constexpr int kTCPStateConnecting = 0;
constexpr int kTCPStateOpen = 1;
constexpr int kTCPStatePeerClosed = 2;
// One of the states above; -1 once the connection has failed (it is then
// dropped by the next ProcessMessage) or for no connection.
int GetTCPNetWorkState(int handle);
int GetTCPNetWorkPeer(int handle, IPV4ADDRESS* address, int* port);

// Queues the bytes for the peer (the send ring holds at most 64 MiB); 0.
int NetWorkSendTCP(int handle, const void* data, int size);
// Bytes of messages received whole and not yet read.
int GetNetWorkRecvTCPSize(int handle);
// Copies up to length of those bytes, removing them unless peeking; the
// count copied.
int NetWorkRecvTCP(int handle, void* buffer, int length, int peek);
// Sends what is still queued (for at most a second) and closes.
int CloseTCPNetWork(int handle);
