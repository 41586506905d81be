// The platform functions taken at run time. The program links only the
// kernel, user, GDI and shell services; every other library (sockets, IME,
// multimedia timers, COM, common controls, desktop composition and the IME
// switch of the user library) is loaded at start-up and its functions are
// taken into DllFunctionTable, so that a missing library or function turns
// its feature off instead of stopping the program. Every user tests its slot
// (or the library's module handle) before calling.
//
// Slots are typed where the layer declares the function; the others stay
// FARPROC until the area that calls them gives them their type.
#pragma once

#include "platform/com/com.h"
#include "platform/dinput/winmm_joystick.h"
#include "platform/imm/imm.h"
#include "platform/kernel/kernel.h"

// The socket records, declared by the socket service
// (platform/winsock/winsock.h); only the network area needs their layout.
struct WSADATA;
struct sockaddr;
struct hostent;
struct addrinfo;

struct DLLFUNCTIONS {
  HMODULE ws2_32Module;
  int(WINAPI* WSAGetLastErrorFunc)();
  int(WINAPI* WSAStartupFunc)(WORD versionRequested, WSADATA* data);
  int(WINAPI* WSACleanupFunc)();
  int(WINAPI* WSAAsyncSelectFunc)(UINT_PTR s, HWND window, UINT message, LONG events);
  int(WINAPI* getaddrinfoFunc)(const char* node, const char* service, const addrinfo* hints, addrinfo** result);
  hostent*(WINAPI* gethostbyaddrFunc)(const char* address, int length, int type);
  hostent*(WINAPI* gethostbynameFunc)(const char* name);
  int(WINAPI* gethostnameFunc)(char* name, int nameLength);
  unsigned short(WINAPI* ntohsFunc)(unsigned short value);
  unsigned short(WINAPI* htonsFunc)(unsigned short value);
  int(WINAPI* connectFunc)(UINT_PTR s, const sockaddr* name, int nameLength);
  UINT_PTR(WINAPI* socketFunc)(int family, int type, int protocol);
  int(WINAPI* sendFunc)(UINT_PTR s, const char* data, int length, int flags);
  int(WINAPI* sendtoFunc)(UINT_PTR s, const char* data, int length, int flags, const sockaddr* to, int toLength);
  int(WINAPI* recvfromFunc)(UINT_PTR s, char* buffer, int length, int flags, sockaddr* from, int* fromLength);
  UINT_PTR(WINAPI* acceptFunc)(UINT_PTR s, sockaddr* address, int* addressLength);
  int(WINAPI* closesocketFunc)(UINT_PTR s);
  int(WINAPI* shutdownFunc)(UINT_PTR s, int how);
  int(WINAPI* listenFunc)(UINT_PTR s, int backlog);
  int(WINAPI* bindFunc)(UINT_PTR s, const sockaddr* name, int nameLength);
  ULONG(WINAPI* inet_addrFunc)(const char* text);
  int(WINAPI* recvFunc)(UINT_PTR s, char* buffer, int length, int flags);

  HMODULE imm32Module;
  decltype(&::ImmGetContext) ImmGetContextFunc;
  decltype(&::ImmReleaseContext) ImmReleaseContextFunc;
  decltype(&::ImmGetOpenStatus) ImmGetOpenStatusFunc;
  decltype(&::ImmGetConversionStatus) ImmGetConversionStatusFunc;
  decltype(&::ImmNotifyIME) ImmNotifyIMEFunc;
  decltype(&::ImmSetOpenStatus) ImmSetOpenStatusFunc;
  decltype(&::ImmGetCandidateListA) ImmGetCandidateListAFunc;
  decltype(&::ImmGetCompositionStringA) ImmGetCompositionStringAFunc;
  decltype(&::ImmSetCompositionStringA) ImmSetCompositionStringAFunc;

  HMODULE winmmModule;
  decltype(&::timeSetEvent) timeSetEventFunc;
  decltype(&::timeKillEvent) timeKillEventFunc;
  decltype(&::timeBeginPeriod) timeBeginPeriodFunc;
  decltype(&::timeEndPeriod) timeEndPeriodFunc;
  decltype(&::timeGetTime) timeGetTimeFunc;
  decltype(&::timeGetDevCaps) timeGetDevCapsFunc;
  decltype(&::joyGetPosEx) joyGetPosExFunc;
  decltype(&::joyGetDevCapsA) joyGetDevCapsAFunc;
  FARPROC mciSendCommandAFunc;

  HMODULE ole32Module;
  decltype(&::CoCreateInstance) CoCreateInstanceFunc;
  decltype(&::CoTaskMemAlloc) CoTaskMemAllocFunc;
  decltype(&::CoTaskMemFree) CoTaskMemFreeFunc;
  decltype(&::CoInitializeEx) CoInitializeExFunc;
  void(WINAPI* CoFreeUnusedLibrariesFunc)();
  decltype(&::CoUninitialize) CoUninitializeFunc;

  HMODULE comctl32Module;
  void(WINAPI* InitCommonControlsFunc)();

  HMODULE dwmapiModule;
  HRESULT(WINAPI* DwmEnableCompositionFunc)(UINT action);

  HMODULE user32Module;
  BOOL(WINAPI* WINNLSEnableIMEFunc)(HWND window, BOOL enable);
};

extern DLLFUNCTIONS DllFunctionTable;

// Loads each library not yet loaded and takes its functions; may be repeated.
int LoadPlatformFunctions();
// Frees every loaded library and clears its slots.
int FreePlatformFunctions();

// Whether the multimedia timer library (and its clock) is there: the log and
// the millisecond counter do nothing before start-up has loaded it and after
// shutdown has freed it.
bool IsTimerLibraryLoaded();

// Code-page conversion of whole zero-terminated strings; the platform's
// results are returned unchanged.
int WideCharToMultiByteWrap(UINT codePage, const WCHAR* wide, char* buffer, int bufferSize);
int MultiByteToWideCharWrap(UINT codePage, const char* text, WCHAR* buffer, int bufferSize);
