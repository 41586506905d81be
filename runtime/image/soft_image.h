// Soft-image handles: base images held behind handles of their own kind, so
// that decoded pictures can be kept in memory like any other resource.
#pragma once

#include "runtime/core/handle_manager.h"
#include "runtime/image/image_api.h"

constexpr int kMaxSoftImageHandles = 8192;

// The record of one soft image; it owns the base image's pixels.
struct SOFTIMAGEHANDLEDATA {
  HANDLEINFO HandleInfo;
  BASEIMAGE Image;
};

extern HANDLEMANAGE SoftImageHandleManage;

// 0, or -1 when already started.
int InitSoftImageManager();
// -1 when not started.
int TermSoftImageManager();
int DeleteAllSoftImages();
// Releases the record's base image; the handle is deleted.
int SoftImageDeleteCallback(HANDLEINFO* info);

// A new soft image that takes over `image` (its pixels now belong to the
// handle and `image` is cleared); -1 when no handle can be made, `image`
// then stays the caller's.
int AddSoftImage(BASEIMAGE* image);
// The base image of a soft image, or null for an invalid handle.
BASEIMAGE* GetSoftImageBaseImage(int handle);
int DeleteSoftImage(int handle);
