// SelectObject, DeleteObject, GetStockObject and the other calls common to
// every GDI object, over the DC records of device_context.h.
//
// A DC records the handles selected into it; a null font is the stock system
// font and a null bitmap the stock 1 x 1 monochrome bitmap that every memory
// DC starts with (and that nothing can draw into).
#include "platform/gdi/objects.h"

#include "platform/gdi/device_context.h"
#include "platform/gdi/dib_section.h"
#include "platform/gdi/font_internal.h"
#include "platform/gdi/gdi_object.h"

namespace {

using gdi::Object;
using gdi::ObjectKind;

// Stands for the stock monochrome bitmap; it has no pixels, so it is no
// record, only a handle that SelectObject hands out and takes back.
HGDIOBJ StockBitmap() {
  static char stock;
  return reinterpret_cast<HGDIOBJ>(&stock);
}

HGDIOBJ StockFontHandle() { return reinterpret_cast<HGDIOBJ>(gdi::StockFont(SYSTEM_FONT).get()); }

// Whether a bitmap is still the surface of the DC it was last selected into.
bool IsSelected(const gdi::Bitmap& bitmap, HGDIOBJ handle) {
  if (bitmap.selectedInto == nullptr) return false;
  PLATFORM_DC* dc = PlatformGetDc(bitmap.selectedInto);
  return dc != nullptr && dc->bitmap == handle;
}

HGDIOBJ SelectBitmap(PLATFORM_DC* dc, HDC dcHandle, HGDIOBJ handle) {
  if (dc->kind != PlatformDcKind::kMemory) return nullptr;
  HGDIOBJ previous = dc->bitmap != nullptr       ? dc->bitmap
                     : dc->initialBitmap != nullptr ? dc->initialBitmap
                                                    : StockBitmap();
  if (handle == StockBitmap()) {
    dc->bitmap = nullptr;
    dc->dib = PLATFORM_DIB_TARGET{};
    return previous;
  }
  auto bitmap = gdi::FindAs<gdi::Bitmap>(handle, ObjectKind::kBitmap);
  if (bitmap == nullptr) return nullptr;
  if (handle == dc->bitmap) return handle;
  std::lock_guard<std::mutex> guard(gdi::ObjectLock());
  // A bitmap is the surface of one memory DC at a time.
  if (IsSelected(*bitmap, handle)) return nullptr;
  bitmap->selectedInto = dcHandle;
  dc->bitmap = handle;
  dc->dib = bitmap->Target();
  return previous;
}

}  // namespace

HGDIOBJ SelectObject(HDC dcHandle, HGDIOBJ handle) {
  PLATFORM_DC* dc = PlatformGetDc(dcHandle);
  if (dc == nullptr || handle == nullptr) return nullptr;
  if (handle == StockBitmap()) return SelectBitmap(dc, dcHandle, handle);
  std::shared_ptr<Object> object = gdi::FindObject(handle);
  if (object == nullptr) return nullptr;
  if (object->kind == ObjectKind::kBitmap) return SelectBitmap(dc, dcHandle, handle);
  HGDIOBJ previous = dc->font != nullptr ? dc->font : StockFontHandle();
  dc->font = handle;
  return previous;
}

BOOL DeleteObject(HGDIOBJ handle) {
  std::shared_ptr<Object> object = gdi::FindObject(handle);
  if (object == nullptr) return FALSE;
  if (object->stock) return TRUE;
  if (object->kind == ObjectKind::kBitmap) {
    std::lock_guard<std::mutex> guard(gdi::ObjectLock());
    if (IsSelected(static_cast<const gdi::Bitmap&>(*object), handle)) return FALSE;
  }
  object.reset();
  // An object in use by a call on another thread lives until that call ends.
  return gdi::UnregisterObject(handle) != nullptr ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int index) {
  return reinterpret_cast<HGDIOBJ>(gdi::StockFont(index).get());
}

HGDIOBJ GetCurrentObject(HDC dcHandle, UINT type) {
  PLATFORM_DC* dc = PlatformGetDc(dcHandle);
  if (dc == nullptr) return nullptr;
  if (type == OBJ_FONT) return dc->font != nullptr ? dc->font : StockFontHandle();
  if (type == OBJ_BITMAP && dc->kind == PlatformDcKind::kMemory) {
    return dc->bitmap != nullptr ? dc->bitmap : StockBitmap();
  }
  return nullptr;
}

DWORD GetObjectType(HGDIOBJ handle) {
  if (handle == nullptr) return 0;
  if (handle == StockBitmap()) return OBJ_BITMAP;
  if (PLATFORM_DC* dc = PlatformGetDc(reinterpret_cast<HDC>(handle))) {
    return dc->kind == PlatformDcKind::kMemory ? OBJ_MEMDC : OBJ_DC;
  }
  std::shared_ptr<Object> object = gdi::FindObject(handle);
  if (object == nullptr) return 0;
  return object->kind == ObjectKind::kFont ? OBJ_FONT : OBJ_BITMAP;
}
