/*
 * Moves pixels from base images or bitmaps into graphics. Each entry point records where the
 * graphic lies in its source picture, picks a source rectangle and calls BltBaseImageToGraphCore.
 * That function builds a TransferSource, decodes block-compressed images unless the texture keeps
 * blocks, and hands the source to TransferHardware (per texture piece) or TransferSoftware (the
 * software image). TransferHardware clips the rectangle to each piece and writes it through a
 * system-memory staging texture for drawable graphics, or through TransferImageToTexture, which
 * also rebuilds the lower mip levels. The sheet functions run as FindSheetPlace, LockSheetPlace,
 * then ConvertSheetRows once per band, then FinishSheetEdges and UnlockSheetPlace, all under a
 * single texture lock.
 */
#include "runtime/graphics/graph_transfer.h"

#include <cstring>

#include "platform/kernel/threads.h"
#include "runtime/core/log.h"
#include "runtime/core/message_pump.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_forward.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graph_restore.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/graphics/vertex_batch.h"

namespace {

// The source of one transfer: base images, owned copies when decompressed.
struct TransferSource {
  // Copied by value, so the pixel pointer may still point into caller memory; only the own flags
  // say whether this struct must free it.
  BASEIMAGE rgb;
  BASEIMAGE alpha;
  // The alpha member is read only when this is true; otherwise it stays zeroed.
  bool hasAlpha;
  // Set when the pixels were allocated here, by a bitmap conversion that made a new buffer or by
  // Decompress, and never for borrowed pixels.
  bool ownRgb;
  bool ownAlpha;
};

// Frees only owned buffers, so it may be called on a zero-initialised source or one whose images
// are all borrowed.
void ReleaseSource(TransferSource* source) {
  if (source->ownRgb) ReleaseBaseImage(&source->rgb);
  if (source->ownAlpha) ReleaseBaseImage(&source->alpha);
}

// Every format value from kColorFormatDxt1 upward counts as block-compressed, because the test is
// a plain >= comparison.
bool IsBlockImage(const BASEIMAGE& image) { return image.ColorData.Format >= kColorFormatDxt1; }

// A decoded copy of a block-compressed image.
int Decompress(BASEIMAGE* image, bool* owned) {
  // The copy starts as the whole struct, so the new image gets the same size and colour data
  // before its own pixels are allocated.
  BASEIMAGE copy = *image;
  const int64_t bytes = GetBaseImageDataSize(image);
  // A zero or negative data size fails before anything is allocated.
  if (bytes <= 0) return -1;
  if (CreateBaseImageWithColorData(image->Width, image->Height, &image->ColorData, &copy) != 0) return -1;
  std::memcpy(copy.Pixels, image->Pixels, static_cast<size_t>(bytes));
  // Decodes the copied blocks in place. On failure the copy is freed and *image and *owned stay as
  // they were, so the caller's ownership still holds.
  if (ConvertNormalFormatBaseImage(&copy) < 0) {
    ReleaseBaseImage(&copy);
    return -1;
  }
  *image = copy;
  *owned = true;
  return 0;
}

// Writes srcRect of the source at (destX, destY) in dest and returns the converter's result.
int Convert(void* dest, int destPitch, const COLORDATA* destFormat, const TransferSource& source, int destX, int destY,
            const RECT& srcRect, uint32_t transColor, int transToAlpha) {
  // The transparent colour becomes alpha only when asked for, when the destination has alpha bits
  // and when there is no separate alpha image, which takes precedence.
  const bool toAlpha = transToAlpha && destFormat->AlphaWidth > 0 && !source.hasAlpha;
  return ConvertPixelFormatBlt(dest, destPitch, destFormat, source.rgb.Pixels, source.rgb.Pitch, &source.rgb.ColorData,
                               source.hasAlpha ? source.alpha.Pixels : nullptr, source.hasAlpha ? source.alpha.Pitch : 0,
                               source.hasAlpha ? &source.alpha.ColorData : nullptr, destX, destY, &srcRect, 0,
                               toAlpha ? 1 : 0, transColor, kDitherNone, 0, 0, 0, 0);
}

// Copies the last converted column (row) one further where the texture is
// larger than the used area, so that bilinear sampling at the edge reads
// defined texels.
void DuplicateEdges(uint8_t* bits, int pitch, int bytes, int width, int height, bool column, bool row) {
  // The caller must have locked one column beyond width. Example: width 3 and 4-byte pixels copy
  // bytes 8..11 of every row to bytes 12..15.
  if (column) {
    for (int y = 0; y < height; ++y) {
      std::memcpy(bits + y * pitch + width * bytes, bits + y * pitch + (width - 1) * bytes, bytes);
    }
  }
  if (row) {
    // The column runs first, so the copied row also carries the new column and the corner texel
    // gets filled.
    const int rowBytes = (width + (column ? 1 : 0)) * bytes;
    std::memcpy(bits + height * pitch, bits + (height - 1) * pitch, rowBytes);
  }
}

// Turns the HRESULT into 0 or -1. A null rect locks the whole level.
int LockLevel(IDirect3DTexture9* texture, int level, D3DLOCKED_RECT* locked, const RECT* rect, int onWorker) {
  return FAILED(Direct3DTexture9_LockRect_Marshal(texture, level, locked, rect, 0, onWorker)) ? -1 : 0;
}

int TransferHardware(GRAPHHANDLEDATA* record, const TransferSource& source, const RECT& src, int destX, int destY,
                     int transToAlpha, int wholeImage, int onWorker) {
  // Fails at once while the device is lost.
  if (!IsD3DDeviceValid()) return -1;
  GRAPHORIG* orig = record->orig;
  const COLORDATA* format = GetTextureFormatColorData(orig->formatIndex);
  const D3DFORMAT d3dFormat = DeviceCaps.slotFormat[orig->formatIndex];
  const int width = src.right - src.left;
  const int height = src.bottom - src.top;
  // The destination rectangle in the coordinates of the whole image.
  const int baseX = wholeImage ? destX : destX + record->imageX;
  const int baseY = wholeImage ? destY : destY + record->imageY;
  const RECT dest = {baseX, baseY, baseX + width, baseY + height};
  const bool drawable = orig->request.drawable != 0;

  IDirect3DTexture9* staging = nullptr;
  IDirect3DSurface9* stagingSurface = nullptr;
  // Drawable textures are not written through TransferImageToTexture. The source rectangle is
  // converted once into a system-memory texture of its own size at (0,0), and each piece copies
  // its part from there.
  if (drawable) {
    if (FAILED(Direct3DDevice9_CreateTexture_Marshal(width, height, 1, 0, d3dFormat, D3DPOOL_SYSTEMMEM, &staging,
                                                     nullptr, onWorker))) {
      ErrorLogAdd(SJIS("画像転送用のシステムメモリテクスチャの作成に失敗しました"));
      return -1;
    }
    D3DLOCKED_RECT locked = {};
    if (LockLevel(staging, 0, &locked, nullptr, onWorker) == 0) {
      Convert(locked.pBits, locked.Pitch, format, source, 0, 0, src, orig->transColor, transToAlpha);
      Direct3DTexture9_UnlockRect_Marshal(staging, 0, onWorker);
    }
    Direct3DTexture9_GetSurfaceLevel_Marshal(staging, 0, &stagingSurface, onWorker);
  }
  int result = 0;
  // The loop stops at the first failing piece. Pieces that miss the rectangle are skipped by
  // continue.
  for (int i = 0; i < orig->textureCount && result == 0; ++i) {
    GRAPHTEXTURE& t = orig->textures[i];
    // The texture's part of the image, limited to the graphic unless whole.
    RECT area = {t.x, t.y, t.x + t.usedWidth, t.y + t.usedHeight};
    // Clipping to the graphic keeps a transfer into one derived graphic from writing into the
    // other graphics that share the same textures.
    if (!wholeImage) {
      area.left = area.left > record->imageX ? area.left : record->imageX;
      area.top = area.top > record->imageY ? area.top : record->imageY;
      const int right = record->imageX + record->width;
      const int bottom = record->imageY + record->height;
      area.right = area.right < right ? area.right : right;
      area.bottom = area.bottom < bottom ? area.bottom : bottom;
    }
    // Example: a piece covering x 0..256 and a destination of 200..300 overlap on 200..256. That
    // gives texture x 200..256 and source x from src.left to src.left + 56.
    RECT overlap = {dest.left > area.left ? dest.left : area.left, dest.top > area.top ? dest.top : area.top,
                    dest.right < area.right ? dest.right : area.right,
                    dest.bottom < area.bottom ? dest.bottom : area.bottom};
    if (overlap.right <= overlap.left || overlap.bottom <= overlap.top) continue;
    const RECT inTexture = {overlap.left - t.x, overlap.top - t.y, overlap.right - t.x, overlap.bottom - t.y};
    const RECT inSource = {src.left + overlap.left - dest.left, src.top + overlap.top - dest.top,
                           src.left + overlap.right - dest.left, src.top + overlap.bottom - dest.top};
    if (drawable) {
      // The staging texture holds the destination rectangle at its origin, so the overlap is
      // shifted by dest's corner.
      const RECT stagingRect = {overlap.left - dest.left, overlap.top - dest.top, overlap.right - dest.left,
                                overlap.bottom - dest.top};
      const POINT point = {inTexture.left, inTexture.top};
      if (FAILED(Direct3DDevice9_UpdateSurface_Marshal(stagingSurface, &stagingRect, t.surface, &point, onWorker))) {
        ErrorLogAdd(SJIS("描画可能テクスチャへの画像の転送に失敗しました"));
        result = -1;
      }
      // The drawable path ends here, so its lower mip levels are not rebuilt.
      continue;
    }
    // A managed texture is written directly unless a D3D9Ex device exists. In every other case, a
    // memory texture of the piece's size is filled and then uploaded.
    const bool managed = orig->request.managed && !IsD3D9ExObjectValid();
    IDirect3DTexture9* target = t.texture;
    int memIndex = -1;
    if (!managed) {
      // Retries until a memory texture is free, pumping messages between tries. A nonzero message
      // result abandons the transfer with -1.
      while ((memIndex = CreateMemTexture(t.textureWidth, t.textureHeight, orig->mipLevels, orig->formatIndex,
                                          onWorker)) < 0) {
        if (ProcessMessageCore() != 0) return -1;
        Sleep(1);
      }
      target = MemTextureTable[memIndex].texture;
    }
    // A copy, because TransferImageToTexture takes non-const pointers to the images while source
    // is const.
    TransferSource part = source;
    result = TransferImageToTexture(&t, &inTexture, target, orig->mipLevels, format, &part.rgb,
                                    part.hasAlpha ? &part.alpha : nullptr, inSource.left, inSource.top,
                                    orig->transColor, transToAlpha, onWorker);
    if (!managed) {
      // Uploads the filled memory texture to the device texture before returning the slot.
      Direct3DDevice9_UpdateTexture_Marshal(target, t.texture, onWorker);
      ReleaseMemTexture(memIndex, onWorker);
    }
  }
  // The surface is released before the texture it came from.
  if (stagingSurface != nullptr) ReleaseDirect3DObject(stagingSurface, onWorker);
  if (staging != nullptr) ReleaseDirect3DObject(staging, onWorker);
  return result;
}

// Clips in the graphic's own coordinates before the offset is added. Example: destX -5, source x
// 0..20 and limitW 10 give src.left 5 and destX 0, then src.right 15, leaving 10 columns.
int TransferSoftware(GRAPHHANDLEDATA* record, const TransferSource& source, RECT src, int destX, int destY,
                     int transToAlpha, int wholeImage) {
  GRAPHORIG* orig = record->orig;
  MEMIMG* image = &orig->softImage;
  const int limitW = wholeImage ? orig->width : record->width;
  const int limitH = wholeImage ? orig->height : record->height;
  if (destX < 0) {
    src.left -= destX;
    destX = 0;
  }
  if (destY < 0) {
    src.top -= destY;
    destY = 0;
  }
  if (destX + (src.right - src.left) > limitW) src.right = src.left + limitW - destX;
  if (destY + (src.bottom - src.top) > limitH) src.bottom = src.top + limitH - destY;
  // A rectangle clipped to nothing is a success with nothing written.
  if (src.right <= src.left || src.bottom <= src.top) return 0;
  if (!wholeImage) {
    destX += record->imageX;
    destY += record->imageY;
  }
  // The software renderer's transfer also fills a palette image's palette
  // and renews the image's draw aids.
  if (BltBaseImageToMemImgKeyed(&source.rgb, source.hasAlpha ? &source.alpha : nullptr, image, src.left, src.top,
                                src.right - src.left, src.bottom - src.top, destX, destY, transToAlpha,
                                orig->transColor) < 0) {
    return -1;
  }
  // Finds the first palette entry equal to the transparent colour (given as 0xRRGGBB) converted
  // into the image's format, and makes that index transparent. If none matches, entry 0 is used.
  if (image->Base->UsePalette && orig->request.palette) {
    const COLORDATA* screen = GetMemImgColorData(image->Base->Format, 0, 0);
    const uint32_t key = GetColorValue(screen, (orig->transColor >> 16) & 0xFF, (orig->transColor >> 8) & 0xFF,
                                       orig->transColor & 0xFF, 0);
    uint32_t index = 0;
    for (int i = 0; i < kPaletteSize; ++i) {
      uint32_t entry = 0;
      // Format 1 holds 4-byte entries compared on their low 24 bits; the others hold 2-byte
      // entries compared whole.
      if (image->Base->Format == 1) {
        std::memcpy(&entry, image->Base->Palette + i * 4, 4);
        if ((entry & 0xFFFFFF) == (key & 0xFFFFFF)) {
          index = i;
          break;
        }
      } else {
        uint16_t entry16 = 0;
        std::memcpy(&entry16, image->Base->Palette + i * 2, 2);
        if (entry16 == (key & 0xFFFF)) {
          index = i;
          break;
        }
      }
    }
    image->Base->TransColor = index;
  }
  return 0;
}

}  // namespace

int TransferImageToTexture(const GRAPHTEXTURE* piece, const RECT* destRect, IDirect3DTexture9* texture, int levels,
                           const COLORDATA* format, const BASEIMAGE* rgb, const BASEIMAGE* alpha, int srcX, int srcY,
                           uint32_t transColor, int transToAlpha, int onWorker) {
  // The source only borrows the caller's images, so nothing needs releasing on any return.
  TransferSource source = {*rgb, alpha != nullptr ? *alpha : BASEIMAGE{}, alpha != nullptr, false, false};
  const int width = destRect->right - destRect->left;
  const int height = destRect->bottom - destRect->top;
  // The source rectangle has the destination's size, starting at (srcX, srcY).
  const RECT srcRect = {srcX, srcY, srcX + width, srcY + height};
  if (format->Format >= kColorFormatDxt1) {
    // A plain source into a block texture, or a different block format, only logs and returns 0;
    // nothing is written.
    if (rgb->ColorData.Format != format->Format) {
      ErrorLogAdd(SJIS("DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません\n"));
      return 0;
    }
    // Blocks go across whole: the rectangle is block aligned in a DXT image.
    D3DLOCKED_RECT locked = {};
    if (LockLevel(texture, 0, &locked, destRect, onWorker) != 0) {
      ErrorLogAdd(SJIS("テクスチャのロックに失敗しました\n"));
      return -1;
    }
    // DXT1 blocks take 8 bytes and the others 16. Example: width 10 and height 10 give 3 blocks
    // per row, 48 bytes each, over 3 block rows. The source pitch steps one block row, and only
    // level 0 is written.
    const int blockBytes = format->Format == kColorFormatDxt1 ? 8 : 16;
    const int blockRows = (height + 3) / 4;
    const int rowBytes = ((width + 3) / 4) * blockBytes;
    const auto* from = static_cast<const uint8_t*>(rgb->Pixels) + (srcY / 4) * rgb->Pitch + (srcX / 4) * blockBytes;
    for (int r = 0; r < blockRows; ++r) {
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + r * locked.Pitch, from + r * rgb->Pitch, rowBytes);
    }
    Direct3DTexture9_UnlockRect_Marshal(texture, 0, onWorker);
    return 0;
  }
  // Level 0, with one more column and row where the texture is larger than
  // the area the picture covers (pixels of 2 or 4 bytes). Only what is
  // written is locked.
  const bool edges = format->PixelByte == 2 || format->PixelByte == 4;
  // Example: usedWidth 100, textureWidth 128 and destRect.right 100 set column, so the lock grows
  // to right 101.
  const bool column = edges && destRect->right == piece->usedWidth && destRect->right < piece->textureWidth;
  const bool row = edges && destRect->bottom == piece->usedHeight && destRect->bottom < piece->textureHeight;
  RECT lockRect = *destRect;
  if (column) ++lockRect.right;
  if (row) ++lockRect.bottom;
  D3DLOCKED_RECT locked = {};
  if (LockLevel(texture, 0, &locked, &lockRect, onWorker) != 0) {
    ErrorLogAdd(levels > 1 ? SJIS("ミップマップテクスチャのロックに失敗しました\n") : SJIS("テクスチャのロックに失敗しました\n"));
    return -1;
  }
  // The locked pointer addresses lockRect's corner, so conversion starts at (0,0) in it.
  Convert(locked.pBits, locked.Pitch, format, source, 0, 0, srcRect, transColor, transToAlpha);
  if (column || row) {
    DuplicateEdges(static_cast<uint8_t*>(locked.pBits), locked.Pitch, format->PixelByte, width, height, column, row);
  }
  Direct3DTexture9_UnlockRect_Marshal(texture, 0, onWorker);
  // Each lower level is the one above it halved, over the whole texture,
  // also when the picture brings levels of its own (a DDS with a mip chain
  // in a plain format; block formats keep one level). The levels then come
  // from the converted top level, so the transparent colour and the
  // conversion to the texture's format hold on every level alike, and the
  // texture differs from the picture only where its tool filtered the
  // smaller levels otherwise.
  for (int level = 1; level < levels; ++level) {
    D3DLOCKED_RECT above = {};
    D3DLOCKED_RECT below = {};
    // Fails without logging if the upper level cannot be locked.
    if (LockLevel(texture, level - 1, &above, nullptr, onWorker) != 0) return -1;
    if (LockLevel(texture, level, &below, nullptr, onWorker) != 0) {
      // The upper level is unlocked before failing so that no lock is left open.
      Direct3DTexture9_UnlockRect_Marshal(texture, level - 1, onWorker);
      ErrorLogAdd(SJIS("ミップマップテクスチャのロックに失敗しました\n"));
      return -1;
    }
    int aboveWidth = piece->textureWidth >> (level - 1);
    int aboveHeight = piece->textureHeight >> (level - 1);
    aboveWidth = aboveWidth < 1 ? 1 : aboveWidth;
    aboveHeight = aboveHeight < 1 ? 1 : aboveHeight;
    MakeHalfSizeImage(format, below.pBits, below.Pitch, above.pBits, above.Pitch, 0, 0, 0, 0, aboveWidth, aboveHeight);
    Direct3DTexture9_UnlockRect_Marshal(texture, level, onWorker);
    Direct3DTexture9_UnlockRect_Marshal(texture, level - 1, onWorker);
  }
  return 0;
}

int FindSheetPlace(int graph, const BASEIMAGE* rgb, const BASEIMAGE* alpha, int edge, int onWorker,
                   SheetPlace* place) {
  // Checks only and writes nothing. It needs a graphic whose size matches rgb, a matching alpha,
  // and no block images.
  if (!IsGraphicsInitialized() || !IsD3DDeviceValid() || edge < 0) return -1;
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, onWorker);
  if (record == nullptr || rgb->Width != record->width || rgb->Height != record->height) return -1;
  if (alpha != nullptr && (alpha->Width != rgb->Width || alpha->Height != rgb->Height)) return -1;
  if (IsBlockImage(*rgb) || (alpha != nullptr && IsBlockImage(*alpha))) return -1;
  const GRAPHORIG* orig = record->orig;
  // Only a single managed, non-drawable, one-level texture without D3D9Ex is written in place.
  if (orig->request.software || orig->request.drawable || !orig->request.managed || IsD3D9ExObjectValid() ||
      orig->mipLevels != 1 || orig->textureCount != 1) {
    return -1;
  }
  const COLORDATA* format = GetTextureFormatColorData(orig->formatIndex);
  const int bytes = format->PixelByte;
  if (format->Format != kColorFormatPlain || (bytes != 2 && bytes != 4)) return -1;
  const GRAPHTEXTURE& t = orig->textures[0];
  const int w = rgb->Width;
  const int h = rgb->Height;
  // The picture plus its edge, in texture coordinates. Example: imageX 10, t.x 0, edge 2 and width
  // 32 give left 8 and right 44. The whole edged rectangle must fit inside the used area.
  const RECT edged = {record->imageX - edge - t.x, record->imageY - edge - t.y, record->imageX + w + edge - t.x,
                      record->imageY + h + edge - t.y};
  if (edged.left < 0 || edged.top < 0 || edged.right > t.usedWidth || edged.bottom > t.usedHeight) return -1;
  // One more column and row where the texture is larger than the used area,
  // as every transfer leaves them.
  place->column = edged.right == t.usedWidth && edged.right < t.textureWidth;
  place->row = edged.bottom == t.usedHeight && edged.bottom < t.textureHeight;
  place->lockRect = edged;
  if (place->column) ++place->lockRect.right;
  if (place->row) ++place->lockRect.bottom;
  place->texture = t.texture;
  place->format = format;
  place->transColor = orig->transColor;
  place->width = w;
  place->height = h;
  place->edge = edge;
  // Stays null until LockSheetPlace.
  place->bits = nullptr;
  place->pitch = 0;
  return 0;
}

int LockSheetPlace(SheetPlace* place, int onWorker) {
  // Runs before the lock, as BltBaseImageToGraphCore does before its transfer.
  RenderVertexBuffer(0);
  D3DLOCKED_RECT locked = {};
  if (LockLevel(place->texture, 0, &locked, &place->lockRect, onWorker) != 0) {
    ErrorLogAdd(SJIS("テクスチャのロックに失敗しました\n"));
    return -1;
  }
  // Points at the edged rectangle's corner, so picture pixel (0,0) lies at (edge, edge).
  place->bits = static_cast<uint8_t*>(locked.pBits);
  place->pitch = locked.Pitch;
  return 0;
}

void UnlockSheetPlace(const SheetPlace& place, int onWorker) {
  // bits and pitch keep their values afterwards but must not be used.
  Direct3DTexture9_UnlockRect_Marshal(place.texture, 0, onWorker);
}

int ConvertSheetRows(const SheetPlace& place, const BASEIMAGE* rgb, const BASEIMAGE* alpha, int firstRow,
                     int transToAlpha) {
  // The band's rows go to picture rows firstRow onward. Example: edge 2, firstRow 16 and an 8-row
  // band fill locked rows 18..25. The band must lie within place.height; this is not checked here.
  const int bytes = place.format->PixelByte;
  const int edge = place.edge;
  const int w = place.width;
  const TransferSource source = {*rgb, alpha != nullptr ? *alpha : BASEIMAGE{}, alpha != nullptr, false, false};
  // Reads place.width columns of the band, so the band must be at least that wide.
  const RECT rows = {0, 0, w, rgb->Height};
  if (Convert(place.bits, place.pitch, place.format, source, edge, edge + firstRow, rows, place.transColor,
              transToAlpha) < 0) {
    return -1;
  }
  // Each row's end pixels outwards.
  for (int y = edge + firstRow; y < edge + firstRow + rgb->Height; ++y) {
    uint8_t* line = place.bits + static_cast<ptrdiff_t>(y) * place.pitch;
    // Each side border copies the row's first (last) picture pixel edge times.
    for (int x = 0; x < edge; ++x) {
      std::memcpy(line + x * bytes, line + edge * bytes, bytes);
      std::memcpy(line + (edge + w + x) * bytes, line + (edge + w - 1) * bytes, bytes);
    }
  }
  return 0;
}

void FinishSheetEdges(const SheetPlace& place) {
  const int bytes = place.format->PixelByte;
  const int edge = place.edge;
  const int h = place.height;
  uint8_t* bits = place.bits;
  const ptrdiff_t pitch = place.pitch;
  // The first and last rows (edges included) up and down.
  const size_t rowBytes = static_cast<size_t>(place.width + 2 * edge) * static_cast<size_t>(bytes);
  // Runs after every band is in: each top edge row copies the first picture row, and each bottom
  // one copies the last.
  for (int y = 0; y < edge; ++y) {
    std::memcpy(bits + y * pitch, bits + edge * pitch, rowBytes);
    std::memcpy(bits + (edge + h + y) * pitch, bits + (edge + h - 1) * pitch, rowBytes);
  }
  if (place.column || place.row) {
    // Duplicates beyond the whole edged rectangle, matching lockRect before it was enlarged.
    DuplicateEdges(bits, place.pitch, bytes, place.width + 2 * edge, h + 2 * edge, place.column, place.row);
  }
}

int TransferImageWithEdge(int graph, const BASEIMAGE* rgb, const BASEIMAGE* alpha, int edge, int transToAlpha,
                          int onWorker) {
  SheetPlace place;
  // Nothing is locked when the place is refused.
  if (FindSheetPlace(graph, rgb, alpha, edge, onWorker, &place) != 0 || LockSheetPlace(&place, onWorker) != 0) {
    return -1;
  }
  // The whole picture is one band starting at row 0.
  const int result = ConvertSheetRows(place, rgb, alpha, 0, transToAlpha);
  if (result == 0) FinishSheetEdges(place);
  // Unlocks even when conversion failed; only the edge fill is skipped.
  UnlockSheetPlace(place, onWorker);
  return result;
}

// The unnamed parameter takes the blend flag and is not used.
int BltBaseImageToGraphCore(int graph, const BITMAPINFO* bitmapInfo, const void* colorBitmap, const void* alphaBitmap,
                            const RECT* srcRect, int destX, int destY, int bitmapFlag, const BASEIMAGE* rgbImage,
                            const BASEIMAGE* alphaImage, int, int transToAlpha, int wholeImageFlag, int onWorker) {
  if (!IsGraphicsInitialized()) return -1;
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, onWorker);
  if (record == nullptr) return -1;
  RenderVertexBuffer(0);
  // An empty rectangle succeeds with nothing written and no source built.
  if (srcRect->right - srcRect->left < 1 || srcRect->bottom - srcRect->top < 1) return 0;
  TransferSource source = {};
  if (bitmapFlag) {
    if (ConvertBmpToBaseImage(bitmapInfo, colorBitmap, &source.rgb, 0) < 0) return -1;
    // Owned only when the conversion produced new pixels instead of pointing into the bitmap.
    source.ownRgb = source.rgb.Pixels != colorBitmap;
    if (alphaBitmap != nullptr) {
      if (ConvertBmpToBaseImage(bitmapInfo, alphaBitmap, &source.alpha, 0) < 0) {
        // Frees a converted colour image when the alpha conversion fails.
        ReleaseSource(&source);
        return -1;
      }
      source.hasAlpha = true;
      source.ownAlpha = source.alpha.Pixels != alphaBitmap;
    }
  } else {
    // Shallow copies: the caller's pixels are borrowed.
    source.rgb = *rgbImage;
    if (alphaImage != nullptr) {
      source.alpha = *alphaImage;
      source.hasAlpha = true;
    }
  }
  GRAPHORIG* orig = record->orig;
  const bool hardware = !orig->request.software;
  const COLORDATA* textureFormat = hardware ? GetTextureFormatColorData(orig->formatIndex) : nullptr;
  // Blocks are kept only when the format table, the device slot and the source all agree on the
  // same block format; otherwise the source is decoded.
  const bool keepBlocks = hardware && textureFormat->Format >= kColorFormatDxt1 &&
                          DeviceCaps.slotFormat[orig->formatIndex] >= D3DFMT_DXT1 &&
                          source.rgb.ColorData.Format == textureFormat->Format;
  if (IsBlockImage(source.rgb) && !keepBlocks && Decompress(&source.rgb, &source.ownRgb) != 0) {
    ErrorLogAdd(SJIS("標準イメージ用のメモリ確保に失敗しました"));
    ReleaseSource(&source);
    return -1;
  }
  // A block-compressed alpha image is always decoded.
  if (source.hasAlpha && IsBlockImage(source.alpha) && Decompress(&source.alpha, &source.ownAlpha) != 0) {
    ErrorLogAdd(SJIS("標準イメージ用のメモリ確保に失敗しました"));
    ReleaseSource(&source);
    return -1;
  }
  // The owned copies are freed after either path, whatever its result.
  const int result = hardware ? TransferHardware(record, source, *srcRect, destX, destY, transToAlpha, wholeImageFlag,
                                                 onWorker)
                              : TransferSoftware(record, source, *srcRect, destX, destY, transToAlpha, wholeImageFlag);
  ReleaseSource(&source);
  return result;
}

const COLORDATA* GetGraphFormatColorData(int alphaFlag, int alphaTestFlag, int bits32Flag, int drawableFlag) {
  // Only these four request fields are set; the rest stay zero. 32 bits is chosen by the flag,
  // otherwise 16.
  TextureFormatRequest request = {};
  request.alphaChannel = static_cast<uint8_t>(alphaFlag ? 1 : 0);
  request.alphaTest = static_cast<uint8_t>(alphaTestFlag ? 1 : 0);
  request.colorBits = static_cast<uint8_t>(bits32Flag ? 32 : 16);
  request.drawable = static_cast<uint8_t>(drawableFlag ? 1 : 0);
  return GetTextureFormatColorData(GetTextureFormatIndex(&request));
}

int ReloadGraphImage(const BITMAPINFO* bitmapInfo, const void* colorBitmap, const void* alphaBitmap, int bitmapFlag,
                     const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage, int x, int y, int graph, int transToAlpha,
                     int acceptPending) {
  if (!IsGraphicsInitialized()) return -1;
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, acceptPending);
  if (record == nullptr) return -1;
  // Where the graphic lies in the picture it is filled from.
  record->restoreX = x;
  record->restoreY = y;
  const RECT src = {x, y, x + record->width, y + record->height};
  return BltBaseImageToGraphCore(graph, bitmapInfo, colorBitmap, alphaBitmap, &src, 0, 0, bitmapFlag, rgbImage,
                                 alphaImage, record->orig->request.blendImage, transToAlpha, 0, acceptPending);
}

int BltBaseImageToGraph(const BITMAPINFO* bitmapInfo, const void* colorBitmap, const void* alphaBitmap, int bitmapFlag,
                        const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage, int x, int y, int graph) {
  // Transparent-to-alpha is on unless the create settings turn it off.
  const int transToAlpha = DrawSettings.create.notTransToAlpha ? 0 : 1;
  const int result =
      ReloadGraphImage(bitmapInfo, colorBitmap, alphaBitmap, bitmapFlag, rgbImage, alphaImage, x, y, graph, transToAlpha, 0);
  if (result != 0) return result;
  // Looked up again with the same flag that ReloadGraphImage just succeeded with, so the record
  // exists.
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, 0);
  // The old restore source is released by reference count before being replaced.
  ReleaseGraphRestore(record->restore);
  record->restore = nullptr;
  // Bitmaps are remembered with the loading sources; a base image is copied.
  if (!bitmapFlag && !DrawSettings.noRestoreSource && rgbImage != nullptr) {
    record->restore = CreateGraphRestoreFromImages(rgbImage, alphaImage, 0);
    // A failed copy is only logged; the transfer still reports success, without a restore source.
    if (record->restore == nullptr) {
      ErrorLogAdd(SJIS("転送する基本イメージを保存するメモリ領域の確保に失敗しました\n"));
    }
  }
  return 0;
}

int BltBaseImageRectToGraph(const BITMAPINFO* bitmapInfo, const void* colorBitmap, const void* alphaBitmap,
                            int bitmapFlag, const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage,
                            const RECT* srcRect, int destX, int destY, int graph) {
  if (!IsGraphicsInitialized()) return -1;
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, 1);
  if (record == nullptr) return -1;
  RECT whole = {0, 0, 0, 0};
  if (srcRect != nullptr) {
    // The restore position is where the graphic's origin falls in the source. Example: src.left 40
    // and destX 8 give restoreX 32.
    record->restoreX = srcRect->left - destX;
    record->restoreY = srcRect->top - destY;
  } else {
    record->restoreX = record->restoreY = 0;
    const BASEIMAGE* image = rgbImage;
    // A bitmap call with a null srcRect has no rgbImage, so the rectangle stays empty and the core
    // writes nothing.
    if (image != nullptr) whole = RECT{0, 0, image->Width, image->Height};
    srcRect = &whole;
  }
  const int transToAlpha = DrawSettings.create.notTransToAlpha ? 0 : 1;
  return BltBaseImageToGraphCore(graph, bitmapInfo, colorBitmap, alphaBitmap, srcRect, destX, destY, bitmapFlag,
                                 rgbImage, alphaImage, record->orig->request.blendImage, transToAlpha, 0, 1);
}

int BltBaseImageToDivGraph(const BITMAPINFO* bitmapInfo, const void* colorBitmap, const void* alphaBitmap,
                           int bitmapFlag, const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage, int count,
                           int across, int, int tileWidth, int tileHeight, const int* graphs, int reverseColumns,
                           int transToAlpha, int acceptPending) {
  if (!IsGraphicsInitialized() || count < 1 || across < 1) return -1;
  // Each graph handle is read from graphs, which must hold count entries.
  GRAPHHANDLEDATA* first = GetGraphRecord(graphs[0], acceptPending);
  if (first == nullptr) return -1;
  int sharing = 0;
  for (int k = 0; k < count; ++k) {
    GRAPHHANDLEDATA* record = GetGraphRecord(graphs[k], acceptPending);
    if (record == nullptr) return -1;
    const int c = k % across;
    const int r = k / across;
    // Tiles run left to right, then down. Example: across 4, k 5 and tileWidth 32 give column 1
    // and row 1, so restoreX is 32, or 64 with reverseColumns.
    record->restoreX = (reverseColumns ? across - c - 1 : c) * tileWidth;
    record->restoreY = r * tileHeight;
    // Counts the first graph too, so sharing equals count only when every tile uses the same
    // textures.
    if (record->orig == first->orig) ++sharing;
  }
  // One whole-image transfer then fills every tile at once. The result is reduced to -1 or 0.
  if (sharing == count) {
    const RECT whole = {0, 0, first->orig->width, first->orig->height};
    return BltBaseImageToGraphCore(graphs[0], bitmapInfo, colorBitmap, alphaBitmap, &whole, 0, 0, bitmapFlag,
                                   rgbImage, alphaImage, first->orig->request.blendImage, transToAlpha, 1,
                                   acceptPending) < 0
               ? -1
               : 0;
  }
  // Otherwise each tile is transferred from its own restore rectangle. The loop stops at the first
  // failure, and earlier tiles remain written.
  for (int k = 0; k < count; ++k) {
    GRAPHHANDLEDATA* record = GetGraphRecord(graphs[k], acceptPending);
    const RECT src = {record->restoreX, record->restoreY, record->restoreX + record->width,
                      record->restoreY + record->height};
    if (BltBaseImageToGraphCore(graphs[k], bitmapInfo, colorBitmap, alphaBitmap, &src, 0, 0, bitmapFlag, rgbImage,
                                alphaImage, record->orig->request.blendImage, transToAlpha, 0, acceptPending) < 0) {
      return -1;
    }
  }
  return 0;
}
