// The runtime's own string and memory functions. Scans step over
// double-byte characters of the character set in force (char_set.h), so a
// trail byte is never compared with an ASCII character.
//
// Every function that writes a string has a bounded form that takes the
// destination's size in bytes (the "S" forms). A bounded form always
// terminates its output, never cuts a double-byte character in half, and
// returns -1 when the text had to be cut (0 when it fit whole). Runtime code
// writes strings only through the bounded forms; the unbounded ones are kept
// for callers that own a buffer known to be large enough.
//
// Text of the game's user interface is UTF-16 in 16-bit units (WCHAR,
// char16_t): wchar_t is 32 bits on this platform and is never used for it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/base/wintypes.h"

static_assert(sizeof(WCHAR) == 2, "UI text is UTF-16 in 16-bit units");

// The longest text IntToStr writes: a sign, 32 binary digits, the terminator.
constexpr int kIntToStrMaxBytes = 34;

#define MORVANE_PRINTF_FORMAT(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))

void StrCopy(char* destination, const char* source);
// At most n bytes of the source and a terminator (n + 1 bytes written at most);
// n < 1 gives an empty string.
void StrCopyN(char* destination, const char* source, int n);
void StrCat(char* destination, const char* source);
int StrLen(const char* text);
// The first single-byte character equal to the byte, or null.
const char* StrFindChar(const char* text, int byte);
char* StrFindChar(char* text, int byte);
// 0 when equal, 1 when different; no ordering.
int StrCompare(const char* a, const char* b);
// 0 when the first n bytes are equal (terminators are compared like any byte),
// 1 otherwise; n = 0 gives 0 and a negative n gives 1.
int StrCompareN(const char* a, const char* b, int n);
void StrUpper(char* text);
int FormatString(char* destination, const char* format, ...) MORVANE_PRINTF_FORMAT(2, 3);
int FormatStringV(char* destination, const char* format, va_list args) MORVANE_PRINTF_FORMAT(2, 0);
// Digits above 9 are lower-case letters; a radix outside 2..36 gives "".
char* IntToStr(int value, char* destination, int radix);

// The bounded forms.
int StrCopyS(char* destination, size_t destinationSize, const char* source);
int StrCatS(char* destination, size_t destinationSize, const char* source);
int FormatStringS(char* destination, size_t destinationSize, const char* format, ...) MORVANE_PRINTF_FORMAT(3, 4);
int FormatStringVS(char* destination, size_t destinationSize, const char* format, va_list args)
    MORVANE_PRINTF_FORMAT(3, 0);
int IntToStrS(int value, char* destination, size_t destinationSize, int radix);

// UTF-16 text.
int WStrLen(const WCHAR* text);
// Whole units only, never half of a surrogate pair; -1 when cut.
int WStrCopyS(WCHAR* destination, size_t destinationUnits, const WCHAR* source);

void MemFill(void* destination, int byte, size_t count);
void MemFill32(void* destination, uint32_t value, size_t count);
// 0 when the count bytes are equal (or count is 0), 1 otherwise.
int MemCompare(const void* a, const void* b, size_t count);
// Byte by byte from the first byte forward, so an overlapping destination
// above the source repeats the source's first bytes.
void MemCopy(void* destination, const void* source, size_t count);
// Overlap allowed; returns count.
size_t MemMove(void* destination, const void* source, size_t count);
