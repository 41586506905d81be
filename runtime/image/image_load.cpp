// The picture-loading pipeline: a stream over a file or a block of memory is
// offered to the loaders until one accepts it, and the base image goes to
// the caller, optionally mirrored or as a bitmap. Every path closes its
// stream and frees what it made; the settings are copied per call, so the
// pipeline runs on loading workers and the main thread alike.
#include <cstring>

#include "platform/gdi/dib.h"
#include "platform/kernel/codepage.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/file/file_access.h"
#include "runtime/image/base_image.h"
#include "runtime/image/image_loader.h"

namespace {

// Code page used to tell lead bytes from single bytes when the alpha file name is built.
constexpr UINT kShiftJisCodePage = 932;
constexpr size_t kAlphaPathSize = 1024;

// Registered user loaders, kept in order with no gaps; only the first gUserLoaderCount slots are
// used.
IMAGELOADFUNC gUserLoaders[kMaxUserImageLoaders];
int gUserLoaderCount = 0;

// Null-terminated so that DispatchImageLoaders can walk it without a count.
const IMAGELOADFUNC kDefaultLoaders[] = {LoadBmpImage,  LoadJpegImage, LoadPngImage,
                                         LoadBgraImage, LoadTgaImage,  LoadDdsImage, nullptr};

// Each loader starts from position 0 with a zeroed image, because a loader that refused may have
// moved the stream or written part of the image. True only when the loader returned 0.
bool TryLoader(IMAGELOADFUNC loader, STREAMDATA* stream, BASEIMAGE* image) {
  stream->Functions.Seek(stream->Stream, 0, kSeekSet);
  std::memset(image, 0, sizeof(*image));
  return loader(stream, image) == 0;
}

// The stream being loaded from, and how to close it.
struct OpenStream {
  STREAMDATA stream;
  bool fromMemory;
  bool open;
};

bool OpenSource(const IMAGELOADFUNCTIONS* params, const char* path, const void* memData, size_t memSize,
                int fromMemory, OpenStream* out) {
  // Both flags are set before anything can fail, so CloseSource on a source that failed to open
  // does nothing.
  out->fromMemory = fromMemory != 0;
  out->open = false;
  if (out->fromMemory) {
    MEMSTREAM* mem = MemStreamOpen(memData, memSize);
    if (mem == nullptr) return false;
    out->stream.Functions = params->MemStream;
    out->stream.Stream = reinterpret_cast<STREAMHANDLE>(mem);
  } else {
    // A file source needs a path and an open function in the copied table; otherwise the load
    // fails before any loader runs.
    if (path == nullptr || params->FileAccess.Open == nullptr) return false;
    STREAMHANDLE file = params->FileAccess.Open(path, 0, 1, 0);
    if (file == 0) return false;
    out->stream.Functions = params->FileStream;
    out->stream.Stream = file;
  }
  out->open = true;
  return true;
}

// Memory streams close through their own stream table and files through the file-access table.
// Clearing open makes a second call harmless.
void CloseSource(const IMAGELOADFUNCTIONS* params, OpenStream* s) {
  if (!s->open) return;
  if (s->fromMemory) {
    s->stream.Functions.Close(s->stream.Stream);
  } else {
    params->FileAccess.Close(s->stream.Stream);
  }
  s->open = false;
}

}  // namespace

int AddUserImageLoader(IMAGELOADFUNC loader) {
  // Returns -1 for a null loader, a full table, or a loader already registered.
  if (loader == nullptr || gUserLoaderCount >= kMaxUserImageLoaders) return -1;
  for (int i = 0; i < gUserLoaderCount; ++i) {
    if (gUserLoaders[i] == loader) return -1;
  }
  gUserLoaders[gUserLoaderCount++] = loader;
  return 0;
}

int RemoveUserImageLoader(IMAGELOADFUNC loader) {
  for (int i = 0; i < gUserLoaderCount; ++i) {
    if (gUserLoaders[i] != loader) continue;
    // Moves the later entries down one slot to keep the order, then clears the freed last slot.
    // For example, removing B from [A,B,C] moves C into slot 1, sets the count to 2 and nulls slot
    // 2, giving [A,C].
    std::memmove(&gUserLoaders[i], &gUserLoaders[i + 1], sizeof(IMAGELOADFUNC) * (gUserLoaderCount - i - 1));
    gUserLoaders[--gUserLoaderCount] = nullptr;
    return 0;
  }
  return -1;
}

void GetUserImageLoadFuncs(IMAGELOADFUNCTIONS* params) {
  // Copies the whole array and the count, so registrations made after this call do not affect a
  // load already under way.
  std::memcpy(params->UserLoaders, gUserLoaders, sizeof(gUserLoaders));
  params->UserLoaderCount = gUserLoaderCount;
}

void GetImageLoadFuncParams(IMAGELOADFUNCTIONS* params) {
  GetUserImageLoadFuncs(params);
  params->FileAccess = *GetFileAccessTable();
  params->FileStream = *GetFileStreamFunctions();
  params->MemStream = *GetMemStreamFunctions();
}

int DispatchImageLoaders(const IMAGELOADFUNCTIONS* params, STREAMDATA* stream, BASEIMAGE* image) {
  std::memset(image, 0, sizeof(*image));
  // Bounded by both the count and the array size. User loaders go first, so they are tried before
  // any built-in format.
  for (int i = 0; i < params->UserLoaderCount && i < kMaxUserImageLoaders; ++i) {
    if (params->UserLoaders[i] != nullptr && TryLoader(params->UserLoaders[i], stream, image)) return 0;
  }
  for (const IMAGELOADFUNC* loader = kDefaultLoaders; *loader != nullptr; ++loader) {
    if (TryLoader(*loader, stream, image)) return 0;
  }
  // Cleared again so that a caller never sees what the last refusing loader left behind.
  std::memset(image, 0, sizeof(*image));
  return -1;
}

int CreateGraphImageCore(const IMAGELOADFUNCTIONS* params, const char* path, const void* memData, size_t memSize,
                         int fromMemory, int bitmapFlag, int reverseFlag, BASEIMAGE* image, BITMAPINFO** bitmapInfo,
                         void** bitmapBits) {
  OpenStream source;
  // If the open fails, there is nothing to close.
  if (!OpenSource(params, path, memData, memSize, fromMemory, &source)) return -1;
  BASEIMAGE local;
  if (DispatchImageLoaders(params, &source.stream, &local) != 0) {
    CloseSource(params, &source);
    return -1;
  }
  // A memory stream is done with; a file stays open to the end, as it
  // always has.
  if (source.fromMemory) CloseSource(params, &source);

  bool ok = true;
  // Only a reverseFlag of exactly 1 mirrors the image, and it is converted to the normal format
  // first. Any failure stops the bitmap and hand-over steps below.
  if (reverseFlag == 1) ok = ConvertNormalFormatBaseImage(&local) == 0 && ReverseBaseImageH(&local) == 0;
  if (ok && bitmapFlag) {
    BITMAPINFO* info = nullptr;
    // The bitmap path needs both out pointers. Without them it fails instead of falling back to
    // returning the image.
    ok = ConvertNormalFormatBaseImage(&local) == 0 && bitmapInfo != nullptr && bitmapBits != nullptr;
    if (ok) info = static_cast<BITMAPINFO*>(MemCalloc(kBitmapInfoBlockSize));
    ok = ok && info != nullptr;
    // A result of -1 marks any earlier failure, so one branch handles every error.
    int converted = ok ? ConvertBaseImageToBmp(&local, info, bitmapBits, 0, 0) : -1;
    if (converted < 0) {
      if (info != nullptr) MemFree(info);
      ok = false;
    } else {
      *bitmapInfo = info;
      // A result of 1 means the bits are a new block, so the decoded image is no longer needed. A
      // result of 0 means the bits are the image's own pixels, and the caller now owns them.
      if (converted == 1) {
        ReleaseBaseImage(&local);
      } else {
        std::memset(&local, 0, sizeof(local));  // the pixels are the bits now
      }
    }
  } else if (ok && image != nullptr) {
    *image = local;
    // Ownership moves to *image; zeroing the local copy keeps the release below from freeing those
    // pixels.
    std::memset(&local, 0, sizeof(local));
  }
  // Frees whatever was not handed over, such as the image after a failed conversion or a decoded
  // image nobody asked for.
  ReleaseBaseImage(&local);
  // For a file this is the only close; for memory it is a no-op, because the stream is already
  // closed.
  CloseSource(params, &source);
  return ok ? 0 : -1;
}

int CreateGraphImage(const char* path, const void* memData, size_t memSize, int fromMemory, int bitmapFlag,
                     int reverseFlag, BASEIMAGE* image, BITMAPINFO** bitmapInfo, void** bitmapBits) {
  IMAGELOADFUNCTIONS params;
  GetImageLoadFuncParams(&params);
  return CreateGraphImageCore(&params, path, memData, memSize, fromMemory, bitmapFlag, reverseFlag, image, bitmapInfo,
                              bitmapBits);
}

int CreateGraphImageFromFile(const char* path, const void* memData, size_t memSize, int fromMemory,
                             BASEIMAGE* image, int reverseFlag) {
  return CreateGraphImage(path, memData, memSize, fromMemory, 0, reverseFlag, image, nullptr, nullptr);
}

int CreateGraphImageWithAlphaCore(const IMAGELOADFUNCTIONS* params, const char* path, const void* memData,
                                  size_t memSize, int fromMemory, const void* alphaMemData, size_t alphaMemSize,
                                  int alphaMode, BASEIMAGE* image, BASEIMAGE* alphaImage, int reverseFlag) {
  // Returns -1 only if the main picture fails. After that, *image belongs to the caller whatever
  // happens to the alpha picture.
  if (CreateGraphImageCore(params, path, memData, memSize, fromMemory, 0, reverseFlag, image, nullptr, nullptr) != 0) {
    return -1;
  }
  int result;
  // Mode 0 loads the alpha picture from a file named after path, mode 1 from the second memory
  // block, and any other mode loads no alpha picture and returns 1.
  if (alphaMode == 0) {
    char alphaPath[kAlphaPathSize];
    result = path != nullptr && MakeAlphaFileName(path, alphaPath, sizeof(alphaPath)) == 0
                 ? CreateGraphImageCore(params, alphaPath, nullptr, 0, 0, 0, reverseFlag, alphaImage, nullptr, nullptr)
                 : -1;
  } else if (alphaMode == 1) {
    result = CreateGraphImageCore(params, nullptr, alphaMemData, alphaMemSize, 1, 0, reverseFlag, alphaImage, nullptr,
                                  nullptr);
  } else {
    return 1;
  }
  // A result of 1 means the main picture loaded but the alpha picture did not.
  return result == 0 ? 0 : 1;
}

int CreateGraphImageWithAlpha(const char* path, const void* memData, size_t memSize, int fromMemory,
                              const void* alphaMemData, size_t alphaMemSize, int alphaMode, BASEIMAGE* image,
                              BASEIMAGE* alphaImage, int reverseFlag) {
  IMAGELOADFUNCTIONS params;
  GetImageLoadFuncParams(&params);
  return CreateGraphImageWithAlphaCore(&params, path, memData, memSize, fromMemory, alphaMemData, alphaMemSize,
                                       alphaMode, image, alphaImage, reverseFlag);
}

// Inserts "_a" before the last dot, or appends it when there is no dot; for example, "pic.png"
// becomes "pic_a.png".
int MakeAlphaFileName(const char* path, char* out, size_t outSize) {
  size_t length = std::strlen(path);
  const char* dot = std::strrchr(path, '.');
  size_t cut = dot == nullptr ? length : static_cast<size_t>(dot - path);
  // The result needs the two added characters plus the terminator, so length + 3 bytes.
  if (length + 3 > outSize) return -1;
  // Up to the dot, a lead byte takes its trail byte with it.
  size_t i = 0;
  while (i < cut) {
    if (IsDBCSLeadByteEx(kShiftJisCodePage, static_cast<BYTE>(path[i])) && i + 1 < length) {
      out[i] = path[i];
      out[i + 1] = path[i + 1];
      i += 2;
    } else {
      out[i] = path[i];
      ++i;
    }
  }
  out[i++] = '_';
  out[i++] = 'a';
  // Copies the extension together with the terminating null.
  std::memcpy(out + i, path + cut, length - cut + 1);
  return 0;
}

// Returns 0 when *bits points at the image's own pixels and 1 when it points at a new block the
// caller must free. It returns -1 on failure, and the 8-bit path can instead return copyFlag
// itself.
int ConvertBaseImageToBmp(const BASEIMAGE* image, BITMAPINFO* bitmapInfo, void** bits, int copyFlag, int colorFlag) {
  const COLORDATA& c = image->ColorData;
  if (image->Pixels == nullptr || image->Width < 1 || image->Height < 1) return -1;
  BITMAPINFOHEADER& h = bitmapInfo->bmiHeader;
  std::memset(&h, 0, sizeof(h));
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = image->Width;
  // A negative height makes the rows top-down, matching the order the image stores them in.
  h.biHeight = -image->Height;
  h.biPlanes = 1;
  h.biCompression = BI_RGB;
  int64_t rowSize;
  const uint8_t* src = static_cast<const uint8_t*>(image->Pixels);
  auto copyRows = [&](int64_t bytesPerRow) -> uint8_t* {
    // Reads rowSize by reference, so it must be set before the call. The padding bytes at each
    // row's end stay zero from MemCalloc.
    uint8_t* block = static_cast<uint8_t*>(MemCalloc(static_cast<size_t>(rowSize * image->Height)));
    if (block == nullptr) return nullptr;
    for (int y = 0; y < image->Height; ++y) {
      std::memcpy(block + y * rowSize, src + static_cast<int64_t>(y) * image->Pitch, static_cast<size_t>(bytesPerRow));
    }
    return block;
  };
  if (c.ColorBitDepth == 8 && c.PixelByte == 1 && colorFlag == 0) {
    h.biBitCount = 8;
    std::memcpy(bitmapInfo->bmiColors, c.Palette, sizeof(c.Palette));
    // Rows are padded to a multiple of 4 bytes; for example, a width of 5 gives 8.
    rowSize = (static_cast<int64_t>(image->Width) + 3) / 4 * 4;
    if (copyFlag != 1 && image->Pitch == rowSize) {
      *bits = image->Pixels;
      return copyFlag;
    }
    uint8_t* block = copyRows(image->Width);
    if (block == nullptr) return -1;
    *bits = block;
    return 1;
  }
  h.biBitCount = 24;
  // For example, a width of 5 gives 15 bytes, padded to 16.
  rowSize = (static_cast<int64_t>(image->Width) * 3 + 3) / 4 * 4;
  // These masks describe the byte layout a 24-bit bitmap already uses, so the pixels can be used
  // as they are.
  bool rgb8 = c.ColorBitDepth == 24 && c.RedMask == 0x00FF0000 && c.GreenMask == 0x0000FF00 && c.BlueMask == 0x000000FF;
  if (rgb8 && copyFlag != 1) {
    if (image->Pitch == rowSize) {
      *bits = image->Pixels;
      return 0;
    }
    uint8_t* block = copyRows(static_cast<int64_t>(image->Width) * 3);
    if (block == nullptr) return -1;
    *bits = block;
    return 1;
  }
  // Every other format is converted pixel by pixel into a new block with RGB8 colour data.
  uint8_t* block = static_cast<uint8_t*>(MemCalloc(static_cast<size_t>(rowSize * image->Height)));
  if (block == nullptr) return -1;
  COLORDATA rgb{};
  CreateRGB8ColorData(&rgb);
  RECT rect{0, 0, image->Width, image->Height};
  if (ConvertPixelFormatBlt(block, static_cast<int>(rowSize), &rgb, image->Pixels, image->Pitch, &c, nullptr, 0, nullptr,
                            0, 0, &rect, 0, 0, 0, kDitherNone, 0, 0, 0, 0) < 0) {
    MemFree(block);
    return -1;
  }
  *bits = block;
  return 1;
}
