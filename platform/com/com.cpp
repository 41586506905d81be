/*
 * Counts COM initialisation per thread, creates objects from the builtin class table, and keeps a
 * process-wide list of classes hidden by tests. A thread must call CoInitialize or CoInitializeEx
 * first; CoCreateInstance then checks aggregation, the hidden list and the table, in that order.
 */
#include "platform/com/com.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/com/builtin_classes.h"

namespace {

// COM is initialised per thread; the threading model chosen first sticks
// until the matching number of CoUninitialize calls.
thread_local int tInitCount = 0;
// Holds only the COINIT_APARTMENTTHREADED bit of the first call, so flag bits other than that one
// never cause RPC_E_CHANGED_MODE.
thread_local DWORD tModel = 0;

std::mutex gHiddenLock;
// Shared by all threads and guarded by gHiddenLock; PlatformHideComClass keeps each CLSID in it at
// most once.
std::vector<CLSID> gHidden;

bool IsHidden(REFCLSID clsid) {
  std::lock_guard<std::mutex> guard(gHiddenLock);
  for (const CLSID& c : gHidden) {
    if (c == clsid) return true;
  }
  return false;
}

}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
  DWORD model = coInit & COINIT_APARTMENTTHREADED;
  if (tInitCount > 0) {
    // A clashing model is refused without being counted, so the caller must not pair it with a
    // CoUninitialize.
    if (model != tModel) return RPC_E_CHANGED_MODE;
    ++tInitCount;
    return S_FALSE;
  }
  tModel = model;
  tInitCount = 1;
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (tInitCount > 0) --tInitCount;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD, REFIID iid, LPVOID* object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (tInitCount == 0) return CO_E_NOTINITIALIZED;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  if (IsHidden(clsid)) return REGDB_E_CLASSNOTREG;
  size_t count = 0;
  const PLATFORM_COM_CLASS* const* classes = PlatformBuiltinComClasses(&count);
  for (size_t i = 0; i < count; ++i) {
    if (classes[i] != nullptr && *classes[i]->clsid == clsid) return classes[i]->create(iid, object);
  }
  return REGDB_E_CLASSNOTREG;
}

// A request of 0 bytes gets 1 byte, so a successful call never returns null, and the block can
// still go to CoTaskMemFree.
LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size == 0 ? 1 : size); }

void CoTaskMemFree(LPVOID block) { std::free(block); }

void PlatformHideComClass(REFCLSID clsid, bool hidden) {
  std::lock_guard<std::mutex> guard(gHiddenLock);
  for (auto it = gHidden.begin(); it != gHidden.end(); ++it) {
    if (*it == clsid) {
      if (!hidden) gHidden.erase(it);
      return;
    }
  }
  if (hidden) gHidden.push_back(clsid);
}

void PlatformResetHiddenComClasses() {
  std::lock_guard<std::mutex> guard(gHiddenLock);
  gHidden.clear();
}

int PlatformComInitCount() { return tInitCount; }
