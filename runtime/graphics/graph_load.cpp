/*
 * Turns pictures from files, memory images or given base images into graphic handles, either at
 * once or as loading tasks whose packed parameters a worker unpacks. LoadGraphCore and
 * LoadDivGraphCore make or check the handles, then either queue a task through QueueLoad or run
 * LoadGraphBody or LoadDivGraphBody directly. The bodies decode through Decode, build the shared
 * image through CreateGraphFromGraphImage or CreateDivGraphFromGraphImage, and record a restore
 * source. Sheets let many small pictures share one image: CreateGraphInSheet places one picture,
 * and FillGraphsInSheets fills many placed ones on workers. RestoreGraph walks the handles after a
 * device restore and transfers each one again from its restore source.
 */
#include "runtime/graphics/graph_load.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/async_batch.h"
#include "runtime/core/async_load.h"
#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/file/file_api.h"
#include "runtime/graphics/device_forward.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graph_restore.h"
#include "runtime/graphics/graph_transfer.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/graphics_users.h"
#include "runtime/graphics/graphics_wait.h"
#include "runtime/graphics/screen_mode.h"

namespace {

// Alpha modes for CreateGraphImageWithAlpha: a file source always asks for alpha from the file,
// and a memory source asks for memory alpha only when an alpha image is given.
constexpr int kAlphaFromFile = 0;
constexpr int kAlphaFromMemory = 1;
constexpr int kAlphaNone = 2;

// The decoded picture of one load, released when it goes.
struct Decoded {
  // The records are either made by Decode (owned true) or shallow copies of the caller's base
  // images (owned false), which Release never frees.
  BASEIMAGE rgb = {};
  BASEIMAGE alpha = {};
  bool hasAlpha = false;
  bool owned = false;
  ~Decoded() { Release(); }
  // Frees only owned images, then resets every field, so calling it twice or on an empty object
  // does nothing more.
  void Release() {
    if (owned) {
      ReleaseBaseImage(&rgb);
      if (hasAlpha) ReleaseBaseImage(&alpha);
    }
    rgb = BASEIMAGE{};
    alpha = BASEIMAGE{};
    hasAlpha = false;
    owned = false;
  }
  // Yields null rather than an empty image, so callers can pass it straight on as "no alpha
  // image".
  const BASEIMAGE* Alpha() const { return hasAlpha ? &alpha : nullptr; }
};

// 0 when the source decoded.
int Decode(const LOADGRAPHPARAM& p, Decoded* out) {
  // Drops any earlier picture first, so one Decoded can be reused for one source after another, as
  // RestoreGraph does.
  out->Release();
  if (p.fileName != nullptr || p.memImage != nullptr) {
    const bool fromMemory = p.fileName == nullptr;
    // A file source gets mode 0 even without an alpha file; a memory source without an alpha image
    // gets mode 2, and then hasAlpha stays false below.
    const int alphaMode = fromMemory ? (p.memAlphaImage != nullptr ? kAlphaFromMemory : kAlphaNone) : kAlphaFromFile;
    const int result = CreateGraphImageWithAlpha(p.fileName, p.memImage, static_cast<size_t>(p.memImageSize),
                                                 fromMemory ? 1 : 0, p.memAlphaImage,
                                                 static_cast<size_t>(p.memAlphaImageSize), alphaMode, &out->rgb,
                                                 &out->alpha, p.mirror);
    if (result < 0) return -1;
    // A negative result fails; any other result is success, but only 0 with an alpha mode other
    // than none yields an alpha image.
    out->hasAlpha = result == 0 && alphaMode != kAlphaNone;
    out->owned = true;
    return 0;
  }
  // With neither a file nor a memory picture, the given base images are used as they are; their
  // records are copied but their pixels stay the caller's.
  if (p.rgbImage == nullptr) return -1;
  out->rgb = *p.rgbImage;
  if (p.alphaImage != nullptr) {
    out->alpha = *p.alphaImage;
    out->hasAlpha = true;
  }
  return 0;
}

// Given base images are mirrored in place for the load and back after it.
void MirrorGiven(const LOADGRAPHPARAM& p) {
  // Only given base images are reversed here; file and memory sources hand the mirror flag to the
  // decoder instead. Each body calls this before and after its work, and reversing twice gives
  // back the caller's image.
  if (!p.mirror || p.fileName != nullptr || p.memImage != nullptr) return;
  if (p.rgbImage != nullptr) ReverseBaseImageH(const_cast<BASEIMAGE*>(p.rgbImage));
  if (p.alphaImage != nullptr) ReverseBaseImageH(const_cast<BASEIMAGE*>(p.alphaImage));
}

int SetRestoreFromLoad(const LOADGRAPHPARAM& p, int graph, int acceptPending) {
  // A source graphic of -1 means the restore record is built from this load's own source instead
  // of being shared from another graphic.
  return SetGraphRestoreSource(p.noRestoreSource, graph, p.fileName, p.memImage, p.memImageSize, p.memAlphaImage,
                               p.memAlphaImageSize, p.rgbImage, p.alphaImage, p.mirror, -1, acceptPending);
}

// A handle that a task made and failed to fill goes on the main thread: its
// delete callback releases device objects and may select another screen.
void DeleteGraphOnMainThread(int graph, int onWorker) {
  ForwardToMainThread(onWorker, [graph]() { return DeleteHandle(&GraphHandleManage, graph); });
}

// Decodes the source and fills p->graph (which exists); 0 or -1. Makes and
// deletes no handle, so that it runs alike at once and in a task.
int LoadGraphBody(LOADGRAPHPARAM* p, int onWorker) {
  // Mirrors on the way in and again before every return, so the caller's base images come back
  // unchanged whether or not the load worked.
  MirrorGiven(*p);
  Decoded decoded;
  int result = -1;
  if (Decode(*p, &decoded) != 0) {
    // Only a new load from a file has a fallback. Opening and closing the file tells a missing
    // file, which is logged, from one the picture loaders rejected, which goes to the movie
    // loader.
    if (!p->reload && p->fileName != nullptr) {
      STREAMHANDLE file = FileFuncOpen(p->fileName, 0, 1, 0);
      if (file != 0) {
        FileFuncClose(file);
        // A file that the picture loaders do not take may be a movie.
        result = RuntimeGraphMovies().load(*p, onWorker);
      } else {
        ErrorLogFmtAdd(SJIS("画像ファイル %s がありません"), p->fileName);
      }
    }
  } else {
    // onWorker also serves as acceptPending further down, so a task can reach its own handle while
    // that handle still counts as loading. The restore source is set only after the image was
    // filled.
    result = CreateGraphFromGraphImage(&p->create, p->reload, p->graph, &decoded.rgb, decoded.Alpha(), p->threeD,
                                       onWorker);
    if (result == 0) SetRestoreFromLoad(*p, p->graph, onWorker);
  }
  // Frees a decoded file or memory picture before the second mirror; given images are only
  // borrowed and are not freed.
  decoded.Release();
  MirrorGiven(*p);
  return result;
}

// The same for a divided picture: p->handles and (new loads) p->baseGraph
// exist; the base graphic is left for the caller to delete.
int LoadDivGraphBody(LOADGRAPHPARAM* p, int onWorker) {
  MirrorGiven(*p);
  Decoded decoded;
  int result = -1;
  // Unlike single loads, a divided load has no movie fallback: a failed decode just logs and
  // fails.
  if (Decode(*p, &decoded) != 0) {
    if (p->fileName != nullptr) ErrorLogFmtAdd(SJIS("画像ファイル %s のロードに失敗しました"), p->fileName);
  } else {
    result = CreateDivGraphFromGraphImage(&p->create, p->reload, p->baseGraph, &decoded.rgb, decoded.Alpha(),
                                          p->divCount, p->divX, p->divY, p->tileWidth, p->tileHeight, p->handles,
                                          p->threeD, p->mirror, onWorker);
  }
  decoded.Release();
  MirrorGiven(*p);
  if (result != 0) return -1;
  // The first tile remembers the source, the others take it over; the
  // tiles keep the shared image without the base graphic.
  SetRestoreFromLoad(*p, p->handles[0], onWorker);
  for (int i = 1; i < p->divCount; ++i) {
    // Null sources with handles[0] as the source graphic make each later tile share the first
    // tile's restore record by reference.
    SetGraphRestoreSource(p->noRestoreSource, p->handles[i], nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, 0,
                          p->handles[0], onWorker);
  }
  return 0;
}

// A load's task carries the whole parameter record, the file name, the
// records of given base images (their pixels stay the caller's, as do
// memory pictures) and, for a divided load, the tile handles.
bool PackLoad(ASYNCLOADDATA* task, int* offset, const LOADGRAPHPARAM& p) {
  // Writes a presence flag, then only the BASEIMAGE record; the pixels it points at are not
  // copied, so they must outlive the task.
  auto packImage = [&](const BASEIMAGE* image) {
    if (WriteTaskInt(task, offset, image != nullptr ? 1 : 0) != 0) return false;
    return image == nullptr || WriteTaskBlock(task, offset, image, static_cast<int>(sizeof(*image))) == 0;
  };
  // Computed in 64 bits so that a large divCount is compared with the limit before it can overflow
  // an int; for example 600 million handles need 2.4 billion bytes.
  const int64_t handleBytes = static_cast<int64_t>(p.divCount) * static_cast<int64_t>(sizeof(int));
  if (handleBytes > kMaxTaskBlockBytes) return false;
  // With a null task this only advances offset, which is how QueueLoad measures the size before
  // allocating. The order here (record, name, rgb flag and record, alpha flag and record, handle
  // block) is the order UnpackLoad reads back. A null handle list is still written as an empty
  // block, so the reader always finds one.
  return WriteTaskBlock(task, offset, &p, static_cast<int>(sizeof(p))) == 0 &&
         WriteTaskString(task, offset, p.fileName) == 0 && packImage(p.rgbImage) && packImage(p.alphaImage) &&
         WriteTaskBlock(task, offset, p.handles, p.handles != nullptr ? static_cast<int>(handleBytes) : 0) == 0;
}

// What a task unpacks; the images and handles live as long as the task.
struct UnpackedLoad {
  // After unpacking, p's image pointers point at rgb and alpha here and its handles at an
  // allocated copy, so p must not be used after this object is destroyed.
  LOADGRAPHPARAM p;
  BASEIMAGE rgb;
  BASEIMAGE alpha;
  ~UnpackedLoad() {
    // Only the handle array belongs to this object; the image records are copies whose pixels are
    // the caller's.
    if (p.handles != nullptr) MemFree(p.handles);
  }
};

void UnpackLoad(ASYNCLOADDATA* task, UnpackedLoad* out) {
  int offset = 0;
  // The raw copy brings the caller's pointers along; each of them is replaced below by one valid
  // inside the task.
  std::memcpy(&out->p, ReadTaskBlock(task, &offset), sizeof(out->p));
  // The name points into the task's own data and lives as long as the task does.
  out->p.fileName = ReadTaskString(task, &offset);
  out->p.rgbImage = nullptr;
  out->p.alphaImage = nullptr;
  if (ReadTaskInt(task, &offset) != 0) {
    std::memcpy(&out->rgb, ReadTaskBlock(task, &offset), sizeof(out->rgb));
    out->p.rgbImage = &out->rgb;
  }
  if (ReadTaskInt(task, &offset) != 0) {
    std::memcpy(&out->alpha, ReadTaskBlock(task, &offset), sizeof(out->alpha));
    out->p.alphaImage = &out->alpha;
  }
  // The packed block keeps no alignment: the handles are copied out.
  out->p.handles = nullptr;
  const void* handles = ReadTaskBlock(task, &offset);
  // If the allocation fails, handles stays null while divCount is positive, which LoadDivGraphTask
  // treats as fatal.
  if (out->p.divCount > 0 && handles != nullptr) {
    out->p.handles = static_cast<int*>(MemAlloc(sizeof(int) * static_cast<size_t>(out->p.divCount)));
    if (out->p.handles != nullptr) std::memcpy(out->p.handles, handles, sizeof(int) * static_cast<size_t>(out->p.divCount));
  }
}

void StoreLoadResult(int graph, int result) {
  // Reaches the handle although it still counts as loading; if the handle is already gone, the
  // result is simply dropped.
  HANDLEINFO* info = GetHandleInfoLoading(&GraphHandleManage, graph);
  if (info != nullptr) info->asyncLoadResult = result;
}

// The count is lowered before a failed new load deletes its handle, since a
// deletion waits for a pending load.
void LoadGraphTask(ASYNCLOADDATA* task) {
  UnpackedLoad load;
  UnpackLoad(task, &load);
  LOADGRAPHPARAM& p = load.p;
  // The body runs with onWorker 1, which also lets it reach its still-loading handle.
  const int result = LoadGraphBody(&p, 1);
  StoreLoadResult(p.graph, result);
  DecGraphLoadCount(p.graph);
  // On failure only a newly made handle is deleted; a reloaded handle stays with its owner.
  if (result != 0 && !p.reload) DeleteGraphOnMainThread(p.graph, 1);
}

void LoadDivGraphTask(ASYNCLOADDATA* task) {
  UnpackedLoad load;
  UnpackLoad(task, &load);
  LOADGRAPHPARAM& p = load.p;
  if (p.handles == nullptr) {
    // Without its handle list the task cannot even lower their counts:
    // the same memory shortage ends the program elsewhere too.
    ErrorExit(SJIS("メモリの確保に失敗しました in LoadDivGraph"));
  }
  const int result = LoadDivGraphBody(&p, 1);
  // Every tile gets the same result and has its own count lowered, since QueueLoad raised them
  // all.
  for (int i = 0; i < p.divCount; ++i) {
    StoreLoadResult(p.handles[i], result);
    DecGraphLoadCount(p.handles[i]);
  }
  // On a new load the base graphic carried the task, so its count is lowered too. It is deleted
  // whether or not the load worked, because on success the tiles already hold the shared image.
  if (!p.reload) {
    DecGraphLoadCount(p.baseGraph);
    DeleteGraphOnMainThread(p.baseGraph, 1);
    if (result != 0) {
      for (int i = 0; i < p.divCount; ++i) DeleteGraphOnMainThread(p.handles[i], 1);
    }
  }
}

// Queues the load as a task on `queued` (its load count raised in the same
// step); the handles in `alsoLoading` are counted as loading first. False
// when no task could be made: every count raised here is lowered again.
bool QueueLoad(const LOADGRAPHPARAM& p, ASYNCLOADFUNC function, int queued, const int* alsoLoading, int alsoCount) {
  int size = 0;
  // Measures first, then allocates exactly that size and writes for real with a fresh offset.
  if (!PackLoad(nullptr, &size, p)) return false;
  ASYNCLOADDATA* task = AllocAsyncTask(size);
  if (task == nullptr) return false;
  task->Function = function;
  int offset = 0;
  PackLoad(task, &offset, p);
  // Raised before the task is queued, so the task can never lower one of these counts before it
  // has been raised.
  for (int i = 0; i < alsoCount; ++i) IncGraphLoadCount(alsoLoading[i], -1);
  // A nonzero result means the task was not queued: the extra counts are undone and the task is
  // freed, and the caller deletes any handle it made.
  if (QueueHandleAsyncTask(&GraphHandleManage, queued, task) != 0) {
    for (int i = 0; i < alsoCount; ++i) DecGraphLoadCount(alsoLoading[i]);
    FreeAsyncTask(task);
    return false;
  }
  return true;
}

// Loading one graphic from a file, a memory picture or base images: a new
// handle (or the existing one on reload), then the work at once or as a
// task. The new handle, or the reloaded one, or -1.
int LoadGraphCore(LOADGRAPHPARAM* p, int async, int onWorker) {
  // Only the main thread waits for the window to become active; a worker must not block on it.
  if (!onWorker) GraphicsWaitWindowActive();
  const bool created = !p->reload;
  if (created) {
    p->graph = NewHandle(&GraphHandleManage, -1);
    if (p->graph < 0) return -1;
  } else if (GetGraphRecord(p->graph, 0) == nullptr) {
    return -1;
  }
  // A worker never queues another task; it runs the body itself.
  if (async && !onWorker) {
    if (!QueueLoad(*p, LoadGraphTask, p->graph, nullptr, 0)) {
      // This branch runs only on the main thread, so the handle is deleted directly.
      if (created) DeleteHandle(&GraphHandleManage, p->graph);
      return -1;
    }
    return p->graph;
  }
  if (LoadGraphBody(p, onWorker) != 0) {
    if (created) DeleteGraphOnMainThread(p->graph, onWorker);
    return -1;
  }
  return p->graph;
}

int LoadDivGraphCore(LOADGRAPHPARAM* p, int async, int onWorker) {
  // A count below 1 fails before any handle is made.
  if (p->divCount < 1) return -1;
  if (!onWorker) GraphicsWaitWindowActive();
  const bool created = !p->reload;
  if (created) {
    // Cleared first, so that after a failed NewHandle every slot from the failing one on holds 0.
    std::memset(p->handles, 0, sizeof(int) * static_cast<size_t>(p->divCount));
    for (int i = 0; i < p->divCount; ++i) {
      p->handles[i] = NewHandle(&GraphHandleManage, -1);
      if (p->handles[i] < 0) {
        for (int k = 0; k < i; ++k) DeleteHandle(&GraphHandleManage, p->handles[k]);
        p->handles[i] = 0;
        return -1;
      }
    }
    // The base graphic's result is checked only after the fail lambda is defined, so a failure
    // here also deletes every tile.
    p->baseGraph = NewHandle(&GraphHandleManage, -1);
  } else {
    for (int i = 0; i < p->divCount; ++i) {
      if (GetGraphRecord(p->handles[i], 0) == nullptr) return -1;
    }
  }
  // Deletes only handles that this call made; on a reload the caller's tiles are kept.
  auto fail = [&]() {
    if (created) {
      for (int i = 0; i < p->divCount; ++i) DeleteGraphOnMainThread(p->handles[i], onWorker);
      DeleteGraphOnMainThread(p->baseGraph, onWorker);
    }
    return -1;
  };
  if (created && p->baseGraph < 0) return fail();
  if (async && !onWorker) {
    // The base graphic carries the task; every tile counts as loading too.
    const int queued = created ? p->baseGraph : p->handles[0];
    const bool ok = created ? QueueLoad(*p, LoadDivGraphTask, queued, p->handles, p->divCount)
                            : QueueLoad(*p, LoadDivGraphTask, queued, p->handles + 1, p->divCount - 1);
    if (!ok) return fail();
    // Success gives 0 here, not a handle; the tiles are in p->handles.
    return 0;
  }
  if (LoadDivGraphBody(p, onWorker) != 0) return fail();
  // On the direct path the base graphic goes as soon as the tiles are set up, as it does at the
  // end of the task.
  if (created) DeleteGraphOnMainThread(p->baseGraph, onWorker);
  return 0;
}

void InitParam(LOADGRAPHPARAM* p) {
  // Zeroing leaves every pointer null and every flag off; the current creation settings and
  // restore switch are then copied in, and -1 marks both handles as not made yet.
  std::memset(p, 0, sizeof(*p));
  GetCreateGraphParams(&p->create);
  p->noRestoreSource = DrawSettings.noRestoreSource;
  p->graph = -1;
  p->baseGraph = -1;
}

// The ARGB copy in which transparent pixels take their neighbours' colour
// with alpha 0, so that filtering at their edge does not bleed the key.
int MakeNeighbourFilledCopy(const BASEIMAGE* rgb, uint32_t transColor, BASEIMAGE* out) {
  // The output is always 32-bit ARGB of the same size, whatever the input format.
  if (CreateARGB8ColorBaseImage(rgb->Width, rgb->Height, out) != 0) return -1;
  // Pictures without alpha bits get full alpha on their visible pixels; pictures with alpha bits
  // keep their own.
  const bool ownAlpha = rgb->ColorData.AlphaWidth > 0;
  auto* px = static_cast<uint32_t*>(out->Pixels);
  const int stride = out->Pitch / 4;
  for (int y = 0; y < rgb->Height; ++y) {
    for (int x = 0; x < rgb->Width; ++x) {
      const uint32_t c = GetPixelBaseImageARGB8(rgb, x, y);
      // Colours are compared without alpha on either side; a key pixel keeps its colour with alpha
      // 0, so 0x12FF00FF with key 0xFF00FF becomes 0x00FF00FF.
      if ((c & 0xFFFFFF) == (transColor & 0xFFFFFF)) {
        px[y * stride + x] = c & 0xFFFFFF;
      } else {
        px[y * stride + x] = ownAlpha ? c : (c | 0xFF000000u);
      }
    }
  }
  // Each visible pixel gives its colour, with alpha 0, to its key-coloured four-neighbours. Tests
  // read the original picture, so filled pixels never spread further. When several neighbours
  // qualify, the last write in scan order wins: the pixel below, then right, then left, then
  // above.
  static constexpr int kNeighbours[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  for (int y = 0; y < rgb->Height; ++y) {
    for (int x = 0; x < rgb->Width; ++x) {
      const uint32_t c = GetPixelBaseImageARGB8(rgb, x, y);
      if ((c & 0xFFFFFF) == (transColor & 0xFFFFFF)) continue;
      for (const auto& n : kNeighbours) {
        const int nx = x + n[0];
        const int ny = y + n[1];
        if (nx < 0 || ny < 0 || nx >= rgb->Width || ny >= rgb->Height) continue;
        if ((GetPixelBaseImageARGB8(rgb, nx, ny) & 0xFFFFFF) == (transColor & 0xFFFFFF)) {
          px[ny * stride + nx] = c & 0xFFFFFF;
        }
      }
    }
  }
  return 0;
}

}  // namespace

int CreateGraphFromGraphImage(const CREATEGRAPHPARAMS* settings, int reload, int graph, const BASEIMAGE* rgbImage,
                              const BASEIMAGE* alphaImage, int, int onWorker) {
  // Works on copies of the settings and records, so the caller's records stay unchanged when rgb
  // is swapped for the filled copy.
  CREATEGRAPHPARAMS s = *settings;
  BASEIMAGE rgb = *rgbImage;
  BASEIMAGE alpha = alphaImage != nullptr ? *alphaImage : BASEIMAGE{};
  BASEIMAGE filled = {};
  // Neighbour filling applies only to new loads of plain-format pictures with key-to-alpha on. A
  // failed copy falls back to the original picture without an error.
  if (s.fillTransFromNeighbours && !s.notTransToAlpha && !reload && rgb.ColorData.Format == kColorFormatPlain) {
    if (MakeNeighbourFilledCopy(rgbImage, s.transColor, &filled) == 0) rgb = filled;
  }
  SetColorDataUnusedMask(&rgb.ColorData);
  if (alphaImage != nullptr) SetColorDataUnusedMask(&alpha.ColorData);
  int result = 0;
  if (reload) {
    GRAPHHANDLEDATA* record = GetGraphRecord(graph, onWorker);
    // A reload must match the existing size exactly, so a 64x64 graphic rejects a 64x32 picture;
    // an alpha image must match the picture too.
    if (record == nullptr || record->width != rgb.Width || record->height != rgb.Height ||
        (alphaImage != nullptr && (alpha.Width != rgb.Width || alpha.Height != rgb.Height))) {
      result = -1;
    }
  } else {
    // Alpha comes from alpha bits or a separate alpha image; an 8-bit picture without alpha bits
    // counts as paletted; a picture without mips asks for -1 levels.
    const bool alphaChannel = rgb.ColorData.AlphaWidth > 0 || alphaImage != nullptr;
    const bool palette = rgb.ColorData.ColorBitDepth == 8 && rgb.ColorData.AlphaWidth == 0;
    const int mips = rgb.MipCount > 0 ? rgb.MipCount : -1;
    result = SetupGraphImage(&s, graph, rgb.Width, rgb.Height, alphaChannel ? 1 : 0, palette ? 1 : 0,
                             rgb.ColorData.Format, mips, onWorker, onWorker);
  }
  if (result == 0) {
    // The key becomes the top-left pixel's colour without its alpha. It is set on the shared image
    // before the pixels are transferred, and also on reloads.
    if (s.transFromTopLeft) {
      GRAPHHANDLEDATA* record = GetGraphRecord(graph, onWorker);
      if (record != nullptr) record->orig->transColor = GetPixelBaseImageARGB8(&rgb, 0, 0) & 0xFFFFFF;
    }
    // The whole picture goes in at position 0,0 of the graphic, with key-to-alpha on unless the
    // settings turn it off.
    result = ReloadGraphImage(nullptr, nullptr, nullptr, 0, &rgb, alphaImage != nullptr ? &alpha : nullptr, 0, 0,
                              graph, s.notTransToAlpha ? 0 : 1, onWorker);
  }
  // rgb may still point at the filled copy, but nothing reads it after this.
  if (filled.Pixels != nullptr) ReleaseBaseImage(&filled);
  return result;
}

namespace {

// A copy of the picture with `edge` more pixels on every side, each a copy of
// the nearest pixel of the picture's border: filtering at the border of its
// rectangle in a sheet then reads what it reads at a texture's clamped edge.
int MakeEdgedCopy(const BASEIMAGE* image, int edge, BASEIMAGE* out) {
  const int w = image->Width;
  const int h = image->Height;
  const int bytes = image->ColorData.PixelByte;
  // Only plain formats with 1 to 4 bytes per pixel can be copied byte-wise; anything else fails
  // and lets the caller give up.
  if (w < 1 || h < 1 || bytes < 1 || bytes > 4 || image->ColorData.Format != kColorFormatPlain) return -1;
  if (CreateBaseImageWithColorData(w + 2 * edge, h + 2 * edge, &image->ColorData, out) != 0) return -1;
  const auto* src = static_cast<const uint8_t*>(image->Pixels);
  auto* dest = static_cast<uint8_t*>(out->Pixels);
  for (int y = 0; y < h + 2 * edge; ++y) {
    // Rows above and below repeat the first and last row: for height 6 and edge 2, output rows 0
    // and 1 read row 0, rows 2 to 7 read rows 0 to 5, and rows 8 and 9 read row 5.
    const int sy = y < edge ? 0 : (y - edge >= h ? h - 1 : y - edge);
    const uint8_t* from = src + static_cast<size_t>(sy) * image->Pitch;
    uint8_t* to = dest + static_cast<size_t>(y) * out->Pitch;
    // The left edge repeats each row's first pixel and the right edge its last, so a 10x6 picture
    // with edge 2 becomes 14x10.
    for (int x = 0; x < edge; ++x) std::memcpy(to + x * bytes, from, bytes);
    std::memcpy(to + edge * bytes, from, static_cast<size_t>(w) * bytes);
    for (int x = 0; x < edge; ++x) std::memcpy(to + (edge + w + x) * bytes, from + (w - 1) * bytes, bytes);
  }
  return 0;
}

// Fills a picture's rectangle of its sheet and the edge around it.
int TransferSheetPicture(int graph, const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage, int edge,
                         int transToAlpha, int fillFromNeighbours) {
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, 0);
  // The picture must match the graphic's size exactly, since it fills exactly that rectangle of
  // the sheet.
  if (record == nullptr || rgbImage->Width != record->width || rgbImage->Height != record->height) return -1;
  if (alphaImage != nullptr && (alphaImage->Width != rgbImage->Width || alphaImage->Height != rgbImage->Height)) {
    return -1;
  }
  BASEIMAGE filled = {};
  BASEIMAGE rgb = *rgbImage;
  // Neighbour filling uses the sheet's key colour, which CreateGraphInSheet checked against the
  // current settings.
  if (fillFromNeighbours && MakeNeighbourFilledCopy(rgbImage, record->orig->transColor, &filled) == 0) rgb = filled;
  SetColorDataUnusedMask(&rgb.ColorData);
  record->restoreX = record->restoreY = 0;
  {
    // Straight into the texture where it allows, else through edged copies.
    BASEIMAGE alpha = alphaImage != nullptr ? *alphaImage : BASEIMAGE{};
    if (alphaImage != nullptr) SetColorDataUnusedMask(&alpha.ColorData);
    // On any nonzero result from the direct transfer, the edged copies below are tried instead.
    if (TransferImageWithEdge(graph, &rgb, alphaImage != nullptr ? &alpha : nullptr, edge, transToAlpha, 0) == 0) {
      if (filled.Pixels != nullptr) ReleaseBaseImage(&filled);
      return 0;
    }
  }
  BASEIMAGE edgedRgb = {};
  BASEIMAGE edgedAlpha = {};
  int result = MakeEdgedCopy(&rgb, edge, &edgedRgb);
  if (result == 0 && alphaImage != nullptr) {
    BASEIMAGE alpha = *alphaImage;
    SetColorDataUnusedMask(&alpha.ColorData);
    result = MakeEdgedCopy(&alpha, edge, &edgedAlpha);
  }
  if (result == 0) {
    const RECT whole = {0, 0, edgedRgb.Width, edgedRgb.Height};
    // The edged copy is drawn edge pixels up and left of the graphic's place in the shared image:
    // with imageX 40 and edge 2 it starts at 38. A negative result becomes -1.
    result = BltBaseImageToGraphCore(graph, nullptr, nullptr, nullptr, &whole, record->imageX - edge,
                                     record->imageY - edge, 0, &edgedRgb, alphaImage != nullptr ? &edgedAlpha : nullptr,
                                     record->orig->request.blendImage, transToAlpha, 1, 0) < 0
                 ? -1
                 : 0;
  }
  if (edgedRgb.Pixels != nullptr) ReleaseBaseImage(&edgedRgb);
  if (edgedAlpha.Pixels != nullptr) ReleaseBaseImage(&edgedAlpha);
  if (filled.Pixels != nullptr) ReleaseBaseImage(&filled);
  return result;
}

}  // namespace

int MakeSheetGraph(int width, int height, int alphaChannel) {
  CREATEGRAPHPARAMS settings;
  GetCreateGraphParams(&settings);
  // Sheets are never drawable; they are made at once (not as a task) on the calling thread.
  settings.alphaChannel = alphaChannel ? 1 : 0;
  settings.drawable = 0;
  return MakeGraph(&settings, width, height, 1, 0, 0);
}

int CreateGraphInSheet(int sheet, int x, int y, int edge, const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage,
                       const char* fileName) {
  // A file name is required, because it becomes the picture's restore source.
  if (rgbImage == nullptr || fileName == nullptr || edge < 0) return -1;
  GRAPHHANDLEDATA* sheetRecord = GetGraphRecord(sheet, 0);
  if (sheetRecord == nullptr) return -1;
  const int w = rgbImage->Width;
  const int h = rgbImage->Height;
  // The picture and its edge must fit inside the sheet: with x 4, edge 2 and width 16, the sheet
  // must be at least 22 wide.
  if (w < 1 || h < 1 || x - edge < 0 || y - edge < 0 || x + w + edge > sheetRecord->width ||
      y + h + edge > sheetRecord->height) {
    return -1;
  }
  // The picture keeps the texture format, transparent colour and mip chain
  // it would get loaded on its own, or it does not go into the sheet.
  CREATEGRAPHPARAMS s;
  GetCreateGraphParams(&s);
  const GRAPHORIG* orig = sheetRecord->orig;
  const bool alphaChannel = rgbImage->ColorData.AlphaWidth > 0 || alphaImage != nullptr;
  const bool palette = rgbImage->ColorData.ColorBitDepth == 8 && rgbImage->ColorData.AlphaWidth == 0;
  TextureFormatRequest request;
  BuildTextureFormatRequest(&request, &s, alphaChannel ? 1 : 0, palette ? 1 : 0, rgbImage->ColorData.Format,
                            rgbImage->MipCount > 0 ? rgbImage->MipCount : -1);
  TextureFormatRequest sheetRequest = orig->request;
  // The format request is compared byte by byte, the key colour only by its RGB bits, and a mip
  // chain on either side refuses the picture.
  if (request.mipLevels != 1 || sheetRequest.mipLevels != 1 || s.transFromTopLeft ||
      std::memcmp(&request, &sheetRequest, sizeof(request)) != 0 ||
      (orig->transColor & 0xFFFFFF) != (s.transColor & 0xFFFFFF)) {
    return -1;
  }
  const int graph = CreateSubGraph(x, y, w, h, sheet);
  if (graph < 0) return -1;
  // The rectangle with its edge lies inside one texture of the sheet, so
  // that nothing beyond the edge is ever sampled.
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, 0);
  // A software image is a single image, so any rectangle counts as inside; in hardware mode the
  // view must have exactly one draw piece, and that texture's used area must contain the rectangle
  // with its edge.
  bool inside = orig->request.software != 0;
  if (!inside && record->pieceCount == 1) {
    const GRAPHTEXTURE& t = *record->pieces[0].texture;
    inside = x - edge >= t.x && y - edge >= t.y && x + w + edge <= t.x + t.usedWidth &&
             y + h + edge <= t.y + t.usedHeight;
  }
  const int fill = s.fillTransFromNeighbours && !s.notTransToAlpha ? 1 : 0;
  bool placed = inside;
  // With no pixels, only the place is booked, which needs no neighbour filling and no alpha image.
  if (placed && rgbImage->Pixels == nullptr) {
    // Only the place, filled later by FillGraphsInSheets.
    SheetPlace place;
    placed = fill == 0 && alphaImage == nullptr && FindSheetPlace(graph, rgbImage, nullptr, edge, 0, &place) == 0;
    record->restoreX = record->restoreY = 0;
  } else if (placed) {
    placed = TransferSheetPicture(graph, rgbImage, alphaImage, edge, s.notTransToAlpha ? 0 : 1, fill) == 0;
  }
  // Any failure deletes the view again, so the sheet keeps no half-made graphic.
  if (!placed) {
    DeleteGraph(graph);
    return -1;
  }
  record = GetGraphRecord(graph, 0);
  // Whatever restore source the view got is replaced by one naming the file and the edge;
  // RestoreGraph sends records with an edge above 0 through TransferSheetPicture.
  ReleaseGraphRestore(record->restore);
  record->restore = nullptr;
  if (!DrawSettings.noRestoreSource) {
    char fullPath[kFilePathMax];
    // If the full path cannot be made, the name is used as given, truncated so that it always ends
    // with a terminator.
    if (ConvertFullPath(fileName, fullPath, nullptr) != 0) std::strncpy(fullPath, fileName, sizeof(fullPath) - 1);
    fullPath[sizeof(fullPath) - 1] = '\0';
    record->restore = CreateGraphRestoreFromFile(fullPath, 0);
    // A failed restore record is only logged; the graphic is still returned, just without a
    // restore source.
    if (record->restore == nullptr) {
      ErrorLogAdd(SJIS("転送する画像ファイルのファイル名を保存するメモリ領域の確保に失敗しました"));
    } else {
      record->restore->edge = edge;
    }
  }
  return graph;
}

namespace {

// Rows of a picture converted into its sheet in one go: about this many
// bytes of decoded rows, so that a band stays in the cache.
constexpr int kRowBandBytes = 64 << 10;

// Shared by all workers; the worker for picture i writes only results[i] and releases only that
// picture's image or reader.
struct SheetFill {
  BASEIMAGE* images;
  PICTUREROWS* const* rows;
  SheetPlace* places;
  int* results;
  int transToAlpha;
};

// One picture into its place, on a loading worker: its rows read a band at
// a time (into a band buffer the worker keeps for its next picture), or its
// decoded image converted whole. Its reader or image is released at once,
// so that the next picture reuses the memory.
void FillPlace(void* context, int i) {
  const SheetFill& f = *static_cast<SheetFill*>(context);
  const SheetPlace& place = f.places[i];
  BASEIMAGE image = f.images[i];
  SetColorDataUnusedMask(&image.ColorData);
  int result = 0;
  // Each picture has either a decoded image or a row reader; FillGraphsInSheets queues only
  // pictures with exactly one of them.
  if (f.rows[i] == nullptr) {
    result = ConvertSheetRows(place, &image, nullptr, 0, f.transToAlpha);
    ReleaseBaseImage(&f.images[i]);
  } else {
    // Kept per worker thread and resized for each picture, so memory grows only up to the largest
    // band that worker sees.
    thread_local std::vector<uint8_t> band;
    // At least one row and at most the place's height: a pitch of 2000 and height 300 give 32-row
    // bands, nine full ones and then 12 rows.
    const int bandRows = std::max(1, std::min(place.height, kRowBandBytes / std::max(1, image.Pitch)));
    band.resize(static_cast<size_t>(bandRows) * static_cast<size_t>(image.Pitch));
    image.Pixels = band.data();
    for (int y = 0; y < place.height && result == 0; y += bandRows) {
      // The last band shrinks to the rows that remain, and y tells ConvertSheetRows where the band
      // starts in the place.
      image.Height = std::min(bandRows, place.height - y);
      result = ReadPictureRows(f.rows[i], image.Height, band.data(), image.Pitch) == 0 &&
                       ConvertSheetRows(place, &image, nullptr, y, f.transToAlpha) == 0
                   ? 0
                   : -1;
    }
    // The reader is closed even after a failed band.
    ClosePictureRows(f.rows[i]);
  }
  // Edges are finished only once every row has been converted.
  if (result == 0) FinishSheetEdges(place);
  f.results[i] = result;
}

}  // namespace

int FillGraphsInSheets(int count, const int* graphs, BASEIMAGE* images, PICTUREROWS* const* rows, int edge,
                       int* results) {
  // A count of 0 is accepted with null arrays. After this check the return is always 0, and each
  // picture's outcome goes to results[i].
  if (count < 0 || (count > 0 && (graphs == nullptr || images == nullptr || rows == nullptr || results == nullptr))) {
    return -1;
  }
  CREATEGRAPHPARAMS s;
  GetCreateGraphParams(&s);
  std::vector<SheetPlace> places(static_cast<size_t>(count));
  std::vector<int> order;
  std::vector<bool> queued(static_cast<size_t>(count), false);
  // Each place is locked here once, which books it as written, and filled
  // by a worker; locked again once filled, it reaches a copy the device may
  // already hold.
  for (int i = 0; i < count; ++i) {
    results[i] = -1;
    SheetPlace& place = places[static_cast<size_t>(i)];
    // Skipped, with result -1, when both or neither of a reader and an image are given, or when no
    // place is found or it cannot be locked.
    if ((rows[i] == nullptr) == (images[i].Pixels == nullptr) ||
        FindSheetPlace(graphs[i], &images[i], nullptr, edge, 0, &place) != 0 || LockSheetPlace(&place, 0) != 0) {
      continue;
    }
    UnlockSheetPlace(place, 0);
    order.push_back(i);
    queued[static_cast<size_t>(i)] = true;
  }
  // The largest first, so that the last to end is a small one.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return static_cast<int64_t>(images[a].Height) * images[a].Pitch >
           static_cast<int64_t>(images[b].Height) * images[b].Pitch;
  });
  SheetFill fill = {images, rows, places.data(), results, s.notTransToAlpha ? 0 : 1};
  // Each index in order goes to FillPlace once; the results are read right after this call.
  RunAsyncBatch(static_cast<int>(order.size()), order.data(), FillPlace, &fill);
  for (int i : order) {
    SheetPlace& place = places[static_cast<size_t>(i)];
    // Only pictures that were filled are locked a second time.
    if (results[i] == 0 && LockSheetPlace(&place, 0) == 0) UnlockSheetPlace(place, 0);
  }
  // Pictures that were never queued have their reader closed or image released here, while
  // FillPlace does this for queued ones, so each picture given is taken over.
  for (int i = 0; i < count; ++i) {
    if (queued[static_cast<size_t>(i)]) continue;
    ClosePictureRows(rows[i]);
    if (rows[i] == nullptr && images[i].Pixels != nullptr) ReleaseBaseImage(&images[i]);
  }
  return 0;
}

int CreateDivGraphFromGraphImage(const CREATEGRAPHPARAMS* settings, int reload, int baseGraph,
                                 const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage, int count, int xCount,
                                 int yCount, int tileWidth, int tileHeight, int* handles, int threeD, int mirror,
                                 int onWorker) {
  // An xCount below 1 fails at once, since the tile layout needs at least one column.
  if (count < 1 || xCount < 1) return -1;
  if (reload) {
    // A reload only needs the picture to cover the tile grid, for example 4 columns of 32 need a
    // width of at least 128; the tiles are refilled in place.
    if (rgbImage->Width < xCount * tileWidth || rgbImage->Height < yCount * tileHeight) return -1;
    if (alphaImage != nullptr && (alphaImage->Width != rgbImage->Width || alphaImage->Height != rgbImage->Height)) {
      return -1;
    }
    const int transToAlpha = settings->notTransToAlpha ? 0 : 1;
    return BltBaseImageToDivGraph(nullptr, nullptr, nullptr, 0, rgbImage, alphaImage, count, xCount, yCount,
                                  tileWidth, tileHeight, handles, mirror, transToAlpha, onWorker);
  }
  // A new load puts the whole picture into the base graphic, then makes each tile a view of its
  // image.
  if (CreateGraphFromGraphImage(settings, 0, baseGraph, rgbImage, alphaImage, threeD, onWorker) != 0) return -1;
  int tile = 0;
  int y = 0;
  // Tiles run row by row and stop at count, so the last row may be partial. When mirrored, columns
  // run right to left: with xCount 3 and width 16, x goes 32, 16, 0.
  for (int row = 0; tile < count; ++row) {
    int x = mirror ? (xCount - 1) * tileWidth : 0;
    for (int column = 0; column < xCount && tile < count; ++column) {
      // A failure leaves the tiles set up so far in place; LoadDivGraphCore's fail path deletes
      // every tile.
      if (SetupSubGraph(handles[tile], x, y, tileWidth, tileHeight, baseGraph, onWorker) != 0) {
        ErrorLogAdd(SJIS("グラフィックの分割に失敗しました in CreateDivGraphFromGraphImage"));
        return -1;
      }
      ++tile;
      x += mirror ? -tileWidth : tileWidth;
    }
    y += tileHeight;
    (void)row;
  }
  return 0;
}

int LoadGraph(const char* fileName, int notThreeD) {
  if (fileName == nullptr) return -1;
  LOADGRAPHPARAM p;
  InitParam(&p);
  p.fileName = fileName;
  // The caller's notThreeD is inverted into the record's threeD flag.
  p.threeD = notThreeD ? 0 : 1;
  return LoadGraphCore(&p, GetAsyncLoadDefault(), 0);
}

int LoadDivGraph(const char* fileName, int count, int xCount, int yCount, int tileWidth, int tileHeight, int* handles,
                 int notThreeD) {
  if (fileName == nullptr || handles == nullptr || count < 1) return -1;
  LOADGRAPHPARAM p;
  InitParam(&p);
  p.fileName = fileName;
  p.divCount = count;
  p.divX = xCount;
  p.divY = yCount;
  p.tileWidth = tileWidth;
  p.tileHeight = tileHeight;
  p.handles = handles;
  p.threeD = notThreeD ? 0 : 1;
  // The result is reduced to 0 or -1; the tile handles are in the caller's array.
  return LoadDivGraphCore(&p, GetAsyncLoadDefault(), 0) < 0 ? -1 : 0;
}

int CreateGraphFromMemCore(const CREATEGRAPHPARAMS* settings, const void* image, int imageSize,
                           const void* alphaImage, int alphaImageSize, int mirror, int async) {
  if (image == nullptr || imageSize <= 0) return -1;
  LOADGRAPHPARAM p;
  InitParam(&p);
  p.create = *settings;
  p.memImage = image;
  p.memImageSize = imageSize;
  p.memAlphaImage = alphaImage;
  // An alpha size without an alpha image is dropped.
  p.memAlphaImageSize = alphaImage != nullptr ? alphaImageSize : 0;
  p.mirror = mirror;
  return LoadGraphCore(&p, async, 0);
}

int CreateGraphFromMem(const void* image, int imageSize, const void* alphaImage, int alphaImageSize) {
  CREATEGRAPHPARAMS settings;
  GetCreateGraphParams(&settings);
  return CreateGraphFromMemCore(&settings, image, imageSize, alphaImage, alphaImageSize, 0, GetAsyncLoadDefault());
}

int CreateGraphFromBaseImage(const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage, int threeD) {
  if (rgbImage == nullptr) return -1;
  LOADGRAPHPARAM p;
  InitParam(&p);
  p.rgbImage = rgbImage;
  p.alphaImage = alphaImage;
  p.threeD = threeD;
  return LoadGraphCore(&p, GetAsyncLoadDefault(), 0);
}

namespace {

struct MakeGraphTaskParams {
  // Copied into the task as one block, then copied out again by MakeGraphTask.
  CREATEGRAPHPARAMS settings;
  int graph;
  int width;
  int height;
};

void MakeGraphTask(ASYNCLOADDATA* task) {
  int offset = 0;
  MakeGraphTaskParams m;
  std::memcpy(&m, ReadTaskBlock(task, &offset), sizeof(m));
  // A failed set-up leaves the handle to this task (it is still loading).
  const int result = SetupGraphImage(&m.settings, m.graph, m.width, m.height, m.settings.alphaChannel, 0, 0, -1, 1, 1);
  StoreLoadResult(m.graph, result);
  DecGraphLoadCount(m.graph);
  // Its count is lowered first, as a deletion waits for a pending load.
  if (result != 0) DeleteGraphOnMainThread(m.graph, 1);
}

}  // namespace

int MakeGraph(const CREATEGRAPHPARAMS* settings, int width, int height, int, int async, int onWorker) {
  // Sizes below 1 fail before a handle is made.
  if (width < 1 || height < 1) return -1;
  const int graph = NewHandle(&GraphHandleManage, -1);
  if (graph < 0) return -1;
  if (async && !onWorker) {
    const MakeGraphTaskParams m = {*settings, graph, width, height};
    ASYNCLOADDATA* task = nullptr;
    int size = 0;
    if (WriteTaskBlock(nullptr, &size, &m, static_cast<int>(sizeof(m))) == 0) task = AllocAsyncTask(size);
    if (task != nullptr) {
      task->Function = MakeGraphTask;
      int offset = 0;
      WriteTaskBlock(task, &offset, &m, static_cast<int>(sizeof(m)));
      if (QueueHandleAsyncTask(&GraphHandleManage, graph, task) == 0) return graph;
      FreeAsyncTask(task);
    }
    // Any failure to make or queue the task deletes the new handle directly, since only the main
    // thread comes here.
    DeleteHandle(&GraphHandleManage, graph);
    return -1;
  }
  // Done at once; a failed set-up deletes the handle through the main thread, since this may run
  // on a worker.
  if (SetupGraphImage(settings, graph, width, height, settings->alphaChannel, 0, 0, -1, onWorker, onWorker) != 0) {
    DeleteGraphOnMainThread(graph, onWorker);
    return -1;
  }
  return graph;
}

int MakeGraph(int width, int height, int notThreeD) {
  CREATEGRAPHPARAMS settings;
  GetCreateGraphParams(&settings);
  return MakeGraph(&settings, width, height, notThreeD, GetAsyncLoadDefault(), 0);
}

int SetGraphRestoreSource(int noRestoreSource, int graph, const char* fileName, const void* memImage,
                          int memImageSize, const void* memAlphaImage, int memAlphaImageSize,
                          const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage, int mirror, int sourceGraph,
                          int acceptPending) {
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, acceptPending);
  if (record == nullptr) return -1;
  // The old restore record is always dropped first; with noRestoreSource the graphic is left with
  // none and 0 is returned.
  ReleaseGraphRestore(record->restore);
  record->restore = nullptr;
  if (noRestoreSource) return 0;
  // With no source of its own, the graphic shares the source graphic's record by reference, or
  // keeps none if that graphic has none or is invalid.
  if (fileName == nullptr && memImage == nullptr && rgbImage == nullptr) {
    GRAPHHANDLEDATA* source = sourceGraph >= 0 ? GetGraphRecord(sourceGraph, acceptPending) : nullptr;
    if (source != nullptr && source->restore != nullptr) {
      record->restore = source->restore;
      AddGraphRestoreRef(record->restore);
    }
    return 0;
  }
  // A file takes precedence over a memory picture, and a memory picture over base images; only the
  // first one given is recorded.
  if (fileName != nullptr) {
    char fullPath[kFilePathMax];
    if (ConvertFullPath(fileName, fullPath, nullptr) != 0) std::strncpy(fullPath, fileName, sizeof(fullPath) - 1);
    fullPath[sizeof(fullPath) - 1] = '\0';
    record->restore = CreateGraphRestoreFromFile(fullPath, mirror);
    if (record->restore == nullptr) {
      ErrorLogAdd(SJIS("転送する画像ファイルのファイル名を保存するメモリ領域の確保に失敗しました"));
      return -1;
    }
  } else if (memImage != nullptr) {
    record->restore = CreateGraphRestoreFromMemory(memImage, memImageSize, memAlphaImage, memAlphaImageSize, mirror);
    if (record->restore == nullptr) {
      ErrorLogAdd(SJIS("転送する画像データを保存するメモリ領域の確保に失敗しました"));
      return -1;
    }
  } else {
    record->restore = CreateGraphRestoreFromImages(rgbImage, alphaImage, mirror);
    if (record->restore == nullptr) {
      ErrorLogAdd(SJIS("転送する基本イメージを保存するメモリ領域の確保に失敗しました"));
      return -1;
    }
  }
  return 0;
}

void RestoreGraph() {
  ErrorLogAdd(SJIS("グラフィックを復帰します\n"));
  // Key-to-alpha follows the current draw settings, not the settings each graphic was made with.
  const int transToAlpha = DrawSettings.create.notTransToAlpha ? 0 : 1;
  Decoded fromFile;
  const GRAPHRESTORE* lastFile = nullptr;
  Decoded fromMemory;
  const GRAPHRESTORE* lastMemory = nullptr;
  HANDLEMANAGE& manager = GraphHandleManage;
  // Every used slot from lowest to highest is visited; the record is reached by casting its
  // HANDLEINFO, which is its first member.
  for (int slot = manager.lowestUsed; manager.handles != nullptr && slot <= manager.highestUsed; ++slot) {
    HANDLEINFO* info = manager.handles[slot];
    if (info == nullptr) continue;
    auto* record = reinterpret_cast<GRAPHHANDLEDATA*>(info);
    const GRAPHRESTORE* r = record->restore;
    if (r == nullptr) continue;
    const BASEIMAGE* rgb = nullptr;
    const BASEIMAGE* alpha = nullptr;
    if (r->fileName != nullptr) {
      // Only the last decoded file is remembered, so the order A, A, B needs two decodes while A,
      // B, A needs three.
      const bool same = lastFile != nullptr && std::strcmp(lastFile->fileName, r->fileName) == 0 &&
                        lastFile->mirror == r->mirror;
      if (!same) {
        LOADGRAPHPARAM p;
        InitParam(&p);
        p.fileName = r->fileName;
        p.mirror = r->mirror;
        // Cleared before decoding, because Decode releases fromFile first; a failed decode thus
        // never leaves a stale match for the next graphic.
        lastFile = nullptr;
        if (Decode(p, &fromFile) != 0) {
          ErrorLogFmtAdd(SJIS("ファイル:%s がロードできませんでした"), r->fileName);
          continue;
        }
        lastFile = r;
      }
      rgb = &fromFile.rgb;
      alpha = fromFile.Alpha();
    } else if (r->memoryImage != nullptr) {
      // A memory source matches by pointer identity of both images plus the mirror flag, not by
      // content.
      const bool same = lastMemory != nullptr && lastMemory->memoryImage == r->memoryImage &&
                        lastMemory->memoryAlphaImage == r->memoryAlphaImage && lastMemory->mirror == r->mirror;
      if (!same) {
        LOADGRAPHPARAM p;
        InitParam(&p);
        p.memImage = r->memoryImage;
        p.memImageSize = r->memoryImageSize;
        p.memAlphaImage = r->memoryAlphaImage;
        p.memAlphaImageSize = r->memoryAlphaImageSize;
        p.mirror = r->mirror;
        lastMemory = nullptr;
        if (Decode(p, &fromMemory) != 0) {
          ErrorLogAdd(SJIS("メモリからの画像データのローができませんでした"));
          continue;
        }
        lastMemory = r;
      }
      rgb = &fromMemory.rgb;
      alpha = fromMemory.Alpha();
    } else if (r->rgbImage != nullptr) {
      // Base images kept by the restore record are used directly without decoding.
      rgb = r->rgbImage;
      alpha = r->alphaImage;
    } else {
      continue;
    }
    // Sheet pictures, recorded with an edge, are refilled with their edge; other graphics are
    // refilled at their restore origin.
    if (r->edge > 0) {
      const int fill = DrawSettings.create.fillTransFromNeighbours && transToAlpha ? 1 : 0;
      TransferSheetPicture(info->handle, rgb, alpha, r->edge, transToAlpha, fill);
    } else {
      ReloadGraphImage(nullptr, nullptr, nullptr, 0, rgb, alpha, record->restoreX, record->restoreY, info->handle,
                       transToAlpha, 0);
    }
  }
  // Frees the last decoded file and memory pictures kept for reuse.
  fromFile.Release();
  fromMemory.Release();
  ErrorLogAdd(SJIS("グラフィックの復帰が完了しました\n"));
}

int SetRestoreSourceSwitch(int flag) {
  // Any nonzero flag is stored as 1; it affects later loads through InitParam and
  // CreateGraphInSheet, not graphics already made.
  DrawSettings.noRestoreSource = flag ? 1 : 0;
  return 0;
}
