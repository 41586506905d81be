// COM: CoInitializeEx, CoUninitialize, CoCreateInstance and task memory.
//
// The layer's COM classes (DirectInput, DirectMusic, DirectShow filters and so
// on) are plain C++ objects derived from IUnknown. CoCreateInstance finds them
// in a registry listed once in builtin_classes.cpp; a test can hide a class so
// that creation fails as it does where a component is not installed.
#pragma once

#include "platform/base/wintypes.h"

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = 0x17;

constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);

HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD clsContext, REFIID iid, LPVOID* object);
LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID block);

// A registered class: makes a new object and returns the asked-for interface
// (with one reference) or an error such as E_NOINTERFACE.
struct PLATFORM_COM_CLASS {
  const CLSID* clsid;
  const char* name;
  HRESULT (*create)(REFIID iid, void** object);
};

// Test hooks.
void PlatformHideComClass(REFCLSID clsid, bool hidden);
void PlatformResetHiddenComClasses();
// How many CoInitializeEx calls of the calling thread are not yet undone.
int PlatformComInitCount();
