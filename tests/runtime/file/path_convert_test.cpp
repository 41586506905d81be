/*
 * Checks ConvertFullPath, which makes a path absolute against a given current directory, and
 * UpperFullPath, which does the same against the process's directory and upper-cases the result.
 * The cases cover both slash kinds, roots, drive-relative and UNC paths, "." and ".." elements,
 * doubled separators, and Shift-JIS characters whose trail byte equals the backslash.
 */
#include "runtime/file/path_convert.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/file/file_api.h"

namespace {

TEST(PathConvert, MakesPathsAbsolute) {
  struct Case {
    const char* path;
    const char* current;
    const char* expected;
  };
  const Case cases[] = {
      {"system\\x.png", "Z:\\game", "Z:\\game\\system\\x.png"},
      {"system/x.png", "Z:\\game", "Z:\\game\\system\\x.png"},
      {"x.png", "Z:\\", "Z:\\x.png"},
      {"\\abs/y", "Z:\\game", "Z:\\abs\\y"},
      {"C:\\a\\b", "Z:\\game", "C:\\a\\b"},
      {"C:a", "Z:\\game", "C:\\a"},
      {"\\\\server\\share\\f", "Z:\\game", "\\\\server\\share\\f"},
      {"//server/share", "Z:\\game", "\\\\server\\share"},
      {"a\\.\\b", "Z:\\game", "Z:\\game\\a\\b"},
      {"a\\..\\b", "Z:\\game", "Z:\\game\\b"},
      {"..\\x", "Z:\\game\\sub", "Z:\\game\\x"},
      {"..\\..\\..\\x", "Z:\\game", "Z:\\x"},  // ".." stops at the drive's ":"
      {"a\\\\b//c", "Z:\\game", "Z:\\game\\a\\b\\c"},
      {"a\\.", "Z:\\game", "Z:\\game\\a\\."},  // the last element is kept as it is
      {"a\\..", "Z:\\game", "Z:\\game\\a\\.."},
      {"a\\", "Z:\\game", "Z:\\game\\a"},
      // A Shift-JIS element whose trail byte is "\" stays whole.
      {"\x95\x5C\\x", "Z:\\game", "Z:\\game\\\x95\x5C\\x"},
      {"\x95\x5C\\..\\y", "Z:\\game", "Z:\\game\\y"},
      {"y", "Z:\\\x95\x5C", "Z:\\\x95\x5C\\y"},
      {"..\\y", "Z:\\\x95\x5C\\a", "Z:\\\x95\x5C\\y"},
  };
  for (const Case& c : cases) {
    char out[kFilePathMax];
    ASSERT_EQ(ConvertFullPath(c.path, out, c.current), 0) << c.path;
    EXPECT_STREQ(out, c.expected) << c.path << " from " << c.current;
  }
  char out[kFilePathMax];
  // A null path yields the current directory itself.
  ASSERT_EQ(ConvertFullPath(nullptr, out, "Z:\\game"), 0);
  EXPECT_STREQ(out, "Z:\\game");
  std::string longPath(300, 'a');
  // A 300-byte path is refused, and the output is left as an empty string.
  EXPECT_EQ(ConvertFullPath(longPath.c_str(), out, "Z:\\game"), -1);
  EXPECT_STREQ(out, "");
  char small[8];
  // The result joins "Z:" and the element, already 10 characters, so it cannot fit in 8 bytes with
  // its terminator.
  EXPECT_EQ(ConvertFullPathN("abcdefgh", small, sizeof(small), "Z:"), -1);
}

TEST(PathConvert, UpperCasesAgainstTheProcessDirectory) {
  char current[kFilePathMax];
  ASSERT_EQ(FileFuncGetDir(current), 0);
  char out[kFilePathMax];
  // The trail byte 0x61 of a double-byte character is not a letter.
  ASSERT_EQ(UpperFullPath("snd\\\x83\x61se.wav", out), 0);
  std::string expected = current;
  // Only ASCII a to z are raised, the same as UpperFullPath does to the directory part, so a
  // double-byte directory name compares unchanged.
  for (char& c : expected) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  EXPECT_EQ(std::string(out), expected + "\\SND\\\x83\x61SE.WAV");
}

}  // namespace
