// The game program as a process, started as a player starts it: in its own
// directory, on the display the tests run on. A copy is asked to quit by
// SIGTERM at moments of its start-up, started twice, and started without a
// sound device.
//
// The moments are read from outside, from what the kernel shows of the copy
// (its caught signals, its locks, its threads, its open files); every wait
// has a deadline. Each copy gets a runtime directory of the test's own,
// where it keeps the lock that refuses a second copy, so copies started by
// other test runs on the machine are not in its way.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_directory.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A sanitized copy starts in seconds; a machine loaded by other builds has
// stalled one for far longer.
constexpr std::chrono::seconds kMomentLimit(180);
constexpr std::chrono::seconds kEndLimit(180);
constexpr std::chrono::milliseconds kPollInterval(1);
constexpr int kRefusedStatus = 255;  // WinMain's -1

const std::string kAnotherCopyLine = "Morvane 1.0.3（クライアント専用版）: 二重起動されています、ソフトを終了します\n";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ProcFile(pid_t pid, const char* name) { return ReadFile("/proc/" + std::to_string(pid) + "/" + name); }

std::vector<std::string> DirectoryEntries(const std::string& path) {
  std::vector<std::string> names;
  DIR* directory = opendir(path.c_str());
  if (directory == nullptr) return names;
  while (dirent* entry = readdir(directory)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(directory);
  return names;
}

// What the kernel shows of a copy: the moments of its start-up, in order.
bool CatchesSigterm(pid_t pid) {
  const std::string status = ProcFile(pid, "status");
  const size_t at = status.find("SigCgt:");
  if (at == std::string::npos) return false;
  const unsigned long long caught = std::strtoull(status.c_str() + at + 7, nullptr, 16);
  return (caught >> (SIGTERM - 1)) & 1;
}

bool HoldsALock(pid_t pid) {
  std::istringstream locks(ReadFile("/proc/locks"));
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, owner;
    fields >> number >> kind >> mode >> access >> owner;
    if (kind == "FLOCK" && owner == std::to_string(pid)) return true;
  }
  return false;
}

// The loading workers start with the window, the first threads besides the
// main one.
bool RunsWorkers(pid_t pid) { return DirectoryEntries("/proc/" + std::to_string(pid) + "/task").size() > 1; }

// The asset archives are read once start-up is done.
bool ReadsArchives(pid_t pid) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
  for (const std::string& fd : DirectoryEntries(fds)) {
    char target[4096];
    const ssize_t length = readlink((fds + fd).c_str(), target, sizeof(target) - 1);
    if (length <= 0) continue;
    const std::string path(target, static_cast<size_t>(length));
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".dat") == 0) return true;
  }
  return false;
}

// One copy of the game, with its standard error in a file.
class GameCopy {
 public:
  // `settings` are NAME=VALUE pairs put into the copy's environment.
  GameCopy(const ScratchDirectory& runtime, const std::vector<std::string>& settings, const std::string& name)
      : errorPath_((runtime.path() / (name + ".stderr")).string()) {
    std::vector<std::string> environment;
    std::vector<std::string> replaced = {"XDG_RUNTIME_DIR", "MORVANE_NAMED_MUTEX_SCOPE"};
    for (const std::string& setting : settings) replaced.push_back(setting.substr(0, setting.find('=')));
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string setting = *entry;
      bool keep = true;
      for (const std::string& variable : replaced) keep = keep && setting.rfind(variable + "=", 0) != 0;
      if (keep) environment.push_back(setting);
    }
    // The instance lock is the real one, across processes, unlike in the
    // test programs that start the runtime side by side.
    environment.push_back("XDG_RUNTIME_DIR=" + runtime.path().string());
    for (const std::string& setting : settings) environment.push_back(setting);
    std::vector<char*> envp;
    for (std::string& setting : environment) envp.push_back(setting.data());
    envp.push_back(nullptr);

    std::string program = MORVANE_GAME_PROGRAM;
    std::string directory = program.substr(0, program.rfind('/'));
    char* argv[] = {program.data(), nullptr};
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);
      const int nothing = open("/dev/null", O_WRONLY);
      const int errors = open(errorPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (nothing < 0 || errors < 0 || chdir(directory.c_str()) != 0) _exit(127);
      dup2(nothing, STDOUT_FILENO);
      dup2(errors, STDERR_FILENO);
      execve(argv[0], argv, envp.data());
      _exit(127);
    }
  }
  ~GameCopy() {
    if (running()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  GameCopy(const GameCopy&) = delete;
  GameCopy& operator=(const GameCopy&) = delete;

  pid_t pid() const { return pid_; }
  bool running() {
    if (pid_ <= 0 || ended_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return !ended_;
  }
  // Waits for the copy to reach a moment; false when it ended first or the
  // deadline passed.
  bool WaitFor(bool (*moment)(pid_t), Clock::duration limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (running() && Clock::now() < deadline) {
      if (moment(pid_)) return true;
      std::this_thread::sleep_for(kPollInterval);
    }
    return false;
  }
  // Waits for the copy to end; false when the deadline passed first.
  bool WaitForEnd(Clock::duration limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (running() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ended_;
  }
  // The exit status, or -1 when the copy did not exit by itself.
  int exitStatus() const { return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  std::string Describe() const {
    std::string text = ended_ ? (WIFEXITED(status_) ? "exited with " + std::to_string(WEXITSTATUS(status_))
                                                    : "killed by signal " + std::to_string(WTERMSIG(status_)))
                              : "still running";
    return text + "; standard error:\n" + errors();
  }
  std::string errors() const { return ReadFile(errorPath_); }

 private:
  std::string errorPath_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

const std::vector<std::string> kDummySound = {"SDL_AUDIODRIVER=dummy"};

// A request to quit ends the program with 0 whenever it comes: before SDL2
// starts (which used to install its handlers only then, so the signal killed
// the program), while SDL2 runs but the window does not yet exist (the
// request used to be dropped and the program ran on), and later on.
TEST(ProgramTest, SigtermEndsTheProgramWithZeroAtAnyMomentOfStartUp) {
  const struct {
    const char* moment;
    bool (*reached)(pid_t);
    std::chrono::milliseconds after;
  } cases[] = {
      {"as soon as it catches the signal", CatchesSigterm, std::chrono::milliseconds(0)},
      {"50 ms after it catches the signal", CatchesSigterm, std::chrono::milliseconds(50)},
      {"150 ms after it catches the signal", CatchesSigterm, std::chrono::milliseconds(150)},
      {"once it holds its instance lock, before its window exists", HoldsALock, std::chrono::milliseconds(0)},
      {"once its loading workers run beside the window", RunsWorkers, std::chrono::milliseconds(0)},
      {"once it reads its archives", ReadsArchives, std::chrono::milliseconds(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moment);
    ScratchDirectory runtime;
    GameCopy game(runtime, kDummySound, "game");
    ASSERT_TRUE(game.WaitFor(c.reached, kMomentLimit)) << game.Describe();
    std::this_thread::sleep_for(c.after);
    ASSERT_EQ(kill(game.pid(), SIGTERM), 0);
    ASSERT_TRUE(game.WaitForEnd(kEndLimit)) << game.Describe();
    EXPECT_EQ(game.exitStatus(), 0) << game.Describe();
  }
}

TEST(ProgramTest, ASecondCopySaysSoAndEndsAsBefore) {
  ScratchDirectory runtime;
  GameCopy first(runtime, kDummySound, "first");
  ASSERT_TRUE(first.WaitFor(HoldsALock, kMomentLimit)) << first.Describe();
  {
    GameCopy second(runtime, kDummySound, "second");
    ASSERT_TRUE(second.WaitForEnd(kEndLimit)) << second.Describe();
    EXPECT_EQ(second.exitStatus(), kRefusedStatus) << second.Describe();
    EXPECT_EQ(second.errors(), kAnotherCopyLine);
  }
  EXPECT_TRUE(first.running()) << first.Describe();
  kill(first.pid(), SIGTERM);
  ASSERT_TRUE(first.WaitForEnd(kEndLimit)) << first.Describe();
  EXPECT_EQ(first.exitStatus(), 0) << first.Describe();
}

// Playing silently is normal on a server or a virtual display: the sound
// libraries' own complaints stay off the terminal. ALSA with a device that
// does not exist is a machine without a sound card, wherever the test runs.
TEST(ProgramTest, WithoutASoundDeviceTheTerminalStaysQuiet) {
  ScratchDirectory runtime;
  GameCopy game(runtime, {"SDL_AUDIODRIVER=alsa", "AUDIODEV=morvane-test-no-such-device"}, "game");
  ASSERT_TRUE(game.WaitFor(ReadsArchives, kMomentLimit)) << game.Describe();
  kill(game.pid(), SIGTERM);
  ASSERT_TRUE(game.WaitForEnd(kEndLimit)) << game.Describe();
  EXPECT_EQ(game.exitStatus(), 0) << game.Describe();
  EXPECT_EQ(game.errors(), "");
}

}  // namespace
