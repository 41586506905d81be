/*
 * Tests the byte string, wide string, memory and maths helpers, with most of the weight on
 * multibyte text. Which bytes lead a two-byte character depends on the character set in force, and
 * the helpers must never treat a trail byte as the ASCII character it looks like, nor cut a
 * character in half when output is truncated. The bounded forms return -1 when they truncate and
 * still leave a terminated string.
 */
#include "runtime/core/string_functions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/core/char_set.h"
#include "runtime/core/math_functions.h"

namespace {

// Shift-JIS "表" is 0x95 0x5C and "ソ" is 0x83 0x5C: their trail bytes are
// "\". "予" is 0x97 0x5C.
const char kTable[] = "\x95\x5C";
const char kSo[] = "\x83\x5C";

// Sets a character set for the life of a scope and puts back the one that was in force before, so
// a failing expectation cannot leave the global set changed for later tests.
class CharSetScope {
 public:
  explicit CharSetScope(int charSet) : saved_(GetCharSet()) { SetCharSet(charSet); }
  ~CharSetScope() { SetCharSet(saved_); }

 private:
  int saved_;
};

TEST(CharSet, LeadBytesFollowTheSetInForce) {
  const struct {
    unsigned char byte;
    int charSet;
    int lead;
  } cases[] = {
      {0x80, kCharSetShiftJis, 0}, {0x81, kCharSetShiftJis, 1}, {0x9F, kCharSetShiftJis, 1},
      {0xA0, kCharSetShiftJis, 0}, {0xA1, kCharSetShiftJis, 0}, {0xDF, kCharSetShiftJis, 0},
      {0xE0, kCharSetShiftJis, 1}, {0xFC, kCharSetShiftJis, 1}, {0xFD, kCharSetShiftJis, 0},
      {0x5C, kCharSetShiftJis, 0}, {0x95, kCharSetDefault, 1},  {0xA1, 7, 0},
      {0x95, 7, 1},                {0x80, kCharSetKorean, 1},   {0xA1, kCharSetBig5, 1},
      {0xFF, kCharSetGb2312, 1},   {0x7F, kCharSetGb2312, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsLeadByte(c.byte, c.charSet), c.lead) << std::hex << int(c.byte) << " in set " << c.charSet;
  }
}

TEST(CharSet, KindOfEachByteIsFoundByWalkingFromTheStart) {
  // "a" + 表 + "b" + lone lead byte at the end.
  const std::string text = std::string("a") + kTable + "b\x95";
  // The text is 61 95 5C 62 95: index 4 is a lead byte with no trail before the terminator, so it
  // counts as a single byte; index 5 is the terminator and index 6 lies past it, and both give the
  // end kind.
  const int expected[] = {kCharKindSingle, kCharKindLead, kCharKindTrail, kCharKindSingle, kCharKindSingle,
                          kCharKindEnd,    kCharKindEnd};
  for (int n = 0; n < 7; ++n) EXPECT_EQ(GetCharKindAt(text.c_str(), n, kCharSetShiftJis), expected[n]) << n;
  EXPECT_EQ(GetCharKindAt("", 0, kCharSetShiftJis), kCharKindEnd);
  // A negative index also gives the end kind.
  EXPECT_EQ(GetCharKindAt("abc", -1, kCharSetShiftJis), kCharKindEnd);
  // Under a set where every high byte leads, 0xA1 0x5C is one character.
  EXPECT_EQ(GetCharKindAt("\xA1\x5C", 1, kCharSetKorean), kCharKindTrail);
  EXPECT_EQ(GetCharKindAt("\xA1\x5C", 1, kCharSetShiftJis), kCharKindSingle);
}

TEST(Strings, FindAndUpperStepOverTrailBytesThatLookLikeAscii) {
  CharSetScope shiftJis(kCharSetShiftJis);
  // 表 then "\" then ソ then "a": only the real separator is found.
  std::string path = std::string(kTable) + "\\" + kSo + "a";
  // The bytes are 95 5C 5C 83 5C 61; the 5C at offsets 1 and 4 are trail bytes, so the first match
  // is at offset 2.
  EXPECT_EQ(StrFindChar(path.c_str(), '\\'), path.c_str() + 2);
  EXPECT_EQ(StrFindChar(kTable, '\\'), nullptr);
  EXPECT_EQ(StrFindChar("abc", 'z'), nullptr);
  // "a" after a lead byte is a trail byte, not a letter: 0x83 0x61 stays.
  char upper[] = "ab\x83\x61x\x95\x5Cz";
  StrUpper(upper);
  EXPECT_STREQ(upper, "AB\x83\x61X\x95\x5CZ");
  {
    CharSetScope korean(kCharSetKorean);
    // Under the Korean set 0xA1 leads, so the 0x61 after it is left alone and only q is raised.
    char mixed[] = "\xA1\x61q";
    StrUpper(mixed);
    EXPECT_STREQ(mixed, "\xA1\x61Q");
    const char* text = "\xA1\x5C\\";
    EXPECT_EQ(StrFindChar(text, '\\'), text + 2);
  }
}

TEST(Strings, CompareLengthAndCopy) {
  // StrCompare gives 1 for any difference in either order, not a signed result, and a shorter
  // prefix also differs.
  EXPECT_EQ(StrCompare("abc", "abd"), 1);
  EXPECT_EQ(StrCompare("abd", "abc"), 1);
  EXPECT_EQ(StrCompare("abc", "abc"), 0);
  EXPECT_EQ(StrCompare("ab", "abc"), 1);
  EXPECT_EQ(StrCompareN("abcX", "abcY", 3), 0);
  // StrCompareN compares exactly n bytes; n of 0 gives 0 and a negative n gives 1.
  EXPECT_EQ(StrCompareN("ab\0x", "ab\0y", 4), 1);  // does not stop at the terminator
  EXPECT_EQ(StrCompareN("a", "b", 0), 0);
  EXPECT_EQ(StrCompareN("a", "a", -1), 1);
  EXPECT_EQ(StrLen(""), 0);
  // StrLen counts bytes, so one two-byte character is 2.
  EXPECT_EQ(StrLen(kTable), 2);

  char buffer[16];
  StrCopy(buffer, "abc");
  StrCat(buffer, "de");
  EXPECT_STREQ(buffer, "abcde");
  StrCopyN(buffer, "abcdef", 3);
  EXPECT_STREQ(buffer, "abc");
  StrCopyN(buffer, "abc", 0);
  EXPECT_STREQ(buffer, "");
  // A count of 0 or below copies nothing but still writes the terminator.
  StrCopyN(buffer, "abc", -5);
  EXPECT_STREQ(buffer, "");
  // Three bytes would end inside 表: the character is left out whole.
  StrCopyN(buffer, (std::string("a") + kTable).c_str(), 2);
  EXPECT_STREQ(buffer, "a");
}

TEST(Strings, BoundedFormsTerminateAndNeverSplitACharacter) {
  char small[4];
  EXPECT_EQ(StrCopyS(small, sizeof(small), "abc"), 0);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(StrCopyS(small, sizeof(small), "abcd"), -1);
  EXPECT_STREQ(small, "abc");
  // The source is 61 62 95 5C with room for three bytes: the third would be a lead byte without
  // its trail, so only "ab" is kept.
  EXPECT_EQ(StrCopyS(small, sizeof(small), (std::string("ab") + kTable).c_str()), -1);
  EXPECT_STREQ(small, "ab");
  EXPECT_EQ(StrCopyS(small, 0, "x"), -1);

  char joined[6] = "ab";
  EXPECT_EQ(StrCatS(joined, sizeof(joined), "cd"), 0);
  EXPECT_STREQ(joined, "abcd");
  // "abcd" fills five of the six bytes, leaving room for one byte, and a two-byte character does
  // not fit, so the buffer stays as it was.
  EXPECT_EQ(StrCatS(joined, sizeof(joined), kSo), -1);  // one byte of room: no half character
  EXPECT_STREQ(joined, "abcd");
  char unterminated[4] = {'a', 'b', '\x95', '\x5C'};
  // With no terminator inside its size, the buffer can only be cut: the terminator can go no later
  // than index 3, which would leave 0x95 at index 2 without its trail, so the cut moves to index
  // 2.
  EXPECT_EQ(StrCatS(unterminated, sizeof(unterminated), "x"), -1);
  EXPECT_STREQ(unterminated, "ab");

  char formatted[8];
  EXPECT_EQ(FormatStringS(formatted, sizeof(formatted), "%d-%s", 12, "ab"), 0);
  EXPECT_STREQ(formatted, "12-ab");
  // "abcdef" plus the two bytes of the character make 8 bytes against 7 bytes of room, so the
  // output ends after the f.
  EXPECT_EQ(FormatStringS(formatted, sizeof(formatted), "%s%s", "abcdef", kTable), -1);
  EXPECT_STREQ(formatted, "abcdef");  // the lead byte that lost its trail is dropped
  EXPECT_EQ(FormatStringS(formatted, sizeof(formatted), "%s", "abcdefghij"), -1);
  EXPECT_STREQ(formatted, "abcdefg");

  char digits[4];
  EXPECT_EQ(IntToStrS(-255, digits, sizeof(digits), 16), 0);
  EXPECT_STREQ(digits, "-ff");
  // 12345 needs six bytes with its terminator, and four bytes keep only "123".
  EXPECT_EQ(IntToStrS(12345, digits, sizeof(digits), 10), -1);
  EXPECT_STREQ(digits, "123");

  const WCHAR source[] = {u'a', 0xD83D, 0xDE00, u'b', 0};  // "a", one surrogate pair, "b"
  WCHAR wide[3];
  EXPECT_EQ(WStrLen(source), 4);
  // Three units of room take "a", the high surrogate and a terminator, but the pair cannot be kept
  // whole, so the copy stops after "a".
  EXPECT_EQ(WStrCopyS(wide, 3, source), -1);
  EXPECT_EQ(wide[0], u'a');
  EXPECT_EQ(wide[1], 0);  // the high surrogate is not kept without its partner
  WCHAR roomy[8];
  EXPECT_EQ(WStrCopyS(roomy, 8, source), 0);
  EXPECT_EQ(std::u16string(roomy), std::u16string(source));
}

TEST(Strings, IntegersInEveryRadix) {
  const struct {
    int value;
    int radix;
    const char* text;
  } cases[] = {
      {0, 10, "0"},          {-255, 16, "-ff"},       {255, 2, "11111111"},
      {35, 36, "z"},         {INT32_MIN, 10, "-2147483648"}, {INT32_MIN, 2, "-10000000000000000000000000000000"},
      {INT32_MAX, 16, "7fffffff"}, {10, 1, ""},        {10, 37, ""},
  };
  for (const auto& c : cases) {
    // kIntToStrMaxBytes must hold the longest case, the base-2 INT32_MIN with its sign and
    // terminator.
    char text[kIntToStrMaxBytes];
    EXPECT_STREQ(IntToStr(c.value, text, c.radix), c.text) << c.value << " radix " << c.radix;
  }
  char formatted[32];
  FormatString(formatted, "%s=%04x", "v", 0xAB);
  EXPECT_STREQ(formatted, "v=00ab");
}

TEST(Memory, FillCompareCopyAndMove) {
  unsigned char bytes[8];
  MemFill(bytes, 0xAB, sizeof(bytes));
  for (unsigned char b : bytes) EXPECT_EQ(b, 0xAB);
  // A count of 0 writes nothing, so the earlier fill remains.
  MemFill(bytes, 0, 0);
  EXPECT_EQ(bytes[0], 0xAB);
  uint32_t words[3];
  // MemFill32's count is in 32-bit words, here 3 words or 12 bytes.
  MemFill32(words, 0x01020304u, 3);
  for (uint32_t w : words) EXPECT_EQ(w, 0x01020304u);
  EXPECT_EQ(MemCompare("abc", "abd", 2), 0);
  // MemCompare gives 1 for a difference and 0 when the first count bytes match.
  EXPECT_EQ(MemCompare("abc", "abd", 3), 1);
  EXPECT_EQ(MemCompare("a", "b", 0), 0);

  // Forward copy into an overlapping destination repeats the leading bytes.
  char pattern[] = "ab--------";
  MemCopy(pattern + 2, pattern, 8);
  EXPECT_STREQ(pattern, "ababababab");
  char moved[] = "abcdefgh";
  // MemMove returns the byte count; copying "abcdef" two bytes forward gives "ababcdef", and the
  // backward move below gives "cdefgh" followed by the untouched "gh".
  EXPECT_EQ(MemMove(moved + 2, moved, 6), 6u);
  EXPECT_STREQ(moved, "ababcdef");
  char back[] = "abcdefgh";
  MemMove(back, back + 2, 6);
  EXPECT_STREQ(back, "cdefghgh");
}

TEST(Maths, TruncationAndWideArithmetic) {
  // Both conversions truncate toward zero; DoubleToInt clamps values beyond the 32-bit range to
  // INT32_MAX or INT32_MIN.
  EXPECT_EQ(FloatToInt(-2.7f), -2);
  EXPECT_EQ(FloatToInt(2.7f), 2);
  EXPECT_EQ(DoubleToInt(-0.99), 0);
  EXPECT_EQ(DoubleToInt(1e12), INT32_MAX);
  EXPECT_EQ(DoubleToInt(-1e12), INT32_MIN);
  const float floats[4] = {1.9f, -1.9f, 0.5f, -0.5f};
  int ints[4];
  Float4ToInt4(floats, ints);
  EXPECT_EQ(ints[0], 1);
  EXPECT_EQ(ints[1], -1);
  EXPECT_EQ(ints[2], 0);
  EXPECT_EQ(ints[3], 0);
  EXPECT_EQ(AbsInt(-5), 5);
  // INT32_MIN has no positive counterpart in 32 bits, and AbsInt returns it unchanged.
  EXPECT_EQ(AbsInt(INT32_MIN), INT32_MIN);
  float s = 0;
  float c = 0;
  SinCos(0.0f, &s, &c);
  EXPECT_FLOAT_EQ(s, 0.0f);
  EXPECT_FLOAT_EQ(c, 1.0f);
  // With 1 and 0 the result is π/2 in float, the value atan2(1, 0) also gives.
  EXPECT_FLOAT_EQ(MathTwoArg(1.0f, 0.0f), 1.5707964f);

  // A counter near 2^63 at 10 MHz scales to microseconds without overflow.
  UINT128 product;
  Mul64To128(0x7FFFFFFFFFFFFFFFull, 1000000, &product);
  // (2^63 - 1) × 10^6 is 500000 × 2^64 - 10^6, so the high word is 499999 and the low word is 2^64
  // - 10^6.
  EXPECT_EQ(product.high, 499999ull);
  EXPECT_EQ(product.low, 0xFFFFFFFFFFF0BDC0ull);
  uint64_t quotient = 0;
  Div128By64(&product, 10000000, &quotient);
  EXPECT_EQ(quotient, 0x7FFFFFFFFFFFFFFFull / 10);
  // Dividing by zero gives UINT64_MAX as the quotient.
  Div128By64(&product, 0, &quotient);
  EXPECT_EQ(quotient, UINT64_MAX);
}

}  // namespace
