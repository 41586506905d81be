// Many pictures decoded at once: one loading task per picture, run by the
// loading workers side by side, the largest files first (so that the last
// to end is a small one). Each picture comes out exactly as
// CreateGraphImageWithAlpha gives it on the calling thread, which is where a
// picture is decoded when no worker can take it. Opened instead of decoded,
// a picture whose rows can be read a band at a time is left for its caller
// to read straight into where it goes.
#include <algorithm>
#include <vector>

#include "runtime/core/async_batch.h"
#include "runtime/core/async_load.h"
#include "runtime/file/file_access.h"
#include "runtime/image/image_api.h"

namespace {

constexpr size_t kAlphaPathSize = 1024;

struct PictureBatch {
  const char* const* paths;
  BASEIMAGE* images;
  BASEIMAGE* alphaImages;
  PICTUREROWS** rows;  // null: every picture decoded whole
  int* results;
};

// True when the picture has an alpha picture beside it, which only the
// whole decoding loads.
bool HasAlphaFile(const char* path) {
  char alphaPath[kAlphaPathSize];
  if (MakeAlphaFileName(path, alphaPath, sizeof(alphaPath)) != 0) return false;
  const FILEACCESSFUNCTIONS& files = *GetFileAccessTable();
  if (files.Open == nullptr) return false;
  const STREAMHANDLE file = files.Open(alphaPath, 0, 1, 0);
  if (file == 0) return false;
  files.Close(file);
  return true;
}

void DecodePicture(void* context, int i) {
  const PictureBatch& b = *static_cast<PictureBatch*>(context);
  if (b.rows != nullptr) {
    b.rows[i] = nullptr;
    if (!HasAlphaFile(b.paths[i])) b.rows[i] = OpenPictureRows(b.paths[i], &b.images[i]);
    if (b.rows[i] != nullptr) {
      b.results[i] = 2;
      return;
    }
  }
  b.results[i] = CreateGraphImageWithAlpha(b.paths[i], nullptr, 0, 0, nullptr, 0, 0, &b.images[i], &b.alphaImages[i], 0);
}

// The stored size of a file as its folder lists it (0 when none is found):
// read without opening the file, which for a compressed archive member
// means decoding it.
uint64_t ListedSize(const FILEACCESSFUNCTIONS& files, const char* path) {
  if (files.FindFirst == nullptr) return 0;
  FILEINFO info;
  const FINDHANDLE find = files.FindFirst(path, &info);
  if (find == kFindFailed) return 0;
  if (files.FindClose != nullptr) files.FindClose(find);
  return info.DirFlag ? 0 : info.Size;
}

int DecodePictures(int count, const PictureBatch& batch) {
  if (count < 0 || (count > 0 && (batch.paths == nullptr || batch.images == nullptr ||
                                  batch.alphaImages == nullptr || batch.results == nullptr))) {
    return -1;
  }
  std::vector<int> order(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
  // A worker that asks decodes them itself, in their order.
  if (GetAsyncWorkerIndex() < 0) {
    const FILEACCESSFUNCTIONS& files = *GetFileAccessTable();
    std::vector<uint64_t> sizes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) sizes[static_cast<size_t>(i)] = ListedSize(files, batch.paths[i]);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return sizes[static_cast<size_t>(a)] > sizes[static_cast<size_t>(b)];
    });
  }
  PictureBatch context = batch;
  RunAsyncBatch(count, order.data(), DecodePicture, &context);
  return 0;
}

}  // namespace

int CreateGraphImagesWithAlpha(int count, const char* const* paths, BASEIMAGE* images, BASEIMAGE* alphaImages,
                               int* results) {
  return DecodePictures(count, PictureBatch{paths, images, alphaImages, nullptr, results});
}

int OpenGraphImagesWithAlpha(int count, const char* const* paths, BASEIMAGE* images, BASEIMAGE* alphaImages,
                             PICTUREROWS** rows, int* results) {
  if (count > 0 && rows == nullptr) return -1;
  return DecodePictures(count, PictureBatch{paths, images, alphaImages, rows, results});
}
