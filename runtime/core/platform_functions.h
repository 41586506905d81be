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
#include "platform/kernel/kernel.h"

struct DLLFUNCTIONS {
  HMODULE ws2_32Module;
  FARPROC WSAGetLastErrorFunc;
  FARPROC WSAStartupFunc;
  FARPROC WSACleanupFunc;
  FARPROC WSAAsyncSelectFunc;
  FARPROC getaddrinfoFunc;
  FARPROC gethostbyaddrFunc;
  FARPROC gethostbynameFunc;
  FARPROC gethostnameFunc;
  FARPROC ntohsFunc;
  FARPROC htonsFunc;
  FARPROC connectFunc;
  FARPROC socketFunc;
  FARPROC sendFunc;
  FARPROC sendtoFunc;
  FARPROC recvfromFunc;
  FARPROC acceptFunc;
  FARPROC closesocketFunc;
  FARPROC shutdownFunc;
  FARPROC listenFunc;
  FARPROC bindFunc;
  FARPROC inet_addrFunc;
  FARPROC recvFunc;

  HMODULE imm32Module;
  FARPROC ImmGetContextFunc;
  FARPROC ImmReleaseContextFunc;
  FARPROC ImmGetOpenStatusFunc;
  FARPROC ImmGetConversionStatusFunc;
  FARPROC ImmNotifyIMEFunc;
  FARPROC ImmSetOpenStatusFunc;
  FARPROC ImmGetCandidateListAFunc;
  FARPROC ImmGetCompositionStringAFunc;
  FARPROC ImmSetCompositionStringAFunc;

  HMODULE winmmModule;
  decltype(&::timeSetEvent) timeSetEventFunc;
  decltype(&::timeKillEvent) timeKillEventFunc;
  decltype(&::timeBeginPeriod) timeBeginPeriodFunc;
  decltype(&::timeEndPeriod) timeEndPeriodFunc;
  decltype(&::timeGetTime) timeGetTimeFunc;
  decltype(&::timeGetDevCaps) timeGetDevCapsFunc;
  FARPROC joyGetPosExFunc;
  FARPROC joyGetDevCapsAFunc;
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
