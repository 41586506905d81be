// Modules: LoadLibraryA, GetProcAddress and FreeLibrary over the layer's own
// registry of modules.
//
// The runtime takes its optional platform functions from "DLLs" at run time so
// that a missing one switches a feature off. Here every such DLL is a table of
// the layer's own functions, listed once in builtin_modules.cpp. Names match
// without regard to case and with or without the ".dll" extension. A test can
// hide a whole module or one of its functions to exercise the fallbacks.
#pragma once

#include "platform/base/wintypes.h"

struct PLATFORM_EXPORT {
  const char* name;
  FARPROC proc;
};

struct PLATFORM_MODULE {
  const char* name;  // for example "ws2_32.dll"
  const PLATFORM_EXPORT* exports;
  size_t exportCount;
};

// Casts any function pointer to the FARPROC stored in an export table.
template <typename F>
constexpr FARPROC PlatformProc(F* f) {
  return reinterpret_cast<FARPROC>(f);
}

HMODULE LoadLibraryA(LPCSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
// Null names the program itself; otherwise a module that is loaded now,
// without taking a reference.
HMODULE GetModuleHandleA(LPCSTR moduleName);

// Test hooks: a hidden module fails LoadLibraryA; a hidden function fails
// GetProcAddress. PlatformResetHiddenModules undoes every hiding.
void PlatformHideModule(const char* moduleName, bool hidden);
void PlatformHideProc(const char* moduleName, const char* procName, bool hidden);
void PlatformResetHiddenModules();

// The number of LoadLibraryA references to a module not yet freed.
int PlatformModuleRefCount(const char* moduleName);
