/*
 * Tests conversion between code pages and UTF-16: Shift-JIS as code page 932 and as the ANSI code
 * page, UTF-8, and several other code pages. It also covers lead-byte tests and
 * CharNextA/CharPrevA stepping. Wide and Narrow make two calls, a size query with a null buffer
 * and then a conversion into a buffer of exactly that size, so each round trip also checks that
 * the two calls agree. The ANSI code page is expected to be 932, so CP_ACP and the PlatformAnsi
 * helpers must give the same bytes as 932.
 */
#include "platform/kernel/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/errors.h"

namespace {

// With an explicit byte count, no terminator is counted or written, so n is the character count
// alone.
std::u16string Wide(UINT codePage, const std::string& bytes) {
  int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  EXPECT_EQ(MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n), n);
  return out;
}

// usedDefault is passed to both calls, so it ends up as the conversion call left it.
std::string Narrow(UINT codePage, const std::u16string& wide, BOOL* usedDefault = nullptr) {
  int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                              usedDefault);
  std::string out(static_cast<size_t>(n), '\0');
  EXPECT_EQ(WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                                usedDefault),
            n);
  return out;
}

TEST(CodePages, ShiftJisRoundTripOfJapaneseText) {
  struct Case {
    std::u16string text;
    std::string shiftJis;
  };
  const Case cases[] = {
      {u"ケルボの初期化", "\x83\x50\x83\x8b\x83\x7b\x82\xcc\x8f\x89\x8a\xfa\x89\xbb"},
      {u"成功しました", "\x90\xac\x8c\xf7\x82\xb5\x82\xdc\x82\xb5\x82\xbd"},
      {u"表示\\ソ", "\x95\x5c\x8e\xa6\\\x83\x5c"},  // trail bytes equal to "\"
      {u"～ A1", "\x81\x60 A1"},                  // the full-width tilde of this code page
  };
  for (const Case& c : cases) {
    for (UINT page : {932u, CP_ACP}) {
      EXPECT_EQ(Wide(page, c.shiftJis), c.text);
      EXPECT_EQ(Narrow(page, c.text), c.shiftJis);
    }
    // Also checks the UTF-8 route: ANSI to UTF-8 to UTF-16, and UTF-8 back to ANSI.
    std::string utf8 = PlatformAnsiToUtf8(c.shiftJis);
    EXPECT_EQ(PlatformUtf8ToUtf16(utf8), c.text);
    EXPECT_EQ(PlatformUtf8ToAnsi(utf8), c.shiftJis);
  }
}

TEST(CodePages, SizeQueriesTerminatorsAndShortBuffers) {
  const char* text = "\x90\xac\x8c\xf7";  // 成功
  EXPECT_EQ(MultiByteToWideChar(932, 0, text, -1, nullptr, 0), 3);  // two characters and the terminator
  // With a count of 4 there is no terminator, so just two characters.
  EXPECT_EQ(MultiByteToWideChar(932, 0, text, 4, nullptr, 0), 2);
  WCHAR buffer[3] = {1, 1, 1};
  EXPECT_EQ(MultiByteToWideChar(932, 0, text, -1, buffer, 3), 3);
  EXPECT_EQ(buffer[2], 0);
  SetLastError(0);
  // A buffer one element short fails with 0 instead of being filled partly.
  EXPECT_EQ(MultiByteToWideChar(932, 0, text, -1, buffer, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  const WCHAR wide[] = u"成功";
  // Two characters of two bytes each plus the terminator make 5 bytes.
  EXPECT_EQ(WideCharToMultiByte(932, 0, wide, -1, nullptr, 0, nullptr, nullptr), 5);
  char bytes[5];
  EXPECT_EQ(WideCharToMultiByte(932, 0, wide, -1, bytes, 5, nullptr, nullptr), 5);
  EXPECT_STREQ(bytes, text);
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(932, 0, wide, -1, bytes, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // Refused arguments.
  EXPECT_EQ(MultiByteToWideChar(932, 0, text, 0, nullptr, 0), 0);
  EXPECT_EQ(MultiByteToWideChar(932, 0, nullptr, -1, nullptr, 0), 0);
  EXPECT_EQ(MultiByteToWideChar(932, 0, text, -1, nullptr, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MultiByteToWideChar(12345, 0, text, -1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(IsValidCodePage(12345));
  EXPECT_TRUE(IsValidCodePage(932));
  EXPECT_TRUE(IsValidCodePage(1252));
}

TEST(CodePages, InvalidInputIsReplacedOrRefusedOnRequest) {
  // UTF-8: a stray continuation byte, an overlong "/", an encoded surrogate.
  const std::string badUtf8 = "a\x80" "b\xc0\xaf" "c\xed\xa0\x80";
  std::u16string decoded = Wide(CP_UTF8, badUtf8);
  // Traced: "a", one U+FFFD for the stray byte, "b", two for the overlong pair, "c", three for the
  // encoded surrogate.
  EXPECT_EQ(decoded, u"a\uFFFDb\uFFFD\uFFFDc\uFFFD\uFFFD\uFFFD");
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, badUtf8.data(), -1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);

  // Shift-JIS: a lead byte at the very end.
  EXPECT_EQ(Wide(932, "A\x82"), u"A\u30FB");
  EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "A\x82", 2, nullptr, 0), 0);

  // A character with no Shift-JIS form becomes the default character.
  BOOL usedDefault = FALSE;
  EXPECT_EQ(Narrow(932, u"a\u00e9b", &usedDefault), "a?b");
  EXPECT_TRUE(usedDefault);
  // Seeded TRUE so the check shows that a clean conversion resets the flag.
  usedDefault = TRUE;
  EXPECT_EQ(Narrow(932, u"ab", &usedDefault), "ab");
  EXPECT_FALSE(usedDefault);

  // UTF-16 to UTF-8: a surrogate pair and a lone surrogate.
  EXPECT_EQ(Narrow(CP_UTF8, u"\U0001F600"), "\xf0\x9f\x98\x80");
  const WCHAR lone[] = {u'x', 0xD800, u'y'};
  EXPECT_EQ(Narrow(CP_UTF8, std::u16string(lone, 3)), "x\xef\xbf\xbdy");
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 3, nullptr, 0, nullptr, nullptr), 0);
  BOOL flag;
  // Asking for the used-default flag is refused for UTF-8, even for the size query.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 3, nullptr, 0, nullptr, &flag), 0);  // no default for UTF-8
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(CodePages, OtherCodePagesThroughIconv) {
  EXPECT_EQ(Wide(1252, "\x80 caf\xe9"), u"\u20AC caf\u00e9");
  EXPECT_EQ(Narrow(1252, u"\u20AC caf\u00e9"), "\x80 caf\xe9");
  EXPECT_EQ(Wide(936, "\xc4\xe3\xba\xc3"), u"你好");
  EXPECT_EQ(Wide(949, "\xc7\xd1"), u"한");
  EXPECT_EQ(Wide(950, "\xa4\xa4"), u"中");
}

// Some converters take a refused pair whole before they report it, so the
// recovery finds no input left. The bytes sit in a buffer of their exact
// size, where a read past the end is caught.
TEST(CodePages, ARefusedSequenceAtTheVeryEndReadsNothingPastIt) {
  const std::vector<char> pair = {'\xA2', '\xE8'};
  const int n = MultiByteToWideChar(949, 0, pair.data(), 2, nullptr, 0);
  // The refused pair yields one character, U+30FB, the same replacement Shift-JIS gives a dangling
  // lead byte.
  ASSERT_EQ(n, 1);
  WCHAR out[4] = {};
  EXPECT_EQ(MultiByteToWideChar(949, 0, pair.data(), 2, out, 4), 1);
  EXPECT_EQ(out[0], 0x30FB);
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(949, MB_ERR_INVALID_CHARS, pair.data(), 2, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);

  // The other way: characters with no code-page form, a surrogate pair last.
  const std::vector<WCHAR> wide = {u'a', 0xD83D, 0xDE00};
  BOOL usedDefault = FALSE;
  // The surrogate pair counts as one character with no form and gives one default byte, so "a"
  // plus one makes 2.
  EXPECT_EQ(WideCharToMultiByte(949, 0, wide.data(), 3, nullptr, 0, nullptr, &usedDefault), 2);
  EXPECT_TRUE(usedDefault);
  const std::vector<WCHAR> lone = {u'a', 0xD83D};
  // A lone high surrogate at the end also becomes one default byte.
  EXPECT_EQ(WideCharToMultiByte(949, 0, lone.data(), 2, nullptr, 0, nullptr, nullptr), 2);
}

TEST(CodePages, LeadBytesAndCharacterSteps) {
  EXPECT_EQ(GetACP(), 932u);
  struct Case {
    BYTE byte;
    bool lead932;
    bool lead949;
  };
  // The cases sample the edges of the lead-byte ranges: 932 leads are 0x81–0x9F and 0xE0–0xFC, and
  // 949 also accepts 0xA0–0xDF and 0xFD.
  const Case cases[] = {{0x41, false, false}, {0x5C, false, false}, {0x80, false, false}, {0x81, true, true},
                        {0x9F, true, true},   {0xA0, false, true},  {0xDF, false, true},  {0xE0, true, true},
                        {0xFC, true, true},   {0xFD, false, true},  {0xFF, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsDBCSLeadByte(c.byte) != FALSE, c.lead932) << int(c.byte);
    EXPECT_EQ(IsDBCSLeadByteEx(932, c.byte) != FALSE, c.lead932) << int(c.byte);
    EXPECT_EQ(IsDBCSLeadByteEx(949, c.byte) != FALSE, c.lead949) << int(c.byte);
  }
  const char* text = "\x95\x5c" "a\x82";  // 表, "a", a lead byte cut off by the terminator
  // CharNextA steps two bytes over the double-byte character, one over "a", and one over the
  // cut-off lead byte because its next byte is the terminator. At the terminator it stays put.
  EXPECT_EQ(CharNextA(text), text + 2);
  EXPECT_EQ(CharNextA(text + 2), text + 3);
  EXPECT_EQ(CharNextA(text + 3), text + 4);
  EXPECT_EQ(CharNextA(text + 4), text + 4);
  // CharPrevA from "a" goes back two bytes to the start of the double-byte character, and at the
  // start of the string it stays put.
  EXPECT_EQ(CharPrevA(text, text + 3), text + 2);
  EXPECT_EQ(CharPrevA(text, text + 2), text);
  EXPECT_EQ(CharPrevA(text, text), text);
}

}  // namespace
