/*
 * Checks how DOS paths resolve to host paths. Each element is matched without regard to case, "."
 * and ".." are folded, and Shift-JIS names are converted. A missing last element still yields a
 * host path spelled as given. The cases also cover relative paths from the current directory, name
 * lookups that follow renames, directory creation and removal, and the wildcard and name-equality
 * helpers.
 */
#include "platform/kernel/path_namespace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "platform/kernel/directories.h"
#include "platform/kernel/errors.h"
#include "temp_tree.h"

namespace {

// Converts through unsigned char so that bytes above 127 are never passed to toupper as negative
// values.
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

class PathNamespace : public TempTree {
 protected:
  void SetUp() override {
    TempTree::SetUp();
    MakeFile("some/dir/file.txt", "x");
    // "Data" and "data" are two directories whose names differ only in case, which gives the
    // spelling-choice cases something to pick between.
    MakeFile("Data/a.bin");
    MakeFile("data/b.bin");
    MakeFile("\xe8\xa1\xa8\xe7\xa4\xba/\xe3\x82\xbd.txt");  // 表示/ソ.txt in UTF-8
  }
};

TEST_F(PathNamespace, ResolvesElementByElementWithoutCase) {
  struct Case {
    std::string dosPath;
    DWORD error;
    std::string expected;  // Linux path relative to the tree; empty when there is none
  };
  const std::string z = Dos();
  // A missing last element gives ERROR_FILE_NOT_FOUND with a host path spelled as given, while a
  // missing or non-directory middle element gives ERROR_PATH_NOT_FOUND. Wildcards, '|', a cut-off
  // lead byte, other drives, UNC names and the empty string are all refused.
  const Case cases[] = {
      {z + "\\some\\dir\\file.txt", 0, "some/dir/file.txt"},
      {Upper(z) + "\\SOME\\Dir\\FILE.TXT", 0, "some/dir/file.txt"},
      {"z:" + z.substr(2) + "/SOME/dir\\File.Txt", 0, "some/dir/file.txt"},
      {z + "\\some\\.\\other\\..\\dir\\\\file.txt", 0, "some/dir/file.txt"},
      {z + "\\some\\dir\\file.txt. ", 0, "some/dir/file.txt"},  // trailing dots and spaces drop
      {z + "\\DATA\\A.BIN", 0, "Data/a.bin"},  // of two spellings, the first in byte order
      {z + "\\DATA\\B.BIN", ERROR_FILE_NOT_FOUND, "Data/B.BIN"},
      {z + "\\data\\b.bin", 0, "data/b.bin"},  // the exact name wins over another spelling
      {z + "\\some\\dir\\New File.txt", ERROR_FILE_NOT_FOUND, "some/dir/New File.txt"},
      {z + "\\some\\nowhere\\file.txt", ERROR_PATH_NOT_FOUND, ""},
      {z + "\\some\\dir\\file.txt\\below", ERROR_PATH_NOT_FOUND, ""},
      {z + "\\\x95\x5c\x8e\xa6\\\x83\x5c.TXT", 0, "\xe8\xa1\xa8\xe7\xa4\xba/\xe3\x82\xbd.txt"},  // Shift-JIS
      {z + "\\some\\fi?e.txt", ERROR_INVALID_NAME, ""},
      {z + "\\some\\a|b", ERROR_INVALID_NAME, ""},
      {z + "\\\x82", ERROR_INVALID_NAME, ""},  // a lead byte without its trail byte
      {"C:\\Windows\\win.ini", ERROR_PATH_NOT_FOUND, ""},
      {"\\\\server\\share\\file", ERROR_PATH_NOT_FOUND, ""},
      {"", ERROR_PATH_NOT_FOUND, ""},
  };
  for (const Case& c : cases) {
    PLATFORM_PATH p = PlatformResolvePath(c.dosPath);
    EXPECT_EQ(p.error, c.error) << c.dosPath;
    // An empty expected path means only the error code is checked.
    if (!c.expected.empty()) {
      EXPECT_EQ(p.linuxPath, Linux(c.expected)) << c.dosPath;
    }
  }
  EXPECT_EQ(PlatformResolvePath("Z:\\").linuxPath, "/");
  // ".." at the root stays at the root.
  EXPECT_EQ(PlatformResolvePath("z:/..").linuxPath, "/");
}

// Names found once without regard to case are remembered, but only while
// they exist: a directory renamed or a file removed after a lookup is not
// found under the old name, and the new name is found.
TEST_F(PathNamespace, NamesFoundWithoutCaseFollowRenamesAndRemovals) {
  // Upper-case lookups force case-blind matching, so renaming or removing the entry afterwards
  // must not leave the old answer in use.
  const std::string z = Upper(Dos());
  ASSERT_EQ(PlatformResolvePath(z + "\\SOME\\DIR\\FILE.TXT").linuxPath, Linux("some/dir/file.txt"));
  ASSERT_EQ(std::rename(Linux("some/dir").c_str(), Linux("some/Other").c_str()), 0);
  EXPECT_EQ(PlatformResolvePath(z + "\\SOME\\DIR\\FILE.TXT").error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(PlatformResolvePath(z + "\\SOME\\OTHER\\FILE.TXT").linuxPath, Linux("some/Other/file.txt"));
  ASSERT_EQ(std::remove(Linux("some/Other/file.txt").c_str()), 0);
  EXPECT_EQ(PlatformResolvePath(z + "\\SOME\\OTHER\\FILE.TXT").error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(PathNamespace, RelativePathsStartFromTheCurrentDirectory) {
  ASSERT_TRUE(SetCurrentDirectoryA((Upper(Dos()) + "\\SOME").c_str()));
  char cwd[MAX_PATH];
  // For example, if Dos("some") has 20 characters, needed is 21. A 20-byte buffer then gets 21
  // back, and a large buffer gets 20.
  DWORD needed = GetCurrentDirectoryA(0, nullptr);
  EXPECT_EQ(needed, Dos("some").size() + 1);
  EXPECT_EQ(GetCurrentDirectoryA(needed - 1, cwd), needed);  // too small: size asked for
  EXPECT_EQ(GetCurrentDirectoryA(sizeof(cwd), cwd), needed - 1);
  EXPECT_EQ(std::string(cwd), Dos("some"));

  EXPECT_EQ(PlatformResolvePath("DIR\\FILE.TXT").linuxPath, Linux("some/dir/file.txt"));
  EXPECT_EQ(PlatformResolvePath("..\\data\\b.bin").linuxPath, Linux("data/b.bin"));
  // A drive letter without a separator is relative to that drive's current directory.
  EXPECT_EQ(PlatformResolvePath("Z:dir\\file.txt").linuxPath, Linux("some/dir/file.txt"));
  // A leading backslash starts from the drive root, which is the host root.
  std::string rootRelative = "\\" + root().substr(1) + "/Some/Dir";
  EXPECT_EQ(PlatformResolvePath(rootRelative).linuxPath, Linux("some/dir"));

  SetLastError(0);
  // A file is refused as a directory with ERROR_DIRECTORY, and a missing name with
  // ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(SetCurrentDirectoryA("dir\\file.txt"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(SetCurrentDirectoryA("missing"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(PathNamespace, DirectoriesAreCreatedUnderTheNameAsGiven) {
  EXPECT_TRUE(CreateDirectoryA(Dos("SOME\\New").c_str(), nullptr));
  EXPECT_TRUE(std::filesystem::is_directory(Linux("some/New")));
  SetLastError(0);
  // The name already exists in another case, so ERROR_ALREADY_EXISTS follows.
  EXPECT_FALSE(CreateDirectoryA(Dos("some\\NEW").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA(Dos("none\\new").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(RemoveDirectoryA(Dos("some").c_str()));  // not empty
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_TRUE(RemoveDirectoryA(Dos("some\\new").c_str()));
  EXPECT_FALSE(std::filesystem::exists(Linux("some/New")));
}

TEST(PathNames, WildcardsMatchWithoutCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // "*.txt" needs the dot, so it does not match "txt". A trailing ".*" may match nothing, so
  // "file.*" matches "FILE". "a*b*c" must still end in "c". Full-width letters and "Ä" compare
  // without case as well.
  const Case cases[] = {
      {"*", "anything.txt", true},      {"*.*", "noextension", true},  {"*.TXT", "read.me.txt", true},
      {"*.txt", "txt", false},          {"?.png", "a.png", true},      {"?.png", "ab.png", false},
      {"a*b*c", "aXbYbZc", true},       {"a*b*c", "aXbYbZ", false},    {"file.*", "FILE", true},
      {"ＡＢ*", "ａｂｃ", true},         {"Ä*", "äpfel", true},         {"*.dat", "system.DAT", true},
  };
  for (const Case& c : cases) EXPECT_EQ(PlatformNameMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  // "ß" on both sides matches itself, so only the other letters need case folding.
  EXPECT_TRUE(PlatformNamesEqual("Straße", "STRAßE"));
  EXPECT_FALSE(PlatformNamesEqual("a", "b"));
}

}  // namespace
