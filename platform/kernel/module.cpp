/*
 * Keeps a registry of loaded built-in modules, keyed by canonical name and counted by references.
 * LoadLibraryA finds a module in the built-in list and either adds it or raises its count.
 * GetProcAddress and FreeLibrary find the entry by comparing handles, and a handle is the module's
 * table pointer itself. The test hooks keep hidden names in two sets that are consulted before any
 * lookup. All registry state is guarded by one mutex.
 */
#include "platform/kernel/module.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/kernel/builtin_modules.h"
#include "platform/kernel/errors.h"

namespace {

struct LoadedModule {
  const PLATFORM_MODULE* module;
  int references;
};

struct Registry {
  std::mutex lock;
  std::map<std::string, LoadedModule> loaded;  // key: canonical module name
  std::set<std::string> hiddenModules;
  std::set<std::string> hiddenProcs;  // "module!proc"
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// "C:\\Windows\\System32\\WS2_32.DLL" and "ws2_32" both become "ws2_32.dll".
std::string CanonicalName(const char* name) {
  std::string s(name);
  // Only the part after the last backslash or slash counts, so directories never change which
  // module matches.
  size_t slash = s.find_last_of("\\/");
  if (slash != std::string::npos) s.erase(0, slash + 1);
  for (char& c : s) {
    // Only ASCII letters are lowered; every other byte stays as it is.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // A name with any dot keeps its own extension, so "foo.drv" stays distinct from "foo.dll".
  if (s.find('.') == std::string::npos) s += ".dll";
  return s;
}

const PLATFORM_MODULE* FindBuiltin(const std::string& canonical) {
  size_t count = 0;
  const PLATFORM_MODULE* const* modules = PlatformBuiltinModules(&count);
  for (size_t i = 0; i < count; ++i) {
    // Built-in names go through the same canonicalisation, so the table may list them in any case
    // or spelling.
    if (modules[i] != nullptr && CanonicalName(modules[i]->name) == canonical) return modules[i];
  }
  return nullptr;
}

HMODULE ToHandle(const PLATFORM_MODULE* module) {
  return reinterpret_cast<HMODULE>(const_cast<PLATFORM_MODULE*>(module));
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR fileName) {
  if (fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Registry& r = TheRegistry();
  std::string key = CanonicalName(fileName);
  std::lock_guard<std::mutex> guard(r.lock);
  // Hiding fails new loads even of a module that is already loaded; handles from earlier loads
  // keep working in GetProcAddress.
  if (r.hiddenModules.count(key)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto it = r.loaded.find(key);
  if (it != r.loaded.end()) {
    // A repeated load returns the same handle and raises the count, so each load needs its own
    // FreeLibrary.
    ++it->second.references;
    return ToHandle(it->second.module);
  }
  const PLATFORM_MODULE* module = FindBuiltin(key);
  if (module == nullptr) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  r.loaded[key] = LoadedModule{module, 1};
  return ToHandle(module);
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR procName) {
  if (handle == nullptr || procName == nullptr) return nullptr;
  // Lookup by ordinal (a pointer value below 64K) is not offered.
  if (reinterpret_cast<uintptr_t>(procName) < 0x10000) return nullptr;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  // The map is keyed by name, so a handle is found by a linear scan; a module freed to zero is
  // gone and gives ERROR_INVALID_HANDLE.
  for (const auto& [key, entry] : r.loaded) {
    if (ToHandle(entry.module) != handle) continue;
    // Hiding is keyed by canonical module name, so it holds whichever spelling loaded the module;
    // the function name is compared case-sensitively.
    if (r.hiddenProcs.count(key + "!" + procName) == 0) {
      for (size_t i = 0; i < entry.module->exportCount; ++i) {
        if (std::strcmp(entry.module->exports[i].name, procName) == 0) return entry.module->exports[i].proc;
      }
    }
    // A matching handle whose export is hidden or absent ends the search here with
    // ERROR_PROC_NOT_FOUND.
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  // The program itself: the instance that the process entry hands to WinMain.
  static char programInstance;
  // The address of this static is unique and stable, and it equals no module table pointer.
  if (moduleName == nullptr) return reinterpret_cast<HMODULE>(&programInstance);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.loaded.find(CanonicalName(moduleName));
  if (it == r.loaded.end()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return ToHandle(it->second.module);
}

BOOL FreeLibrary(HMODULE handle) {
  if (handle == nullptr) return FALSE;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (auto it = r.loaded.begin(); it != r.loaded.end(); ++it) {
    if (ToHandle(it->second.module) != handle) continue;
    // After erasing, the function returns before the loop would advance the erased iterator; a
    // later LoadLibraryA adds the module afresh with a count of 1.
    if (--it->second.references == 0) r.loaded.erase(it);
    return TRUE;
  }
  // A handle of no loaded module, including one already freed to zero, returns FALSE without
  // setting a last error.
  return FALSE;
}

void PlatformHideModule(const char* moduleName, bool hidden) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (hidden) {
    r.hiddenModules.insert(CanonicalName(moduleName));
  } else {
    r.hiddenModules.erase(CanonicalName(moduleName));
  }
}

void PlatformHideProc(const char* moduleName, const char* procName, bool hidden) {
  Registry& r = TheRegistry();
  std::string key = CanonicalName(moduleName) + "!" + procName;
  std::lock_guard<std::mutex> guard(r.lock);
  if (hidden) {
    r.hiddenProcs.insert(key);
  } else {
    r.hiddenProcs.erase(key);
  }
}

void PlatformResetHiddenModules() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.hiddenModules.clear();
  r.hiddenProcs.clear();
}

int PlatformModuleRefCount(const char* moduleName) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.loaded.find(CanonicalName(moduleName));
  // 0 both for a module never loaded and for one freed back to zero.
  return it == r.loaded.end() ? 0 : it->second.references;
}
