/*
 * Implements the runtime's string and memory helpers on top of three private routines.
 * WholeCharacterPrefix finds how far a byte limit can reach without splitting a double-byte
 * character. CopyBounded uses it to cut a copy and report the cut, and FormatInteger renders
 * integers into a local buffer. The bounded forms check the destination, then hand off to
 * CopyBounded or vsnprintf and trim at a character boundary. Character scans step with CharBytesAt
 * and IsLead, so results depend on the character set that GetCharSet reports at the moment of the
 * call.
 */
#include "runtime/core/string_functions.h"

#include <cstdio>

#include "runtime/core/char_set.h"

namespace {

constexpr int kMinRadix = 2;
constexpr int kMaxRadix = 36;
constexpr WCHAR kHighSurrogateFirst = 0xD800;
constexpr WCHAR kHighSurrogateLast = 0xDBFF;

bool IsLead(const char* text) { return IsLeadByte(static_cast<unsigned char>(*text), GetCharSet()) != 0; }

// The longest prefix of at most limit bytes that ends on a character
// boundary.
size_t WholeCharacterPrefix(const char* text, size_t limit) {
  size_t i = 0;
  while (i < limit && text[i] != '\0') {
    // A lead byte followed by the terminator counts as one byte, so the scan never steps over the
    // terminator. Example: limit 2 on "aXY" with X a lead byte gives i = 1, because 1 + 2 > 2;
    // limit 3 gives 3.
    size_t step = IsLead(text + i) && text[i + 1] != '\0' ? 2 : 1;
    if (i + step > limit) break;
    i += step;
  }
  return i;
}

// Copies source into destination + start, which has room for room bytes
// including the terminator.
int CopyBounded(char* destination, size_t room, const char* source) {
  size_t length = 0;
  while (source[length] != '\0') ++length;
  // A source shorter than room is taken whole; otherwise at most room - 1 bytes are kept, leaving
  // one for the terminator. Example: room 4 and "abcdef" keep "abc" and return -1.
  size_t take = length < room ? length : WholeCharacterPrefix(source, room - 1);
  MemCopy(destination, source, take);
  destination[take] = '\0';
  return take == length ? 0 : -1;
}

// Writes the digits of value in the radix, most significant first, into a
// buffer of kIntToStrMaxBytes; returns the length.
int FormatInteger(int value, char* out, int radix) {
  if (radix < kMinRadix || radix > kMaxRadix) {
    out[0] = '\0';
    return 0;
  }
  char digits[kIntToStrMaxBytes];
  int count = 0;
  // The magnitude is negated in unsigned arithmetic so that INT_MIN gives 2147483648, which an int
  // could not hold.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    uint32_t digit = magnitude % static_cast<uint32_t>(radix);
    // Digits come out least significant first and are reversed below. Example: -10 in radix 16
    // gives the digit 10, written as 'a', and the output "-a".
    digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + (digit - 10));
    magnitude /= static_cast<uint32_t>(radix);
  } while (magnitude != 0);
  int length = 0;
  if (value < 0) out[length++] = '-';
  while (count > 0) out[length++] = digits[--count];
  out[length] = '\0';
  return length;
}

}  // namespace

void StrCopy(char* destination, const char* source) {
  while ((*destination++ = *source++) != '\0') {
  }
}

void StrCopyN(char* destination, const char* source, int n) {
  if (n < 1) {
    destination[0] = '\0';
    return;
  }
  // The copy can end one byte short of n when byte n would be the first half of a double-byte
  // character.
  size_t take = WholeCharacterPrefix(source, static_cast<size_t>(n));
  MemCopy(destination, source, take);
  destination[take] = '\0';
}

void StrCat(char* destination, const char* source) { StrCopy(destination + StrLen(destination), source); }

int StrLen(const char* text) {
  int length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

const char* StrFindChar(const char* text, int byte) {
  char wanted = static_cast<char>(byte);
  // Stepping by whole characters means a trail byte is never tested against the wanted byte.
  for (const char* p = text; *p != '\0'; p += CharBytesAt(p)) {
    if (CharBytesAt(p) == 1 && *p == wanted) return p;
  }
  return nullptr;
}

char* StrFindChar(char* text, int byte) {
  return const_cast<char*>(StrFindChar(static_cast<const char*>(text), byte));
}

int StrCompare(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return 1;
    if (*a == '\0') return 0;
  }
}

int StrCompareN(const char* a, const char* b, int n) {
  if (n < 0) return 1;
  // Both buffers must hold n readable bytes, since the comparison does not stop at a terminator.
  return MemCompare(a, b, static_cast<size_t>(n));
}

void StrUpper(char* text) {
  for (char* p = text; *p != '\0'; p += CharBytesAt(p)) {
    if (CharBytesAt(p) == 1 && *p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
}

int FormatString(char* destination, const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatStringV(destination, format, args);
  va_end(args);
  return 0;
}

int FormatStringV(char* destination, const char* format, va_list args) {
  // Nothing bounds the output, so the destination must hold the whole formatted text; the result
  // is 0 whatever is written.
  std::vsprintf(destination, format, args);
  return 0;
}

char* IntToStr(int value, char* destination, int radix) {
  FormatInteger(value, destination, radix);
  return destination;
}

int StrCopyS(char* destination, size_t destinationSize, const char* source) {
  if (destination == nullptr || destinationSize == 0) return -1;
  return CopyBounded(destination, destinationSize, source);
}

int StrCatS(char* destination, size_t destinationSize, const char* source) {
  if (destination == nullptr || destinationSize == 0) return -1;
  size_t used = 0;
  while (used < destinationSize && destination[used] != '\0') ++used;
  // The length scan is bounded by the size, so an unterminated destination is never read past its
  // end.
  if (used == destinationSize) {
    // Not terminated within its size: terminate it on a character boundary.
    destination[WholeCharacterPrefix(destination, destinationSize - 1)] = '\0';
    return -1;
  }
  return CopyBounded(destination + used, destinationSize - used, source);
}

int FormatStringS(char* destination, size_t destinationSize, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = FormatStringVS(destination, destinationSize, format, args);
  va_end(args);
  return result;
}

int FormatStringVS(char* destination, size_t destinationSize, const char* format, va_list args) {
  if (destination == nullptr || destinationSize == 0) return -1;
  // vsnprintf returns the length the full text needs, without the terminator, so a value at or
  // above the size means the output was cut.
  int needed = std::vsnprintf(destination, destinationSize, format, args);
  if (needed < 0) {
    destination[0] = '\0';
    return -1;
  }
  if (static_cast<size_t>(needed) < destinationSize) return 0;
  // Cut: drop a lead byte whose trail byte did not fit.
  size_t kept = 0;
  for (size_t i = 0; i < destinationSize - 1;) {
    bool lead = IsLead(destination + i);
    // A lead byte in the last writable place would have its trail in the terminator's place, so
    // the walk stops before it. Example: size 5 with a lead byte at index 3 keeps 3 bytes.
    if (lead && i + 1 == destinationSize - 1) break;
    i += lead ? 2 : 1;
    kept = i;
  }
  destination[kept] = '\0';
  return -1;
}

int IntToStrS(int value, char* destination, size_t destinationSize, int radix) {
  char text[kIntToStrMaxBytes];
  // The local buffer holds the longest possible text, so cutting follows StrCopyS's rules alone.
  FormatInteger(value, text, radix);
  return StrCopyS(destination, destinationSize, text);
}

int WStrLen(const WCHAR* text) {
  int length = 0;
  while (text[length] != 0) ++length;
  return length;
}

int WStrCopyS(WCHAR* destination, size_t destinationUnits, const WCHAR* source) {
  if (destination == nullptr || destinationUnits == 0) return -1;
  size_t i = 0;
  // i + 1 < destinationUnits keeps one unit free for the terminator.
  while (source[i] != 0 && i + 1 < destinationUnits) {
    destination[i] = source[i];
    ++i;
  }
  if (source[i] == 0) {
    destination[i] = 0;
    return 0;
  }
  // Example: 3 units and the source 'a' followed by a surrogate pair copy 'a' and the high half;
  // the high half is then dropped, leaving "a" and returning -1.
  if (i > 0 && destination[i - 1] >= kHighSurrogateFirst && destination[i - 1] <= kHighSurrogateLast) --i;
  destination[i] = 0;
  return -1;
}

void MemFill(void* destination, int byte, size_t count) {
  unsigned char* out = static_cast<unsigned char*>(destination);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(byte);
}

void MemFill32(void* destination, uint32_t value, size_t count) {
  unsigned char* out = static_cast<unsigned char*>(destination);
  // count is a number of 32-bit values, so count * 4 bytes are written, each value through MemCopy
  // with no alignment required.
  for (size_t i = 0; i < count; ++i) MemCopy(out + i * sizeof(value), &value, sizeof(value));
}

int MemCompare(const void* a, const void* b, size_t count) {
  const unsigned char* x = static_cast<const unsigned char*>(a);
  const unsigned char* y = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < count; ++i) {
    if (x[i] != y[i]) return 1;
  }
  return 0;
}

void MemCopy(void* destination, const void* source, size_t count) {
  unsigned char* out = static_cast<unsigned char*>(destination);
  const unsigned char* in = static_cast<const unsigned char*>(source);
  uintptr_t outAddress = reinterpret_cast<uintptr_t>(out);
  uintptr_t inAddress = reinterpret_cast<uintptr_t>(in);
  // A destination that starts inside the source repeats the source's first
  // (distance) bytes; copying in pieces of that distance keeps every piece
  // apart from what it reads, whatever the compiler makes of the loop.
  size_t piece = outAddress > inAddress && outAddress - inAddress < count ? outAddress - inAddress : count;
  for (size_t done = 0; done < count; done += piece) {
    size_t length = count - done < piece ? count - done : piece;
    for (size_t i = 0; i < length; ++i) out[done + i] = in[done + i];
  }
}

size_t MemMove(void* destination, const void* source, size_t count) {
  unsigned char* out = static_cast<unsigned char*>(destination);
  const unsigned char* in = static_cast<const unsigned char*>(source);
  // When the destination lies above the source, the copy runs backwards so that each source byte
  // is read before it is overwritten.
  if (out > in) {
    for (size_t i = count; i > 0; --i) out[i - 1] = in[i - 1];
  } else {
    for (size_t i = 0; i < count; ++i) out[i] = in[i];
  }
  return count;
}
