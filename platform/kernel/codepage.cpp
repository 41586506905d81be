/*
 * Converts text between code pages and UTF-16 or UTF-8. Each code page number is looked up in a
 * table that gives its iconv name and kind. UTF-8 is converted by hand, and every other page goes
 * through per-thread iconv descriptors driven by RunIconv, whose recovery callbacks choose a
 * substitute for whatever the converter refuses. Pure ASCII skips the converter except on stateful
 * pages. CP_ACP and the other pseudo code pages all mean the fixed active code page, which also
 * decides lead bytes for the character-walking calls and the Platform conversions.
 */
#include "platform/kernel/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <utility>

#include "platform/kernel/errors.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "UTF-16LE is taken as char16_t in memory");

namespace {

// The page that CP_ACP, CP_OEMCP, CP_MACCP and CP_THREAD_ACP resolve to, and the one GetACP and
// GetOEMCP answer.
constexpr UINT kActiveCodePage = 932;
constexpr char16_t kUtf8Replacement = 0xFFFD;
// Substitute for refused input on double-byte pages.
constexpr char16_t kDoubleByteReplacement = 0x30FB;

// Decides the path: kUtf8 is converted by hand and the rest through iconv. When input is refused,
// kSingleByte keeps the byte as the code unit of the same value and kDoubleByte may swallow a lead
// and trail pair. kStateful never takes the ASCII shortcut.
enum class Kind { kUtf8, kSingleByte, kDoubleByte, kStateful };

struct CodePage {
  UINT number;
  const char* iconvName;
  Kind kind;
};

// A number missing from this table makes every call refuse that code page.
const CodePage kCodePages[] = {
    {437, "CP437", Kind::kSingleByte},      {850, "CP850", Kind::kSingleByte},
    {874, "CP874", Kind::kSingleByte},      {932, "CP932", Kind::kDoubleByte},
    {936, "CP936", Kind::kDoubleByte},      {949, "CP949", Kind::kDoubleByte},
    {950, "CP950", Kind::kDoubleByte},      {1250, "CP1250", Kind::kSingleByte},
    {1251, "CP1251", Kind::kSingleByte},    {1252, "CP1252", Kind::kSingleByte},
    {1253, "CP1253", Kind::kSingleByte},    {1254, "CP1254", Kind::kSingleByte},
    {1255, "CP1255", Kind::kSingleByte},    {1256, "CP1256", Kind::kSingleByte},
    {1257, "CP1257", Kind::kSingleByte},    {1258, "CP1258", Kind::kSingleByte},
    {20127, "ASCII", Kind::kSingleByte},    {28591, "ISO-8859-1", Kind::kSingleByte},
    {50220, "ISO-2022-JP", Kind::kStateful}, {51932, "EUC-JP", Kind::kDoubleByte},
    {65000, "UTF-7", Kind::kStateful},      {65001, nullptr, Kind::kUtf8},
};

const CodePage* FindCodePage(UINT number) {
  if (number == CP_ACP || number == CP_OEMCP || number == CP_MACCP || number == CP_THREAD_ACP) {
    number = kActiveCodePage;
  }
  for (const CodePage& c : kCodePages) {
    if (c.number == number) return &c;
  }
  return nullptr;
}

// Lead bytes by page number. Every page not listed here, the stateful ones included, has none.
bool IsLeadByteOf(UINT number, BYTE b) {
  switch (number) {
    case 932:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
      return b >= 0x81 && b <= 0xFE;
    case 51932:
      return b == 0x8E || b == 0x8F || (b >= 0xA1 && b <= 0xFE);
    default:
      return false;
  }
}

// iconv descriptors are not safe to share between threads, so each thread
// keeps its own, opened on first use.
class Converters {
 public:
  // Failed opens are cached as (iconv_t)-1 too, so only real descriptors are closed.
  ~Converters() {
    for (auto& [key, cd] : open_) {
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  }
  iconv_t Get(const char* to, const char* from) {
    auto key = std::make_pair(std::string(to), std::string(from));
    auto it = open_.find(key);
    // A failed iconv_open is stored as well, so a missing converter is not tried again on this
    // thread.
    if (it == open_.end()) it = open_.emplace(key, iconv_open(to, from)).first;
    iconv_t cd = it->second;
    // Resets any shift state left on this descriptor by the previous conversion.
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return cd;
  }

 private:
  std::map<std::pair<std::string, std::string>, iconv_t> open_;
};

// Its descriptors are closed when the thread ends.
thread_local Converters tConverters;

bool IsAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

bool IsAscii(std::u16string_view s) {
  for (char16_t c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Example: U+1F600 less 0x10000 is 0xF600, which gives 0xD83D and then 0xDE00.
void AppendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// UTF-8 to UTF-16. Each invalid byte (overlong forms, encoded surrogates and
// values above U+10FFFF included) is one replacement character.
bool DecodeUtf8(std::string_view in, std::u16string& out, bool strict, bool* lossy) {
  size_t i = 0;
  while (i < in.size()) {
    unsigned char b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int extra = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, so they fall outside every
      // range and are invalid.
      extra = 1, cp = b & 0x1F, minimum = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, cp = b & 0x0F, minimum = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, cp = b & 0x07, minimum = 0x10000;
    }
    // The whole sequence must lie inside the input. Example: a three-byte lead followed by only
    // one continuation byte at the end is invalid, and the lead and the continuation each become
    // one replacement.
    bool valid = extra > 0 && i + extra < in.size();
    if (valid) {
      for (int k = 1; k <= extra; ++k) {
        unsigned char c = static_cast<unsigned char>(in[i + k]);
        if ((c & 0xC0) != 0x80) {
          valid = false;
          break;
        }
        cp = (cp << 6) | (c & 0x3F);
      }
    }
    // The minimum catches overlong three- and four-byte forms; the other tests catch values above
    // U+10FFFF and encoded surrogates.
    if (valid && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    if (!valid) {
      // In strict mode the output may already hold the units decoded so far.
      if (strict) return false;
      if (lossy != nullptr) *lossy = true;
      out.push_back(kUtf8Replacement);
      // Only the bad byte is skipped, so decoding resumes at the next byte.
      ++i;
      continue;
    }
    AppendCodePoint(out, cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
bool EncodeUtf8(std::u16string_view in, std::string& out, bool strict, bool* lossy) {
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t cp = in[i];
    // A high surrogate followed by its low partner is one code point, and the pair uses up both
    // units.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (strict) return false;
      if (lossy != nullptr) *lossy = true;
      cp = kUtf8Replacement;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return true;
}

// What a recovery step answers: how many input bytes to skip, or kRefuse to
// give the conversion up.
constexpr size_t kRefuse = static_cast<size_t>(-1);

// Runs iconv over the whole input, calling recover at each byte sequence it
// refuses; recover appends its substitute and returns how many of the `left`
// bytes at `at` to skip (none when the converter had already taken the
// refused bytes, which some converters do at the end of the input).
template <typename Recover>
bool RunIconv(iconv_t cd, const char* in, size_t inBytes, std::string& out, Recover recover) {
  // iconv's signature takes char**.
  char* input = const_cast<char*>(in);
  size_t inLeft = inBytes;
  // Output goes through a fixed buffer that is appended to out after each call, so output of any
  // length is handled over several E2BIG passes.
  char buffer[4096];
  for (;;) {
    char* output = buffer;
    size_t outLeft = sizeof(buffer);
    size_t result = inLeft > 0 ? iconv(cd, &input, &inLeft, &output, &outLeft)
                               : iconv(cd, nullptr, nullptr, &output, &outLeft);  // end any shift state
    out.append(buffer, static_cast<size_t>(output - buffer));
    if (result != static_cast<size_t>(-1)) {
      // Done only when the input is used up and a call produced nothing. After a successful
      // conversion this takes one more pass with null input, which writes any closing shift
      // sequence.
      if (inLeft == 0 && output == buffer) return true;
      continue;
    }
    // The full buffer was already appended, so the next pass simply carries on.
    if (errno == E2BIG) continue;
    // EILSEQ marks a refused sequence and EINVAL an incomplete one at the end; any other error
    // fails the conversion.
    if (errno != EILSEQ && errno != EINVAL) return false;
    size_t skip = recover(static_cast<const char*>(input), inLeft, out);
    // A skip of 0 is accepted only when no input is left, because otherwise the loop would not
    // advance.
    if (skip == kRefuse || skip > inLeft || (skip == 0 && inLeft > 0)) return false;
    input += skip;
    inLeft -= skip;
    // After a skip the converter is reset, so the following bytes convert from the initial state.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

// Appends UTF-16 code units as raw little-endian bytes, the same form iconv writes into that
// string.
void AppendUnits(std::string& bytes, std::u16string_view units) {
  bytes.append(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t));
}

bool DecodeWith(const CodePage& page, std::string_view in, std::u16string& out, bool strict, bool* lossy) {
  if (page.kind == Kind::kUtf8) return DecodeUtf8(in, out, strict, lossy);
  if (page.kind != Kind::kStateful && IsAscii(in)) {
    out.append(in.begin(), in.end());
    return true;
  }
  iconv_t cd = tConverters.Get("UTF-16LE", page.iconvName);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string bytes;
  bool refused = false;
  // Any refusal is recorded, so a lenient conversion can report itself as lossy.
  bool ok = RunIconv(cd, in.data(), in.size(), bytes, [&](const char* at, size_t left, std::string& o) -> size_t {
    refused = true;
    if (strict) return kRefuse;
    // A left of 0 means the converter already took the incomplete bytes at the end.
    if (left == 0) {
      AppendUnits(o, std::u16string(1, page.kind == Kind::kSingleByte ? kUtf8Replacement : kDoubleByteReplacement));
      return 0;
    }
    BYTE b = static_cast<BYTE>(*at);
    if (page.kind == Kind::kSingleByte) {
      // An undefined byte on a single-byte page becomes the code unit with the same value.
      AppendUnits(o, std::u16string(1, static_cast<char16_t>(b)));
      return 1;
    }
    AppendUnits(o, std::u16string(1, page.kind == Kind::kDoubleByte ? kDoubleByteReplacement : kUtf8Replacement));
    // Example on page 932: an undefined pair with lead 0x81 and a trail of 0x40 or above becomes
    // one replacement and skips 2. A lead followed by trail 0x7F, or a stray byte, skips 1, so the
    // next byte is tried again on its own.
    if (page.kind == Kind::kDoubleByte && IsLeadByteOf(page.number, b) && left >= 2) {
      BYTE trail = static_cast<BYTE>(at[1]);
      if (trail >= 0x40 && trail != 0x7F && trail != 0xFF) return 2;  // an undefined pair is one character
    }
    return 1;
  });
  if (!ok) return false;
  if (refused && lossy != nullptr) *lossy = true;
  // The UTF-16LE bytes are read back as char16_t, which the byte-order static_assert allows.
  out.append(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / sizeof(char16_t));
  return true;
}

bool EncodeWith(const CodePage& page, std::u16string_view in, std::string& out, bool strict,
                std::string_view defaultChar, bool* usedDefault) {
  // For UTF-8, usedDefault serves as the lossy flag.
  if (page.kind == Kind::kUtf8) return EncodeUtf8(in, out, strict, usedDefault);
  if (page.kind != Kind::kStateful && IsAscii(in)) {
    out.append(in.begin(), in.end());
    return true;
  }
  iconv_t cd = tConverters.Get(page.iconvName, "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  return RunIconv(cd, reinterpret_cast<const char*>(in.data()), in.size() * sizeof(char16_t), out,
                  [&](const char* at, size_t left, std::string& o) -> size_t {
                    // Each refused unit or surrogate pair gets one copy of defaultChar.
                    if (usedDefault != nullptr) *usedDefault = true;
                    o.append(defaultChar);
                    // A trailing odd byte is skipped whole.
                    if (left < sizeof(char16_t)) return left;
                    char16_t unit;
                    std::memcpy(&unit, at, sizeof(unit));
                    if (left >= 2 * sizeof(char16_t) && unit >= 0xD800 && unit <= 0xDBFF) {
                      char16_t next;
                      std::memcpy(&next, at + sizeof(unit), sizeof(next));
                      if (next >= 0xDC00 && next <= 0xDFFF) return 2 * sizeof(char16_t);
                    }
                    return sizeof(char16_t);
                  });
}

}  // namespace

// Nothing is written unless the whole result fits, and with destinationUnits 0 only the size is
// answered. With sourceBytes -1 the terminating zero is converted and counted too, so "ab" gives
// 3.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes, LPWSTR destination,
                        int destinationUnits) {
  if (source == nullptr || sourceBytes == 0 || sourceBytes < -1 || destinationUnits < 0 ||
      (destinationUnits > 0 && destination == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const CodePage* page = FindCodePage(codePage);
  if (page == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // UTF-8 accepts only MB_ERR_INVALID_CHARS, and UTF-7 accepts no flags at all.
  if ((page->kind == Kind::kUtf8 && (flags & ~MB_ERR_INVALID_CHARS) != 0) ||
      (page->number == CP_UTF7 && flags != 0)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  size_t length = sourceBytes == -1 ? std::strlen(source) + 1 : static_cast<size_t>(sourceBytes);
  std::u16string wide;
  // Strict mode turns invalid input into ERROR_NO_UNICODE_TRANSLATION instead of replacement
  // characters.
  if (!DecodeWith(*page, std::string_view(source, length), wide, (flags & MB_ERR_INVALID_CHARS) != 0, nullptr)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // The count has to fit in the int return value.
  if (wide.size() > static_cast<size_t>(INT_MAX)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  int needed = static_cast<int>(wide.size());
  if (destinationUnits == 0) return needed;
  if (needed > destinationUnits) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(destination, wide.data(), wide.size() * sizeof(char16_t));
  return needed;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceUnits, LPSTR destination,
                        int destinationBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  if (source == nullptr || sourceUnits == 0 || sourceUnits < -1 || destinationBytes < 0 ||
      (destinationBytes > 0 && destination == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const CodePage* page = FindCodePage(codePage);
  if (page == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // UTF-8 and UTF-7 take neither a default character nor a used flag. Of the flags, only
  // WC_ERR_INVALID_CHARS is allowed, and only on UTF-8.
  if (page->kind == Kind::kUtf8 || page->number == CP_UTF7) {
    if (defaultChar != nullptr || usedDefaultChar != nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if ((flags & ~WC_ERR_INVALID_CHARS) != 0 || (page->number == CP_UTF7 && flags != 0)) {
      SetLastError(ERROR_INVALID_FLAGS);
      return 0;
    }
  }
  // With -1 the count runs up to and including the terminating zero.
  size_t length = 0;
  if (sourceUnits == -1) {
    while (source[length] != 0) ++length;
    ++length;
  } else {
    length = static_cast<size_t>(sourceUnits);
  }
  std::string_view fallback = "?";
  // A two-byte default is used when its first byte is a lead byte of the target page and a second
  // byte follows; otherwise one byte is used. A null or empty default falls back to "?".
  if (defaultChar != nullptr && defaultChar[0] != 0) {
    fallback = std::string_view(defaultChar, IsLeadByteOf(page->number, static_cast<BYTE>(defaultChar[0])) &&
                                                     defaultChar[1] != 0
                                                 ? 2
                                                 : 1);
  }
  bool usedDefault = false;
  std::string bytes;
  if (!EncodeWith(*page, std::u16string_view(source, length), bytes, (flags & WC_ERR_INVALID_CHARS) != 0, fallback,
                  page->kind == Kind::kUtf8 ? nullptr : &usedDefault)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // This is set even when the call then fails for lack of buffer.
  if (usedDefaultChar != nullptr) *usedDefaultChar = usedDefault ? TRUE : FALSE;
  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  int needed = static_cast<int>(bytes.size());
  if (destinationBytes == 0) return needed;
  if (needed > destinationBytes) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(destination, bytes.data(), bytes.size());
  return needed;
}

UINT GetACP() { return kActiveCodePage; }

UINT GetOEMCP() { return kActiveCodePage; }

BOOL IsValidCodePage(UINT codePage) {
  // The pseudo page numbers are not valid code pages in their own right.
  if (codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_MACCP || codePage == CP_THREAD_ACP) return FALSE;
  const CodePage* page = FindCodePage(codePage);
  if (page == nullptr) return FALSE;
  if (page->kind == Kind::kUtf8) return TRUE;
  // A page in the table counts as valid only if iconv can open its decoder on this thread; the
  // outcome is cached.
  return tConverters.Get("UTF-16LE", page->iconvName) != reinterpret_cast<iconv_t>(-1) ? TRUE : FALSE;
}

BOOL IsDBCSLeadByte(BYTE byte) { return IsLeadByteOf(kActiveCodePage, byte) ? TRUE : FALSE; }

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte) {
  const CodePage* page = FindCodePage(codePage);
  // Pseudo pages are resolved to the active page first.
  return page != nullptr && IsLeadByteOf(page->number, byte) ? TRUE : FALSE;
}

LPSTR CharNextA(LPCSTR text) {
  // At the terminator, the same pointer comes back.
  if (text == nullptr || *text == 0) return const_cast<LPSTR>(text);
  // A lead byte followed by the terminator advances one byte, so the walk never steps over the
  // zero.
  if (IsDBCSLeadByte(static_cast<BYTE>(text[0])) && text[1] != 0) return const_cast<LPSTR>(text + 2);
  return const_cast<LPSTR>(text + 1);
}

LPSTR CharPrevA(LPCSTR start, LPCSTR current) {
  if (start == nullptr || current == nullptr || current <= start) return const_cast<LPSTR>(start);
  // Walk forward from the start: only then are lead and trail bytes known.
  LPCSTR previous = start;
  // Example: for "A" followed by a two-byte character, with current three bytes in, the walk
  // visits offsets 0 and 1 and answers offset 1. The walk also stops at a zero and answers the
  // last character start before it.
  for (LPCSTR p = start; p < current && *p != 0;) {
    previous = p;
    p = CharNextA(p);
  }
  return const_cast<LPSTR>(previous);
}

std::string PlatformAnsiToUtf8(std::string_view ansi, bool* lossy) {
  if (lossy != nullptr) *lossy = false;
  if (IsAscii(ansi)) return std::string(ansi);
  std::u16string wide;
  // Never strict: bad bytes become replacements, which are reported through lossy.
  DecodeWith(*FindCodePage(kActiveCodePage), ansi, wide, false, lossy);
  std::string utf8;
  EncodeUtf8(wide, utf8, false, lossy);
  return utf8;
}

std::string PlatformUtf8ToAnsi(std::string_view utf8, bool* lossy) {
  if (lossy != nullptr) *lossy = false;
  if (IsAscii(utf8)) return std::string(utf8);
  std::u16string wide;
  DecodeUtf8(utf8, wide, false, lossy);
  std::string ansi;
  // Characters with no form in the active page become "?".
  EncodeWith(*FindCodePage(kActiveCodePage), wide, ansi, false, "?", lossy);
  return ansi;
}

// Invalid bytes become U+FFFD.
std::u16string PlatformUtf8ToUtf16(std::string_view utf8) {
  std::u16string wide;
  DecodeUtf8(utf8, wide, false, nullptr);
  return wide;
}

std::string PlatformUtf16ToUtf8(std::u16string_view utf16) {
  std::string utf8;
  // An unpaired surrogate becomes U+FFFD.
  EncodeUtf8(utf16, utf8, false, nullptr);
  return utf8;
}
