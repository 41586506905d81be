/*
 * Creates, derives and deletes graphic handles. SetupGraphImage turns the creation settings into a
 * TextureFormatRequest and splits the image into tiles that fit the device's texture size. It then
 * allocates one GRAPHORIG holding the tile textures or a software image. BuildGraphDrawPieces then
 * lists, for the handle's rectangle, the visible part of each overlapping tile with its screen and
 * texture coordinates. Sub-graphics share the source's GRAPHORIG and restore data through
 * reference counts and get only their own rectangle and pieces. The last release of a GRAPHORIG
 * frees its textures or software image.
 */
#include "runtime/graphics/graph_handle.h"

#include <cstddef>
#include <cstring>

#include "runtime/core/debug_alloc.h"
#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/draw_area.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_restore.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/graphics_users.h"
#include "runtime/graphics/screen_mode.h"

HANDLEMANAGE GraphHandleManage;

namespace {

// The most sizes one axis can be split into, so a graphic has at most 64*64 tiles.
constexpr int kMaxSplits = 64;
constexpr uint32_t kPaletteTransColor = 0xFFFF;

// Room for the header plus textureCount tile entries, with at least one entry even when no
// textures are used.
size_t OrigSize(int textureCount) {
  return offsetof(GRAPHORIG, textures) + sizeof(GRAPHTEXTURE) * static_cast<size_t>(textureCount > 0 ? textureCount : 1);
}

// The header of a handle record plus the given number of pieces.
int RecordSizeFor(int pieces) {
  return static_cast<int>(offsetof(GRAPHHANDLEDATA, pieces) + sizeof(GRAPHDRAWPIECE) * static_cast<size_t>(pieces));
}

// Counts halvings down to 1x1, each axis stopping at 1. For example, 256x64 passes through 128x32,
// 64x16, 32x8, 16x4, 8x2, 4x1, 2x1 and 1x1, giving 9 levels.
int FullMipChain(int width, int height) {
  int levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}

void ReleaseOrig(GRAPHORIG* orig) {
  // Shared by sub-graphics: the textures or software image are freed only when the last reference
  // goes.
  if (orig == nullptr || --orig->refCount > 0) return;
  if (orig->request.software) {
    ReleaseMemImg(&orig->softImage);
  } else {
    ReleaseGraphOrigTextures(orig);
  }
  MemFree(orig);
}

}  // namespace

// -1 means no movie is attached.
void InitGraphCallback(HANDLEINFO* info) { reinterpret_cast<GRAPHHANDLEDATA*>(info)->movieHandle = -1; }

int DeleteGraphCallback(HANDLEINFO* info) {
  auto* record = reinterpret_cast<GRAPHHANDLEDATA*>(info);
  if (record->movieHandle != -1) RuntimeGraphMovies().close(record->movieHandle);
  record->movieHandle = -1;
  // Deleting the current draw screen sends drawing back to the front buffer, and deleting the
  // blend graphic clears the blend selection.
  if (GetDrawScreen() == info->handle) SetDrawScreen(kDrawScreenFront);
  if (DrawArea.blendGraph == info->handle) SelectBlendGraph(-1, 0, 0, 0);
  // The software view is released before the shared original, which the view was derived from.
  if (record->orig != nullptr && record->orig->request.software) ReleaseMemImg(&record->softView);
  ReleaseOrig(record->orig);
  record->orig = nullptr;
  for (void*& block : record->ownedBlock) {
    if (block != nullptr) MemFree(block);
    block = nullptr;
  }
  ReleaseGraphRestore(record->restore);
  record->restore = nullptr;
  // Tells whoever handed over lostFlag that the graphic is gone.
  if (record->lostFlag != nullptr) *record->lostFlag = 1;
  return 0;
}

GRAPHHANDLEDATA* GetGraphRecord(int handle, int acceptPending) {
  // acceptPending also finds handles whose loading has not finished.
  HANDLEINFO* info =
      acceptPending ? GetHandleInfoLoading(&GraphHandleManage, handle) : GetHandleInfo(&GraphHandleManage, handle);
  return reinterpret_cast<GRAPHHANDLEDATA*>(info);
}

int CheckGraphHandleReady(int handle) { return GetGraphRecord(handle, 0) != nullptr ? 1 : 0; }

// -1 for an invalid handle, 1 while loads are outstanding, 0 when done.
int IsGraphLoading(int handle) {
  HANDLEINFO* info = GetHandleInfoLoading(&GraphHandleManage, handle);
  if (info == nullptr) return -1;
  return GetHandleLoadCount(info) > 0 ? 1 : 0;
}

int IncGraphLoadCount(int handle, int taskIndex) { return IncHandleLoadCount(&GraphHandleManage, handle, taskIndex); }
int DecGraphLoadCount(int handle) { return DecHandleLoadCount(&GraphHandleManage, handle); }

// Fills sizes with the texture sizes that cover n and returns their count. Sizes beyond maxCount
// are dropped. For example, with maxSize 1024 and n 1500: 1024 is taken, leaving 476. t halves to
// 256, 256 is taken, leaving 220. Since 220 is more than 3/4 of 256, that last 256 becomes 512,
// giving 1024 and 512.
int SplitTextureSize(int n, int maxSize, int drawable, DWORD textureCaps, int* sizes, int maxCount) {
  int count = 0;
  auto append = [&](int size) {
    if (count < maxCount) sizes[count++] = size;
  };
  const bool exactAllowed =
      !(textureCaps & D3DPTEXTURECAPS_POW2) || (textureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
  // A drawable graphic may use its exact size when the device does not require powers of two, or
  // allows others conditionally, and n fits.
  if (drawable && exactAllowed && n <= maxSize) {
    append(n);
    return count;
  }
  if (n <= kMinTextureSize) {
    append(kMinTextureSize);
    return count;
  }
  int t = maxSize;
  while (t > kMinTextureSize && t > n) t /= 2;
  if (2 * t <= maxSize) {
    // If n is below the maximum texture size, one texture suffices. For example, with maxSize 4096
    // and n 300, t is 256 and the size is 512.
    append(t >= n ? t : 2 * t);
    return count;
  }
  for (;;) {
    append(t);
    n -= t;
    if (n <= 0) break;
    if (n > 3 * t / 4 && t < maxSize) {
      sizes[count - 1] = 2 * t;
      break;
    }
    while (n < t && t > kMinTextureSize) t /= 2;
  }
  // Two equal trailing sizes become one twice as large when that still fits under maxSize.
  if (count >= 2 && sizes[count - 1] == sizes[count - 2] && 2 * sizes[count - 1] <= maxSize) {
    sizes[count - 2] *= 2;
    --count;
  }
  return count;
}

void BuildTextureFormatRequest(TextureFormatRequest* r, const CREATEGRAPHPARAMS* s, int alphaFlag, int paletteFlag,
                               int blockFormat, int mipCount) {
  std::memset(r, 0, sizeof(*r));
  const bool hardware = IsHardwareMode() != 0;
  const bool drawable = s->drawable == 1;
  // Blend images are never drawable. The alpha channel comes from the blend flag, then
  // drawableAlpha for drawable graphics, then alphaFlag.
  const bool blend = s->blendImage != 0 && !drawable;
  r->hardware = hardware ? 1 : 0;
  r->alphaChannel = static_cast<uint8_t>(blend ? 1 : (drawable ? s->drawableAlpha : alphaFlag) ? 1 : 0);
  // In software mode every graphic but a blend image counts as drawable.
  r->drawable = hardware ? (drawable && !blend ? 1 : 0) : (blend ? 0 : 1);
  r->software = hardware ? 0 : 1;
  r->managed = static_cast<uint8_t>(hardware && !drawable ? (s->managedTexture ? 1 : 0) : 0);
  r->blockFormat = static_cast<uint8_t>(hardware ? blockFormat : 0);
  if (hardware) {
    int levels;
    if (drawable) {
      levels = 1;
    } else if (mipCount != -1) {
      levels = mipCount;
    } else {
      // A mipLevels setting of -1 asks for the full chain, which is marked 0xFF and resolved later
      // by SetupGraphImage. 0 means one level, and any other value keeps its low byte.
      levels = s->mipLevels == -1 ? -1 : (s->mipLevels == 0 ? 1 : (s->mipLevels & 0xFF));
    }
    r->mipLevels = static_cast<uint8_t>(levels == -1 ? 0xFF : levels);
  }
  r->alphaTest =
      static_cast<uint8_t>(hardware && !drawable && !r->alphaChannel && !blend && s->alphaTestFormat ? 1 : 0);
  r->floatChannels = static_cast<uint8_t>(drawable ? s->floatChannels : 0);
  int bits = s->colorBits;
  // Software mode ignores colorBits and uses the screen depth. Hardware alpha images with
  // colorBits 0 get 32 bits, and blend images always get 32.
  if (!hardware || bits == 0) bits = alphaFlag == 1 && hardware ? 32 : GetScreenColorBitDepth();
  if (blend) bits = 32;
  r->colorBits = static_cast<uint8_t>(bits);
  r->channelCount = static_cast<uint8_t>(drawable ? s->channelCount : 0);
  r->channelBits = static_cast<uint8_t>(drawable ? s->channelBits : 0);
  r->blendImage = static_cast<uint8_t>(blend ? 1 : 0);
  r->palette = static_cast<uint8_t>(hardware ? 0 : paletteFlag);
  r->multiSampleType = static_cast<uint8_t>(drawable ? s->multiSampleType : 0);
  r->multiSampleQuality = static_cast<uint8_t>(drawable ? s->multiSampleQuality : 0);
}

int GetTextureFormatIndex(const TextureFormatRequest* r) {
  // Block formats 1..5 map in order to kTexFormatDxt1 onward.
  if (r->blockFormat >= 1 && r->blockFormat <= 5) return kTexFormatDxt1 + r->blockFormat - 1;
  // The channel bits fall back to colorBits, and the thresholds below pick between each pair of
  // indices. For example, a two-channel integer request with no channelBits and colorBits 32 gives
  // 22.
  const int channelBits = r->channelBits != 0 ? r->channelBits : r->colorBits;
  if (r->channelCount == 1) {
    if (r->floatChannels) return channelBits < 32 ? 19 : 20;
    return channelBits < 16 ? 17 : 18;
  }
  if (r->channelCount == 2) {
    if (!r->floatChannels) return (r->channelBits != 0 ? r->channelBits < 16 : r->colorBits < 32) ? 21 : 22;
    return (r->channelBits != 0 ? r->channelBits < 32 : r->colorBits < 64) ? 23 : 24;
  }
  if (r->floatChannels) return (r->channelBits != 0 ? r->channelBits < 32 : r->colorBits < 128) ? 15 : 16;
  if (r->channelBits >= 9) return 14;
  const int b = r->colorBits == 16 ? 0 : 1;
  // A drawable graphic with an alpha channel or alpha test always gets the 32-bit alpha format,
  // whatever its colour depth.
  if (r->drawable) {
    if (r->alphaChannel) return kTexFormatDrawableAlpha32;
    return r->alphaTest ? kTexFormatDrawableAlpha32 : kTexFormatDrawable16 + b;
  }
  if (r->alphaChannel) return kTexFormatAlpha16 + b;
  if (!r->alphaTest) return kTexFormat16 + b;
  return kTexFormatAlphaTest16 + b;
}

int SetupGraphImage(const CREATEGRAPHPARAMS* settings, int handle, int width, int height, int alphaFlag,
                    int paletteFlag, int blockFormat, int mipCount, int acceptPending, int onWorker) {
  GRAPHHANDLEDATA* record = GetGraphRecord(handle, acceptPending);
  if (record == nullptr) return -1;
  TextureFormatRequest request;
  BuildTextureFormatRequest(&request, settings, alphaFlag, paletteFlag, blockFormat, mipCount);
  // Resolves the full-chain marker from the size. For example, 256x64 gives 9 levels.
  if (request.mipLevels == 0xFF) request.mipLevels = static_cast<uint8_t>(FullMipChain(width, height));
  const bool hardware = request.hardware != 0;

  int widths[kMaxSplits];
  int heights[kMaxSplits];
  int columns = 0;
  int rows = 0;
  int textureCount = 0;
  struct Tile {
    int x, y, w, h;
  };
  // Room for every tile the two splits can produce.
  Tile tiles[kMaxSplits * kMaxSplits];
  if (hardware) {
    // A maxTextureSize in the settings overrides the device's limit.
    const int maxSize = settings->maxTextureSize != 0 ? settings->maxTextureSize : DeviceCaps.maxTextureSize;
    const int drawable = request.drawable;
    columns = SplitTextureSize(width, maxSize, drawable, DeviceCaps.textureCaps, widths, kMaxSplits);
    rows = SplitTextureSize(height, maxSize, drawable, DeviceCaps.textureCaps, heights, kMaxSplits);
    // Tiles are laid out row by row, with each x and y the sum of the sizes before it.
    int y = 0;
    for (int r = 0; r < rows; ++r) {
      int x = 0;
      for (int c = 0; c < columns; ++c) {
        tiles[textureCount++] = Tile{x, y, widths[c], heights[r]};
        x += widths[c];
      }
      y += heights[r];
    }
    // On square-only devices each non-square tile is cut into squares of its shorter side along
    // its longer side. The first square replaces the tile in place and the rest are appended. For
    // example, a 512x256 tile at 0,0 becomes 0,0 and 256,0, each 256x256.
    if (DeviceCaps.textureCaps & D3DPTEXTURECAPS_SQUAREONLY) {
      const int base = textureCount;
      for (int i = 0; i < base; ++i) {
        Tile& tile = tiles[i];
        if (tile.w == tile.h) continue;
        const int side = tile.w < tile.h ? tile.w : tile.h;
        const int k = (tile.w < tile.h ? tile.h : tile.w) / side;
        const bool wide = tile.w > tile.h;
        for (int j = 1; j < k && textureCount < kMaxSplits * kMaxSplits; ++j) {
          tiles[textureCount++] = Tile{wide ? tile.x + side * j : tile.x, wide ? tile.y : tile.y + side * j, side, side};
        }
        tile.w = tile.h = side;
      }
    }
  }
  auto* orig = static_cast<GRAPHORIG*>(MemCalloc(hardware ? OrigSize(textureCount) : OrigSize(0)));
  if (orig == nullptr) {
    ErrorLogAdd(SJIS("グラフィックのオリジナル画像データ保存用メモリの確保に失敗しました"));
    // This path deletes the handle under the same rule as fail below.
    if (!onWorker) DeleteHandle(&GraphHandleManage, handle);
    return -1;
  }
  orig->request = request;
  orig->transColor = settings->transColor;
  orig->width = width;
  orig->height = height;
  orig->refCount = 1;
  record->orig = orig;
  record->imageX = record->imageY = 0;
  record->width = width;
  record->height = height;
  // A worker's handle is still loading and a deletion would wait for the
  // worker itself: its task deletes the handle once the count is lowered.
  auto fail = [&]() {
    if (!onWorker) DeleteHandle(&GraphHandleManage, handle);
    return -1;
  };
  if (hardware) {
    orig->formatIndex = GetTextureFormatIndex(&request);
    // Block-compressed formats get one mip level.
    orig->mipLevels = orig->formatIndex >= kTexFormatDxt1 && orig->formatIndex <= kTexFormatDxt5 ? 1 : request.mipLevels;
    orig->textureCount = textureCount;
    for (int i = 0; i < textureCount; ++i) {
      GRAPHTEXTURE& t = orig->textures[i];
      t.x = tiles[i].x;
      t.y = tiles[i].y;
      t.textureWidth = tiles[i].w;
      t.textureHeight = tiles[i].h;
      // The used size stops at the image edge. For example, width 1500 split into 1024 and 512
      // leaves the second tile at x 1024 using 476 of its 512.
      t.usedWidth = t.textureWidth < width - t.x ? t.textureWidth : width - t.x;
      t.usedHeight = t.textureHeight < height - t.y ? t.textureHeight : height - t.y;
    }
    // Depth buffers are given only to drawable graphics.
    orig->depthBufferFlag = request.drawable && settings->depthBuffer ? 1 : 0;
    if (CreateGraphTextures(orig, onWorker) != 0) return fail();
  } else if (request.blendImage) {
    orig->formatIndex = -1;
    if (CreateMemImg(&orig->softImage, width, height, -1, 0, 2, 0, 0, 0, nullptr) != 0) {
      ErrorLogAdd(SJIS("ブレンド画像用メモリイメージの作成に失敗しました"));
      return fail();
    }
  } else {
    const bool bits32 = request.colorBits == 32;
    const int alpha = request.alphaChannel;
    orig->formatIndex = (bits32 ? kSoftFormat32 : kSoftFormat16) + alpha;
    const int format = bits32 ? 1 : 0;
    // Palette images use kPaletteTransColor. Others convert the 0xRRGGBB transparent colour into
    // the image format's colour value.
    const uint32_t trans = paletteFlag ? kPaletteTransColor
                                       : GetColorValue(GetMemImgColorData(format, alpha, 0),
                                                       (settings->transColor >> 16) & 0xFF,
                                                       (settings->transColor >> 8) & 0xFF, settings->transColor & 0xFF,
                                                       255);
    if (CreateMemImg(&orig->softImage, width, height, -1, trans, format, paletteFlag, alpha, 0, nullptr) != 0) {
      ErrorLogAdd(SJIS("メモリイメージの作成に失敗しました"));
      return fail();
    }
  }
  // Pieces are built last, once the original exists. A failure deletes the handle like the other
  // failures.
  if (BuildGraphDrawPieces(handle, acceptPending) != 0) return fail();
  return 0;
}

int BuildGraphDrawPieces(int handle, int acceptPending) {
  GRAPHHANDLEDATA* record = GetGraphRecord(handle, acceptPending);
  if (record == nullptr) return -1;
  GRAPHORIG* orig = record->orig;
  if (orig->request.software) {
    // A software graphic's view is derived again from the shared image at the handle's rectangle,
    // after any old view is released.
    if (CheckValidMemImg(&record->softView)) ReleaseMemImg(&record->softView);
    DeriveMemImg(&record->softView, &orig->softImage, record->imageX, record->imageY, record->width, record->height);
    return 0;
  }
  const int gx = record->imageX;
  const int gy = record->imageY;
  const int gw = record->width;
  const int gh = record->height;
  auto overlaps = [&](const GRAPHTEXTURE& t) {
    // Overlap is tested against the used size, so a tile's unused area never yields a piece.
    return t.x < gx + gw && t.x + t.usedWidth > gx && t.y < gy + gh && t.y + t.usedHeight > gy;
  };
  int count = 0;
  for (int i = 0; i < orig->textureCount; ++i) count += overlaps(orig->textures[i]) ? 1 : 0;
  if (count == 0) {
    ErrorLogAdd(SJIS("テクスチャ描画情報の作成に失敗しました"));
    return -1;
  }
  // Records hold kGraphInlinePieces pieces in place. A larger count grows the record, which is
  // then looked up again rather than reusing the old pointer.
  if (count > kGraphInlinePieces && record->info.allocSize < RecordSizeFor(count)) {
    if (ResizeHandleData(&GraphHandleManage, handle, RecordSizeFor(count)) < 0) {
      ErrorLogAdd(SJIS("画像描画情報格納用メモリの確保に失敗しました"));
      return -1;
    }
    record = GetGraphRecord(handle, 1);
  }
  record->pieceCount = count;
  int n = 0;
  for (int i = 0; i < orig->textureCount; ++i) {
    GRAPHTEXTURE& t = orig->textures[i];
    if (!overlaps(t)) continue;
    GRAPHDRAWPIECE& p = record->pieces[n++];
    std::memset(&p, 0, sizeof(p));
    p.texture = &t;
    // Destination coordinates are relative to the handle's corner, and source coordinates to the
    // tile's. For example, a handle at x 1000, width 100, over tiles at 0 (used 1024) and 1024
    // (used 476) gives srcX 1000, width 24, then destX 24, srcX 0, width 76.
    if (t.x < gx) {
      p.destX = 0;
      p.srcX = gx - t.x;
    } else {
      p.destX = t.x - gx;
      p.srcX = 0;
    }
    if (t.y < gy) {
      p.destY = 0;
      p.srcY = gy - t.y;
    } else {
      p.destY = t.y - gy;
      p.srcY = 0;
    }
    const int right = (t.x + t.usedWidth < gx + gw ? t.x + t.usedWidth : gx + gw) - gx;
    const int bottom = (t.y + t.usedHeight < gy + gh ? t.y + t.usedHeight : gy + gh) - gy;
    p.width = right - p.destX;
    p.height = bottom - p.destY;
    const float x0 = static_cast<float>(p.destX);
    const float x1 = static_cast<float>(p.destX + p.width);
    const float y0 = static_cast<float>(p.destY);
    const float y1 = static_cast<float>(p.destY + p.height);
    // Texture coordinates divide by the full texture size, not the used size. For example, srcX
    // 1000 in a 1024 texture gives u 0.977.
    const float u0 = static_cast<float>(p.srcX) / t.textureWidth;
    const float u1 = static_cast<float>(p.srcX + p.width) / t.textureWidth;
    const float v0 = static_cast<float>(p.srcY) / t.textureHeight;
    const float v1 = static_cast<float>(p.srcY + p.height) / t.textureHeight;
    // Corner order is top-left, top-right, bottom-left, bottom-right, each as x, y, u, v.
    const float corners[4][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x0, y1, u0, v1}, {x1, y1, u1, v1}};
    std::memcpy(p.corners, corners, sizeof(corners));
  }
  return 0;
}

int DeriveGraphFromGraph(int handle, int x, int y, int width, int height, int source, int acceptPending) {
  GRAPHHANDLEDATA* src = GetGraphRecord(source, acceptPending);
  GRAPHHANDLEDATA* record = GetGraphRecord(handle, acceptPending);
  if (src == nullptr || record == nullptr) return -1;
  // The corner must lie inside the source. The size is clipped to the source's right and bottom
  // edges: x 80 with width 50 in a 100-wide source gives width 20.
  if (x < 0 || x >= src->width || y < 0 || y >= src->height) return -1;
  if (x + width > src->width) width = src->width - x;
  if (y + height > src->height) height = src->height - y;
  record->orig = src->orig;
  ++src->orig->refCount;
  // The handle's own restore reference is dropped before it shares the source's.
  ReleaseGraphRestore(record->restore);
  record->restore = src->restore;
  AddGraphRestoreRef(record->restore);
  // Offsets add to the source's, so a sub-graphic of a sub-graphic still addresses the shared
  // original directly.
  record->restoreX = src->restoreX + x;
  record->restoreY = src->restoreY + y;
  record->imageX = src->imageX + x;
  record->imageY = src->imageY + y;
  record->width = width;
  record->height = height;
  return BuildGraphDrawPieces(handle, acceptPending);
}

int SetupSubGraph(int handle, int x, int y, int width, int height, int source, int acceptPending) {
  // Rejects an empty or negative size, which DeriveGraphFromGraph does not check.
  if (width < 1 || height < 1) return -1;
  return DeriveGraphFromGraph(handle, x, y, width, height, source, acceptPending);
}

int CreateSubGraphASync(int x, int y, int width, int height, int source, int acceptPending) {
  const int handle = NewHandle(&GraphHandleManage, -1);
  if (handle < 0) return -1;
  // A failed setup deletes the new handle, so only a valid handle or -1 is returned.
  if (SetupSubGraph(handle, x, y, width, height, source, acceptPending) != 0) {
    DeleteHandle(&GraphHandleManage, handle);
    return -1;
  }
  return handle;
}

int CreateSubGraph(int x, int y, int width, int height, int source) {
  return CreateSubGraphASync(x, y, width, height, source, 0);
}

// The second argument is not used.
int DeleteGraph(int handle, int) { return DeleteHandle(&GraphHandleManage, handle); }

// The part is drawn through a graphic of its own for the one draw: it shares
// the source's textures, so that the stretch samples only the part.
int DrawRectExtendGraph(float x1, float y1, float x2, float y2, int srcX, int srcY, int width, int height,
                        int handle, int trans) {
  if (width < 1 || height < 1) return -1;
  const int part = CreateSubGraph(srcX, srcY, width, height, handle);
  if (part < 0) return -1;
  const int result = DrawExtendGraphF(x1, y1, x2, y2, part, trans);
  // The temporary part is deleted whatever the draw returned, and the draw's result is passed on.
  DeleteGraph(part);
  return result;
}

int GetGraphSize(int handle, int* width, int* height) {
  int w = 0;
  int h = 0;
  // The back and front buffers report the screen size. Other handles are accepted while still
  // loading.
  if (handle == kDrawScreenBack || handle == kDrawScreenFront) {
    GetScreenState(&w, &h, nullptr);
  } else {
    GRAPHHANDLEDATA* record = GetGraphRecord(handle, 1);
    if (record == nullptr) return -1;
    w = record->width;
    h = record->height;
  }
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return 0;
}

int GetGraphOrigSize(int handle, int* width, int* height) {
  GRAPHHANDLEDATA* record = GetGraphRecord(handle, 0);
  if (record == nullptr) return -1;
  // Texture-backed graphics report the whole shared original. Software ones report the handle's
  // own rectangle.
  const bool textures = !record->orig->request.software;
  if (width != nullptr) *width = textures ? record->orig->width : record->width;
  if (height != nullptr) *height = textures ? record->orig->height : record->height;
  return 0;
}

void ConvertGraphsToSoftware() {
  HANDLEMANAGE& manager = GraphHandleManage;
  if (!manager.initialized || manager.handles == nullptr) return;
  // Walks every used slot. A shared original is converted by the first handle met, and later
  // handles sharing it see the software flag and only rebuild their pieces.
  for (int slot = manager.lowestUsed; slot <= manager.highestUsed; ++slot) {
    auto* record = reinterpret_cast<GRAPHHANDLEDATA*>(manager.handles[slot]);
    if (record == nullptr || record->orig == nullptr) continue;
    GRAPHORIG* orig = record->orig;
    if (!orig->request.software) {
      ReleaseGraphOrigTextures(orig);
      TextureFormatRequest& r = orig->request;
      const bool blend = r.blendImage != 0;
      r.hardware = 0;
      r.software = 1;
      // Mirrors BuildTextureFormatRequest's software rule: everything but blend images is
      // drawable. The palette flag passed to CreateMemImg below is 0.
      r.drawable = blend ? 0 : 1;
      r.managed = 0;
      r.blockFormat = 0;
      r.mipLevels = 0;
      r.alphaTest = 0;
      r.colorBits = static_cast<uint8_t>(GetScreenColorBitDepth());
      const bool bits32 = r.colorBits == 32;
      const int alpha = r.alphaChannel;
      const int format = bits32 ? 1 : 0;
      orig->formatIndex = blend ? -1 : (bits32 ? kSoftFormat32 : kSoftFormat16) + alpha;
      const uint32_t trans =
          GetColorValue(GetMemImgColorData(format, alpha, 0), (orig->transColor >> 16) & 0xFF,
                        (orig->transColor >> 8) & 0xFF, orig->transColor & 0xFF, 255);
      // The image struct is zeroed before CreateMemImg fills it. Failures of CreateMemImg are not
      // checked here.
      std::memset(&orig->softImage, 0, sizeof(orig->softImage));
      if (blend) {
        CreateMemImg(&orig->softImage, orig->width, orig->height, -1, 0, 2, 0, 0, 0, nullptr);
      } else {
        CreateMemImg(&orig->softImage, orig->width, orig->height, -1, trans, format, 0, alpha, 0, nullptr);
      }
    }
    // The view is zeroed and the piece count reset, then BuildGraphDrawPieces derives a new view
    // from the software original.
    std::memset(&record->softView, 0, sizeof(record->softView));
    record->pieceCount = 0;
    BuildGraphDrawPieces(record->info.handle, 1);
  }
}
