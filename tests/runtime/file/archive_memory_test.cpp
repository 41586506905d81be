// Archives held in memory: every version written by the archive writer is
// read back through the format's lookups and member streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "runtime/file/archive_state.h"
#include "tests/support/archive_fixture.h"

namespace {

using file_test::MakeArchive;
using file_test::StandardMembers;

constexpr char kKey[] = "TestKey12345";

// piece 0 means one 1 MiB buffer. A failed open returns {9, 9, 9}, which no member equals, not
// even an empty one.
std::vector<uint8_t> ReadMember(ARCHIVE* archive, const std::string& path, size_t piece = 0) {
  ARCHIVEMEMBER member;
  if (ArchiveMemberOpen(&member, archive, path.c_str(), 0) != 0) return {9, 9, 9};
  std::vector<uint8_t> out;
  std::vector<uint8_t> buffer(piece == 0 ? 1 << 20 : piece);
  for (;;) {
    size_t n = ArchiveMemberRead(&member, buffer.data(), buffer.size());
    // A read of 0 bytes ends the loop; EOF is checked right after.
    if (n == 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
  }
  EXPECT_EQ(ArchiveMemberEof(&member), -1);
  ArchiveMemberClose(&member);
  return out;
}

// Changes ASCII letters only, so bytes of 0x80 and above stay as they are.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  return s;
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
  return s;
}

std::string Backslashes(std::string s) {
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

// Marks directories with "/". An empty list means ArchiveFindFirst did not succeed.
std::vector<std::string> List(ARCHIVE* archive, const char* pattern) {
  std::vector<std::string> names;
  ARCHIVEFIND find;
  ARCHIVEFINDRESULT result;
  if (ArchiveFindFirst(archive, pattern, &find, &result) != 0) return names;
  do {
    names.push_back(std::string(result.Name) + (result.Directory ? "/" : ""));
  } while (ArchiveFindNext(archive, &find, &result) == 0);
  return names;
}

class ArchiveVersions : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(ArchiveVersions, MembersReadBackByAnyCaseAndSeparator) {
  auto [version, compress] = GetParam();
  std::vector<archiver::Member> members = StandardMembers();
  std::vector<uint8_t> scrambled = MakeArchive(members, version, compress);
  ASSERT_FALSE(scrambled.empty());
  // A copy kept to show that closing the archive returns the caller's image unchanged.
  std::vector<uint8_t> image = scrambled;
  ARCHIVE archive;
  ClearArchiveState(&archive);
  ASSERT_EQ(OpenArchiveFromMemory(&archive, image.data(), image.size(), kKey), 0);
  // The header reports the version the writer used.
  EXPECT_EQ(archive.Head.Version, version);

  bool sawCompressed = false;
  for (const archiver::Member& m : members) {
    if (m.directory) continue;
    for (const std::string& path : {m.path, Lower(m.path), Upper(m.path), Backslashes(m.path)}) {
      EXPECT_EQ(ReadMember(&archive, path), m.data) << path;
    }
    // 7-byte pieces make many short reads across each member.
    EXPECT_EQ(ReadMember(&archive, m.path, 7), m.data) << m.path;
    ARCHIVEFILEHEAD entry;
    ASSERT_EQ(ArchiveFindFile(&archive, m.path.c_str(), &entry), 0);
    sawCompressed |= ArchiveEntryIsCompressed(&archive, &entry) != 0;
  }
  // Versions 0 and 1 store members even when compression is asked for.
  EXPECT_EQ(sawCompressed, compress && version >= 2);

  // Directories and absent names are not files.
  for (const char* path : {"system", "bgm", "system/missing.png", "Readme.txt/x", "menu/Button.png", ""}) {
    ARCHIVEMEMBER member;
    // Covers directories, missing names, a file used as a directory, a path that exists only below
    // "system", and the empty path.
    EXPECT_EQ(ArchiveMemberOpen(&member, &archive, path, 0), -1) << path;
  }

  // The caller's image is given back as it came.
  EXPECT_EQ(CloseArchiveState(&archive), 0);
  EXPECT_EQ(image, scrambled);
}

// Versions 0 through 5, each with and without compression: twelve runs.
INSTANTIATE_TEST_SUITE_P(AllVersions, ArchiveVersions,
                         ::testing::Combine(::testing::Range(0, 6), ::testing::Bool()));

class ArchiveTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept as a member because the open archive works on this buffer; the position test compares
    // GetArchiveMemoryImage with image_.data().
    image_ = MakeArchive(StandardMembers(), 5, true);
    ClearArchiveState(&archive_);
    ASSERT_EQ(OpenArchiveFromMemory(&archive_, image_.data(), image_.size(), kKey), 0);
  }
  void TearDown() override { CloseArchiveState(&archive_); }

  std::vector<uint8_t> image_;
  ARCHIVE archive_;
};

TEST_F(ArchiveTree, DirectoryChanges) {
  std::vector<uint8_t> button = file_test::TextBytes(70000, 3);
  EXPECT_EQ(ArchiveChangeDir(&archive_, ".", nullptr), 0);
  EXPECT_EQ(ArchiveChangeDir(&archive_, "..", nullptr), -1);  // the root has no parent
  ASSERT_EQ(ArchiveChangeDir(&archive_, "SYSTEM", nullptr), 0);
  // A relative path starts at the current directory, while a leading separator starts at the root.
  EXPECT_EQ(ReadMember(&archive_, "menu\\button.png"), button);
  EXPECT_EQ(ReadMember(&archive_, "\\system/menu/Button.png"), button);
  ASSERT_EQ(ArchiveChangeDir(&archive_, "menu/", nullptr), 0);
  EXPECT_EQ(ReadMember(&archive_, "Button.png"), button);
  // Each ".." climbs one level, from menu to the root.
  EXPECT_EQ(ReadMember(&archive_, "..\\..\\Readme.txt"), file_test::TextBytes(3000, 1));
  ASSERT_EQ(ArchiveChangeDir(&archive_, "..", nullptr), 0);
  EXPECT_EQ(ReadMember(&archive_, "empty.bin"), std::vector<uint8_t>{});

  // A failed change leaves the directory as it was and names the element.
  ARCHIVESEARCHNAME failed;
  EXPECT_EQ(ArchiveChangeDir(&archive_, "menu/nowhere/deeper", &failed), -1);
  // The element that failed is reported upper-cased, even though "nowhere" was given in lower
  // case.
  EXPECT_STREQ(reinterpret_cast<const char*>(failed.Name), "NOWHERE");
  // Still in "system", where empty.bin lives.
  EXPECT_EQ(ReadMember(&archive_, "empty.bin"), std::vector<uint8_t>{});
  EXPECT_EQ(ArchiveChangeDir(&archive_, "empty.bin", nullptr), -1);  // a file is no directory

  ASSERT_EQ(ArchiveChangeDir(&archive_, "/", nullptr), 0);
  EXPECT_EQ(ReadMember(&archive_, "Readme.txt"), file_test::TextBytes(3000, 1));
  // A Shift-JIS directory whose trail byte is "\".
  EXPECT_EQ(ReadMember(&archive_, "\x95\x5C\\X.TXT"), file_test::TextBytes(100, 5));
  // The two-byte name is also accepted as a whole directory element.
  ASSERT_EQ(ArchiveChangeDir(&archive_, "\x95\x5C", nullptr), 0);
  EXPECT_EQ(ReadMember(&archive_, "x.txt"), file_test::TextBytes(100, 5));
}

TEST_F(ArchiveTree, WildcardListing) {
  struct Case {
    const char* pattern;
    std::vector<std::string> expected;
  };
  std::vector<Case> cases = {
      {"*", {"./", "Readme.txt", "bgm/", "system/", "\x95\x5C/"}},
      {"system\\*", {"./", "../", "Title_Logo.png", "empty.bin", "menu/"}},
      {"system/*.png", {"Title_Logo.png"}},
      {"/system/menu/*", {"./", "../", "Button.png", "abcd"}},
      {"?EADME.*", {"Readme.txt"}},
      {"*.*", {"./", "Readme.txt"}},  // "*" skips to the first "."; no backtracking
      {"system/????", {"menu/"}},
      {"\x95\x5C/*", {"./", "../", "x.txt"}},
      {"*e", {}},  // stops at the first "e", whatever follows
      {"bgm\\*", {"./", "../"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names = List(&archive_, c.pattern);
    EXPECT_EQ(names, c.expected) << c.pattern;
  }
  ARCHIVEFIND find;
  // A pattern inside a missing directory fails; no result buffer is passed here.
  EXPECT_EQ(ArchiveFindFirst(&archive_, "nowhere/*", &find, nullptr), -1);
}

TEST_F(ArchiveTree, MemberPositionsPointIntoTheImage) {
  uint64_t offset = 0, size = 0;
  ASSERT_EQ(GetArchiveMemberPos(&archive_, "SYSTEM\\title_logo.png", &offset, &size), 0);
  std::vector<uint8_t> logo = file_test::RandomBytes(5000, 2);
  ASSERT_EQ(size, logo.size());
  uint8_t* image = static_cast<uint8_t*>(GetArchiveMemoryImage(&archive_));
  ASSERT_EQ(image, image_.data());
  // While the archive is open, the member's plain bytes lie at offset in the caller's buffer.
  EXPECT_TRUE(std::equal(logo.begin(), logo.end(), image + offset));
  EXPECT_EQ(GetArchiveMemberPos(&archive_, "system/none", &offset, &size), -1);
}

TEST(ArchiveKeys, FallbackKeyAndRefusals) {
  std::vector<archiver::Member> members = {file_test::File("a/b.txt", file_test::TextBytes(500, 3))};
  ARCHIVE archive;

  // An archive scrambled with twelve 0xFF bytes opens whatever key is set.
  std::vector<uint8_t> fallback = MakeArchive(members, 5, true, "", archiver::KeyKind::kFallback);
  // Any key, even none, opens the fallback archive.
  for (const char* key : {"AnotherKey", static_cast<const char*>(nullptr)}) {
    ClearArchiveState(&archive);
    ASSERT_EQ(OpenArchiveFromMemory(&archive, fallback.data(), fallback.size(), key), 0);
    EXPECT_EQ(ReadMember(&archive, "A\\B.TXT"), members[0].data);
    CloseArchiveState(&archive);
  }

  // No key string: the archive written with no key opens.
  std::vector<uint8_t> unkeyed = MakeArchive(members, 3, true, "");
  ClearArchiveState(&archive);
  ASSERT_EQ(OpenArchiveFromMemory(&archive, unkeyed.data(), unkeyed.size(), nullptr), 0);
  EXPECT_EQ(ReadMember(&archive, "a/b.txt"), members[0].data);
  // A state in use is refused.
  EXPECT_EQ(OpenArchiveFromMemory(&archive, unkeyed.data(), unkeyed.size(), nullptr), -1);
  CloseArchiveState(&archive);

  // The wrong key is refused, and the image is left as it was.
  std::vector<uint8_t> keyed = MakeArchive(members, 4, true, "RightKey");
  std::vector<uint8_t> copy = keyed;
  ClearArchiveState(&archive);
  EXPECT_EQ(OpenArchiveFromMemory(&archive, copy.data(), copy.size(), "WrongKey"), -1);
  // Refusing a wrong key leaves the caller's bytes untouched.
  EXPECT_EQ(copy, keyed);
}

}  // namespace
