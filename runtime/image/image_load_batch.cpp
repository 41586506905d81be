// Many pictures decoded at once: one loading task per picture, run by the
// loading workers side by side, the largest files first (so that the last
// to end is a small one), and the caller waits for the last of them
// (serving the workers' main-thread calls meanwhile). Each picture comes out
// exactly as CreateGraphImageWithAlpha gives it on the calling thread, which
// is where a picture is decoded when no worker can take it.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "runtime/core/async_load.h"
#include "runtime/file/file_access.h"
#include "runtime/image/image_api.h"

namespace {

// How long the waiting thread sleeps between looks at the main-thread calls.
constexpr auto kBatchPoll = std::chrono::milliseconds(1);

struct Batch {
  std::mutex mutex;
  std::condition_variable done;
  int remaining = 0;
};

// One picture of a batch; the task carries a copy of it.
struct BatchPicture {
  const char* path;
  BASEIMAGE* image;
  BASEIMAGE* alphaImage;
  int* result;
  Batch* batch;
};

void DecodePicture(const BatchPicture& p) {
  *p.result = CreateGraphImageWithAlpha(p.path, nullptr, 0, 0, nullptr, 0, 0, p.image, p.alphaImage, 0);
}

void DecodePictureTask(ASYNCLOADDATA* task) {
  int offset = 0;
  BatchPicture p;
  std::memcpy(&p, ReadTaskBlock(task, &offset), sizeof(p));
  DecodePicture(p);
  std::lock_guard<std::mutex> lock(p.batch->mutex);
  if (--p.batch->remaining == 0) p.batch->done.notify_all();
}

// Queues the picture's task; false when no worker will run it.
bool QueuePicture(const BatchPicture& p) {
  int size = 0;
  if (WriteTaskBlock(nullptr, &size, &p, static_cast<int>(sizeof(p))) != 0) return false;
  ASYNCLOADDATA* task = AllocAsyncTask(size);
  if (task == nullptr) return false;
  task->Function = DecodePictureTask;
  int offset = 0;
  WriteTaskBlock(task, &offset, &p, static_cast<int>(sizeof(p)));
  if (QueueAsyncTask(task) != 0) {
    FreeAsyncTask(task);
    return false;
  }
  return true;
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

}  // namespace

int CreateGraphImagesWithAlpha(int count, const char* const* paths, BASEIMAGE* images, BASEIMAGE* alphaImages,
                               int* results) {
  if (count < 0 || (count > 0 && (paths == nullptr || images == nullptr || alphaImages == nullptr ||
                                  results == nullptr))) {
    return -1;
  }
  Batch batch;
  // A worker that asks waits for no other worker: it decodes them itself.
  const bool onWorker = GetAsyncWorkerIndex() >= 0;
  std::vector<int> order(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i;
  if (!onWorker) {
    const FILEACCESSFUNCTIONS& files = *GetFileAccessTable();
    std::vector<uint64_t> sizes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) sizes[static_cast<size_t>(i)] = ListedSize(files, paths[i]);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return sizes[static_cast<size_t>(a)] > sizes[static_cast<size_t>(b)];
    });
  }
  for (int i : order) {
    const BatchPicture p = {paths[i], &images[i], &alphaImages[i], &results[i], &batch};
    if (!onWorker) {
      {
        std::lock_guard<std::mutex> lock(batch.mutex);
        ++batch.remaining;
      }
      if (QueuePicture(p)) continue;
      std::lock_guard<std::mutex> lock(batch.mutex);
      --batch.remaining;
    }
    DecodePicture(p);
  }
  std::unique_lock<std::mutex> lock(batch.mutex);
  while (batch.remaining > 0) {
    lock.unlock();
    RunMainThreadCalls();
    lock.lock();
    batch.done.wait_for(lock, kBatchPoll, [&] { return batch.remaining == 0; });
  }
  return 0;
}
