// Network games between processes of the game, each machine in its own
// network namespace on one bridge, every one on the game port 10800: a
// server, players and a spectator meet in the room, reach the character
// select, go through the owner's game setting and play a whole game whose
// every decision travels in the records; machines that lost their server
// play on, in the room or after leaving it. The namespaces need root: without
// it (or without `ip netns`) the tests skip and say so, unless
// MORVANE_REQUIRE_NETNS is set (CI, which runs as root), when they fail.
// Each machine is a netgame_machine process; its lines (see
// netgame_machine.cpp) are compared between the machines. With
// NETGAME_TRACE set, the machines trace their steps and their logs stay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGamePort = 10800;
// The test options of a whole game: frames of 2.5 ms and CPU seats that
// decide at once, so that a game takes a minute or two, while the 720
// frames of a silence still last about two seconds, past the stalls of a
// sanitized process on a loaded machine (seen up to 1.2 s); and no sound
// device.
const std::vector<std::string> kWholeGame = {"--frame-us", "2500", "--cpu-frames", "1", "--sound", "off"};
constexpr std::chrono::seconds kGameLimit(600);

// The part of a line from `marker` on.
std::string Tail(const std::string& line, const std::string& marker) {
  const size_t at = line.find(marker);
  return at == std::string::npos ? "" : line.substr(at);
}

struct Machine {
  std::string role;  // server, player, spectator
  std::string name;
  std::vector<std::string> extra;  // further options
  pid_t pid = -1;
  int status = -1;
  std::string log;
};

// Runs a command; true when it exits 0.
bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

class NetGameTest : public testing::Test {
 protected:
  void SetUp() override {
    // CI sets MORVANE_REQUIRE_NETNS: there the games must run.
    const bool required = std::getenv("MORVANE_REQUIRE_NETNS") != nullptr;
    if (geteuid() != 0) {
      if (required) FAIL() << "network games between namespaces need root";
      GTEST_SKIP() << "network games between namespaces need root";
    }
    prefix_ = "mvn" + std::to_string(getpid() % 1000000);
    hub_ = prefix_ + "h";
    if (!Shell("ip netns add " + hub_)) {
      if (required) FAIL() << "ip netns is not available here";
      GTEST_SKIP() << "ip netns is not available here";
    }
    hubMade_ = true;
    ASSERT_TRUE(Shell("ip -n " + hub_ + " link add br0 type bridge"));
    ASSERT_TRUE(Shell("ip -n " + hub_ + " link set br0 up"));
    directory_ = testing::TempDir() + prefix_;
    ASSERT_TRUE(Shell("mkdir -p " + directory_));
  }

  void TearDown() override {
    for (Machine& m : machines_) {
      if (m.pid > 0) {
        kill(m.pid, SIGKILL);
        waitpid(m.pid, nullptr, 0);
        m.pid = -1;
      }
    }
    for (int i = 0; i < static_cast<int>(machines_.size()); ++i) Shell("ip netns del " + Namespace(i));
    if (hubMade_) Shell("ip netns del " + hub_);
    // The machines' logs stay after a failure, and after a traced run.
    const bool keep = HasFailure() || std::getenv("NETGAME_TRACE") != nullptr;
    if (!directory_.empty() && !keep) Shell("rm -rf " + directory_);
  }

  std::string Namespace(int i) const { return prefix_ + "m" + std::to_string(i); }
  static std::string Address(int i) { return "10.77.0." + std::to_string(i + 1); }

  // Machine i: a namespace on the bridge at 10.77.0.(i + 1), and its
  // "setting.txt" naming the server at 10.77.0.1.
  void AddMachine(const std::string& role, const std::string& name, std::vector<std::string> extra = {}) {
    const int i = static_cast<int>(machines_.size());
    Machine m;
    m.role = role;
    m.name = name;
    m.extra = std::move(extra);
    m.log = directory_ + "/machine" + std::to_string(i) + ".log";
    machines_.push_back(m);
    const std::string ns = Namespace(i);
    const std::string veth = prefix_ + "v" + std::to_string(i);
    ASSERT_TRUE(Shell("ip netns add " + ns));
    ASSERT_TRUE(Shell("ip -n " + hub_ + " link add " + veth + " type veth peer name eth0 netns " + ns));
    ASSERT_TRUE(Shell("ip -n " + hub_ + " link set " + veth + " master br0"));
    ASSERT_TRUE(Shell("ip -n " + hub_ + " link set " + veth + " up"));
    ASSERT_TRUE(Shell("ip -n " + ns + " addr add " + Address(i) + "/24 dev eth0"));
    ASSERT_TRUE(Shell("ip -n " + ns + " link set eth0 up"));
    ASSERT_TRUE(Shell("ip -n " + ns + " link set lo up"));
    std::ofstream setting(SettingPath(i), std::ios::binary);
    setting << "name\n" << name << "\nport\n" << kGamePort << "\nserver\n" << Address(0) << "\n";
  }

  std::string SettingPath(int i) const { return directory_ + "/setting" + std::to_string(i) + ".txt"; }

  // Machines by role, named Hana, Ichi, Jiro, Kumo in seat order.
  void AddRoom(const std::vector<std::string>& roles, const std::vector<std::string>& extra) {
    static const char* const kNames[4] = {"Hana", "Ichi", "Jiro", "Kumo"};
    for (size_t i = 0; i < roles.size(); ++i) AddMachine(roles[i], kNames[i], extra);
  }

  // Starts every machine, seats the clients in order and waits until every
  // machine has begun the game.
  void MeetAndStartTheGame() {
    ASSERT_FALSE(HasFatalFailure());
    const int count = static_cast<int>(machines_.size());
    StartAll(count - 1);
    ASSERT_NO_FATAL_FAILURE(JoinInOrder());
    for (int i = 0; i < count; ++i) ASSERT_TRUE(WaitForLine(i, "game", std::chrono::seconds(300))) << Log(i);
  }

  // Each client asks to join once the one before has its seat.
  void JoinInOrder() {
    for (int i = 1; i < static_cast<int>(machines_.size()); ++i) {
      std::ofstream(GoPath(i)) << "go\n";
      ASSERT_TRUE(WaitForLine(i, "joined seat " + std::to_string(i), std::chrono::seconds(300))) << Log(i);
    }
  }

  std::string GoPath(int i) const { return directory_ + "/join" + std::to_string(i); }

  void StartAll(int clients) {
    for (int i = 0; i < static_cast<int>(machines_.size()); ++i) Start(i, clients);
  }

  void Start(int i, int clients) {
    Machine& m = machines_[i];
    std::vector<std::string> args = {NETGAME_MACHINE, "--role", m.role, "--setting", SettingPath(i),
                                     "--clients", std::to_string(clients)};
    if (i > 0) {
      args.push_back("--join-when");
      args.push_back(GoPath(i));
    }
    args.insert(args.end(), m.extra.begin(), m.extra.end());
    const std::string netns = "/run/netns/" + Namespace(i);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A machine ends with the test, however the test ends.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int ns = open(netns.c_str(), O_RDONLY | O_CLOEXEC);
      if (ns < 0 || setns(ns, CLONE_NEWNET) != 0) _exit(120);
      const int out = open(m.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (out < 0) _exit(121);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      // Several copies of the game run at once on this machine.
      setenv("MORVANE_NAMED_MUTEX_SCOPE", "process", 1);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(122);
    }
    m.pid = pid;
  }

  // Waits until every machine has ended or the deadline passes.
  bool WaitAll(std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
      bool running = false;
      for (Machine& m : machines_) {
        if (m.pid <= 0) continue;
        int status = 0;
        const pid_t done = waitpid(m.pid, &status, WNOHANG);
        if (done == m.pid) {
          m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          m.pid = -1;
        } else {
          running = true;
        }
      }
      if (!running) return true;
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }

  // Waits until machine i's log holds a line starting with `start`.
  bool WaitForLine(int i, const std::string& start, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      for (const std::string& line : Lines(i)) {
        if (line.rfind(start, 0) == 0) return true;
      }
      if (machines_[i].pid > 0 && waitpid(machines_[i].pid, nullptr, WNOHANG) == machines_[i].pid) {
        machines_[i].pid = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }

  // Waits until machine i has ended, and keeps its exit status.
  bool WaitForEnd(int i, std::chrono::seconds limit) {
    Machine& m = machines_[i];
    const auto deadline = Clock::now() + limit;
    while (m.pid > 0) {
      int status = 0;
      if (waitpid(m.pid, &status, WNOHANG) == m.pid) {
        m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        m.pid = -1;
        break;
      }
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
  }

  void Kill(int i) {
    Machine& m = machines_[i];
    ASSERT_GT(m.pid, 0);
    kill(m.pid, SIGKILL);
    waitpid(m.pid, nullptr, 0);
    m.pid = -1;
    m.status = 128 + SIGKILL;
  }

  std::vector<std::string> Lines(int i) const {
    std::vector<std::string> lines;
    std::ifstream in(machines_[i].log);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

  // The first line of machine i starting with `start`, or "".
  std::string LineOf(int i, const std::string& start) const {
    for (const std::string& line : Lines(i)) {
      if (line.rfind(start, 0) == 0) return line;
    }
    return "";
  }

  // The lines of machine i's game n (from 0): from its "game" line to the
  // next one.
  std::vector<std::string> GameLines(int i, int n) const {
    std::vector<std::string> lines;
    int game = -1;
    for (const std::string& line : Lines(i)) {
      if (line.rfind("game ", 0) == 0) ++game;
      if (game == n) lines.push_back(line);
    }
    return lines;
  }

  // The first of `lines` starting with `start`, or "".
  static std::string First(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& line : lines) {
      if (line.rfind(start, 0) == 0) return line;
    }
    return "";
  }

  // turn -> hash of machine i (of its game n, or of all its lines).
  std::map<int, std::string> TurnHashes(int i, int n = -1) const {
    std::map<int, std::string> turns;
    for (const std::string& line : n < 0 ? Lines(i) : GameLines(i, n)) {
      std::istringstream words(line);
      std::string word;
      std::string hashWord;
      int turn = 0;
      std::string hash;
      if (words >> word && word == "turn" && words >> turn >> hashWord >> hash) turns[turn] = hash;
    }
    return turns;
  }

  std::string Log(int i) const {
    std::ifstream in(machines_[i].log);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

  // Every turn that machines a and b both logged has the same hash; the
  // number of turns compared.
  int ExpectSameTurns(int a, int b, int gameA = -1, int gameB = -1) {
    const std::map<int, std::string> first = TurnHashes(a, gameA);
    const std::map<int, std::string> second = TurnHashes(b, gameB);
    int compared = 0;
    for (const auto& [turn, hash] : first) {
      auto it = second.find(turn);
      if (it == second.end()) continue;
      EXPECT_EQ(hash, it->second) << "machines " << a << " and " << b << " differ at turn " << turn;
      ++compared;
    }
    return compared;
  }

  // The machines ended at the result screen in the same state (the same
  // winner after the same turns, and the same room owner, which the state
  // at the result holds), and agreed at the start of every turn that they
  // both logged.
  void ExpectOneResult(const std::vector<int>& which) { ExpectOneResultOf(which, 0); }

  // The same of the machines' game n (from 0).
  void ExpectOneResultOf(const std::vector<int>& which, int n) {
    const int first = which.front();
    const std::string result = First(GameLines(first, n), "result");
    EXPECT_NE(result, "") << Log(first);
    for (int i : which) {
      EXPECT_EQ(machines_[i].status, 0) << "machine " << i << ":\n" << Log(i);
      EXPECT_EQ(First(GameLines(i, n), "result"), result) << "machine " << i;
      EXPECT_EQ(First(GameLines(i, n), "error"), "") << Log(i);
      if (i != first) {
        EXPECT_GT(ExpectSameTurns(first, i, n, n), 8) << "machines " << first << " and " << i;
      }
    }
  }

  std::string prefix_;
  std::string hub_;
  bool hubMade_ = false;
  std::string directory_;
  std::vector<Machine> machines_;
};

// A server, two players and a spectator: the room seats them 1, 2 and 3 in
// every machine's eyes, with the spectator's seat played by its own CPU;
// every machine reaches the character select with the same names, goes
// through the owner's game setting and starts the same game (board, deck,
// characters and first seat), agrees with the others at the start of every
// turn and reaches the same result.
TEST_F(NetGameTest, FourMachinesPlayAWholeGame) {
  AddRoom({"server", "player", "player", "spectator"}, kWholeGame);
  ASSERT_NO_FATAL_FAILURE(MeetAndStartTheGame());
  ASSERT_TRUE(WaitAll(kGameLimit)) << Log(0);
  const char* states[4] = {"1 3 3 4", "3 1 3 4", "3 3 1 4", "3 3 3 2"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(LineOf(i, "room"), "room seat " + std::to_string(i) + " states " + states[i] +
                                     " names Hana|Ichi|Jiro|Kumo");
    EXPECT_EQ(LineOf(i, "setting"), "setting seat " + std::to_string(i)) << Log(i);
    EXPECT_EQ(Tail(LineOf(i, "game"), " start "), Tail(LineOf(0, "game"), " start ")) << "machine " << i;
  }
  ExpectOneResult({0, 1, 2, 3});
}

// A client that falls silent in the game: the room owner's CPU takes its
// seat over after the silence count, and the others play on to the result.
TEST_F(NetGameTest, ASilentClientsSeatGoesToTheOwnersCpuAndTheGameEnds) {
  AddRoom({"server", "player", "player"}, kWholeGame);
  ASSERT_NO_FATAL_FAILURE(MeetAndStartTheGame());
  ASSERT_TRUE(WaitForLine(2, "turn 3", std::chrono::seconds(300))) << Log(2);
  Kill(2);
  ASSERT_TRUE(WaitForLine(0, "states 2 3 2", std::chrono::seconds(120))) << Log(0);
  ASSERT_TRUE(WaitAll(kGameLimit)) << Log(0);
  ExpectOneResult({0, 1});
}

// A client's player leaves the game at his first turn with the buy dialog
// open (his machine ends): the room owner's CPU takes his seat there, and
// the machines left play the game to its result, with a winner.
TEST_F(NetGameTest, AClientWhoLeavesWithTheBuyDialogOpenLeavesTheGameToTheOthers) {
  AddRoom({"server", "player", "player"}, kWholeGame);
  machines_[1].extra.push_back("--test-leave-at");
  machines_[1].extra.push_back("buy");
  ASSERT_NO_FATAL_FAILURE(MeetAndStartTheGame());
  ASSERT_TRUE(WaitForEnd(1, std::chrono::seconds(300))) << Log(1);
  EXPECT_EQ(machines_[1].status, 0) << Log(1);
  EXPECT_NE(LineOf(1, "left at the buy dialog"), "") << Log(1);
  EXPECT_EQ(LineOf(1, "turn 5"), "") << Log(1);
  ASSERT_TRUE(WaitForLine(0, "states 2 2 3 2", std::chrono::seconds(120))) << Log(0);
  ASSERT_TRUE(WaitAll(kGameLimit)) << Log(0) << Log(2);
  ExpectOneResult({0, 2});
  int winner = -1;
  EXPECT_EQ(std::sscanf(LineOf(0, "result").c_str(), "result winner %d", &winner), 1) << Log(0);
  EXPECT_TRUE(winner >= 0 && winner < 4) << LineOf(0, "result");
}

// The server falls silent: the next seat becomes the room owner and plays
// the server's seat (and the empty seat the server's CPU played) with its
// CPU; the last client sees those seats played elsewhere, and both play on
// to the result.
TEST_F(NetGameTest, ASilentServerHandsTheRoomToTheNextSeatAndTheGameEnds) {
  AddRoom({"server", "player", "player"}, kWholeGame);
  ASSERT_NO_FATAL_FAILURE(MeetAndStartTheGame());
  ASSERT_TRUE(WaitForLine(0, "turn 3", std::chrono::seconds(300))) << Log(0);
  Kill(0);
  ASSERT_TRUE(WaitForLine(1, "states 2 2 3", std::chrono::seconds(120))) << Log(1);
  ASSERT_TRUE(WaitAll(kGameLimit)) << Log(1);
  ExpectOneResult({1, 2});
}

// The server falls silent mid-game; the two machines left finish the game
// under the new room owner and play the room's next game together: the new
// owner chooses for the seats it plays and goes through the setting, and
// both start the same game and reach the same result.
TEST_F(NetGameTest, AfterTheServerIsGoneTheMachinesLeftPlayTheRoomsNextGame) {
  AddRoom({"server", "player", "player"}, kWholeGame);
  for (int i = 1; i < 3; ++i) {
    machines_[i].extra.push_back("--then");
    machines_[i].extra.push_back("room");
  }
  ASSERT_NO_FATAL_FAILURE(MeetAndStartTheGame());
  ASSERT_TRUE(WaitForLine(0, "turn 3", std::chrono::seconds(300))) << Log(0);
  Kill(0);
  ASSERT_TRUE(WaitAll(kGameLimit)) << Log(1) << Log(2);
  // The new owner plays the server's seat and the empty one.
  const char* states[3] = {"", "game seat 1 states 2 2 3 2", "game seat 2 states 4 3 2 4"};
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(machines_[i].status, 0) << Log(i);
    const std::string game = First(GameLines(i, 1), "game");
    EXPECT_EQ(game.substr(0, game.find(" start ")), states[i]) << Log(i);
    EXPECT_EQ(Tail(game, " start "), Tail(First(GameLines(1, 1), "game"), " start "));
    EXPECT_EQ(First(GameLines(i, 1), "error"), "") << Log(i);
  }
  ExpectOneResultOf({1, 2}, 1);
}

// The server falls silent mid-game; the two machines left finish the game,
// leave the room in the character select and find in the mode select the
// network state of a fresh start: each plays a game alone against the CPU,
// then the one opens a room as server and the other joins it, and they
// play a new game together.
TEST_F(NetGameTest, AfterTheServerIsGoneTheMachinesLeftPlayAloneAndThenInANewRoom) {
  AddRoom({"server", "player", "player"}, kWholeGame);
  const std::string newServer = directory_ + "/setting-new-room.txt";
  std::ofstream(newServer, std::ios::binary) << "name\nJiro\nport\n" << kGamePort << "\nserver\n" << Address(1) << "\n";
  const std::vector<std::string> then[3] = {
      {}, {"--then", "single", "--then", "server:1", "--turns", "4"},
      {"--then", "single", "--then", "player:" + newServer, "--turns", "4"}};
  for (int i = 1; i < 3; ++i) machines_[i].extra.insert(machines_[i].extra.end(), then[i].begin(), then[i].end());
  ASSERT_NO_FATAL_FAILURE(MeetAndStartTheGame());
  ASSERT_TRUE(WaitForLine(0, "turn 3", std::chrono::seconds(300))) << Log(0);
  Kill(0);
  ASSERT_TRUE(WaitAll(kGameLimit)) << Log(1) << Log(2);
  ExpectOneResult({1, 2});
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(machines_[i].status, 0) << Log(i);
    EXPECT_EQ(LineOf(i, "menu"), "menu seat 0 owner 0 states 0 0 0 0 socket -1 active 0") << Log(i);
    // Alone: this machine plays every seat (its own by the test option's
    // CPU) and reaches the result.
    const std::vector<std::string> alone = GameLines(i, 1);
    const std::string game = First(alone, "game");
    EXPECT_EQ(game.substr(0, game.find(" start ")), "game seat 0 states 2 2 2 2") << Log(i);
    EXPECT_NE(First(alone, "result"), "") << Log(i);
  }
  // The new room: the server in seat 0, the other machine in seat 1, the
  // empty seats the server's CPU; the same game on both.
  EXPECT_EQ(First(GameLines(2, 1), "joined"), "joined seat 1") << Log(2);
  const std::string game1 = First(GameLines(1, 2), "game");
  const std::string game2 = First(GameLines(2, 2), "game");
  EXPECT_EQ(game1.substr(0, game1.find(" start ")), "game seat 0 states 2 3 2 2") << Log(1);
  EXPECT_EQ(game2.substr(0, game2.find(" start ")), "game seat 1 states 3 2 4 4") << Log(2);
  EXPECT_EQ(Tail(game1, " start "), Tail(game2, " start "));
  EXPECT_GE(ExpectSameTurns(1, 2, 2, 2), 3);
}

// A machine that hears nobody any more reports the communication error,
// and leaves by the error's back button for a game of its own.
TEST_F(NetGameTest, ALoneMachineReportsTheCommunicationErrorAndPlaysAgainAlone) {
  AddRoom({"server", "player"}, {});
  machines_[1].extra = kWholeGame;
  for (const char* option : {"--then", "single", "--turns", "3"}) machines_[1].extra.push_back(option);
  ASSERT_NO_FATAL_FAILURE(MeetAndStartTheGame());
  Kill(0);
  ASSERT_TRUE(WaitAll(std::chrono::seconds(300))) << Log(1);
  EXPECT_EQ(machines_[1].status, 0) << Log(1);
  EXPECT_NE(LineOf(1, "error communication"), "") << Log(1);
  EXPECT_EQ(LineOf(1, "menu"), "menu seat 0 owner 0 states 0 0 0 0 socket -1 active 0") << Log(1);
  EXPECT_NE(First(GameLines(1, 1), "turn 3"), "") << Log(1);
}

// Every machine loses 5 % of what it sends, repeats 3 % and sends 3 % late:
// the room still fills, and the game is played to its result on every
// machine, the same everywhere, without a crash.
TEST_F(NetGameTest, ALossyNetworkStillPlaysTheGameToItsEnd) {
  AddRoom({"server", "player", "player", "spectator"}, kWholeGame);
  for (int i = 0; i < 4; ++i) {
    machines_[i].extra.push_back("--faults");
    machines_[i].extra.push_back(std::to_string(11 + i) + ":5:3:3");
  }
  ASSERT_NO_FATAL_FAILURE(MeetAndStartTheGame());
  ASSERT_TRUE(WaitAll(kGameLimit)) << Log(0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Log(i).find("Sanitizer"), std::string::npos) << Log(i);
  ExpectOneResult({0, 1, 2, 3});
}

}  // namespace
