#include "application/netplay/player_record.h"

#include <cstdint>
#include <cstring>

#include "application/framework/draw_pass.h"
#include "application/framework/game_text.h"
#include "application/framework/scene.h"
#include "application/framework/message_table.h"
#include "application/netplay/record_exchange.h"

namespace {
constinit UdpRecordTransport GameSocket;
}  // namespace

constinit RecordExchange NetExchange{&GameSocket};
PlayerRecord (&SeatRecords)[kSeatCount] = NetExchange.records;
StepTrail (&SeatStepTrails)[kSeatCount] = NetExchange.trails;
StepEcho (&SeatEchoes)[kSeatCount] = NetExchange.echoes;
bool& RecordIntakeFull = NetExchange.intakeFull;
int (&SeatState)[kSeatCount] = NetExchange.seatStates;
IPV4ADDRESS (&PeerAddresses)[kSeatCount] = NetExchange.peers;
int& UdpPort = NetExchange.port;
int& MySeat = NetExchange.mySeat;
int& RecordsRefused = NetExchange.refused;
int UdpHandle = -1;
int RoomOwner = 0;
uint8_t NetworkActive = 0;
int RoomGamesPlayed = 0;

namespace {

// More than 12 seconds of silence hands a seat to the CPU (or the room to
// the next owner); more than 10 seconds without hearing anybody is an error.
constexpr int kTakeOverFrames = 720;
constexpr int kLostFrames = 600;
constexpr int kErrorMessageSlot = 96;
constexpr int kErrorCentreX = 511;
constexpr int kErrorCentreY = 299;

struct CursorColour {
  int r, g, b;
};
constexpr CursorColour kCursorColours[kSeatCount] = {{64, 64, 255}, {255, 64, 64}, {128, 255, 128}, {255, 255, 0}};

void EnterCommunicationError(CScene* scene) {
  scene->state = 0;
  scene->fadeStep = kFadeStepIn;
  NetworkActive = 0;
}

void DrawCommunicationError(CScene* scene) {
  scene->window.Draw();
  const char16_t* message = Message(kErrorMessageSlot);
  int w = 0;
  int h = 0;
  GetTextBoxSize(LabelFont.file, message, &w, &h);
  DrawTextBox(LabelFont.file, LabelFont.page, kErrorCentreX - w / 2, kErrorCentreY - h / 2, message);
}

// Gives a silent seat to this machine's CPU, or moves the room on from a
// silent owner. False when the room has run out of owners.
bool WatchSilentSeats(CScene* scene) {
  int* counters = scene->silenceCounters;
  const int owner = scene->subState;
  if (MySeat == owner) {
    for (int s = 0; s < kSeatCount; ++s) {
      if (counters[s] > kTakeOverFrames && IsRemoteSeat(SeatState[s])) SeatState[s] = kSeatLocalCpu;
    }
    return true;
  }
  if (owner < 0 || owner >= kSeatCount || counters[owner] <= kTakeOverFrames) return true;
  SeatState[owner] = kSeatRemoteCpu;
  const int newOwner = owner + 1;
  scene->subState = newOwner;
  if (newOwner >= kSeatCount) return false;
  RoomOwner = newOwner;
  if (newOwner == MySeat) SeatState[owner] = kSeatLocalCpu;
  for (int s = 0; s < kSeatCount; ++s) counters[s] = 0;
  return true;
}

// A record of the owner's seat from the machine of another seat: that
// machine has taken the room over (the owner fell silent there first) and
// plays the owner's seat since. Its records keep the seat from ever falling
// silent here, so this machine hands the room over now: every machine then
// names the same owner in the scenes that follow.
void FollowTakeOver(CScene* scene, int seat, const IPV4ADDRESS& from) {
  const int owner = scene->subState;
  if (seat != owner || owner == MySeat || SameAddress(from, PeerAddresses[owner])) return;
  for (int t = 0; t < kSeatCount; ++t) {
    if (t == owner || !IsRemoteSeat(SeatState[t]) || !SameAddress(from, PeerAddresses[t])) continue;
    SeatState[owner] = kSeatRemoteCpu;
    scene->subState = t;
    RoomOwner = t;
    for (int& counter : scene->silenceCounters) counter = 0;
    return;
  }
}

char PrintableNameByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Half-width kana stand alone in Shift-JIS; a lead byte would swallow
  // the next character.
  if ((u >= 0x20 && u < 0x7F) || (u >= 0xA1 && u <= 0xDF)) return c;
  return '?';
}

}  // namespace

void StepTrail::Add(uint8_t step) {
  if (count_ > 0 && steps_[count_ - 1] == step) {
    if (records_[count_ - 1] < UINT8_MAX) ++records_[count_ - 1];
    return;
  }
  if (count_ == kCapacity) {
    std::memmove(steps_, steps_ + 1, kCapacity - 1);
    std::memmove(records_, records_ + 1, kCapacity - 1);
    --count_;
  }
  steps_[count_] = step;
  records_[count_] = 1;
  ++count_;
}

bool StepTrail::Has(int step) const {
  for (int i = 0; i < count_; ++i) {
    if (steps_[i] == step) return true;
  }
  return false;
}

void ResetNetworkGlobals() {
  UdpHandle = -1;
  NetExchange.Reset();
  RoomOwner = 0;
  NetworkActive = 0;
  RoomGamesPlayed = 0;
}

void LeaveNetworkPlay() {
  // A socket left open would keep the game port bound, and a new room on
  // the same port could not open.
  if (UdpHandle >= 0) DeleteUDPSocket(UdpHandle);
  ResetNetworkGlobals();
}

void NetSendRecords(CScene* scene) {
  if (!NetworkActive) return;
  NetExchange.Send(scene->sceneId, scene->state);
}

void NetReceiveRecords(CScene* scene) {
  if (scene->state == 0) DrawCommunicationError(scene);
  if (!NetworkActive) return;
  int* counters = scene->silenceCounters;
  for (int s = 0; s < kSeatCount; ++s) {
    counters[s] += 1;
    // A CPU seat played here is never silent.
    if (s != MySeat && SeatState[s] == kSeatLocalCpu) counters[s] = 0;
  }
  NetExchange.Receive(scene->sceneId, [&](int seat, const IPV4ADDRESS& from) {
    FollowTakeOver(scene, seat, from);
    counters[seat] = 0;
    counters[MySeat] = 0;
  });
  // My own counter measures how long nothing at all has come in.
  for (int s = 0; s < kSeatCount; ++s) {
    if (counters[s] == 0) counters[MySeat] = 0;
  }
  if (!WatchSilentSeats(scene) || counters[MySeat] > kLostFrames) {
    EnterCommunicationError(scene);
    return;
  }
  for (int s = 0; s < kSeatCount; ++s) {
    if (!IsLocalSeat(SeatState[s])) return;
  }
  NetworkActive = 0;
}

void NetCommunicationError(CScene* scene) { EnterCommunicationError(scene); }

void NetPutMouse(CScene* scene) {
  int x = 0;
  int y = 0;
  GetMousePoint(&x, &y);
  if (scene->mySeat < 0 || scene->mySeat >= kSeatCount) return;
  PutMousePosition(SeatRecords[scene->mySeat], x, y);
}

void PutMousePosition(PlayerRecord& record, int x, int y) {
  if (x < 0 || x > kMouseFarX) x = kMouseFarX;
  if (y < 0 || y > kMouseFarY) y = kMouseFarY;
  record.mouseXHigh = static_cast<uint8_t>(x / kMouseSplit);
  record.mouseXLow = static_cast<uint8_t>(x % kMouseSplit);
  record.mouseYHigh = static_cast<uint8_t>(y / kMouseSplit);
  record.mouseYLow = static_cast<uint8_t>(y % kMouseSplit);
}

int RecordMouseX(const PlayerRecord& record) { return record.mouseXHigh * kMouseSplit + record.mouseXLow; }
int RecordMouseY(const PlayerRecord& record) { return record.mouseYHigh * kMouseSplit + record.mouseYLow; }

void NetDrawCursors(CScene* scene) {
  for (int s = 0; s < scene->playerCount && s < kSeatCount; ++s) {
    if (SeatState[s] == kSeatLocalCpu || SeatState[s] == kSeatRemoteCpu) continue;
    const CursorColour& c = kCursorColours[s];
    const char* mark = s == scene->currentSeat ? SJIS("●") : SJIS("×");
    DrawFormatString(RecordMouseX(SeatRecords[s]) - 4, RecordMouseY(SeatRecords[s]) - 4, GetColor(c.r, c.g, c.b),
                     "%s", mark);
  }
}

bool NetAllAtStep(CScene* scene) {
  if (scene->playerCount < 1) return true;
  if (MySeat < 0 || MySeat >= kSeatCount) return false;
  const uint8_t mine = SeatRecords[MySeat].syncStep;
  for (int k = 0; k < scene->playerCount && k < kSeatCount; ++k) {
    if (!IsRemoteSeat(SeatState[k])) continue;
    // A record left over from another scene is at no step of this one.
    const PlayerRecord& record = SeatRecords[k];
    if (record.syncStep != mine || record.sceneId != scene->sceneId) return false;
  }
  return true;
}

void DrawNameOutlined(int seat, int x, int y) {
  if (seat < 0 || seat >= kSeatCount) return;
  SetDrawBlendMode(kBlendModeNone, 255);
  char name[kPlayerNameBytes + 1] = {};
  int length = 0;
  for (; length < kPlayerNameBytes && SeatRecords[seat].name[length] != 0; ++length) {
    name[length] = PrintableNameByte(SeatRecords[seat].name[length]);
  }
  // Inside a draw pass the name may touch no more than a glyph cell of
  // twice the font size beyond each character's place.
  const int size = GetFontSizeToHandle(GetDefaultFontHandle());
  const int reach = 2 * (size > 0 ? size : 16) + 2;
  const ScreenBox box = {x - reach, y - reach, x + 10 * length + reach, y + reach};
  HoldDraw(box, [name, length, x, y]() {
    SetDrawBlendMode(kBlendModeNone, 255);
    const uint32_t black = GetColor(0, 0, 0);
    const uint32_t white = GetColor(255, 255, 255);
    for (int i = 0; i < length; ++i) {
      const char c = name[i];
      const int cx = x + 10 * i;
      DrawFormatString(cx - 1, y - 1, black, "%c", c);
      DrawFormatString(cx + 1, y - 1, black, "%c", c);
      DrawFormatString(cx - 1, y + 1, black, "%c", c);
      DrawFormatString(cx + 1, y + 1, black, "%c", c);
      DrawFormatString(cx, y, white, "%c", c);
    }
  });
}

int NetSendToAddress(IPV4ADDRESS address, int port, const void* data, int size) {
  return NetWorkSendUDP(UdpHandle, address, port, data, size);
}
