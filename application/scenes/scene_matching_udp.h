// CScene_Matching_UDP (scene id 3): the room before a network game. The
// server (role 1) opens the room on the game port and takes seat 0; up to
// three clients (role 2) ping it, then ask to join as a player or as a
// spectator and get seats 1, 2 and 3 in the order their requests arrive.
// The server sends every seated client the room's state each frame; when
// it closes the reception, every machine sets its seat states, starts the
// record exchange and goes on to the character select together. The name,
// the port and the server's address come from "setting.txt".
//
// A communication error once the exchange runs (state 0) shows its window
// and leaves by the back button, as the states before the room do.
#pragma once

#include <cstdint>
#include <string>

#include "application/framework/button.h"
#include "application/framework/scene.h"
#include "application/framework/window.h"
#include "application/netplay/matching_setting.h"
#include "application/netplay/room_protocol.h"

constexpr int kMatchingRoleNone = 0;
constexpr int kMatchingRoleServer = 1;
constexpr int kMatchingRoleClient = 2;

class CScene_Matching_UDP : public CScene {
 public:
  // The states of the room.
  enum State : int {
    kCommunicationError = 0,
    kStart = 1,
    kServerChoosePort = 2,
    kServerAccepting = 3,
    kServerJoined = 4,
    kServerClosed = 5,
    kServerWaiting = 6,
    kClientChooseServer = 7,
    kClientPinging = 8,
    kClientJoining = 9,
    kClientInRoom = 10,
    kClientStart = 11,
    kClientWaiting = 12,
    kLeaving = 13,
  };
  static constexpr int kAddressButtons = 4;  // then one for the port
  static constexpr int kStepButtons = kAddressButtons + 1;
  static constexpr int kNameBufferSize = 256;

  CScene_Matching_UDP();
  void Init() override;
  void Update() override;
  void Draw() override;
  // Reads the name, the port and the server's address (see
  // matching_setting.h).
  virtual void LoadSetting(const char* fileName);

  int nextFreeSeat = 1;  // 4: the room is full
  uint8_t roomState[kRoomStateSize] = {};
  uint8_t joinRequest[kJoinRequestSize] = {};
  int role = kMatchingRoleNone;
  CButton upButtons[kStepButtons];
  CButton downButtons[kStepButtons];
  CButton closeButton;
  CButton backButton;
  CButton cancelButton;
  CButton choiceButtons[2];
  int joinChoice = -1;  // 0 player, 1 spectator
  uint8_t joinType[kSeatCount] = {};
  CWindow_Message messageWindow;
  char playerName[kNameBufferSize] = {};
  // The file the scene's first frame reads.
  std::string settingFile = kSettingFileName;

  // Datagrams the room refused since the scene began.
  int refusedDatagrams = 0;

 private:
  void Begin();
  void ServerStep();
  void ClientStep();
  void LeaveButtons();
  void TakeJoinRequests();
  void SendRoomStates();
  void TakePingAnswers();
  void TakeRoomStates();
  void SetSeatStates();
  void CloseSocket();
  void DrawSeats();
  void DrawSeatAddress(int x, int y, int seat);
  void DrawButtonsOfState();
};
