/*
 * Builds reference-counted restore records that keep their own copy of a graphic's source, so the
 * source can be read again after the caller's data is gone. Each record is one allocation: the
 * GRAPHRESTORE head rounded to 16 bytes, followed by the copied base images (each a BASEIMAGE
 * record and then its pixels), the full path, or the memory picture and its alpha picture. Every
 * creator starts the count at 1. AddGraphRestoreRef and ReleaseGraphRestore share the record, and
 * the last release frees the whole block with one MemFree.
 */
#include "runtime/graphics/graph_restore.h"

#include <cstring>

#include "runtime/core/debug_alloc.h"

namespace {

constexpr int64_t kAlign = 16;

// Pixel bytes rounded up, so that a record copied after them stays aligned.
int64_t ImageBytes(const BASEIMAGE* image) {
  int64_t size = GetBaseImageDataSize(image);
  if (size <= 0) size = static_cast<int64_t>(image->Pitch) * image->Height;
  // Rounds up to a multiple of kAlign, e.g. 100 bytes become (100 + 15) & ~15 = 112; the mask only
  // works because kAlign is a power of two.
  return (size + kAlign - 1) & ~(kAlign - 1);
}

int64_t RecordBytes() { return (static_cast<int64_t>(sizeof(BASEIMAGE)) + kAlign - 1) & ~(kAlign - 1); }

uint8_t* CopyImage(uint8_t* at, const BASEIMAGE* image, BASEIMAGE** out) {
  auto* record = reinterpret_cast<BASEIMAGE*>(at);
  *record = *image;
  uint8_t* pixels = at + RecordBytes();
  // Uses the same size fallback as ImageBytes, so the copy never exceeds the space reserved for
  // it.
  std::memcpy(pixels, image->Pixels, static_cast<size_t>(GetBaseImageDataSize(image) > 0 ? GetBaseImageDataSize(image) : static_cast<int64_t>(image->Pitch) * image->Height));
  record->Pixels = pixels;
  *out = record;
  // Returns the next aligned slot, where the alpha image's record goes.
  return pixels + ImageBytes(image);
}

}  // namespace

GRAPHRESTORE* CreateGraphRestoreFromImages(const BASEIMAGE* rgb, const BASEIMAGE* alpha, int mirror) {
  const int64_t head = (static_cast<int64_t>(sizeof(GRAPHRESTORE)) + kAlign - 1) & ~(kAlign - 1);
  int64_t size = head + RecordBytes() + ImageBytes(rgb);
  if (alpha != nullptr) size += RecordBytes() + ImageBytes(alpha);
  // Sizes over kMemMaxUserSize, like a failed allocation, give nullptr.
  if (size > static_cast<int64_t>(kMemMaxUserSize)) return nullptr;
  auto* block = static_cast<uint8_t*>(MemCalloc(static_cast<size_t>(size)));
  if (block == nullptr) return nullptr;
  auto* restore = reinterpret_cast<GRAPHRESTORE*>(block);
  uint8_t* at = CopyImage(block + head, rgb, &restore->rgbImage);
  if (alpha != nullptr) CopyImage(at, alpha, &restore->alphaImage);
  restore->mirror = mirror;
  restore->refCount = 1;
  return restore;
}

GRAPHRESTORE* CreateGraphRestoreFromFile(const char* fullPath, int mirror) {
  const int64_t head = (static_cast<int64_t>(sizeof(GRAPHRESTORE)) + kAlign - 1) & ~(kAlign - 1);
  const size_t length = std::strlen(fullPath);
  // The extra byte holds the path's terminator, copied with it.
  auto* block = static_cast<uint8_t*>(MemCalloc(static_cast<size_t>(head) + length + 1));
  if (block == nullptr) return nullptr;
  auto* restore = reinterpret_cast<GRAPHRESTORE*>(block);
  restore->fileName = reinterpret_cast<char*>(block + head);
  std::memcpy(restore->fileName, fullPath, length + 1);
  restore->mirror = mirror;
  restore->refCount = 1;
  return restore;
}

GRAPHRESTORE* CreateGraphRestoreFromMemory(const void* image, int imageSize, const void* alpha, int alphaSize,
                                           int mirror) {
  if (imageSize < 0 || alphaSize < 0) return nullptr;
  const int64_t head = (static_cast<int64_t>(sizeof(GRAPHRESTORE)) + kAlign - 1) & ~(kAlign - 1);
  const int64_t imageBytes = (static_cast<int64_t>(imageSize) + kAlign - 1) & ~(kAlign - 1);
  // The alpha picture is last in the block, so its size is not rounded.
  const int64_t size = head + imageBytes + (alpha != nullptr ? alphaSize : 0);
  if (size > static_cast<int64_t>(kMemMaxUserSize)) return nullptr;
  auto* block = static_cast<uint8_t*>(MemCalloc(static_cast<size_t>(size)));
  if (block == nullptr) return nullptr;
  auto* restore = reinterpret_cast<GRAPHRESTORE*>(block);
  std::memcpy(block + head, image, static_cast<size_t>(imageSize));
  restore->memoryImage = block + head;
  restore->memoryImageSize = imageSize;
  if (alpha != nullptr) {
    std::memcpy(block + head + imageBytes, alpha, static_cast<size_t>(alphaSize));
    restore->memoryAlphaImage = block + head + imageBytes;
    restore->memoryAlphaImageSize = alphaSize;
  }
  restore->mirror = mirror;
  restore->refCount = 1;
  return restore;
}

void AddGraphRestoreRef(GRAPHRESTORE* restore) {
  if (restore != nullptr) ++restore->refCount;
}

void ReleaseGraphRestore(GRAPHRESTORE* restore) {
  if (restore == nullptr) return;
  if (--restore->refCount <= 0) MemFree(restore);
}
