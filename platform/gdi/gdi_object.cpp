/*
 * Maps each live GDI object's handle to an owning pointer and finds the font a DC uses.
 * RegisterObject makes the object's address its handle. Lookups and removal take the object lock,
 * except FindObjectLocked, which is for callers that already hold it.
 */
#include "platform/gdi/gdi_object.h"

#include <unordered_map>

#include "platform/gdi/device_context.h"
#include "platform/gdi/font_internal.h"
#include "platform/gdi/objects.h"

namespace gdi {
namespace {

std::unordered_map<const void*, std::shared_ptr<Object>>& Registry() {
  // Allocated once and never freed, so the map stays usable even during static destruction.
  static auto* registry = new std::unordered_map<const void*, std::shared_ptr<Object>>();
  return *registry;
}

}  // namespace

std::mutex& ObjectLock() {
  static std::mutex lock;
  return lock;
}

void* RegisterObject(std::shared_ptr<Object> object) {
  // The address is read before the move, which empties `object`.
  void* handle = object.get();
  std::lock_guard<std::mutex> guard(ObjectLock());
  Registry()[handle] = std::move(object);
  return handle;
}

std::shared_ptr<Object> FindObjectLocked(const void* handle) {
  if (handle == nullptr) return nullptr;
  auto it = Registry().find(handle);
  return it == Registry().end() ? nullptr : it->second;
}

std::shared_ptr<Object> FindObject(const void* handle) {
  std::lock_guard<std::mutex> guard(ObjectLock());
  return FindObjectLocked(handle);
}

std::shared_ptr<Object> UnregisterObject(const void* handle) {
  std::lock_guard<std::mutex> guard(ObjectLock());
  auto it = Registry().find(handle);
  if (it == Registry().end()) return nullptr;
  // Moved out, so the last owner can be dropped by the caller after this guard releases the object
  // lock.
  std::shared_ptr<Object> object = std::move(it->second);
  Registry().erase(it);
  return object;
}

std::shared_ptr<Font> SelectedFont(HDC dc) {
  PLATFORM_DC* record = PlatformGetDc(dc);
  if (record == nullptr) return nullptr;
  if (record->font == nullptr) return StockFont(SYSTEM_FONT);
  // A deleted font's handle or a bitmap handle gives null here.
  return FindAs<Font>(record->font, ObjectKind::kFont);
}

}  // namespace gdi
