// Picture files read a band of rows at a time. Only pictures whose rows come
// out exactly as the loaders would give them whole are offered, while no user
// loader, which would be asked first, is set: a PNG (which no loader before
// the PNG loader in the list accepts) that is not interlaced, and a DDS of
// one level in a plain format (its "DDS" is no BMP, JPEG, PNG or BGRA mark,
// and its third byte no TGA picture type).
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/file/file_access.h"
#include "runtime/image/image_loader.h"

struct PICTUREROWS {
  FILEACCESSFUNCTIONS files;
  STREAMDATA stream;
  PNGROWREADER* png;
  DDSROWREADER* dds;
};

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

PICTUREROWS* OpenPictureRows(const char* path, BASEIMAGE* image) {
  if (path == nullptr || image == nullptr) return nullptr;
  IMAGELOADFUNCTIONS params;
  GetImageLoadFuncParams(&params);
  if (params.UserLoaderCount > 0 || params.FileAccess.Open == nullptr) return nullptr;
  const STREAMHANDLE file = params.FileAccess.Open(path, 0, 1, 0);
  if (file == 0) return nullptr;
  auto* rows = static_cast<PICTUREROWS*>(MemCalloc(sizeof(PICTUREROWS)));
  if (rows == nullptr) {
    params.FileAccess.Close(file);
    return nullptr;
  }
  rows->files = params.FileAccess;
  rows->stream.Functions = params.FileStream;
  rows->stream.Stream = file;
  uint8_t signature[sizeof(kPngSignature)] = {};
  STREAMDATA& s = rows->stream;
  if (s.Functions.Read(signature, 1, sizeof(signature), s.Stream) == sizeof(signature)) {
    s.Functions.Seek(s.Stream, 0, kSeekSet);
    if (std::memcmp(signature, kPngSignature, sizeof(signature)) == 0) {
      rows->png = BeginPngRows(&rows->stream, image);
    } else if (std::memcmp(signature, "DDS", 3) == 0) {
      rows->dds = BeginDdsRows(&rows->stream, image);
    }
  }
  if (rows->png == nullptr && rows->dds == nullptr) {
    ClosePictureRows(rows);
    return nullptr;
  }
  return rows;
}

int ReadPictureRows(PICTUREROWS* rows, int count, void* pixels, int pitch) {
  if (rows == nullptr) return -1;
  return rows->png != nullptr ? ReadPngRows(rows->png, count, pixels, pitch)
                              : ReadDdsRows(rows->dds, count, pixels, pitch);
}

void ClosePictureRows(PICTUREROWS* rows) {
  if (rows == nullptr) return;
  EndPngRows(rows->png);
  EndDdsRows(rows->dds);
  rows->files.Close(rows->stream.Stream);
  MemFree(rows);
}
