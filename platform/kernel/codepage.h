// Code pages: conversion between the "A" byte strings of a code page and
// UTF-16 (MultiByteToWideChar, WideCharToMultiByte), the active code page,
// and double-byte lead bytes.
//
// The active code page is 932 (Shift-JIS as the original platform extends
// it, "CP932" in iconv). UTF-8 and UTF-16 convert natively; every other code
// page goes through iconv (932, 936, 949, 950, 437, 850, 874, 1250-1258,
// 20127, 28591, 50220, 51932, 65000). Without MB_ERR_INVALID_CHARS an
// undecodable byte becomes U+30FB in the double-byte code pages, U+FFFD in
// UTF-8 and the code point of the byte's value in the single-byte ones; a
// character with no encoding becomes the default character ("?").
#pragma once

#include <string>
#include <string_view>

#include "platform/base/wintypes.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_MACCP = 2;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF7 = 65000;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x1;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
constexpr DWORD WC_DEFAULTCHAR = 0x40;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
constexpr DWORD WC_COMPOSITECHECK = 0x200;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

// A length of -1 converts up to and including the terminating zero. A
// destination size of 0 asks for the size needed, in units of the
// destination; a destination that is too small gives 0 with
// ERROR_INSUFFICIENT_BUFFER.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes, LPWSTR destination,
                        int destinationUnits);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceUnits, LPSTR destination,
                        int destinationBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar);

UINT GetACP();
UINT GetOEMCP();
BOOL IsValidCodePage(UINT codePage);
BOOL IsDBCSLeadByte(BYTE byte);
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte);
// Steps over one character of the active code page; stays on the terminator.
LPSTR CharNextA(LPCSTR text);
// The character before current, not before start.
LPSTR CharPrevA(LPCSTR start, LPCSTR current);

// For the layer's services: the active code page's bytes to UTF-8 and back.
// Undecodable bytes and unencodable characters are replaced as above;
// *lossy (when given) reports whether that happened.
std::string PlatformAnsiToUtf8(std::string_view ansi, bool* lossy = nullptr);
std::string PlatformUtf8ToAnsi(std::string_view utf8, bool* lossy = nullptr);
std::u16string PlatformUtf8ToUtf16(std::string_view utf8);
std::string PlatformUtf16ToUtf8(std::u16string_view utf16);
