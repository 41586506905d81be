// The archiver program: packs a directory with the key from a file or an
// environment variable and refuses to run without a key choice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/file/archive_state.h"
#include "tests/support/scratch_path.h"

namespace {

namespace fs = std::filesystem;

// Runs the built program through the shell with its error output discarded, and gives its exit
// status, or -1 when it did not exit normally, as on a signal.
int RunArchiver(const std::string& arguments) {
  std::string command = std::string(ARCHIVER_PROGRAM) + " " + arguments + " 2>/dev/null";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// True only when the image opens with the key, has the asked version and holds sub\b.txt; a wrong
// key gives false whether the open itself fails or not.
bool Opens(std::vector<uint8_t> image, const char* key, int version) {
  ARCHIVE archive;
  ClearArchiveState(&archive);
  if (OpenArchiveFromMemory(&archive, image.data(), image.size(), key) != 0) return false;
  bool ok = archive.Head.Version == version;
  ARCHIVEFILEHEAD entry;
  ok = ok && ArchiveFindFile(&archive, "sub\\b.txt", &entry) == 0;
  CloseArchiveState(&archive);
  return ok;
}

TEST(ArchiverProgram, PacksWithTheKeyFromAFileOrTheEnvironment) {
  fs::path root = fs::path(ScratchPath("archiver_program"));
  fs::remove_all(root);
  fs::create_directories(root / "src" / "sub");
  std::ofstream(root / "src" / "sub" / "b.txt") << "bytes";
  std::ofstream(root / "key") << "FileKey\n";
  std::string src = (root / "src").string();

  ASSERT_EQ(RunArchiver("--version 3 --key-file " + (root / "key").string() + " " + src + " " + (root / "a.dat").string()), 0);
  // The key file's trailing newline is not part of the key.
  EXPECT_TRUE(Opens(ReadFile(root / "a.dat"), "FileKey", 3));
  EXPECT_FALSE(Opens(ReadFile(root / "a.dat"), "OtherKey", 3));

  // An unset variable gives exit status 1, as the missing source directory does below.
  ASSERT_EQ(RunArchiver("--key-env ARCHIVER_TEST_KEY " + src + " " + (root / "b.dat").string()), 1);  // not set
  // setenv reaches the program because std::system starts it as a child of this process.
  setenv("ARCHIVER_TEST_KEY", "EnvKey", 1);
  ASSERT_EQ(RunArchiver("--key-env ARCHIVER_TEST_KEY " + src + " " + (root / "b.dat").string()), 0);
  // Without --version the program writes version 5.
  EXPECT_TRUE(Opens(ReadFile(root / "b.dat"), "EnvKey", 5));

  // Status 2 is given for each bad command line: no key option, a key given on the command line
  // itself, and version 6.
  EXPECT_EQ(RunArchiver(src + " " + (root / "c.dat").string()), 2);  // no key choice
  EXPECT_EQ(RunArchiver("--key TheKey " + src + " " + (root / "c.dat").string()), 2);
  EXPECT_EQ(RunArchiver("--version 6 --no-key " + src + " " + (root / "c.dat").string()), 2);
  EXPECT_EQ(RunArchiver("--no-key " + (root / "missing").string() + " " + (root / "c.dat").string()), 1);
  fs::remove_all(root);
}

}  // namespace
