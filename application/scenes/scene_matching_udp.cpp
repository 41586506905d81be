/*
 * Runs the UDP matching room, where one machine hosts and others join as players or spectators
 * before character select. Update dispatches on state: kStart loads the setting and picks the
 * server or client path. Server states open a socket on the chosen port, put join requests into
 * the next free seat and send the room to every addressed seat each frame. Client states step the
 * server's address and port, ping until answered, resend a join request until a room state is
 * accepted, then copy seats from each room state. roomState is cleared each Update and reused as
 * both send and receive buffer, while PeerAddresses, SeatRecords, SeatState, UdpPort and UdpHandle
 * are globals the later scenes read.
 */
#include "application/scenes/scene_matching_udp.h"

#include <cstdio>
#include <cstring>

#include "application/framework/asset_tables.h"
#include "application/framework/game_draw.h"
#include "application/framework/game_text.h"
#include "application/framework/message_table.h"
#include "application/framework/picture_indices.h"
#include "application/framework/sound_effects.h"
#include "application/netplay/matching_setting.h"
#include "application/netplay/player_record.h"

namespace {

// One button's placement, applied by PlaceButton; hitHalfHeight is used only together with a
// nonzero hitHalfWidth.
struct ButtonLayout {
  int x, y;
  int imageNormal, imageOver, imageDisabled;
  int hitHalfWidth, hitHalfHeight;  // 0: the button's default rectangle
};

// Up buttons 0-3 step the bytes of the server's address, 4 the port.
constexpr ButtonLayout kUpButtons[CScene_Matching_UDP::kStepButtons] = {
    {362, 100, 258, 0, 259, 40, 15}, {462, 100, 258, 0, 259, 40, 15}, {562, 100, 258, 0, 259, 40, 15},
    {662, 100, 258, 0, 259, 40, 15}, {964, 50, 258, 0, 259, 40, 15}};
// The down buttons sit 100 pixels below the up buttons for the address bytes (y 200 against 100)
// and 40 below for the port (90 against 50).
constexpr ButtonLayout kDownButtons[CScene_Matching_UDP::kStepButtons] = {
    {362, 200, 260, 0, 261, 40, 15}, {462, 200, 260, 0, 261, 40, 15}, {562, 200, 260, 0, 261, 40, 15},
    {662, 200, 260, 0, 261, 40, 15}, {964, 90, 260, 0, 261, 40, 15}};
// Close is the server's "受付終了", back is "もどる", cancel is "解除"; Begin labels the two choice buttons
// by role, and the server moves choice 0 to kServerChoiceX/Y.
constexpr ButtonLayout kCloseButton = {964, 580, 317, 318, 0, 60, 20};
constexpr ButtonLayout kBackButton = {60, 573, 323, 324, 0, 60, 20};
constexpr ButtonLayout kCancelButton = {700, 550, 306, 305, 0, 0, 0};
constexpr ButtonLayout kChoiceButtons[2] = {{800, 150, 314, 313, 0, 0, 0}, {900, 150, 314, 313, 0, 0, 0}};
// The server's one choice button, "受付", sits lower.
constexpr int kServerChoiceX = 512;
constexpr int kServerChoiceY = 570;
constexpr int kMessageWindowX = 512;
constexpr int kMessageWindowY = 550;

// Message slots.
constexpr int kSlotClientPrompt = 6;
constexpr int kSlotAccepting = 7;
// Replaces kSlotAccepting only in kServerJoined once nextFreeSeat has reached kSeatCount.
constexpr int kSlotRoomFull = 8;
constexpr int kSlotPinging = 9;
constexpr int kSlotJoining = 10;
constexpr int kSlotWaiting = 11;
constexpr int kSlotTitle = 93;

// Pictures, fonts and sounds.
constexpr int kTitleBandTop = 14;
constexpr int kTitleBandBottom = 37;
constexpr int kTitleX = 511;
constexpr int kTitleY = 25;
constexpr int kSoundJoined = 4;  // the turn bell

// Seat panels: seat i at y = 150 + 100 i; the address's four numbers 100
// apart around x, names from x 632.
constexpr int kSeatFirstY = 150;
constexpr int kSeatStepY = 100;
constexpr int kSeatAddressX = 512;
constexpr int kServerLabelX = 511;
// With x 512, the four numbers are centred at 361, 461, 561 and 661 and the dots at 411, 511 and
// 611, under the up buttons at 362 to 662.
constexpr int kOctetFirstOffset = -151;
constexpr int kDotFirstOffset = -101;
constexpr int kOctetStep = 100;
constexpr int kNameX = 632;
// Names sit 18 pixels below their seat's address row: seat i at 168 + 100 i against 150 + 100 i.
constexpr int kNameFirstY = 168;
constexpr int kPortTextX = 943;
constexpr int kPortTextY = 69;

// What a client waits for before leaving: the owner's scene has moved on.
constexpr int kSyncStepClientWaiting = 12;

// Reset runs first, so a zero hitHalfWidth keeps whatever rectangle Reset leaves.
void PlaceButton(CButton& button, const ButtonLayout& layout) {
  button.Reset();
  button.x = layout.x;
  button.y = layout.y;
  button.imageNormal = layout.imageNormal;
  button.imageOver = layout.imageOver;
  button.imageDisabled = layout.imageDisabled;
  if (layout.hitHalfWidth != 0) {
    button.hitLeft = button.hitRight = layout.hitHalfWidth;
    button.hitTop = button.hitBottom = layout.hitHalfHeight;
  }
}

// Clamps rather than wraps: one step up from kMaxUdpPort stays at kMaxUdpPort, one step down from
// kMinUdpPort stays at kMinUdpPort.
int StepPort(int port, int delta) {
  const int stepped = port + delta;
  if (stepped > kMaxUdpPort) return kMaxUdpPort;
  if (stepped < kMinUdpPort) return kMinUdpPort;
  return stepped;
}

// Both range tests rely on each role's states being declared consecutively; a state added outside
// a range would never reach ServerStep or ClientStep.
bool IsServerState(int state) {
  return state >= CScene_Matching_UDP::kServerChoosePort && state <= CScene_Matching_UDP::kServerWaiting;
}

bool IsClientState(int state) {
  return state >= CScene_Matching_UDP::kClientChooseServer && state <= CScene_Matching_UDP::kClientWaiting;
}

}  // namespace

CScene_Matching_UDP::CScene_Matching_UDP() { Init(); }

void CScene_Matching_UDP::Init() {
  CScene::Init();
  sceneId = kSceneMatching;
  nextScene = kSceneCharacterSelect;
  nextParam = 0;
  state = kStart;
  std::memset(roomState, 0, sizeof(roomState));
  MySeat = 0;
  // The first seat from 1 with no peer address; if seats 1 and 2 hold addresses and 3 has none,
  // joiners start at 3. kSeatCount means the room is full.
  nextFreeSeat = kSeatCount;
  for (int seat = 1; seat < kSeatCount; ++seat) {
    if (IsNoAddress(PeerAddresses[seat])) {
      nextFreeSeat = seat;
      break;
    }
  }
  role = kMatchingRoleNone;
  for (int i = 0; i < kStepButtons; ++i) {
    PlaceButton(upButtons[i], kUpButtons[i]);
    PlaceButton(downButtons[i], kDownButtons[i]);
  }
  PlaceButton(closeButton, kCloseButton);
  closeButton.SetLabel(u"受付終了");
  PlaceButton(backButton, kBackButton);
  backButton.SetLabel(u"もどる");
  PlaceButton(cancelButton, kCancelButton);
  cancelButton.SetLabel(u"解除");
  for (int c = 0; c < 2; ++c) PlaceButton(choiceButtons[c], kChoiceButtons[c]);
  messageWindow.Reset();
  messageWindow.x = kMessageWindowX;
  messageWindow.y = kMessageWindowY;
  // Every seat starts empty; the server marks seat 0 as a player once it accepts.
  for (uint8_t& type : joinType) type = kJoinTypeEmpty;
  // Stays -1 until a client clicks choice 0 or 1; ClientStep hands it to BuildJoinRequest.
  joinChoice = -1;
  // Cleared here and refilled from the setting file in Begin.
  PeerAddresses[0] = IPV4ADDRESS{};
  // Counts datagrams that failed the join, ping or room-state checks.
  refusedDatagrams = 0;
}

// Zeroes playerName before the bounded copy, so a long name is truncated and the bytes after a
// short one are zero whenever kPlayerNameBytes are copied out.
void CScene_Matching_UDP::LoadSetting(const char* fileName) {
  const MatchingSetting setting = ReadMatchingSetting(fileName);
  std::memset(playerName, 0, sizeof(playerName));
  std::snprintf(playerName, sizeof(playerName), "%s", setting.name.c_str());
  UdpPort = setting.port;
  PeerAddresses[0] = setting.server;
}

void CScene_Matching_UDP::Update() {
  // Nothing happens, not even the message window, while role is still kMatchingRoleNone as Init
  // leaves it.
  if (role == kMatchingRoleNone) return;
  messageWindow.Update();
  // Cleared every frame because the same buffer carries pings, received room states and outgoing
  // room states.
  std::memset(roomState, 0, sizeof(roomState));
  if (state == kStart) {
    Begin();
  } else if (IsServerState(state)) {
    ServerStep();
  } else if (IsClientState(state)) {
    ClientStep();
  }
  // Runs after the step, so a back or cancel click overrides whatever state the step just chose.
  LeaveButtons();
  // The leave waits for the fade out to finish, then goes to mode select instead of the nextScene
  // Init set.
  if (state == kLeaving && fadeLevel <= 0) {
    nextScene = kSceneModeSelect;
    nextParam = 0;
    CloseSocket();
    finished = 1;
    NetworkActive = 0;
  }
}

// Both roles read the setting file here; only the server copies its own name into seat 0's record,
// and clients get it from room states.
void CScene_Matching_UDP::Begin() {
  fadeStep = kFadeStepIn;
  if (role == kMatchingRoleServer) {
    choiceButtons[0].SetLabel(u"受付");
    state = kServerChoosePort;
    LoadSetting(settingFile.c_str());
    std::memcpy(SeatRecords[0].name, playerName, kPlayerNameBytes);
  } else {
    choiceButtons[0].SetLabel(u"参加");
    choiceButtons[1].SetLabel(u"観戦");
    state = kClientChooseServer;
    LoadSetting(settingFile.c_str());
  }
}

// Back and cancel: back while no seat is taken, cancel while a client is
// still asking; after a communication error back is the way out.
void CScene_Matching_UDP::LeaveButtons() {
  // Cancel exists only while asking the server; it returns to address entry and drops the socket,
  // so the next choice opens a new one.
  if (state == kClientPinging || state == kClientJoining) {
    cancelButton.Update();
    if (cancelButton.clicked && cancelButton.enabled) {
      state = kClientChooseServer;
      CloseSocket();
      NetworkActive = 0;
    }
  }
  const bool backOpen = state == kServerChoosePort || state == kServerAccepting || state == kClientChooseServer ||
                        state == kClientPinging || state == kClientJoining || state == kCommunicationError;
  // In any other state the back button is disabled and not updated, so it cannot be clicked.
  if (!backOpen) {
    backButton.enabled = 0;
    return;
  }
  backButton.enabled = 1;
  backButton.Update();
  if (backButton.clicked && backButton.enabled) {
    // The fade out starts here; Update completes the leave once fadeLevel reaches 0.
    fadeStep = kFadeStepOut;
    state = kLeaving;
  }
}

// -1 marks no socket, so a second call deletes nothing.
void CScene_Matching_UDP::CloseSocket() {
  if (UdpHandle >= 0) DeleteUDPSocket(UdpHandle);
  UdpHandle = -1;
}

// Players become human seats and spectators CPU seats, local for MySeat and remote otherwise; an
// empty seat keeps its previous SeatState. A client with MySeat 2 that chose to watch gets
// kSeatLocalCpu at seat 2.
void CScene_Matching_UDP::SetSeatStates() {
  for (int s = 0; s < kSeatCount; ++s) {
    if (joinType[s] == kJoinTypePlayer) {
      SeatState[s] = s == MySeat ? kSeatLocalHuman : kSeatRemoteHuman;
    } else if (joinType[s] == kJoinTypeSpectator) {
      SeatState[s] = s == MySeat ? kSeatLocalCpu : kSeatRemoteCpu;
    }
  }
}

void CScene_Matching_UDP::ServerStep() {
  switch (state) {
    // Only the port buttons (index kAddressButtons) are live here; the click opens the socket and
    // starts accepting.
    case kServerChoosePort: {
      CButton& up = upButtons[kAddressButtons];
      CButton& down = downButtons[kAddressButtons];
      up.Update();
      if (up.repeat) UdpPort = StepPort(UdpPort, 1);
      down.Update();
      if (down.repeat) UdpPort = StepPort(UdpPort, -1);
      choiceButtons[0].x = kServerChoiceX;
      choiceButtons[0].y = kServerChoiceY;
      choiceButtons[0].Update();
      if (choiceButtons[0].clicked && choiceButtons[0].enabled) {
        UdpHandle = MakeUDPSocket(UdpPort);
        state = kServerAccepting;
      }
      // No room yet, so no room state.
      return;
    }
    // clicked is from the previous frame's Update further down, so a click on close takes effect
    // on the next frame.
    case kServerJoined:
      closeButton.enabled = 1;
      if (closeButton.clicked) {
        state = kServerClosed;
        break;
      }
      // A joined room keeps taking requests until it is full.
      [[fallthrough]];
    case kServerAccepting:
      joinType[0] = kJoinTypePlayer;
      // nextFreeSeat above 1 means seat 1 is taken; since this runs before TakeJoinRequests, the
      // first joiner moves the state one frame later.
      if (nextFreeSeat > 1) state = kServerJoined;
      TakeJoinRequests();
      if (state == kServerAccepting) closeButton.enabled = 0;
      closeButton.Update();
      break;
    // Lasts one frame; the room state sent below already carries start, since kServerWaiting also
    // counts as started.
    case kServerClosed:
      fadeStep = kFadeStepOut;
      state = kServerWaiting;
      NetworkActive = 1;
      SetSeatStates();
      break;
    case kServerWaiting: {
      // Every client that still plays from its own machine has reached its
      // last state; a seat the CPU took over here has nothing to show.
      bool allWaiting = true;
      for (int seat = 1; seat < kSeatCount; ++seat) {
        if (IsRemoteSeat(SeatState[seat]) && SeatRecords[seat].syncStep != kSyncStepClientWaiting) allWaiting = false;
      }
      if (fadeLevel <= 0 && allWaiting) finished = 1;
      break;
    }
    default:
      break;
  }
  SendRoomStates();
}

// Takes at most kMaxRoomDatagramsPerFrame datagrams and stops early when the room fills or nothing
// is queued. Pings are answered with an empty datagram to the sender on UdpPort, not fromPort;
// anything that is neither a ping nor a player or spectator request is counted as refused.
void CScene_Matching_UDP::TakeJoinRequests() {
  for (int taken = 0;
       taken < kMaxRoomDatagramsPerFrame && nextFreeSeat < kSeatCount && CheckNetWorkRecvUDP(UdpHandle) == 1;
       ++taken) {
    IPV4ADDRESS from = {};
    int fromPort = -1;
    // A short datagram leaves zeros after its bytes, so the name copied from joinRequest + 1 never
    // carries a previous request's bytes.
    std::memset(joinRequest, 0, sizeof(joinRequest));
    const int size = NetWorkRecvUDP(UdpHandle, &from, &fromPort, joinRequest, sizeof(joinRequest), 0);
    const JoinVerdict verdict = CheckJoinRequest(joinRequest, size, from, fromPort, UdpPort, PeerAddresses);
    if (verdict == JoinVerdict::kPing) {
      NetSendToAddress(from, UdpPort, joinRequest, 0);
      continue;
    }
    if (verdict != JoinVerdict::kPlayer && verdict != JoinVerdict::kSpectator) {
      refusedDatagrams += 1;
      continue;
    }
    const int seat = nextFreeSeat;
    joinType[seat] = verdict == JoinVerdict::kSpectator ? kJoinTypeSpectator : kJoinTypePlayer;
    PeerAddresses[seat] = from;
    std::memcpy(SeatRecords[seat].name, joinRequest + 1, kPlayerNameBytes);
    nextFreeSeat += 1;
    PlaySE(SoundAt(kSoundJoined));
  }
}

// One room description is built per frame, with seat 0's name from playerName, and each addressed
// seat gets its own copy with recipient set to that seat, which the client takes as MySeat.
void CScene_Matching_UDP::SendRoomStates() {
  RoomState room;
  room.start = state == kServerClosed || state == kServerWaiting;
  for (int i = 0; i < kSeatCount; ++i) {
    room.seats[i].address = PeerAddresses[i];
    room.seats[i].joinType = joinType[i];
    std::memcpy(room.seats[i].name, i == 0 ? playerName : SeatRecords[i].name, kPlayerNameBytes);
  }
  for (int k = 1; k < kSeatCount; ++k) {
    if (IsNoAddress(PeerAddresses[k])) continue;
    room.recipient = k;
    BuildRoomState(room, roomState);
    NetWorkSendUDP(UdpHandle, PeerAddresses[k], UdpPort, roomState, kRoomStateSize);
  }
}

void CScene_Matching_UDP::ClientStep() {
  switch (state) {
    case kClientChooseServer:
      // Address bytes wrap through the unsigned char cast, 255 + 1 giving 0 and 0 - 1 giving 255,
      // while the port clamps.
      for (int i = 0; i < kAddressButtons; ++i) {
        upButtons[i].Update();
        if (upButtons[i].repeat) PeerAddresses[0].octet[i] = static_cast<unsigned char>(PeerAddresses[0].octet[i] + 1);
        downButtons[i].Update();
        if (downButtons[i].repeat) {
          PeerAddresses[0].octet[i] = static_cast<unsigned char>(PeerAddresses[0].octet[i] - 1);
        }
      }
      upButtons[kAddressButtons].Update();
      if (upButtons[kAddressButtons].repeat) UdpPort = StepPort(UdpPort, 1);
      downButtons[kAddressButtons].Update();
      if (downButtons[kAddressButtons].repeat) UdpPort = StepPort(UdpPort, -1);
      // The first clicked choice wins; choice 0 is "参加" and 1 is "観戦", and its index is sent in
      // every join request.
      for (int c = 0; c < 2; ++c) {
        choiceButtons[c].Update();
        if (choiceButtons[c].clicked && choiceButtons[c].enabled) {
          UdpHandle = MakeUDPSocket(UdpPort);
          state = kClientPinging;
          joinChoice = c;
          break;
        }
      }
      break;
    case kClientPinging:
      // The ping is a zero-length datagram resent every frame until TakePingAnswers accepts an
      // answer.
      NetSendToAddress(PeerAddresses[0], UdpPort, roomState, 0);
      TakePingAnswers();
      break;
    case kClientJoining:
      // The join request is resent every frame until a room state is accepted; TakeRoomStates then
      // moves the state to kClientInRoom.
      BuildJoinRequest(joinChoice, playerName, joinRequest);
      NetSendToAddress(PeerAddresses[0], UdpPort, joinRequest, kJoinRequestSize);
      if (CheckNetWorkRecvUDP(UdpHandle) == 1) TakeRoomStates();
      break;
    case kClientInRoom:
      TakeRoomStates();
      break;
    // Lasts one frame, like the server's kServerClosed.
    case kClientStart:
      fadeStep = kFadeStepOut;
      state = kClientWaiting;
      NetworkActive = 1;
      SetSeatStates();
      break;
    case kClientWaiting: {
      // The room owner's machine has gone on to the next scene (its record
      // heard, showing another scene); or the room is this machine's now.
      const int owner = subState;
      const bool ownerKnown = owner >= 0 && owner < kSeatCount;
      const bool ownerHere = ownerKnown && (owner == MySeat || IsLocalSeat(SeatState[owner]));
      const uint8_t ownerScene = ownerKnown ? SeatRecords[owner].sceneId : 0;
      // A sceneId of 0 counts as no record heard, so the client keeps waiting.
      const bool ownerMoved = ownerScene != 0 && ownerScene != kSceneMatching;
      if (fadeLevel <= 0 && (ownerHere || ownerMoved)) finished = 1;
      break;
    }
    default:
      break;
  }
}

// A ping's answer: an empty datagram from the server's game port.
void CScene_Matching_UDP::TakePingAnswers() {
  // The loop ends at the first accepted answer because the state changes; other datagrams are
  // counted as refused.
  for (int taken = 0; taken < kMaxRoomDatagramsPerFrame && state == kClientPinging; ++taken) {
    if (CheckNetWorkRecvUDP(UdpHandle) != 1) return;
    IPV4ADDRESS from = {};
    int fromPort = -1;
    const int size = NetWorkRecvUDP(UdpHandle, &from, &fromPort, roomState, sizeof(roomState), 0);
    if (IsPingAnswer(size, from, fromPort, PeerAddresses[0], UdpPort)) {
      state = kClientJoining;
    } else {
      refusedDatagrams += 1;
    }
  }
}

// Each accepted room state sets MySeat from recipient and copies join types for every seat, but
// addresses and names only for taken seats from 1 on; seat 0's address keeps what was typed. The
// bell rings when a seat's address differs from before, that is, when someone new has joined.
void CScene_Matching_UDP::TakeRoomStates() {
  for (int taken = 0; taken < kMaxRoomDatagramsPerFrame && CheckNetWorkRecvUDP(UdpHandle) == 1; ++taken) {
    IPV4ADDRESS from = {};
    int fromPort = -1;
    // Cleared before each receive so bytes of a longer earlier datagram do not remain behind a
    // shorter one.
    std::memset(roomState, 0, sizeof(roomState));
    const int size = NetWorkRecvUDP(UdpHandle, &from, &fromPort, roomState, sizeof(roomState), 0);
    RoomState room;
    if (ReadRoomState(roomState, size, from, fromPort, PeerAddresses[0], UdpPort, &room) != RoomVerdict::kAccepted) {
      refusedDatagrams += 1;
      continue;
    }
    state = kClientInRoom;
    MySeat = room.recipient;
    bool addressChanged = false;
    for (int i = 0; i < kSeatCount; ++i) joinType[i] = room.seats[i].joinType;
    for (int i = 1; i < kSeatCount; ++i) {
      if (joinType[i] != kJoinTypePlayer && joinType[i] != kJoinTypeSpectator) continue;
      if (!SameAddress(PeerAddresses[i], room.seats[i].address)) addressChanged = true;
      PeerAddresses[i] = room.seats[i].address;
      std::memcpy(SeatRecords[0].name, room.seats[0].name, kPlayerNameBytes);
      std::memcpy(SeatRecords[i].name, room.seats[i].name, kPlayerNameBytes);
    }
    if (addressChanged) PlaySE(SoundAt(kSoundJoined));
    if (room.start) state = kClientStart;
  }
}

void CScene_Matching_UDP::Draw() {
  DrawImage(ImageAt(kPictureMatchingBackground), 0, 0, 1.0f);
  DrawButtonsOfState();
  DrawSeats();
  char port[32];
  std::snprintf(port, sizeof(port), "port: %d", UdpPort);
  char16_t portText[32] = {};
  // The port text is built in ASCII and widened byte by byte; portText starts zeroed, so it stays
  // terminated.
  for (int i = 0; port[i] != 0; ++i) portText[i] = static_cast<char16_t>(port[i]);
  DrawTextCentered(LabelFont, kPortTextX, kPortTextY, portText);
  DrawExtendGraph(0, kTitleBandTop, kScreenWidth, kTitleBandBottom, ImageAt(kPictureMenuBand), 1);
  DrawTextCentered(GameFontPair(kFontTitleEdged), kTitleX, kTitleY, Message(kSlotTitle));
}

// slot stays -1 in states without a message; otherwise the window's text is set every frame it is
// drawn.
void CScene_Matching_UDP::DrawButtonsOfState() {
  int slot = -1;
  switch (state) {
    case kServerChoosePort:
      upButtons[kAddressButtons].Draw();
      downButtons[kAddressButtons].Draw();
      choiceButtons[0].Draw();
      backButton.Draw();
      closeButton.Draw();
      break;
    case kServerAccepting:
    case kServerJoined:
      // A room with seat 1 taken but others still free shows kSlotAccepting; only a joined room
      // with nextFreeSeat at kSeatCount shows kSlotRoomFull.
      slot = state == kServerJoined && nextFreeSeat == kSeatCount ? kSlotRoomFull : kSlotAccepting;
      backButton.Draw();
      closeButton.Draw();
      break;
    case kClientChooseServer:
      slot = kSlotClientPrompt;
      choiceButtons[0].Draw();
      choiceButtons[1].Draw();
      backButton.Draw();
      for (int i = 0; i < kStepButtons; ++i) {
        upButtons[i].Draw();
        downButtons[i].Draw();
      }
      break;
    case kClientPinging:
    case kClientJoining:
      slot = state == kClientPinging ? kSlotPinging : kSlotJoining;
      backButton.Draw();
      cancelButton.Draw();
      break;
    case kClientInRoom:
      slot = kSlotWaiting;
      backButton.Draw();
      break;
    case kCommunicationError:
      backButton.Draw();
      break;
    default:
      break;
  }
  if (slot < 0) return;
  messageWindow.SetMessage(Message(slot));
  messageWindow.Draw();
}

// Row 0 shows "SERVER" on the host and the typed server address on clients; other rows' addresses
// are hidden while choosing a server or joining, but names are always drawn.
void CScene_Matching_UDP::DrawSeats() {
  for (int i = 0; i < kSeatCount; ++i) {
    const int y = kSeatFirstY + kSeatStepY * i;
    if (i == 0 && role == kMatchingRoleServer) {
      DrawTextCentered(GameFontPair(kFontTitleEdged), kServerLabelX, y - 1, u"SERVER");
    } else if (i == 0 || (state != kClientChooseServer && state != kClientJoining)) {
      DrawSeatAddress(kSeatAddressX, y, i);
    }
    DrawNameOutlined(i, kNameX, kNameFirstY + kSeatStepY * i);
  }
}

// Seat 0 is drawn even without an address. Numbers have no leading zeros but keep inner ones: 7
// gives "7", 42 gives "42", 105 gives "105"; four char16_t hold three digits plus the terminator.
void CScene_Matching_UDP::DrawSeatAddress(int x, int y, int seat) {
  if (seat > 0 && IsNoAddress(PeerAddresses[seat])) return;
  const FontPair font = GameFontPair(kFontTitleEdged);
  for (int k = 0; k < 4; ++k) {
    char16_t digits[4] = {};
    const int value = PeerAddresses[seat].octet[k];
    int n = 0;
    if (value >= 100) digits[n++] = static_cast<char16_t>(u'0' + value / 100);
    if (value >= 10) digits[n++] = static_cast<char16_t>(u'0' + value / 10 % 10);
    digits[n] = static_cast<char16_t>(u'0' + value % 10);
    DrawTextCentered(font, x + kOctetFirstOffset + kOctetStep * k, y - 1, digits);
    if (k < 3) DrawTextCentered(font, x + kDotFirstOffset + kOctetStep * k, y - 1, u".");
  }
}
