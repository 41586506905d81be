/*
 * Keeps the device-dependent surfaces and textures: the back buffer, a depth buffer, a sub back
 * buffer, a table of reusable system-memory textures, the textures behind each picture, and a
 * read-back lock on the screen or a picture. gSurfaces and MemTextureTable hold this state between
 * calls. Functions that take onWorker either run their body through ForwardToMainThread or make
 * their device calls through the _Marshal wrappers. A lock made by CreateBackBufferLockSurfaces
 * stays open until ReleaseBackBufferLockSurface, which ReleaseDeviceSurfaces calls before it drops
 * the other surfaces. D3DLayer.sceneBegun pairs the scene begin and end calls.
 */
#include "runtime/graphics/device_resources.h"

#include <cstring>

#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_forward.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/draw_screen.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/graphics/mask.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/graphics/vertex_batch.h"
#include "runtime/softrender/memimg.h"

// Shared pool of dynamic system-memory textures. An entry is reused when a request has the same
// width, height, levels and slot, and useCount decides which idle entry is evicted when the table
// is full.
MEMTEXTURE MemTextureTable[kMemTextureTableSize];

namespace {

// Each pointer is null while its surface is not held. ReleaseSurface nulls it after the release,
// so releasing twice does nothing more.
struct DeviceSurfaces {
  IDirect3DSurface9* backBuffer;
  IDirect3DSurface9* zBuffer;
  IDirect3DSurface9* subBackBuffer;
  // Either the read-back source surface itself or lockSystemSurface, depending on how the lock was
  // made; ReleaseBackBufferLockSurface unlocks it.
  IDirect3DSurface9* lockedSurface;  // the surface locked for a read-back
  IDirect3DSurface9* lockSystemSurface;  // made when the read went through a copy
};

DeviceSurfaces gSurfaces;

// Smallest power of two not below n; any n of 1 or less gives 1. For example, 640 gives 1024 and
// 480 gives 512.
int NextPowerOfTwo(int n) {
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

void ReleaseSurface(IDirect3DSurface9** surface) {
  if (*surface != nullptr) {
    ComRelease(*surface);
    *surface = nullptr;
  }
}

}  // namespace

// The old reference is dropped first, so calling this again does not keep two back buffer
// references. Returns 0 or -1.
int AcquireBackBufferSurface() {
  ReleaseSurface(&gSurfaces.backBuffer);
  return SUCCEEDED(Direct3DDevice9_GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &gSurfaces.backBuffer)) ? 0 : -1;
}

IDirect3DSurface9* GetBackBufferSurface() { return gSurfaces.backBuffer; }
IDirect3DSurface9* GetSubBackBuffer() { return gSurfaces.subBackBuffer; }
IDirect3DSurface9* GetZBufferSurface() { return gSurfaces.zBuffer; }

// The depth buffer is rounded up to powers of two, so 800x600 becomes 1024x1024.
// ApplyDepthStencilForDrawScreen can then bind it to any target no larger than that. It uses the
// device's multisample setting, is bound at once and cleared to depth 1.0.
int CreateZBuffer() {
  ReleaseSurface(&gSurfaces.zBuffer);
  ErrorLogAdd(SJIS("Ｚバッファを作成します.... "));
  int width = 0;
  int height = 0;
  GetScreenSize(&width, &height);
  if (FAILED(Direct3DDevice9_CreateDepthStencilSurface(
          NextPowerOfTwo(width), NextPowerOfTwo(height), DeviceCaps.depthFormat,
          static_cast<D3DMULTISAMPLE_TYPE>(D3DSettings.multiSampleType), D3DSettings.multiSampleQuality, TRUE,
          &gSurfaces.zBuffer, nullptr))) {
    ErrorLogAdd(SJIS("Ｚバッファの作成に失敗しました\n"));
    return -1;
  }
  Direct3DDevice9_SetDepthStencilSurface(gSurfaces.zBuffer);
  Direct3DDevice9_Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  ErrorLogAdd(SJIS("成功\n"));
  return 0;
}

// The screen-sized off-screen render target, in the screen format with the device's multisample
// setting. When it exists, screen read-backs come from it rather than from the back buffer.
int CreateSubBackBuffer() {
  ReleaseSurface(&gSurfaces.subBackBuffer);
  int width = 0;
  int height = 0;
  GetScreenSize(&width, &height);
  if (FAILED(Direct3DDevice9_CreateRenderTarget(width, height, DeviceCaps.screenFormat,
                                                static_cast<D3DMULTISAMPLE_TYPE>(D3DSettings.multiSampleType),
                                                D3DSettings.multiSampleQuality, FALSE, &gSurfaces.subBackBuffer,
                                                nullptr))) {
    ErrorLogAdd(SJIS("サブバックバッファの作成に失敗しました\n"));
    return -1;
  }
  return 0;
}

// Any read-back lock is closed first. The depth buffer is unbound from the device before its
// reference is dropped, because a bound depth-stencil surface is still referenced by the device.
void ReleaseDeviceSurfaces() {
  ReleaseBackBufferLockSurface();
  if (gSurfaces.zBuffer != nullptr && IsD3DDeviceValid()) Direct3DDevice9_SetDepthStencilSurface(nullptr);
  ReleaseSurface(&gSurfaces.zBuffer);
  ReleaseSurface(&gSurfaces.subBackBuffer);
  ReleaseSurface(&gSurfaces.backBuffer);
  ReleaseMaxBrightnessVolume();
}

// Returns a table index or -1. An idle entry with matching width, height, levels and slot is
// marked in use and returned. If kMemTextureMaxAlike matching entries are all busy, the request is
// refused. Otherwise the first unoccupied entry gets a new dynamic texture in system memory; a
// full table evicts first.
int CreateMemTexture(int width, int height, int levels, int slot, int onWorker) {
  return ForwardToMainThread(onWorker, [=]() -> int {
    int alike = 0;
    for (int i = 0; i < kMemTextureTableSize; ++i) {
      MEMTEXTURE& entry = MemTextureTable[i];
      if (!entry.inTable || entry.width != width || entry.height != height || entry.levels != levels ||
          entry.slot != slot) {
        continue;
      }
      if (!entry.inUse) {
        entry.inUse = 1;
        ++entry.useCount;
        return i;
      }
      ++alike;
    }
    if (alike >= kMemTextureMaxAlike) return -1;
    int free = -1;
    for (int i = 0; i < kMemTextureTableSize && free < 0; ++i) {
      if (!MemTextureTable[i].inTable) free = i;
    }
    if (free < 0) {
      // A full table gives up the least-used idle entry (the later on ties).
      for (int i = 0; i < kMemTextureTableSize; ++i) {
        const MEMTEXTURE& entry = MemTextureTable[i];
        // With `<=`, a later entry wins ties. For idle entries 0, 1 and 2 with use counts 3, 1 and
        // 1, free moves 0 → 1 → 2, so entry 2 is evicted.
        if (!entry.inUse && (free < 0 || entry.useCount <= MemTextureTable[free].useCount)) free = i;
      }
      // Every entry is in use, so nothing can be evicted.
      if (free < 0) return -1;
      if (MemTextureTable[free].texture != nullptr) ComRelease(MemTextureTable[free].texture);
      MemTextureTable[free] = MEMTEXTURE{};
    }
    MEMTEXTURE& entry = MemTextureTable[free];
    // A new entry starts in use, with a use count of 1.
    entry = MEMTEXTURE{1, 1, static_cast<uint16_t>(width), static_cast<uint16_t>(height), static_cast<uint8_t>(levels),
                       static_cast<uint8_t>(slot), 1, nullptr};
    if (FAILED(Direct3DDevice9_CreateTexture(width, height, levels, D3DUSAGE_DYNAMIC, DeviceCaps.slotFormat[slot],
                                             D3DPOOL_SYSTEMMEM, &entry.texture, nullptr))) {
      ErrorLogAdd(SJIS("メモリテクスチャの作成に失敗しました\n"));
      // On failure the entry is cleared, so it reads as unoccupied again.
      entry = MEMTEXTURE{};
      return -1;
    }
    return free;
  });
}

// Only marks the entry idle; the texture stays in the table for a later CreateMemTexture with the
// same shape. An out-of-range or empty index is ignored, and the result is always 0.
int ReleaseMemTexture(int index, int onWorker) {
  return ForwardToMainThread(onWorker, [=]() -> int {
    if (index >= 0 && index < kMemTextureTableSize && MemTextureTable[index].inTable &&
        MemTextureTable[index].texture != nullptr) {
      MemTextureTable[index].inUse = 0;
    }
    return 0;
  });
}

// Runs without forwarding to the main thread. It releases every texture and clears every entry,
// including entries still marked in use.
int ReleaseAllMemTextures() {
  for (MEMTEXTURE& entry : MemTextureTable) {
    if (entry.texture != nullptr) ComRelease(entry.texture);
    entry = MEMTEXTURE{};
  }
  return 0;
}

// Builds the device objects for each texture of a picture. A drawable picture that asks for
// multisampling gets a multisample render target, using the sample type
// CheckMultiSampleType_Marshal settles on. Drawing goes there, and ResolveMultiSampleSurface
// copies it into the texture. Objects made before a failure stay in orig.
int CreateGraphTextures(GRAPHORIG* orig, int onWorker) {
  const D3DFORMAT format = DeviceCaps.slotFormat[orig->formatIndex];
  if (format == D3DFMT_UNKNOWN) {
    ErrorLogAdd(SJIS("指定のフォーマットで作成できるテクスチャフォーマットがありませんでした\n"));
    return -1;
  }
  // Ex devices have no managed pool.
  const bool managed = orig->request.managed && !orig->request.drawable && !IsD3D9ExObjectValid();
  const bool drawable = orig->request.drawable != 0;
  for (int i = 0; i < orig->textureCount; ++i) {
    GRAPHTEXTURE& t = orig->textures[i];
    if (drawable && orig->request.multiSampleType != 0) {
      auto samples = static_cast<D3DMULTISAMPLE_TYPE>(orig->request.multiSampleType);
      DWORD quality = orig->request.multiSampleQuality;
      CheckMultiSampleType_Marshal(format, &samples, &quality, onWorker);
      if (samples != D3DMULTISAMPLE_NONE &&
          FAILED(Direct3DDevice9_CreateRenderTarget_Marshal(t.textureWidth, t.textureHeight, format, samples, quality,
                                                            FALSE, &t.multiSampleSurface, nullptr, onWorker))) {
        ErrorLogAdd(SJIS("書き込み専用サーフェスの作成に失敗しました\n"));
        return -1;
      }
    }
    // The sample type actually used: 0 when no multisample surface was made, for example after the
    // check lowered it to none.
    const int textureSamples = t.multiSampleSurface != nullptr ? orig->request.multiSampleType : 0;
    // A picture gets its own depth surface only when its sample type differs from the device's.
    // Otherwise the shared Z buffer matches, and any old own depth surface is released.
    if (drawable && orig->depthBufferFlag && textureSamples != D3DSettings.multiSampleType) {
      if (FAILED(Direct3DDevice9_CreateDepthStencilSurface_Marshal(
              t.textureWidth, t.textureHeight, D3DFMT_D16, static_cast<D3DMULTISAMPLE_TYPE>(textureSamples),
              orig->request.multiSampleQuality, TRUE, &t.depthSurface, nullptr, onWorker))) {
        ErrorLogAdd(SJIS("書き込み専用マルチサンプル深度サーフェスの作成に失敗しました\n"));
        return -1;
      }
    } else if (t.depthSurface != nullptr) {
      ReleaseDirect3DObject(t.depthSurface, onWorker);
      t.depthSurface = nullptr;
    }
    if (FAILED(Direct3DDevice9_CreateTexture_Marshal(t.textureWidth, t.textureHeight, orig->mipLevels,
                                                     drawable ? D3DUSAGE_RENDERTARGET : 0, format,
                                                     managed ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT, &t.texture, nullptr,
                                                     onWorker))) {
      ErrorLogAdd(SJIS("テクスチャの作成に失敗しました\n"));
      return -1;
    }
    if (FAILED(Direct3DTexture9_GetSurfaceLevel_Marshal(t.texture, 0, &t.surface, onWorker))) {
      ErrorLogAdd(SJIS("テクスチャのサーフェスアドレスの取得に失敗しました\n"));
      return -1;
    }
  }
  return 0;
}

// The level-0 surface is released before its texture, along with the multisample and depth
// surfaces. Each pointer is nulled, so a second call releases nothing.
int ReleaseGraphOrigTextures(GRAPHORIG* orig) {
  for (int i = 0; i < orig->textureCount; ++i) {
    GRAPHTEXTURE& t = orig->textures[i];
    IUnknown** objects[4] = {reinterpret_cast<IUnknown**>(&t.surface), reinterpret_cast<IUnknown**>(&t.multiSampleSurface),
                             reinterpret_cast<IUnknown**>(&t.depthSurface), reinterpret_cast<IUnknown**>(&t.texture)};
    for (IUnknown** object : objects) {
      if (*object != nullptr) {
        ComRelease(*object);
        *object = nullptr;
      }
    }
  }
  return 0;
}

// Flushes the pending vertices and ends the scene, so the read sees finished drawing. A graph of
// -1 means the current draw screen, and a negative handle means the screen. The rect must be
// non-empty and lie inside the target. On success, out describes pixels that stay valid until
// ReleaseBackBufferLockSurface.
int CreateBackBufferLockSurfaces(const RECT* rect, BASEIMAGE* out, int graph, int readOnly, int pieceIndex) {
  RenderVertexBuffer(0);
  EndSceneIfBegun();
  GRAPHHANDLEDATA* record = nullptr;
  int width = 0;
  int height = 0;
  if (graph == -1) {
    graph = GetDrawScreen();
  }
  if (graph >= 0) {
    record = GetGraphRecord(graph, 0);
    if (record == nullptr) return -1;
    width = record->width;
    height = record->height;
  } else {
    GetScreenSize(&width, &height);
  }
  if (rect->left < 0 || rect->left >= rect->right || rect->right > width || rect->top < 0 ||
      rect->top >= rect->bottom || rect->bottom > height) {
    return -1;
  }
  const int rectWidth = rect->right - rect->left;
  const int rectHeight = rect->bottom - rect->top;
  std::memset(out, 0, sizeof(*out));
  // In software mode, out points straight into the memory image at the rect's corner, and no lock
  // is held.
  if (!IsHardwareMode()) {
    const MEMIMG* image = record != nullptr ? &record->softView : GetSoftScreenImage();
    out->ColorData = *image->Base->ColorData;
    out->Width = rectWidth;
    out->Height = rectHeight;
    out->Pitch = image->Base->Pitch;
    out->Pixels = image->Pixels + static_cast<int64_t>(rect->top) * image->Base->Pitch +
                  static_cast<int64_t>(rect->left) * image->Base->ColorData->PixelByte;
    return 0;
  }
  IDirect3DSurface9* surface = nullptr;
  RECT source = *rect;
  D3DFORMAT format = DeviceCaps.screenFormat;
  if (record != nullptr) {
    // A piece index out of range falls back to piece 0.
    if (pieceIndex < 0 || pieceIndex >= record->pieceCount) pieceIndex = 0;
    GRAPHTEXTURE* t = record->pieces[pieceIndex].texture;
    // When a multisample surface exists, the drawing is in it.
    surface = t->multiSampleSurface != nullptr ? t->multiSampleSurface : t->surface;
    format = DeviceCaps.slotFormat[record->orig->formatIndex];
    // Moves the rect from picture coordinates to the piece texture's coordinates. With imageX 300,
    // texture x 256 and rect left 10, source.left becomes 54.
    source.left += record->imageX - t->x;
    source.right += record->imageX - t->x;
    source.top += record->imageY - t->y;
    source.bottom += record->imageY - t->y;
  } else {
    surface = gSurfaces.subBackBuffer != nullptr ? gSurfaces.subBackBuffer : gSurfaces.backBuffer;
  }
  const COLORDATA* colorData = GetD3DFormatColorData(format);
  // A format without colour data cannot be described in out.
  if (surface == nullptr || colorData == nullptr) return -1;
  // The copy through a render target takes a video-memory surface as its
  // source; a surface in another pool (a managed picture's) is locked
  // whichever way was chosen for the back buffer.
  D3DSURFACE_DESC desc = {};
  const bool copyable = SUCCEEDED(Direct3DSurface9_GetDesc(surface, &desc)) && desc.Pool == D3DPOOL_DEFAULT;
  D3DLOCKED_RECT locked = {};
  // Locks the surface directly when the device caps allow it, or when the surface cannot be
  // copied. Otherwise it falls through to the copy path.
  if ((DeviceCaps.directBackBufferLock || !copyable) &&
      SUCCEEDED(Direct3DSurface9_LockRect(surface, &locked, &source, readOnly ? D3DLOCK_READONLY : 0))) {
    gSurfaces.lockedSurface = surface;
  } else if (!copyable) {
    return -1;
  } else {
    // Copy path: StretchRect copies the rect into a video-memory render target of the rect's size,
    // then GetRenderTargetData moves it to a system-memory surface, which is locked whole.
    IDirect3DSurface9* renderTarget = nullptr;
    if (FAILED(Direct3DDevice9_CreateRenderTarget(rectWidth, rectHeight, format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                  &renderTarget, nullptr))) {
      ErrorLogAdd(SJIS("バックバッファロック用描画可能サーフェスの作成に失敗しました\n"));
      return -1;
    }
    if (FAILED(Direct3DDevice9_CreateOffscreenPlainSurface(rectWidth, rectHeight, format, D3DPOOL_SYSTEMMEM,
                                                           &gSurfaces.lockSystemSurface, nullptr))) {
      ErrorLogAdd(SJIS("バックバッファロック用システムメモリサーフェスの作成に失敗しました\n"));
      ComRelease(renderTarget);
      return -1;
    }
    // A copy that failed reads as failed, not as the render target's blank.
    const bool copied =
        SUCCEEDED(Direct3DDevice9_StretchRect(surface, &source, renderTarget, nullptr, D3DTEXF_NONE)) &&
        SUCCEEDED(Direct3DDevice9_GetRenderTargetData(renderTarget, gSurfaces.lockSystemSurface));
    ComRelease(renderTarget);
    if (!copied || FAILED(Direct3DSurface9_LockRect(gSurfaces.lockSystemSurface, &locked, nullptr, 0))) {
      ReleaseSurface(&gSurfaces.lockSystemSurface);
      return -1;
    }
    gSurfaces.lockedSurface = gSurfaces.lockSystemSurface;
  }
  out->ColorData = *colorData;
  out->Width = rectWidth;
  out->Height = rectHeight;
  out->Pitch = locked.Pitch;
  out->Pixels = locked.pBits;
  return 0;
}

// Unlocks whichever surface was locked and releases the system-memory copy. With no lock open it
// only checks the null pointers. Always returns 0.
int ReleaseBackBufferLockSurface() {
  if (gSurfaces.lockedSurface != nullptr) {
    Direct3DSurface9_UnlockRect(gSurfaces.lockedSurface);
    gSurfaces.lockedSurface = nullptr;
  }
  ReleaseSurface(&gSurfaces.lockSystemSurface);
  return 0;
}

// Binds the depth buffer for the current draw screen. Mask drawing always uses the shared Z
// buffer. Next comes a hardware picture's own depth surface. After that, the shared Z buffer is
// used if it covers the target's size; otherwise no depth buffer is bound.
int ApplyDepthStencilForDrawScreen() {
  if (!IsD3DDeviceValid()) return 0;
  IDirect3DSurface9* depth = nullptr;
  const int screen = GetDrawScreen();
  GRAPHHANDLEDATA* record = screen >= 0 ? GetGraphRecord(screen, 0) : nullptr;
  if (IsMaskDrawActive()) {
    depth = gSurfaces.zBuffer;
  } else if (record != nullptr && !record->orig->request.software && record->orig->textureCount > 0 &&
             record->orig->textures[0].depthSurface != nullptr) {
    depth = record->orig->textures[0].depthSurface;
  } else if (gSurfaces.zBuffer != nullptr) {
    D3DSURFACE_DESC desc = {};
    Direct3DSurface9_GetDesc(gSurfaces.zBuffer, &desc);
    int width = 0;
    int height = 0;
    if (record != nullptr) {
      width = record->orig->textureCount > 0 ? record->orig->textures[0].textureWidth : record->width;
      height = record->orig->textureCount > 0 ? record->orig->textures[0].textureHeight : record->height;
    } else {
      GetScreenSize(&width, &height);
    }
    // The size compared for a picture is its first texture's size. A 1024x1024 Z buffer and a
    // 2048x512 texture leave no depth buffer bound.
    if (width <= static_cast<int>(desc.Width) && height <= static_cast<int>(desc.Height)) depth = gSurfaces.zBuffer;
  }
  Direct3DDevice9_SetDepthStencilSurface(depth);
  return 0;
}

// Copies the multisample drawing into the texture's level-0 surface, so the texture holds it. Does
// nothing if either surface or the device is missing.
int ResolveMultiSampleSurface(GRAPHTEXTURE* texture) {
  if (!IsD3DDeviceValid() || texture->multiSampleSurface == nullptr || texture->surface == nullptr) return 0;
  Direct3DDevice9_StretchRect(texture->multiSampleSurface, nullptr, texture->surface, nullptr, D3DTEXF_NONE);
  return 0;
}

// The flag keeps BeginScene from being called twice in a row.
void BeginSceneIfNeeded() {
  if (D3DLayer.sceneBegun || !IsD3DDeviceValid()) return;
  Direct3DDevice9_BeginScene();
  D3DLayer.sceneBegun = 1;
}

void EndSceneIfBegun() {
  if (!D3DLayer.sceneBegun) return;
  // The flag is cleared even when the device is gone, so the next BeginSceneIfNeeded is not
  // blocked.
  if (IsD3DDeviceValid()) Direct3DDevice9_EndScene();
  D3DLayer.sceneBegun = 0;
}

// Each channel is clamped to 0..255, so 300 becomes 255 and -5 becomes 0. For a hardware picture,
// the colour is packed as ARGB: alpha 128 with pure red gives 0x80FF0000. It then fills each
// piece's area on its texture surface; a non-drawable picture returns 0 unfilled.
int FillGraph(int graph, int red, int green, int blue, int alpha, int onWorker) {
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, onWorker);
  if (record == nullptr) return -1;
  auto clamp = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
  red = clamp(red);
  green = clamp(green);
  blue = clamp(blue);
  alpha = clamp(alpha);
  if (!record->orig->request.software) {
    if (!IsD3DDeviceValid()) return -1;
    if (!record->orig->request.drawable) return 0;
    const D3DCOLOR color = (static_cast<DWORD>(alpha) << 24) | (red << 16) | (green << 8) | blue;
    for (int i = 0; i < record->pieceCount; ++i) {
      const GRAPHDRAWPIECE& piece = record->pieces[i];
      RECT area = {piece.srcX, piece.srcY, piece.srcX + piece.width, piece.srcY + piece.height};
      Direct3DDevice9_ColorFill_Marshal(piece.texture->surface, &area, color, onWorker);
    }
    return 0;
  }
  // Software pictures fill the whole memory view with the colour from GetColor.
  const RECT whole = {0, 0, record->softView.Width, record->softView.Height};
  // The software shapes are not carried yet: the fill writes the colour
  // value as it stands, without the blend mode.
  FillMemImgRect(&record->softView, &whole, GetColor(red, green, blue));
  return 0;
}
