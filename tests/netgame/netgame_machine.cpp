// netgame_machine: one machine of a network game, for the network game
// tests. It runs the game's own frame loop on the game driver from the
// matching scene on, as a player would: it clicks the room's buttons for its
// role, takes a character for each seat it chooses for, and, on the room
// owner's machine, goes through the game setting with its defaults (next on
// the rules page, game start on the main page, then the deck is drawn and
// sent); once the game starts the CPU plays its seat (a test option: the
// records it sends are those of a player on this machine). Every other step
// is the game's own: the room, the character select, the setting scene, the
// record exchange, the barriers, the replay of the other seats' decisions,
// the CPU take-over of silent seats and the owner's hand-over.
//
//   netgame_machine --role server|player|spectator --setting FILE
//                   [--clients N] [--frame-us U] [--cpu-frames C] [--frames N]
//                   [--turns T] [--faults SEED:LOSS:DUPLICATE:REORDER]
//                   [--join-when FILE] [--sound on|off] [--then NEXT]...
//                   [--test-leave-at buy]
//
// The server closes the reception once N clients have joined (default 1); a
// client with --join-when asks to join only once FILE exists (the test
// seats the clients in the order it chooses).
//
// Each --then names, in order, what the machine does after a game's result
// (or after the communication error) instead of ending: "room" plays the
// room's next game (the owner goes on from the character select as from
// the first); "single", "server:N" and "player:FILE" leave the room by the
// back button (the character select's, or the error's) and take, in the
// mode select, one player against the CPU, a new room as server that closes
// once N clients joined, or a place in the room of the server that the
// setting FILE names. The machine ends at the result of its last game.
// Nothing is drawn. The room, the character select and the setting run at
// the player's 60 frames a second; the game, from its third second on, at
// one frame every U microseconds (default 4000), and its CPU seats decide
// every C frames (default the player's 30), so that a whole game takes a
// minute or two, not a quarter of an hour, while the silences that the
// exchange counts in frames stay over a second long. Each frame sleeps to
// its end rather than spinning the last stretch (the machines of a test
// share the processors). The faults hook (test-only)
// loses, repeats and reorders what this machine sends. With --turns the
// machine stops once turn T of its last game has begun. --sound off (a test
// option) runs without a sound device. --test-leave-at buy (a test option)
// keeps this machine's player a human in the game, played by clicks: he
// places his opening pieces, discards when asked, and at his first turn
// rolls, chooses build and leaves the game with the buy dialog open (the
// machine ends there, as a player who shuts the game down). One line per
// event goes to standard output:
//
//   menu seat S owner O states A B C D socket H active N
//                                                   the mode select began
//   joined seat S                                   a client got its seat
//   room seat S states A B C D names N0|N1|N2|N3   the character select began
//   setting seat S                                  the game setting began
//   game seat S states A B C D start H              the game scene began
//   turn T hash H                                   turn T began
//   states A B C D                                  a seat state changed
//   result winner W turns T hash H                  the game reached its result
//   error communication                             the communication error
//   slow frame F T ms                               frame F took T ms
//   left at the buy dialog                          the player left the game
//
// With NETGAME_TRACE set in the environment, further lines follow the
// scenes (with the milliseconds since the start), the game's phases and the
// records' steps (and, every 2000 frames, where they stand), the datagrams
// the namespace dropped for a full receive queue, and the game's frames
// and milliseconds at the result.
//
// Exit status: 0 at the last result (or turn T, or leaving the game), 3 on the communication
// error with nothing to do after it, 4 when the frame limit ran out, 2 for
// bad arguments, 1 when the game did not start.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "application/framework/game_globals.h"
#include "application/rules/game_setup.h"
#include "application/rules/seven.h"
#include "application/scenes/scene_character_select.h"
#include "application/scenes/scene_game.h"
#include "application/scenes/scene_mode_select.h"
#include "application/scenes/scene_setting.h"
#include "application/netplay/player_record.h"
#include "application/scenes/scene_matching_udp.h"
#include "runtime/sound/sound_device.h"
#include "tests/driver/cpu_game.h"
#include "tests/driver/game_clicks.h"
#include "tests/driver/game_driver.h"

namespace {

enum class Role { kServer, kPlayer, kSpectator };

// What the machine does after a game.
struct Next {
  enum Kind { kRoom, kSingle, kServer, kPlayer } kind = kRoom;
  int clients = 1;      // kServer
  std::string setting;  // kPlayer
};

// The room the machine meets the others in.
struct RoomPlan {
  Role role = Role::kServer;
  int clients = 1;
  std::string joinWhen;
};

// Frames of the game at the player's pace before the faster one: every
// machine has built its game scene by then.
constexpr long kSettleFrames = 180;
// A frame this long is worth a line: the other machines count frames of
// silence.
constexpr long kSlowFrameMilliseconds = 200;
// Frames a player who leaves at the buy dialog looks at it first: every
// other machine follows him into it meanwhile.
constexpr long kLeaveAfterFrames = 120;

struct Options {
  Role role = Role::kServer;
  std::string setting;
  int clients = 1;
  long frameMicroseconds = 4000;
  int cpuFrames = kCpuStepFrames;
  long frames = 600000;
  int turns = 0;  // 0: play to the result
  std::string joinWhen;
  bool sound = true;
  bool faults = false;
  int faultValues[4] = {};
  std::vector<Next> then;
  bool leaveAtBuy = false;
};

int Usage() {
  std::fprintf(stderr,
               "usage: netgame_machine --role server|player|spectator --setting FILE [--clients N]\n"
               "                       [--frame-us U] [--cpu-frames C] [--frames N] [--turns T]\n"
               "                       [--faults SEED:LOSS:DUPLICATE:REORDER] [--join-when FILE]\n"
               "                       [--sound on|off] [--then room|single|server:N|player:FILE]...\n"
               "                       [--test-leave-at buy]\n");
  return 2;
}

bool ParseLong(const char* text, long* value) {
  char* end = nullptr;
  *value = std::strtol(text, &end, 10);
  return end != text && *end == 0;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    long number = 0;
    if (name == "--role") {
      const std::string role = value;
      if (role == "server") {
        options->role = Role::kServer;
      } else if (role == "player") {
        options->role = Role::kPlayer;
      } else if (role == "spectator") {
        options->role = Role::kSpectator;
      } else {
        return false;
      }
    } else if (name == "--sound" && (std::string(value) == "on" || std::string(value) == "off")) {
      options->sound = std::string(value) == "on";
    } else if (name == "--test-leave-at" && std::string(value) == "buy") {
      options->leaveAtBuy = true;
    } else if (name == "--join-when") {
      options->joinWhen = value;
    } else if (name == "--setting") {
      options->setting = value;
    } else if (name == "--clients" && ParseLong(value, &number) && number >= 1 && number <= 3) {
      options->clients = static_cast<int>(number);
    } else if (name == "--frame-us" && ParseLong(value, &number) && number > 0) {
      options->frameMicroseconds = number;
    } else if (name == "--cpu-frames" && ParseLong(value, &number) && number > 0 && number <= kCpuStepFrames) {
      options->cpuFrames = static_cast<int>(number);
    } else if (name == "--frames" && ParseLong(value, &number) && number > 0) {
      options->frames = number;
    } else if (name == "--turns" && ParseLong(value, &number) && number > 0) {
      options->turns = static_cast<int>(number);
    } else if (name == "--then") {
      Next next;
      const std::string what = value;
      if (what == "room") {
        next.kind = Next::kRoom;
      } else if (what == "single") {
        next.kind = Next::kSingle;
      } else if (what.rfind("server:", 0) == 0 && ParseLong(what.c_str() + 7, &number) && number >= 1 &&
                 number <= 3) {
        next.kind = Next::kServer;
        next.clients = static_cast<int>(number);
      } else if (what.rfind("player:", 0) == 0 && what.size() > 7) {
        next.kind = Next::kPlayer;
        next.setting = what.substr(7);
      } else {
        return false;
      }
      options->then.push_back(next);
    } else if (name == "--faults" &&
               std::sscanf(value, "%d:%d:%d:%d", &options->faultValues[0], &options->faultValues[1],
                           &options->faultValues[2], &options->faultValues[3]) == 4) {
      options->faults = true;
    } else {
      return false;
    }
  }
  return (argc % 2) == 1 && !options->setting.empty();
}

std::string SeatStates() {
  char text[32];
  std::snprintf(text, sizeof(text), "%d %d %d %d", SeatState[0], SeatState[1], SeatState[2], SeatState[3]);
  return text;
}

std::string SeatNames() {
  std::string names;
  for (int s = 0; s < kSeatCount; ++s) {
    if (s > 0) names += '|';
    names.append(SeatRecords[s].name, strnlen(SeatRecords[s].name, kPlayerNameBytes));
  }
  return names;
}

bool Tracing() { return std::getenv("NETGAME_TRACE") != nullptr; }

std::string MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::to_string(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// The datagrams this machine's network namespace dropped because a
// socket's receive queue was full (-1 when unknown).
long UdpReceiveDrops() {
  FILE* snmp = std::fopen("/proc/net/snmp", "r");
  if (snmp == nullptr) return -1;
  char line[512];
  char names[512] = {};
  long drops = -1;
  while (std::fgets(line, sizeof(line), snmp) != nullptr) {
    if (std::strncmp(line, "Udp:", 4) != 0) continue;
    if (names[0] == 0) {
      std::snprintf(names, sizeof(names), "%s", line);
      continue;
    }
    // The values line: the field whose name is RcvbufErrors.
    char* nameSave = nullptr;
    char* valueSave = nullptr;
    for (char *name = strtok_r(names, " \n", &nameSave), *value = strtok_r(line, " \n", &valueSave);
         name != nullptr && value != nullptr;
         name = strtok_r(nullptr, " \n", &nameSave), value = strtok_r(nullptr, " \n", &valueSave)) {
      if (std::strcmp(name, "RcvbufErrors") == 0) drops = std::strtol(value, nullptr, 10);
    }
    break;
  }
  std::fclose(snmp);
  return drops;
}

void Line(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

// Clicks take one frame pressed and the next released.
class Clicker {
 public:
  explicit Clicker(GameDriver& driver) : driver_(driver) {}
  // Before a frame: lets a click go, or presses at (x, y) when asked.
  void Release() {
    releasedNow_ = down_;
    if (!down_) return;
    driver_.MouseButton(1, false);
    down_ = false;
  }
  void Click(int x, int y) {
    driver_.Click(x, y);
    down_ = true;
  }
  bool down() const { return down_; }
  // A click now would be a new one: the button was up in the last frame
  // too (one pressed again at once is held, not clicked).
  bool free() const { return !down_ && !releasedNow_; }

 private:
  GameDriver& driver_;
  bool down_ = false;
  bool releasedNow_ = false;
};

void ActInRoom(CScene_Matching_UDP& room, const RoomPlan& plan, Clicker& clicker) {
  using Room = CScene_Matching_UDP;
  if (room.fadeLevel < kFadeLevelFull && room.state != Room::kServerJoined) return;
  switch (room.state) {
    case Room::kServerChoosePort:
      clicker.Click(room.choiceButtons[0].x, room.choiceButtons[0].y);
      break;
    case Room::kServerJoined:
      if (room.nextFreeSeat - 1 >= plan.clients) clicker.Click(room.closeButton.x, room.closeButton.y);
      break;
    case Room::kClientChooseServer: {
      if (!plan.joinWhen.empty() && access(plan.joinWhen.c_str(), F_OK) != 0) break;
      const CButton& choice = room.choiceButtons[plan.role == Role::kSpectator ? 1 : 0];
      clicker.Click(choice.x, choice.y);
      break;
    }
    default:
      break;
  }
}

// Each seat prefers the character of its own number, so that machines
// choosing at the same time never ask for one character twice. A machine
// on its way to the mode select goes back.
void ActInCharacterSelect(CScene_CharacterSelect& select, bool leaving, Clicker& clicker) {
  if (leaving) {
    const bool gone = select.state == CScene_CharacterSelect::kLeaving ||
                      select.state == CScene_CharacterSelect::kLeavingRoom;
    if (!gone && select.fadeLevel == kFadeLevelFull) clicker.Click(select.backButton.x, select.backButton.y);
    return;
  }
  if (select.state == CScene_CharacterSelect::kChoosing && select.fadeLevel == kFadeLevelFull) {
    const int seat = select.currentSeat;
    if (seat < 0 || seat >= kSeatCount) return;
    int pick = seat;
    for (int c = 0; c < kCharacterCount && !select.characterButtons[pick].enabled; ++c) {
      pick = (pick + 1) % kCharacterCount;
    }
    clicker.Click(select.characterButtons[pick].x, select.characterButtons[pick].y);
    return;
  }
  if (select.state == CScene_CharacterSelect::kChosen && select.nextButton.enabled &&
      select.currentSeat == select.playerCount) {
    clicker.Click(select.nextButton.x, select.nextButton.y);
  }
}

// The room owner takes the defaults: next on the rules page, game start on
// the main page, each once every machine has reached the page.
void ActInSetting(CScene_Setting& setting, Clicker& clicker) {
  using Setting = CScene_Setting;
  if (!setting.IsMaster() || setting.fadeLevel != kFadeLevelFull || !NetAllAtStep(&setting)) return;
  const CButton* button = nullptr;
  if (setting.state == Setting::kRules) button = &setting.ruleButtons[Setting::kRuleNext];
  if (setting.state == Setting::kMain) button = &setting.countButtons[Setting::kGameStart];
  if (button != nullptr) clicker.Click(button->x, button->y);
}

// The mode select: the mode of the next game, once the menu takes clicks.
void ActInModeSelect(CScene_ModeSelect& menu, const Next& next, Clicker& clicker) {
  if (menu.state != 1 || menu.fadeLevel != kFadeLevelFull) return;
  const int button = next.kind == Next::kServer ? 1 : next.kind == Next::kPlayer ? 2 : 0;
  clicker.Click(menu.modeButtons[button].x, menu.modeButtons[button].y);
}

// The test option's player, at his clicks: what each phase asks of him (as
// the game-scene tests click), but build where he would end his turn, once
// he has rolled.
void ActInGame(const CScene_DiceTest& game, Clicker& clicker) {
  const GameState& state = game.session.game;
  const bool discarding = state.phase == kPhaseDiscard || state.phase == kPhaseSamuraiDiscard;
  const int seat = discarding ? state.targetPlayer : state.currentSeat;
  if (seat != MySeat || SeatState[MySeat] != kSeatLocalHuman || state.phase >= kPhaseResult) return;
  int x = 0;
  int y = 0;
  if (state.phase == kPhaseAction && state.actionMode == 2) {
    x = 885;  // the action dialog's build button
    y = 360;
  } else if (state.phase == kPhaseChooseVictim) {
    // A seven of his own that steals: a seat the theft may take from.
    const std::vector<int> victims = TheftVictims(state);
    if (victims.empty()) return;
    x = 287 + 150 * victims.front();
    y = 300;
  } else if (state.phase == kPhaseChooseStolen) {
    // With the energies open, an element the victim holds.
    const int victim = game.session.stealVictim;
    int element = 0;
    while (IsSeat(victim) && element < kElementCount - 1 && state.players[victim].energy[element] == 0) ++element;
    x = 352 + 80 * element;
    y = 320;
  } else if (!PointFor(game, x, y)) {
    return;
  }
  clicker.Click(x, y);
}

std::string NetworkState() {
  return "seat " + std::to_string(MySeat) + " owner " + std::to_string(RoomOwner) + " states " + SeatStates() +
         " socket " + std::to_string(UdpHandle) + " active " + std::to_string(NetworkActive);
}

}  // namespace

int main(int argc, char** argv) {
  const auto programStart = std::chrono::steady_clock::now();
  Options options;
  if (!ParseOptions(argc, argv, &options)) return Usage();

  RoomPlan plan;
  plan.role = options.role;
  plan.clients = options.clients;
  plan.joinWhen = options.joinWhen;
  std::string roomSetting = options.setting;
  auto* room = new CScene_Matching_UDP;
  room->role = options.role == Role::kServer ? kMatchingRoleServer : kMatchingRoleClient;
  room->settingFile = roomSetting;
  GameDriver driver;
  if (!driver.StartWith(room)) {
    std::fprintf(stderr, "netgame_machine: %s\n", driver.error().c_str());
    return 1;
  }
  // What the mode select does before it opens the room.
  ResetGameSetupToStandard();
  // The test option: no sound device, so that no music is decoded (which a
  // sanitized build does slowly enough, at a test's fast frames, for the
  // other machines to count the machine silent).
  if (!options.sound) TerminateDirectSound();
  if (options.faults) {
    const int* f = options.faultValues;
    if (SetNetWorkDatagramFaults(static_cast<unsigned>(f[0]), f[1], f[2], f[3]) != 0) return Usage();
  }

  Clicker clicker(driver);
  int64_t lastGeneration = -1;
  int lastTurn = 0;
  bool joined = false;
  int lastPhase = -1;
  int lastSeat = -1;
  std::string lastStates = SeatStates();
  long gameFrames = 0;
  long lastDrops = 0;
  auto gameStart = programStart;
  // What comes after the game being played: the index of the next --then,
  // and whether the machine is on its way to the mode select to take it.
  size_t nextIndex = 0;
  const Next* leavingFor = nullptr;
  // The test option made this machine's player the CPU in the game.
  bool playerMadeCpu = false;
  bool resultSeen = false;
  bool errorSeen = false;
  long buyDialogFrames = 0;
  for (long frame = 0; frame < options.frames; ++frame) {
    // The driver makes a new loop when it switches scenes.
    FrameLoopTestOptions& loop = driver.loop()->testOptions;
    loop.pacing = true;
    loop.drawing = false;
    loop.frameMicroseconds = gameFrames > kSettleFrames ? options.frameMicroseconds : kFrameMicroseconds;
    // The machines of a test share the processors: each sleeps to its
    // frame's end instead of spinning the last stretch.
    loop.spinMicroseconds = 0;
    clicker.Release();
    CScene* scene = driver.scene();
    if (scene == nullptr) return 4;
    const bool fresh = driver.sceneGeneration() != lastGeneration;
    lastGeneration = driver.sceneGeneration();
    if (fresh) errorSeen = false;
    auto* game = dynamic_cast<CScene_DiceTest*>(scene);
    if (fresh && game == nullptr && playerMadeCpu) {
      // Out of the game the player is a human again, as the setting's
      // owner must be.
      playerMadeCpu = false;
      if (SeatState[MySeat] == kSeatLocalCpu) SeatState[MySeat] = kSeatLocalHuman;
      lastStates = SeatStates();
    }
    if (fresh && Tracing()) {
      Line("scene " + std::to_string(scene->sceneId) + " state " + std::to_string(scene->state) + " at ms " +
           MillisecondsSince(programStart));
    }
    if (fresh && scene->sceneId == kSceneSetting) Line("setting seat " + std::to_string(MySeat));
    if (fresh && scene->sceneId == kSceneCharacterSelect) {
      Line("room seat " + std::to_string(MySeat) + " states " + SeatStates() + " names " + SeatNames());
    }
    if (fresh && scene->sceneId == kSceneModeSelect) {
      Line("menu " + NetworkState());
      lastStates = SeatStates();
    }
    if (game != nullptr) {
      gameFrames += 1;
      if (fresh) {
        gameStart = std::chrono::steady_clock::now();
        resultSeen = false;
        // The test option: this machine's player is the CPU (or the
        // scripted human who leaves).
        if (SeatState[MySeat] == kSeatLocalHuman && !options.leaveAtBuy) {
          SeatState[MySeat] = kSeatLocalCpu;
          playerMadeCpu = true;
        }
        // Alone, a CPU that decides every frame stops the dice in the frame
        // that sets them up, before they have rolled once (a network game's
        // barrier holds them longer): every roll would be the same.
        game->session.cpuStepFrames = NetworkActive ? options.cpuFrames : std::max(options.cpuFrames, 2);
        lastStates = SeatStates();
        lastTurn = game->session.game.turnCount;
        Line("game seat " + std::to_string(MySeat) + " states " + lastStates + " start " +
             std::to_string(HashGameState(game->session.game)));
        if (Tracing()) {
          const GameState& g = game->session.game;
          std::string text = "deck";
          for (int card : g.deck) text += " " + std::to_string(card);
          text += " characters";
          for (int c : g.characters) text += " " + std::to_string(c);
          text += " first " + std::to_string(g.firstSeat) + " cells";
          for (const BoardCell& c : g.board.cells) text += " " + std::to_string(c.kind) + "/" + std::to_string(c.protagonist);
          Line(text);
        }
      }
      if (game->state == 0 && leavingFor != nullptr && !clicker.down() && game->fadeStep >= 0) {
        clicker.Click(game->backButton.x, game->backButton.y);
      }
      if (options.leaveAtBuy && game->state != 0) {
        const GameState& state = game->session.game;
        if (state.phase == kPhaseBuy && state.currentSeat == MySeat) {
          if (++buyDialogFrames >= kLeaveAfterFrames) {
            Line("left at the buy dialog");
            return 0;
          }
        } else if (clicker.free()) {
          ActInGame(*game, clicker);
        }
      }
    } else if (auto* matching = dynamic_cast<CScene_Matching_UDP*>(scene)) {
      if (fresh) {
        joined = false;
        // A room the mode select opened reads the setting of its plan.
        if (matching->state == CScene_Matching_UDP::kStart) matching->settingFile = roomSetting;
      }
      // A slow frame may take the room state with the seat and the one with
      // the start signal together: the room passes at once to the start.
      const bool seated = matching->state >= CScene_Matching_UDP::kClientInRoom &&
                          matching->state <= CScene_Matching_UDP::kClientWaiting;
      if (!joined && seated) {
        joined = true;
        Line("joined seat " + std::to_string(MySeat));
      }
      if (!clicker.down()) ActInRoom(*matching, plan, clicker);
    } else if (auto* select = dynamic_cast<CScene_CharacterSelect*>(scene)) {
      if (!clicker.down()) ActInCharacterSelect(*select, leavingFor != nullptr, clicker);
    } else if (auto* setting = dynamic_cast<CScene_Setting*>(scene)) {
      if (!clicker.down()) ActInSetting(*setting, clicker);
    } else if (auto* menu = dynamic_cast<CScene_ModeSelect*>(scene)) {
      if (leavingFor != nullptr && !clicker.down()) {
        ActInModeSelect(*menu, *leavingFor, clicker);
      }
      if (leavingFor != nullptr && menu->state != 1) {
        // The mode is taken: the next room follows its plan.
        plan = RoomPlan{};
        plan.role = leavingFor->kind == Next::kPlayer ? Role::kPlayer : Role::kServer;
        plan.clients = leavingFor->clients;
        roomSetting = leavingFor->kind == Next::kPlayer ? leavingFor->setting : options.setting;
        leavingFor = nullptr;
      }
    }

    const auto stepStart = std::chrono::steady_clock::now();
    if (driver.Step(1) != 1) return 4;
    const auto stepTime =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stepStart).count();
    if (stepTime > kSlowFrameMilliseconds) {
      Line("slow frame " + std::to_string(frame) + " " + std::to_string(stepTime) + " ms");
    }
    // Under a trace: what the socket's full receive queue dropped, once
    // the count has moved.
    if (Tracing() && (stepTime > kSlowFrameMilliseconds || frame % 2000 == 0)) {
      const long drops = UdpReceiveDrops();
      if (drops != lastDrops) {
        lastDrops = drops;
        Line("udp receive drops " + std::to_string(drops) + " at frame " + std::to_string(frame));
      }
    }
    scene = driver.scene();
    if (scene == nullptr) return 4;
    if (SeatStates() != lastStates) {
      lastStates = SeatStates();
      Line("states " + lastStates);
    }
    // The exchange's communication error leaves the scene in state 0 (no
    // scene of a network game uses it otherwise).
    const bool sameScene = driver.sceneGeneration() == lastGeneration;
    if (sameScene && scene->state == 0 && !errorSeen) {
      errorSeen = true;
      Line("error communication");
      // After the error the room is gone: only a game elsewhere can follow.
      if (nextIndex == options.then.size() || options.then[nextIndex].kind == Next::kRoom) return 3;
      leavingFor = &options.then[nextIndex++];
    }
    game = dynamic_cast<CScene_DiceTest*>(scene);
    if (game != nullptr && sameScene && scene->state != 0) {
      const GameState& state = game->session.game;
      const bool last = nextIndex == options.then.size();
      // Under a trace, every phase change, and where the game stands now
      // and then (a machine that waits shows what it sees).
      const bool changed = state.phase != lastPhase || state.currentSeat != lastSeat;
      if (Tracing() && (changed || frame % 2000 == 0)) {
        lastPhase = state.phase;
        lastSeat = state.currentSeat;
        Line(std::string(changed ? "" : "still ") + "phase " + std::to_string(lastPhase) + " seat " +
             std::to_string(lastSeat) + " records " + std::to_string(SeatRecords[0].syncStep) + " " +
             std::to_string(SeatRecords[1].syncStep) + " " + std::to_string(SeatRecords[2].syncStep) + " " +
             std::to_string(SeatRecords[3].syncStep) + (changed ? "" : " at frame " + std::to_string(frame)));
      }
      if (state.turnCount != lastTurn) {
        lastTurn = state.turnCount;
        Line("turn " + std::to_string(lastTurn) + " hash " + std::to_string(HashGameState(state)));
        if (Tracing()) Line(TurnLine(state, lastTurn, state.currentSeat, 0, 0));
        if (options.turns > 0 && last && lastTurn >= options.turns) return 0;
      }
      if (state.phase >= kPhaseResultWinner && !resultSeen) {
        resultSeen = true;
        Line("result winner " + std::to_string(state.winner) + " turns " + std::to_string(state.turnCount) +
             " hash " + std::to_string(HashGameState(state)));
        if (Tracing()) {
          Line("clock game frames " + std::to_string(gameFrames) + " ms " + MillisecondsSince(gameStart) +
               " since start ms " + MillisecondsSince(programStart));
        }
        if (last) return 0;
        const Next& next = options.then[nextIndex++];
        if (next.kind != Next::kRoom) leavingFor = &next;
      }
    }
  }
  return 4;
}
