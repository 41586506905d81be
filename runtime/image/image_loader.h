// The picture loaders and what they share: the stream record a loader reads,
// and checked reads over it.
//
// A loader takes a stream record and an out base image and returns 0 when it
// recognised and decoded the picture, anything else when it did not (so the
// next loader is tried). Loaders read only through the stream functions and
// allocate only through the runtime allocator, so they may run on loading
// workers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/file/file_api.h"
#include "runtime/image/image_api.h"

// A stream handed to a loader: the six functions and the stream value.
struct STREAMDATA {
  STREAMFUNCTIONS Functions;
  STREAMHANDLE Stream;
};

// The settings one load call carries: the user loaders and copies of the
// file-access table and of both stream tables, taken when the call starts,
// so that a loading worker and the main thread load independently.
struct IMAGELOADFUNCTIONS {
  IMAGELOADFUNC UserLoaders[kMaxUserImageLoaders];
  int UserLoaderCount;
  FILEACCESSFUNCTIONS FileAccess;
  STREAMFUNCTIONS FileStream;
  STREAMFUNCTIONS MemStream;
};

void GetUserImageLoadFuncs(IMAGELOADFUNCTIONS* params);
void GetImageLoadFuncParams(IMAGELOADFUNCTIONS* params);
// Offers the stream to the user loaders and then to the built-in ones (BMP,
// JPEG, PNG, BGRA, TGA, DDS), each from position 0. 0 when one accepted.
int DispatchImageLoaders(const IMAGELOADFUNCTIONS* params, STREAMDATA* stream, BASEIMAGE* image);
int CreateGraphImageCore(const IMAGELOADFUNCTIONS* params, const char* path, const void* memData, size_t memSize,
                         int fromMemory, int bitmapFlag, int reverseFlag, BASEIMAGE* image, BITMAPINFO** bitmapInfo,
                         void** bitmapBits);
int CreateGraphImageWithAlphaCore(const IMAGELOADFUNCTIONS* params, const char* path, const void* memData,
                                  size_t memSize, int fromMemory, const void* alphaMemData, size_t alphaMemSize,
                                  int alphaMode, BASEIMAGE* image, BASEIMAGE* alphaImage, int reverseFlag);

int LoadBmpImage(STREAMDATA* stream, BASEIMAGE* image);
int LoadJpegImage(STREAMDATA* stream, BASEIMAGE* image);
int LoadPngImage(STREAMDATA* stream, BASEIMAGE* image);
int LoadBgraImage(STREAMDATA* stream, BASEIMAGE* image);
int LoadTgaImage(STREAMDATA* stream, BASEIMAGE* image);
int LoadDdsImage(STREAMDATA* stream, BASEIMAGE* image);

// A PNG read a band of rows at a time, the rows exactly as LoadPngImage
// gives them. BeginPngRows reads the header into *image (no pixels); null
// when the stream is no PNG, its header is damaged or it is interlaced (its
// rows come only all at once). ReadPngRows reads the next `count` rows,
// `pitch` bytes apart, and after the last one the rest of the file, as
// LoadPngImage does; -1 on damage or when fewer rows are left.
struct PNGROWREADER;
PNGROWREADER* BeginPngRows(STREAMDATA* stream, BASEIMAGE* image);
int ReadPngRows(PNGROWREADER* reader, int count, void* pixels, int pitch);
void EndPngRows(PNGROWREADER* reader);

// A DDS of one level in a plain (not block) format read a band of rows at a
// time, the rows exactly as LoadDdsImage gives them; null for any other DDS,
// or one damaged or cut short.
struct DDSROWREADER;
DDSROWREADER* BeginDdsRows(STREAMDATA* stream, BASEIMAGE* image);
int ReadDdsRows(DDSROWREADER* reader, int count, void* pixels, int pitch);
void EndDdsRows(DDSROWREADER* reader);

// The BMP reader keeps 32-bit pictures as ARGB8; with this option on, one
// whose fourth bytes are all 0 becomes XRGB8 instead. Off by default.
void SetBmpZeroAlphaAsXrgb(int flag);

// A stream over a block of memory that the caller keeps alive; false when
// the memory stream cannot be made. Close it with its close slot.
bool OpenMemoryStreamData(const void* data, size_t size, STREAMDATA* stream);

// The bytes from the current position to the end; the position is kept.
// -1 when the stream cannot tell or seek.
int64_t StreamRemaining(STREAMDATA* stream);
// Reads exactly `size` bytes; false on a short read.
bool StreamReadExact(STREAMDATA* stream, void* buffer, size_t size);
bool StreamSeekTo(STREAMDATA* stream, int64_t position);

// Little-endian fields of headers read from files.
inline uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Whether a decoded picture of this size and pixel width is within the
// loaders' limits.
inline bool ImageSizeAllowed(int64_t width, int64_t height, int64_t bytesPerPixel) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height * bytesPerPixel <= kMaxImageBytes;
}
