// Soft-image handles over the handle manager.
#include "runtime/image/soft_image.h"

#include <cstring>

#include "runtime/core/text_encoding.h"

HANDLEMANAGE SoftImageHandleManage;

namespace {

// The cast is sound because HANDLEINFO is the first member of SOFTIMAGEHANDLEDATA, so a handle's
// info pointer is also the address of its whole record.
SOFTIMAGEHANDLEDATA* RecordOf(HANDLEINFO* info) { return reinterpret_cast<SOFTIMAGEHANDLEDATA*>(info); }

}  // namespace

// The handle manager calls this as each soft-image handle is deleted, so the record's pixels are
// released along with it.
int SoftImageDeleteCallback(HANDLEINFO* info) {
  ReleaseBaseImage(&RecordOf(info)->Image);
  return 0;
}

// Nothing to do when a handle is made: the record starts zeroed.
int InitSoftImageManager() {
  if (SoftImageHandleManage.initialized) return -1;
  // The record size is passed so that each handle slot holds the HANDLEINFO header and the
  // BASEIMAGE together.
  return InitHandleManager(&SoftImageHandleManage, kHandleKindSoftImage, sizeof(SOFTIMAGEHANDLEDATA),
                           kMaxSoftImageHandles, nullptr, SoftImageDeleteCallback, SJIS("ソフトイメージ"));
}

int TermSoftImageManager() {
  if (!SoftImageHandleManage.initialized) return -1;
  TermHandleManager(&SoftImageHandleManage);
  return 0;
}

int DeleteAllSoftImages() { return DeleteAllHandles(&SoftImageHandleManage, nullptr); }

int AddSoftImage(BASEIMAGE* image) {
  int handle = NewHandle(&SoftImageHandleManage, -1);
  if (handle < 0) return -1;
  SOFTIMAGEHANDLEDATA* record = RecordOf(GetHandleInfo(&SoftImageHandleManage, handle));
  // The struct copy moves the pixel pointer into the record, and zeroing the caller's copy leaves
  // the record as its only owner.
  record->Image = *image;
  std::memset(image, 0, sizeof(*image));
  return handle;
}

BASEIMAGE* GetSoftImageBaseImage(int handle) {
  HANDLEINFO* info = GetHandleInfo(&SoftImageHandleManage, handle);
  return info == nullptr ? nullptr : &RecordOf(info)->Image;
}

int DeleteSoftImage(int handle) { return DeleteHandle(&SoftImageHandleManage, handle); }
