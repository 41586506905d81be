// GDI device contexts: window, screen and memory DCs over one registry.
//
// Owns every DC record; calls nothing below it. A handle is the address of
// its record, checked against the registry before use, so a stale or foreign
// HDC is refused instead of being read.
#include "platform/gdi/device_context.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

struct Registry {
  std::mutex lock;
  std::unordered_map<HDC, std::unique_ptr<PLATFORM_DC>> dcs;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // outlives static destructors
  return *registry;
}

HDC Add(std::unique_ptr<PLATFORM_DC> record) {
  Registry& r = TheRegistry();
  HDC handle = reinterpret_cast<HDC>(record.get());
  std::lock_guard<std::mutex> guard(r.lock);
  r.dcs.emplace(handle, std::move(record));
  return handle;
}

bool Remove(HDC dc, PlatformDcKind kind) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.dcs.find(dc);
  if (it == r.dcs.end()) return false;
  bool windowKind = kind == PlatformDcKind::kWindow || kind == PlatformDcKind::kScreen;
  bool isWindowKind = it->second->kind == PlatformDcKind::kWindow || it->second->kind == PlatformDcKind::kScreen;
  if (windowKind != isWindowKind) return false;
  r.dcs.erase(it);
  return true;
}

}  // namespace

HDC GetDC(HWND window) {
  auto record = std::make_unique<PLATFORM_DC>();
  record->kind = window != nullptr ? PlatformDcKind::kWindow : PlatformDcKind::kScreen;
  record->window = window;
  return Add(std::move(record));
}

int ReleaseDC(HWND, HDC dc) { return Remove(dc, PlatformDcKind::kWindow) ? 1 : 0; }

HDC CreateCompatibleDC(HDC dc) {
  if (dc != nullptr && PlatformGetDc(dc) == nullptr) return nullptr;
  auto record = std::make_unique<PLATFORM_DC>();
  record->kind = PlatformDcKind::kMemory;
  return Add(std::move(record));
}

BOOL DeleteDC(HDC dc) { return Remove(dc, PlatformDcKind::kMemory) ? TRUE : FALSE; }

PLATFORM_DC* PlatformGetDc(HDC dc) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.dcs.find(dc);
  return it == r.dcs.end() ? nullptr : it->second.get();
}

int PlatformLiveDcCount() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> guard(r.lock);
  return static_cast<int>(r.dcs.size());
}
