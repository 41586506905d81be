/*
 * Loads the optional libraries listed in kLibraries, fills the DllFunctionTable slots with their
 * exports, and later frees them in kFreeOrder and nulls the slots. Loading and clearing both walk
 * VisitSlots, so each library's slot list is written once. A library that fails to load, or an
 * export that is absent, leaves its slot null. The module handles double as the loaded-state flag:
 * loading skips libraries already loaded, and freeing skips libraries never loaded.
 */
#include "runtime/core/platform_functions.h"

#include <type_traits>

DLLFUNCTIONS DllFunctionTable;

namespace {

// One value for each entry of kLibraries; VisitSlots switches on it.
enum class Library { kWs2_32, kImm32, kWinmm, kOle32, kComctl32, kDwmapi, kUser32 };

struct LibraryInfo {
  Library library;
  const char* fileName;
  // Pointer to the DLLFUNCTIONS member that holds this library's handle, so the loops can read and
  // reset it through d.*module.
  HMODULE DLLFUNCTIONS::*module;
};

// In loading order.
constexpr LibraryInfo kLibraries[] = {
    {Library::kWs2_32, "ws2_32.dll", &DLLFUNCTIONS::ws2_32Module},
    {Library::kImm32, "Imm32.dll", &DLLFUNCTIONS::imm32Module},
    {Library::kWinmm, "winmm.dll", &DLLFUNCTIONS::winmmModule},
    {Library::kOle32, "ole32.dll", &DLLFUNCTIONS::ole32Module},
    {Library::kComctl32, "comctl32.dll", &DLLFUNCTIONS::comctl32Module},
    {Library::kDwmapi, "dwmapi.dll", &DLLFUNCTIONS::dwmapiModule},
    {Library::kUser32, "User32.dll", &DLLFUNCTIONS::user32Module},
};

// Libraries are freed in a different order from loading: desktop composition and the user library
// go first.
constexpr Library kFreeOrder[] = {Library::kDwmapi, Library::kUser32, Library::kWs2_32, Library::kImm32,
                                  Library::kWinmm,  Library::kOle32,  Library::kComctl32};

// Calls visit(name, slot) for every function slot of one library, so that
// loading and clearing walk the same list.
template <typename Visit>
void VisitSlots(DLLFUNCTIONS& d, Library library, Visit&& visit) {
  switch (library) {
    case Library::kWs2_32:
      // Each name is the exported symbol handed to GetProcAddress, so it must match the export
      // exactly.
      visit("WSAGetLastError", d.WSAGetLastErrorFunc);
      visit("WSAStartup", d.WSAStartupFunc);
      visit("WSACleanup", d.WSACleanupFunc);
      visit("WSAAsyncSelect", d.WSAAsyncSelectFunc);
      visit("getaddrinfo", d.getaddrinfoFunc);
      visit("gethostbyaddr", d.gethostbyaddrFunc);
      visit("gethostbyname", d.gethostbynameFunc);
      visit("gethostname", d.gethostnameFunc);
      visit("ntohs", d.ntohsFunc);
      visit("htons", d.htonsFunc);
      visit("connect", d.connectFunc);
      visit("socket", d.socketFunc);
      visit("send", d.sendFunc);
      visit("sendto", d.sendtoFunc);
      visit("recvfrom", d.recvfromFunc);
      visit("accept", d.acceptFunc);
      visit("closesocket", d.closesocketFunc);
      visit("shutdown", d.shutdownFunc);
      visit("listen", d.listenFunc);
      visit("bind", d.bindFunc);
      visit("inet_addr", d.inet_addrFunc);
      visit("recv", d.recvFunc);
      break;
    case Library::kImm32:
      visit("ImmGetContext", d.ImmGetContextFunc);
      visit("ImmReleaseContext", d.ImmReleaseContextFunc);
      visit("ImmGetOpenStatus", d.ImmGetOpenStatusFunc);
      visit("ImmGetConversionStatus", d.ImmGetConversionStatusFunc);
      visit("ImmNotifyIME", d.ImmNotifyIMEFunc);
      visit("ImmSetOpenStatus", d.ImmSetOpenStatusFunc);
      visit("ImmGetCandidateListA", d.ImmGetCandidateListAFunc);
      visit("ImmGetCompositionStringA", d.ImmGetCompositionStringAFunc);
      visit("ImmSetCompositionStringA", d.ImmSetCompositionStringAFunc);
      break;
    case Library::kWinmm:
      visit("timeSetEvent", d.timeSetEventFunc);
      visit("timeKillEvent", d.timeKillEventFunc);
      visit("timeBeginPeriod", d.timeBeginPeriodFunc);
      visit("timeEndPeriod", d.timeEndPeriodFunc);
      visit("timeGetTime", d.timeGetTimeFunc);
      visit("timeGetDevCaps", d.timeGetDevCapsFunc);
      visit("joyGetPosEx", d.joyGetPosExFunc);
      visit("joyGetDevCapsA", d.joyGetDevCapsAFunc);
      visit("mciSendCommandA", d.mciSendCommandAFunc);
      break;
    case Library::kOle32:
      visit("CoCreateInstance", d.CoCreateInstanceFunc);
      visit("CoTaskMemAlloc", d.CoTaskMemAllocFunc);
      visit("CoTaskMemFree", d.CoTaskMemFreeFunc);
      visit("CoInitializeEx", d.CoInitializeExFunc);
      visit("CoFreeUnusedLibraries", d.CoFreeUnusedLibrariesFunc);
      visit("CoUninitialize", d.CoUninitializeFunc);
      break;
    case Library::kComctl32:
      visit("InitCommonControls", d.InitCommonControlsFunc);
      break;
    case Library::kDwmapi:
      visit("DwmEnableComposition", d.DwmEnableCompositionFunc);
      break;
    case Library::kUser32:
      visit("WINNLSEnableIME", d.WINNLSEnableIMEFunc);
      break;
  }
}

const LibraryInfo& InfoOf(Library library) {
  for (const LibraryInfo& info : kLibraries) {
    if (info.library == library) return info;
  }
  // Every Library value has an entry in kLibraries, so this fallback is not reached for the
  // enumerators defined above.
  return kLibraries[0];
}

}  // namespace

int LoadPlatformFunctions() {
  DLLFUNCTIONS& d = DllFunctionTable;
  for (const LibraryInfo& info : kLibraries) {
    HMODULE& module = d.*info.module;
    // An already loaded library keeps its handle and slots, so a repeated call loads nothing
    // twice.
    if (module != nullptr) continue;
    module = LoadLibraryA(info.fileName);
    // The lambda captures the new handle by value; a failed LoadLibraryA gives a null handle and
    // nulls every slot of that library.
    VisitSlots(d, info.library, [module](const char* name, auto& slot) {
      using Slot = std::remove_reference_t<decltype(slot)>;
      // GetProcAddress returns a FARPROC, which is cast to the slot's own pointer type taken with
      // decltype; a missing export gives null.
      slot = module != nullptr ? reinterpret_cast<Slot>(GetProcAddress(module, name)) : nullptr;
    });
  }
  return 0;
}

int FreePlatformFunctions() {
  DLLFUNCTIONS& d = DllFunctionTable;
  for (Library library : kFreeOrder) {
    HMODULE& module = d.*InfoOf(library).module;
    if (module == nullptr) continue;
    // The handle and slots are cleared after FreeLibrary, so later users that test them see the
    // feature as absent.
    FreeLibrary(module);
    module = nullptr;
    VisitSlots(d, library, [](const char*, auto& slot) { slot = nullptr; });
  }
  return 0;
}

bool IsTimerLibraryLoaded() {
  // Both the module and its timeGetTime export must be present.
  return DllFunctionTable.winmmModule != nullptr && DllFunctionTable.timeGetTimeFunc != nullptr;
}

int WideCharToMultiByteWrap(UINT codePage, const WCHAR* wide, char* buffer, int bufferSize) {
  // A length of -1 makes the platform convert through the terminator, which is counted in the
  // returned size; 0 means failure, and a bufferSize of 0 returns the size needed.
  return WideCharToMultiByte(codePage, 0, wide, -1, buffer, bufferSize, nullptr, nullptr);
}

int MultiByteToWideCharWrap(UINT codePage, const char* text, WCHAR* buffer, int bufferSize) {
  return MultiByteToWideChar(codePage, 0, text, -1, buffer, bufferSize);
}
