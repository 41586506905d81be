// The records behind font and bitmap handles, shared by the files of this
// service.
//
// A handle is the address of its record. The registry maps live handles to
// owning pointers; a call takes its own owning pointer for as long as it uses
// an object, so deleting a handle on one thread never pulls a font from under
// a glyph being drawn on another. Never destroy an object while holding the
// object lock: a font's destructor takes the FreeType lock, so owning pointers
// are dropped after the object lock is released.
#pragma once

#include <memory>
#include <mutex>

#include "platform/base/wintypes.h"

namespace gdi {

enum class ObjectKind : uint8_t { kFont, kBitmap };

struct Object {
  explicit Object(ObjectKind k) : kind(k) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const ObjectKind kind;
  bool stock = false;  // DeleteObject leaves stock objects alone
};

struct Font;

std::mutex& ObjectLock();

// Makes the object reachable through its handle (its address).
void* RegisterObject(std::shared_ptr<Object> object);
// The live object behind a handle, or null. Takes the object lock.
std::shared_ptr<Object> FindObject(const void* handle);
// Same, for a caller that holds the object lock.
std::shared_ptr<Object> FindObjectLocked(const void* handle);
// Forgets a handle; returns the owning pointer so that the caller drops it
// outside the lock (null when the handle was not live).
std::shared_ptr<Object> UnregisterObject(const void* handle);

template <class T>
std::shared_ptr<T> FindAs(const void* handle, ObjectKind kind) {
  std::shared_ptr<Object> object = FindObject(handle);
  if (object == nullptr || object->kind != kind) return nullptr;
  return std::static_pointer_cast<T>(object);
}

// The font selected into a live DC (the stock system font when none was), or
// null when the DC is not live or its font was deleted.
std::shared_ptr<Font> SelectedFont(HDC dc);

}  // namespace gdi
