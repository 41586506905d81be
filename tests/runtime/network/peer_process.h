// The other end of the tests between two processes: the test program runs
// itself again as a peer ("--network-peer MODE PORT"), which talks to the
// test's sockets through the runtime's own network functions.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

constexpr char kPeerFlag[] = "--network-peer";

// UDP: the peer sends kUdpFrames bursts of kUdpPerFrame records, as a frame
// loop would; the test acknowledges each whole frame, and the peer stays at
// most kUdpWindow frames ahead of the acknowledgements, so the datagrams in
// flight never pass what the socket buffers hold, however slow either side.
constexpr int kUdpFrames = 600;
constexpr int kUdpPerFrame = 12;
constexpr int kUdpWindow = 4;
constexpr int kUdpRecordSize = 26;
constexpr unsigned char kUdpData = 'D';
constexpr unsigned char kUdpAck = 'A';

// A data record: kind, frame (2 bytes, low first), index, then filler
// derived from both.
std::vector<unsigned char> UdpRecord(unsigned char kind, int frame, int index);

// TCP: the peer connects, sends these messages, reads back the same bytes
// echoed, and closes.
std::vector<int> TcpPeerMessageSizes();
// Every byte the peer sends, in order.
std::vector<unsigned char> TcpPeerStream();

// TCP, a peer that misbehaves: it opens two connections with plain sockets.
// On the second it announces a message of kRudeLength bytes, and waits until
// the test has dropped that connection; on the first it sends one whole
// message (kRudeMessageBytes) and half of another, then ends its process
// without closing anything.
constexpr int32_t kRudeLength = -5;
constexpr int kRudeMessageBytes = 5000;
// The whole message on the first connection, framed, then the half message.
std::vector<unsigned char> RudePeerStream();

// Starts the peer against the port; its process id, or -1.
pid_t SpawnPeer(const char* mode, int port);
// The peer's exit code, or -1 when it did not exit normally.
int WaitPeer(pid_t pid);

// The peer's body; its exit code.
int RunNetworkPeer(int argc, char** argv);
