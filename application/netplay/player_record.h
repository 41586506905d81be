// Network play: every machine of a game runs the same scenes and rules on its
// own copy of the state, kept together by one 26-byte PlayerRecord per seat.
// Each machine writes the records of the seats it plays (its human, its CPU
// seats) and sends them to every remote machine once per frame; what arrives
// overwrites its copies of the other seats' records. The scene's `state` is
// the sync step carried in byte 2; decisions travel as a command code with
// argument bytes (their meaning belongs to the scenes that write them).
//
// Owns: the game's UDP socket handle, the program's record exchange
// (record_exchange.h: the records, the seat states, the peers' addresses and
// the port, here under their names of network play), the silence counters'
// rules (CPU take-over of a silent seat, hand-over of a silent room owner)
// and the communication-error window. Every datagram is checked where it
// enters (record_intake.h) before any byte of it is used. Calls below it:
// the runtime's UDP sockets, mouse position and default-font text.
#pragma once

#include <bitset>
#include <cstdint>

#include "application/framework/game_globals.h"
#include "runtime/runtime.h"

class CScene;

constexpr int kPlayerRecordSize = 26;
constexpr int kPlayerNameBytes = 10;
constexpr int kCommandArgCount = 4;
constexpr uint8_t kRecordKind = 3;
constexpr int kDefaultUdpPort = 10800;
// Mouse coordinates travel as value / 255 and value % 255; a cursor outside
// the window is sent at the far edge.
constexpr int kMouseSplit = 255;
constexpr int kMouseFarX = 1034;
constexpr int kMouseFarY = 610;

struct PlayerRecord {
  uint8_t seat;       // 0..3
  uint8_t sceneId;    // the sender's scene
  uint8_t syncStep;   // low byte of the sender's scene state
  uint8_t unused3;
  uint8_t kind;       // always kRecordKind
  char name[kPlayerNameBytes];  // single-byte characters, 0-ended when shorter
  uint8_t command;    // the seat's last decision
  uint8_t args[kCommandArgCount];
  uint8_t arg5;
  uint8_t mouseXHigh;
  uint8_t mouseXLow;
  uint8_t mouseYHigh;
  uint8_t mouseYLow;
  uint8_t unused25;
};
static_assert(sizeof(PlayerRecord) == kPlayerRecordSize, "the wire form has no padding");

// Seat states.
constexpr int kSeatNotSet = 0;
constexpr int kSeatLocalHuman = 1;
constexpr int kSeatLocalCpu = 2;
constexpr int kSeatRemoteHuman = 3;
constexpr int kSeatRemoteCpu = 4;

inline bool IsLocalSeat(int state) { return state == kSeatLocalHuman || state == kSeatLocalCpu; }
inline bool IsRemoteSeat(int state) { return state == kSeatRemoteHuman || state == kSeatRemoteCpu; }

// The parts of the program's record exchange (NetExchange), by their names.
extern PlayerRecord (&SeatRecords)[kSeatCount];
// The sync steps each seat's records showed since the scene last looked,
// of records naming the scene that took them in, in the order they came
// (a record showing the step of the one before it counts one more record
// of that step): several records of a seat can arrive between two frames,
// and only the last stays in SeatRecords. Records carry no count of their
// own, so the order is what tells a seat that went away and came back to a
// step from one that never left it, and how many records showed a step
// tells a visit from one record that a reordering network brought late.
// The game scene reads and clears them every frame; a trail that nobody
// reads keeps its latest steps.
class StepTrail {
 public:
  static constexpr int kCapacity = 64;

  void Add(uint8_t step);
  void reset() { count_ = 0; }
  bool any() const { return count_ > 0; }
  int size() const { return count_; }
  uint8_t operator[](int i) const { return steps_[i]; }
  // The records in a row that showed step i (at most 255).
  int Records(int i) const { return records_[i]; }
  bool Has(int step) const;

 private:
  uint8_t steps_[kCapacity] = {};
  uint8_t records_[kCapacity] = {};
  int count_ = 0;
};
extern StepTrail (&SeatStepTrails)[kSeatCount];
// Records sent once more. A machine that stood in a step together with a
// remote seat and has gone on may find that seat's record still showing
// the step: every record it sent there may have been lost on the way (a
// stalled machine's full socket drops what comes in), and the seat would
// wait for ever for a record showing the step. Until the seat shows
// another step, the scene keeps here, by remote seat, the records this
// machine last sent in that step, and NetSendRecords sends them to the
// seat's machine again, just before the current ones: the same bytes,
// late, as a repeated datagram would bring them.
struct StepEcho {
  std::bitset<kSeatCount> seats;  // the seats whose records go again
  PlayerRecord records[kSeatCount] = {};
};
extern StepEcho (&SeatEchoes)[kSeatCount];
// The last intake left datagrams waiting (it takes at most so many a
// frame): a machine that has not taken its records for a while, whose
// socket may have dropped some.
extern bool& RecordIntakeFull;
extern int (&SeatState)[kSeatCount];
extern IPV4ADDRESS (&PeerAddresses)[kSeatCount];  // all zero: no machine
extern int& UdpPort;
extern int UdpHandle;  // -1: no socket
extern int& MySeat;
// Datagrams refused since the start (or the last reset).
extern int& RecordsRefused;
// The room owner's seat. A scene keeps it in its subState, as it keeps my
// seat in mySeat, and the scenes of a room take it over when they are
// made: a hand-over outlives the scene in which it happened. A new scene
// does not go back to seat 0: once the server has left, seat 0 is played
// by the new owner's CPU, so on the new owner's machine owner 0 would be a
// seat it plays and no longer its own, and its next character select and
// result screens would wait for the owner's choices and clicks from a
// machine that no longer exists; the other machines, which hear seat 0
// through the new owner, would never hand the room over again.
extern int RoomOwner;
extern uint8_t NetworkActive;
// The games of the room that this machine has played to their end.
extern int RoomGamesPlayed;

// The start values of program start (a socket left open is forgotten).
void ResetNetworkGlobals();
// Leaves network play, a finished game's room or a broken one: closes the
// game's socket when one is open and puts every value of network play back
// to its start value, so that the next game, single or networked, starts
// as the first did. Every mode select does it when it is made.
void LeaveNetworkPlay();

// The per-frame exchange of the program's records over the game's socket,
// called by the frame loop after the scene's Draw.
void NetSendRecords(CScene* scene);
void NetReceiveRecords(CScene* scene);
// Ends network play with the communication error, as when every other
// machine has fallen silent: the scene's state 0 shows the error from the
// next frame on and no more records are exchanged.
void NetCommunicationError(CScene* scene);

// Records my seat's mouse position (clamped to the far edge) in its record.
void NetPutMouse(CScene* scene);
// Draws the cursors of the human seats below the scene's playerCount.
void NetDrawCursors(CScene* scene);
// True when every remote seat below playerCount shows my sync step in a
// record of my scene.
bool NetAllAtStep(CScene* scene);
// Draws a seat's name, white on a black outline, 10 pixels a character.
void DrawNameOutlined(int seat, int x, int y);
int NetSendToAddress(IPV4ADDRESS address, int port, const void* data, int size);

// Addresses: all four bytes 0 stands for no machine.
inline bool SameAddress(const IPV4ADDRESS& a, const IPV4ADDRESS& b) {
  return a.octet[0] == b.octet[0] && a.octet[1] == b.octet[1] && a.octet[2] == b.octet[2] && a.octet[3] == b.octet[3];
}
inline bool IsNoAddress(const IPV4ADDRESS& address) { return SameAddress(address, IPV4ADDRESS{}); }

// Stores a mouse position (an axis outside the window at its far edge).
void PutMousePosition(PlayerRecord& record, int x, int y);
// The mouse position a record carries.
int RecordMouseX(const PlayerRecord& record);
int RecordMouseY(const PlayerRecord& record);
