#include "runtime/graphics/graph_load.h"

#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/file/file_api.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graph_restore.h"
#include "runtime/graphics/graph_transfer.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/graphics_wait.h"
#include "runtime/graphics/screen_mode.h"

namespace {

constexpr int kAlphaFromFile = 0;
constexpr int kAlphaFromMemory = 1;
constexpr int kAlphaNone = 2;

// The decoded picture of one load, released when it goes.
struct Decoded {
  BASEIMAGE rgb = {};
  BASEIMAGE alpha = {};
  bool hasAlpha = false;
  bool owned = false;
  ~Decoded() { Release(); }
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
  const BASEIMAGE* Alpha() const { return hasAlpha ? &alpha : nullptr; }
};

// 0 when the source decoded.
int Decode(const LOADGRAPHPARAM& p, Decoded* out) {
  out->Release();
  if (p.fileName != nullptr || p.memImage != nullptr) {
    const bool fromMemory = p.fileName == nullptr;
    const int alphaMode = fromMemory ? (p.memAlphaImage != nullptr ? kAlphaFromMemory : kAlphaNone) : kAlphaFromFile;
    const int result = CreateGraphImageWithAlpha(p.fileName, p.memImage, static_cast<size_t>(p.memImageSize),
                                                 fromMemory ? 1 : 0, p.memAlphaImage,
                                                 static_cast<size_t>(p.memAlphaImageSize), alphaMode, &out->rgb,
                                                 &out->alpha, p.mirror);
    if (result < 0) return -1;
    out->hasAlpha = result == 0 && alphaMode != kAlphaNone;
    out->owned = true;
    return 0;
  }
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
  if (!p.mirror || p.fileName != nullptr || p.memImage != nullptr) return;
  if (p.rgbImage != nullptr) ReverseBaseImageH(const_cast<BASEIMAGE*>(p.rgbImage));
  if (p.alphaImage != nullptr) ReverseBaseImageH(const_cast<BASEIMAGE*>(p.alphaImage));
}

int SetRestoreFromLoad(const LOADGRAPHPARAM& p, int graph, int acceptPending) {
  return SetGraphRestoreSource(p.noRestoreSource, graph, p.fileName, p.memImage, p.memImageSize, p.memAlphaImage,
                               p.memAlphaImageSize, p.rgbImage, p.alphaImage, p.mirror, -1, acceptPending);
}

// A picture that the loaders do not know may be a movie.
int LoadMovieIntoGraph(const LOADGRAPHPARAM& p) {
  // Movies are played by the movie area, which does not open files yet.
  ErrorLogFmtAdd(SJIS("右記のグラフィックファイルのロードに失敗しました：%s"), p.fileName);
  return -1;
}

int LoadGraphCore(LOADGRAPHPARAM* p, int onWorker) {
  if (!onWorker) GraphicsWaitWindowActive();
  const bool created = !p->reload;
  if (created) {
    p->graph = NewHandle(&GraphHandleManage, -1);
    if (p->graph < 0) return -1;
  } else if (GetGraphRecord(p->graph, 0) == nullptr) {
    return -1;
  }
  auto fail = [&]() {
    if (created) DeleteHandle(&GraphHandleManage, p->graph);
    return -1;
  };
  MirrorGiven(*p);
  Decoded decoded;
  int result = -1;
  if (Decode(*p, &decoded) != 0) {
    if (created && p->fileName != nullptr) {
      STREAMHANDLE file = FileFuncOpen(p->fileName, 0, 1, 0);
      if (file != 0) {
        FileFuncClose(file);
        result = LoadMovieIntoGraph(*p);
      } else {
        ErrorLogFmtAdd(SJIS("画像ファイル %s がありません"), p->fileName);
      }
    }
  } else {
    result = CreateGraphFromGraphImage(&p->create, p->reload, p->graph, &decoded.rgb, decoded.Alpha(), p->threeD,
                                       onWorker);
    if (result == 0) SetRestoreFromLoad(*p, p->graph, onWorker);
  }
  decoded.Release();
  MirrorGiven(*p);
  if (result != 0) return fail();
  return p->graph;
}

int LoadDivGraphCore(LOADGRAPHPARAM* p, int onWorker) {
  if (p->divCount < 1) return -1;
  if (!onWorker) GraphicsWaitWindowActive();
  const bool created = !p->reload;
  if (created) {
    std::memset(p->handles, 0, sizeof(int) * static_cast<size_t>(p->divCount));
    for (int i = 0; i < p->divCount; ++i) {
      p->handles[i] = NewHandle(&GraphHandleManage, -1);
      if (p->handles[i] < 0) {
        for (int k = 0; k < i; ++k) DeleteHandle(&GraphHandleManage, p->handles[k]);
        return -1;
      }
    }
    p->baseGraph = NewHandle(&GraphHandleManage, -1);
  } else {
    for (int i = 0; i < p->divCount; ++i) {
      if (GetGraphRecord(p->handles[i], 0) == nullptr) return -1;
    }
  }
  auto fail = [&]() {
    if (created) {
      for (int i = 0; i < p->divCount; ++i) DeleteHandle(&GraphHandleManage, p->handles[i]);
      DeleteHandle(&GraphHandleManage, p->baseGraph);
    }
    return -1;
  };
  if (created && p->baseGraph < 0) return fail();
  MirrorGiven(*p);
  Decoded decoded;
  int result = -1;
  if (Decode(*p, &decoded) != 0) {
    if (p->fileName != nullptr) ErrorLogFmtAdd(SJIS("画像ファイル %s のロードに失敗しました"), p->fileName);
  } else {
    result = CreateDivGraphFromGraphImage(&p->create, p->reload, p->baseGraph, &decoded.rgb, decoded.Alpha(),
                                          p->divCount, p->divX, p->divY, p->tileWidth, p->tileHeight, p->handles,
                                          p->threeD, p->mirror, onWorker);
  }
  decoded.Release();
  MirrorGiven(*p);
  if (result != 0) return fail();
  // The first tile remembers the source, the others take it over; the
  // tiles keep the shared image without the base graphic.
  SetRestoreFromLoad(*p, p->handles[0], onWorker);
  for (int i = 1; i < p->divCount; ++i) {
    SetGraphRestoreSource(p->noRestoreSource, p->handles[i], nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, 0,
                          p->handles[0], onWorker);
  }
  if (created) DeleteHandle(&GraphHandleManage, p->baseGraph);
  return 0;
}

void InitParam(LOADGRAPHPARAM* p) {
  std::memset(p, 0, sizeof(*p));
  GetCreateGraphParams(&p->create);
  p->noRestoreSource = DrawSettings.noRestoreSource;
  p->graph = -1;
  p->baseGraph = -1;
}

// The ARGB copy in which transparent pixels take their neighbours' colour
// with alpha 0, so that filtering at their edge does not bleed the key.
int MakeNeighbourFilledCopy(const BASEIMAGE* rgb, uint32_t transColor, BASEIMAGE* out) {
  if (CreateARGB8ColorBaseImage(rgb->Width, rgb->Height, out) != 0) return -1;
  const bool ownAlpha = rgb->ColorData.AlphaWidth > 0;
  auto* px = static_cast<uint32_t*>(out->Pixels);
  const int stride = out->Pitch / 4;
  for (int y = 0; y < rgb->Height; ++y) {
    for (int x = 0; x < rgb->Width; ++x) {
      const uint32_t c = GetPixelBaseImageARGB8(rgb, x, y);
      if ((c & 0xFFFFFF) == (transColor & 0xFFFFFF)) {
        px[y * stride + x] = c & 0xFFFFFF;
      } else {
        px[y * stride + x] = ownAlpha ? c : (c | 0xFF000000u);
      }
    }
  }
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
  CREATEGRAPHPARAMS s = *settings;
  BASEIMAGE rgb = *rgbImage;
  BASEIMAGE alpha = alphaImage != nullptr ? *alphaImage : BASEIMAGE{};
  BASEIMAGE filled = {};
  if (s.fillTransFromNeighbours && !s.notTransToAlpha && !reload && rgb.ColorData.Format == kColorFormatPlain) {
    if (MakeNeighbourFilledCopy(rgbImage, s.transColor, &filled) == 0) rgb = filled;
  }
  SetColorDataUnusedMask(&rgb.ColorData);
  if (alphaImage != nullptr) SetColorDataUnusedMask(&alpha.ColorData);
  int result = 0;
  if (reload) {
    GRAPHHANDLEDATA* record = GetGraphRecord(graph, onWorker);
    if (record == nullptr || record->width != rgb.Width || record->height != rgb.Height ||
        (alphaImage != nullptr && (alpha.Width != rgb.Width || alpha.Height != rgb.Height))) {
      result = -1;
    }
  } else {
    const bool alphaChannel = rgb.ColorData.AlphaWidth > 0 || alphaImage != nullptr;
    const bool palette = rgb.ColorData.ColorBitDepth == 8 && rgb.ColorData.AlphaWidth == 0;
    const int mips = rgb.MipCount > 0 ? rgb.MipCount : -1;
    result = SetupGraphImage(&s, graph, rgb.Width, rgb.Height, alphaChannel ? 1 : 0, palette ? 1 : 0,
                             rgb.ColorData.Format, mips, onWorker, onWorker);
  }
  if (result == 0) {
    if (s.transFromTopLeft) {
      GRAPHHANDLEDATA* record = GetGraphRecord(graph, onWorker);
      if (record != nullptr) record->orig->transColor = GetPixelBaseImageARGB8(&rgb, 0, 0) & 0xFFFFFF;
    }
    result = ReloadGraphImage(nullptr, nullptr, nullptr, 0, &rgb, alphaImage != nullptr ? &alpha : nullptr, 0, 0,
                              graph, s.notTransToAlpha ? 0 : 1, onWorker);
  }
  if (filled.Pixels != nullptr) ReleaseBaseImage(&filled);
  return result;
}

int CreateDivGraphFromGraphImage(const CREATEGRAPHPARAMS* settings, int reload, int baseGraph,
                                 const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage, int count, int xCount,
                                 int yCount, int tileWidth, int tileHeight, int* handles, int threeD, int mirror,
                                 int onWorker) {
  if (count < 1 || xCount < 1) return -1;
  if (reload) {
    if (rgbImage->Width < xCount * tileWidth || rgbImage->Height < yCount * tileHeight) return -1;
    if (alphaImage != nullptr && (alphaImage->Width != rgbImage->Width || alphaImage->Height != rgbImage->Height)) {
      return -1;
    }
    const int transToAlpha = settings->notTransToAlpha ? 0 : 1;
    return BltBaseImageToDivGraph(nullptr, nullptr, nullptr, 0, rgbImage, alphaImage, count, xCount, yCount,
                                  tileWidth, tileHeight, handles, mirror, transToAlpha, onWorker);
  }
  if (CreateGraphFromGraphImage(settings, 0, baseGraph, rgbImage, alphaImage, threeD, onWorker) != 0) return -1;
  int tile = 0;
  int y = 0;
  for (int row = 0; tile < count; ++row) {
    int x = mirror ? (xCount - 1) * tileWidth : 0;
    for (int column = 0; column < xCount && tile < count; ++column) {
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
  p.threeD = notThreeD ? 0 : 1;
  return LoadGraphCore(&p, 0);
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
  return LoadDivGraphCore(&p, 0) < 0 ? -1 : 0;
}

int CreateGraphFromMemCore(const CREATEGRAPHPARAMS* settings, const void* image, int imageSize,
                           const void* alphaImage, int alphaImageSize, int mirror) {
  if (image == nullptr || imageSize <= 0) return -1;
  LOADGRAPHPARAM p;
  InitParam(&p);
  p.create = *settings;
  p.memImage = image;
  p.memImageSize = imageSize;
  p.memAlphaImage = alphaImage;
  p.memAlphaImageSize = alphaImage != nullptr ? alphaImageSize : 0;
  p.mirror = mirror;
  return LoadGraphCore(&p, 0);
}

int CreateGraphFromMem(const void* image, int imageSize, const void* alphaImage, int alphaImageSize) {
  CREATEGRAPHPARAMS settings;
  GetCreateGraphParams(&settings);
  return CreateGraphFromMemCore(&settings, image, imageSize, alphaImage, alphaImageSize, 0);
}

int CreateGraphFromBaseImage(const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage, int threeD) {
  if (rgbImage == nullptr) return -1;
  LOADGRAPHPARAM p;
  InitParam(&p);
  p.rgbImage = rgbImage;
  p.alphaImage = alphaImage;
  p.threeD = threeD;
  return LoadGraphCore(&p, 0);
}

int MakeGraph(const CREATEGRAPHPARAMS* settings, int width, int height, int, int, int onWorker) {
  if (width < 1 || height < 1) return -1;
  const int graph = NewHandle(&GraphHandleManage, -1);
  if (graph < 0) return -1;
  if (SetupGraphImage(settings, graph, width, height, settings->alphaChannel, 0, 0, -1, onWorker, onWorker) != 0) {
    // SetupGraphImage deletes the handle on failure.
    return -1;
  }
  return graph;
}

int MakeGraph(int width, int height, int notThreeD) {
  CREATEGRAPHPARAMS settings;
  GetCreateGraphParams(&settings);
  return MakeGraph(&settings, width, height, notThreeD, 0, 0);
}

int SetGraphRestoreSource(int noRestoreSource, int graph, const char* fileName, const void* memImage,
                          int memImageSize, const void* memAlphaImage, int memAlphaImageSize,
                          const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage, int mirror, int sourceGraph,
                          int acceptPending) {
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, acceptPending);
  if (record == nullptr) return -1;
  ReleaseGraphRestore(record->restore);
  record->restore = nullptr;
  if (noRestoreSource) return 0;
  if (fileName == nullptr && memImage == nullptr && rgbImage == nullptr) {
    GRAPHHANDLEDATA* source = sourceGraph >= 0 ? GetGraphRecord(sourceGraph, acceptPending) : nullptr;
    if (source != nullptr && source->restore != nullptr) {
      record->restore = source->restore;
      AddGraphRestoreRef(record->restore);
    }
    return 0;
  }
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
  const int transToAlpha = DrawSettings.create.notTransToAlpha ? 0 : 1;
  Decoded fromFile;
  const GRAPHRESTORE* lastFile = nullptr;
  Decoded fromMemory;
  const GRAPHRESTORE* lastMemory = nullptr;
  HANDLEMANAGE& manager = GraphHandleManage;
  for (int slot = manager.lowestUsed; manager.handles != nullptr && slot <= manager.highestUsed; ++slot) {
    HANDLEINFO* info = manager.handles[slot];
    if (info == nullptr) continue;
    auto* record = reinterpret_cast<GRAPHHANDLEDATA*>(info);
    const GRAPHRESTORE* r = record->restore;
    if (r == nullptr) continue;
    const BASEIMAGE* rgb = nullptr;
    const BASEIMAGE* alpha = nullptr;
    if (r->fileName != nullptr) {
      const bool same = lastFile != nullptr && std::strcmp(lastFile->fileName, r->fileName) == 0 &&
                        lastFile->mirror == r->mirror;
      if (!same) {
        LOADGRAPHPARAM p;
        InitParam(&p);
        p.fileName = r->fileName;
        p.mirror = r->mirror;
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
      rgb = r->rgbImage;
      alpha = r->alphaImage;
    } else {
      continue;
    }
    ReloadGraphImage(nullptr, nullptr, nullptr, 0, rgb, alpha, record->restoreX, record->restoreY, info->handle,
                     transToAlpha, 0);
  }
  fromFile.Release();
  fromMemory.Release();
  ErrorLogAdd(SJIS("グラフィックの復帰が完了しました\n"));
}

int SetRestoreSourceSwitch(int flag) {
  DrawSettings.noRestoreSource = flag ? 1 : 0;
  return 0;
}
