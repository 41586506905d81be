// Pixel storage and the copy calls: GL textures in Direct3D layout, Clear,
// ColorFill, UpdateSurface, UpdateTexture, GetRenderTargetData, StretchRect.
//
// Every GL texture keeps Direct3D's row order: row 0 of the surface is row
// 0 of the texture, and drawing maps Direct3D y straight to GL window y.
// Surfaces therefore move between memory, textures and framebuffers without
// flipping; only the present to the window turns the picture over.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/d3d9/device.h"
#include "platform/d3d9/volume_texture.h"
#include "platform/d3d9/yuv_surface.h"

namespace {

// Texture uploads and downloads use their own unit, so that the draw
// stages' bindings (units 0 to 7) stay as the draws left them.
constexpr GLenum kTransferUnit = GL_TEXTURE0 + kD3d9MaxStages;

void DrainGlErrors() {
  while (glGetError() != GL_NO_ERROR) {
  }
}

void SetRowLength(GLenum name, UINT pitch, int bytesPerPixel) {
  glPixelStorei(name, pitch % static_cast<UINT>(bytesPerPixel) == 0 ? static_cast<GLint>(pitch / bytesPerPixel) : 0);
}

void SetClearColor(const D3D9_FORMAT_INFO& format, D3DCOLOR color) {
  float rgba[4] = {static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                   static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>(color >> 24) / 255.0f};
  QuantiseD3d9Color(format, rgba);
  glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

}  // namespace

// Returns 0 when GL reports any error during allocation or setup, so callers must treat 0 as
// failure. Without texture storage, each level is allocated on its own, halving the size down to
// at least 1. For example, width 100 gives 50, 25, 12 and so on, and width 5 at level 3 gives 0,
// which is raised to 1.
GLuint D3d9Device::CreateGlTexture(const D3D9_FORMAT_INFO& format, UINT width, UINT height, UINT levels, bool clear) {
  // Errors left over from earlier calls are flushed first, so the checks below see only errors
  // raised by this function.
  DrainGlErrors();
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glActiveTexture(kTransferUnit);
  glBindTexture(GL_TEXTURE_2D, texture);
  if (hasTextureStorage_) {
    // Every level in one allocation, of the size it keeps.
    glTexStorage2D(GL_TEXTURE_2D, static_cast<GLsizei>(levels), format.internalFormat, static_cast<GLsizei>(width),
                   static_cast<GLsizei>(height));
  } else {
    for (UINT l = 0; l < levels; ++l) {
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), static_cast<GLint>(format.internalFormat),
                   static_cast<GLsizei>(std::max(1u, width >> l)), static_cast<GLsizei>(std::max(1u, height >> l)), 0,
                   format.clientFormat, format.clientType, nullptr);
    }
  }
  // Sampling is limited to the levels actually allocated. Without a maximum level, GL's default
  // would expect a full mipmap chain, and a texture with fewer levels would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
  // Depth textures return raw depth values when sampled, not comparison results.
  if (format.depth) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
  glBindTexture(GL_TEXTURE_2D, 0);
  // A failed allocation, for example an unsupported internal format or lack of memory, frees the
  // name and reports 0.
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &texture);
    return 0;
  }
  // Each texture gets the next serial, and the assignment replaces any entry left under a name
  // that GL has reused.
  glContents_[texture] = GlContents{++contentsSerial_, 0, 0};
  // Callers that will fill every level themselves skip the clear.
  if (!clear) return texture;

  // New resources start defined: black, transparent, or at depth 1. Colour
  // is cleared in place where GL can: a clear through a framebuffer leaves
  // rendering queued on the texture that its first upload must wait for,
  // and an upload of zeros sends a whole level through the pixel transfer.
  if (hasClearTexture_ && !format.depth) {
    // An opaque black also sets the X bit of the 16-bit formats.
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, format.alphaIsOne || format.setOnUpload != 0 ? 1.0f : 0.0f};
    // Every level is cleared, not just level 0, because each one is sampled through the mip chain.
    for (UINT l = 0; l < levels; ++l) glClearTexImage(texture, static_cast<GLint>(l), GL_RGBA, GL_FLOAT, black);
    if (glGetError() != GL_NO_ERROR) {
      glDeleteTextures(1, &texture);
      return 0;
    }
  } else if (format.renderTarget || format.depth) {
    // This clear goes through a framebuffer, so the scissor is turned off and all write masks are
    // opened; otherwise the draw state left in place could block part of the clear. Afterwards the
    // scissor is turned back on, and the dirty flags make the next draw reapply its own
    // framebuffer, masks and raster state.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blitFramebuffer_);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // A stencil format must go on the combined attachment, or its stencil plane would keep
    // whatever the allocation held.
    GLenum attachment = format.stencil ? GL_DEPTH_STENCIL_ATTACHMENT
                        : format.depth ? GL_DEPTH_ATTACHMENT
                                       : GL_COLOR_ATTACHMENT0;
    for (UINT l = 0; l < levels; ++l) {
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, static_cast<GLint>(l));
      if (format.depth) {
        glClearDepth(1.0);
        glClearStencil(0);
        glClear(GL_DEPTH_BUFFER_BIT | (format.stencil ? GL_STENCIL_BUFFER_BIT : 0));
      } else {
        glClearColor(0.0f, 0.0f, 0.0f, format.alphaIsOne ? 1.0f : 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
      }
    }
    // Detaching leaves the shared blit framebuffer holding no reference to the new texture.
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
    glEnable(GL_SCISSOR_TEST);
    targetDirty_ = rasterDirty_ = true;
  } else {
    // A single buffer sized for level 0 serves every level, since each later level is no larger.
    std::vector<uint8_t> zeros(static_cast<size_t>(D3d9RowPitch(format, width)) * height, 0);
    for (UINT l = 0; l < levels; ++l) {
      UINT w = std::max(1u, width >> l), h = std::max(1u, height >> l);
      RECT r{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
      // The upload goes through WriteGlPixels, so 16-bit formats also get their X bit set on these
      // zero texels.
      WriteGlPixels(texture, static_cast<GLint>(l), format, r, zeros.data(), D3d9RowPitch(format, w));
    }
  }
  return texture;
}

// Cached stage bindings that name this texture are reset, so ApplyTextures binds again even if GL
// hands out the same name later. targetDirty_ makes the next ApplyTarget attach the current
// targets again.
void D3d9Device::DeleteGlTexture(GLuint texture) {
  glContents_.erase(texture);
  for (GLuint& bound : boundGl_) {
    if (bound == texture) bound = 0;
  }
  targetDirty_ = true;
  glDeleteTextures(1, &texture);
}

// Uploads a rectangle of Direct3D-layout rows, spaced pitch bytes apart, into one level of the
// texture. The write is recorded first through NoteGlWrite. Formats with an X bit are first copied
// to a packed buffer with that bit forced on.
void D3d9Device::WriteGlPixels(GLuint texture, GLint level, const D3D9_FORMAT_INFO& format, const RECT& rect,
                               const uint8_t* pixels, UINT pitch) {
  NoteGlWrite(texture);
  GLsizei w = rect.right - rect.left, h = rect.bottom - rect.top;
  const size_t rowBytes = static_cast<size_t>(w) * static_cast<size_t>(format.bytesPerPixel);
  std::vector<uint8_t> fixed;
  if (format.setOnUpload != 0) {
    // The X bit of X1R5G5B5 and X4R4G4B4 may hold anything in memory; GL
    // keeps it, so it is set on the way in.
    fixed.resize(rowBytes * static_cast<size_t>(h));
    for (GLsizei y = 0; y < h; ++y) {
      const uint8_t* src = pixels + static_cast<size_t>(y) * pitch;
      uint8_t* dst = fixed.data() + static_cast<size_t>(y) * rowBytes;
      for (GLsizei x = 0; x < w; ++x) {
        // Each 16-bit texel is assembled little-endian from two bytes, ORed with the bits to set,
        // and split back into two bytes. This loop assumes two bytes per pixel.
        WORD v = static_cast<WORD>(src[2 * x] | (src[2 * x + 1] << 8)) | format.setOnUpload;
        dst[2 * x] = static_cast<uint8_t>(v);
        dst[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      }
    }
    // The packed copy has no row padding, so its pitch becomes exactly one row of pixels.
    pixels = fixed.data();
    pitch = static_cast<UINT>(rowBytes);
  }
  glActiveTexture(kTransferUnit);
  glBindTexture(GL_TEXTURE_2D, texture);
  // A pitch that is a whole number of pixels fits GL's row length, which is counted in pixels, so
  // one call uploads the whole rectangle. For example, pitch 1024 at 4 bytes per pixel gives a row
  // length of 256. Any other pitch, such as 1026, is uploaded one row at a time. The row length
  // goes back to 0 so later uploads read packed rows.
  if (pitch % static_cast<UINT>(format.bytesPerPixel) == 0) {
    SetRowLength(GL_UNPACK_ROW_LENGTH, pitch, format.bytesPerPixel);
    glTexSubImage2D(GL_TEXTURE_2D, level, rect.left, rect.top, w, h, format.clientFormat, format.clientType, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  } else {
    for (GLsizei y = 0; y < h; ++y) {
      glTexSubImage2D(GL_TEXTURE_2D, level, rect.left, rect.top + y, w, 1, format.clientFormat, format.clientType,
                      pixels + static_cast<size_t>(y) * pitch);
    }
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

// Reads a rectangle of one level into memory at the given pitch. Renderable formats are read
// through the read framebuffer, and depth formats fail. Other formats fetch the whole level, so
// levelWidth and levelHeight must be the level's true size. For a 64 × 32 level with a rectangle
// from (8,4) to (16,6) at 4 bytes per pixel, the first row starts at byte (4 × 64 + 8) × 4 = 1056,
// and each row copies 32 bytes.
bool D3d9Device::ReadGlPixels(GLuint texture, GLint level, const D3D9_FORMAT_INFO& format, UINT levelWidth,
                              UINT levelHeight, const RECT& rect, uint8_t* pixels, UINT pitch) {
  NoteGlRead(texture);
  GLsizei w = rect.right - rect.left, h = rect.bottom - rect.top;
  const size_t bpp = static_cast<size_t>(format.bytesPerPixel);
  if (format.renderTarget) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // This uses the same whole-pixel pitch rule as WriteGlPixels: one call with a pack row length,
    // or one row per call.
    if (pitch % bpp == 0) {
      SetRowLength(GL_PACK_ROW_LENGTH, pitch, format.bytesPerPixel);
      glReadPixels(rect.left, rect.top, w, h, format.clientFormat, format.clientType, pixels);
      glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    } else {
      for (GLsizei y = 0; y < h; ++y) {
        glReadPixels(rect.left, rect.top + y, w, 1, format.clientFormat, format.clientType,
                     pixels + static_cast<size_t>(y) * pitch);
      }
    }
    // The source is detached so the read framebuffer does not keep the texture attached.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    return true;
  }
  if (format.depth) return false;
  // Formats GL cannot render to are read whole and cut out here.
  std::vector<uint8_t> level0(bpp * levelWidth * levelHeight);
  glActiveTexture(kTransferUnit);
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexImage(GL_TEXTURE_2D, level, format.clientFormat, format.clientType, level0.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  for (GLsizei y = 0; y < h; ++y) {
    std::memcpy(pixels + static_cast<size_t>(y) * pitch,
                level0.data() + (static_cast<size_t>(rect.top + y) * levelWidth + static_cast<size_t>(rect.left)) * bpp,
                static_cast<size_t>(w) * bpp);
  }
  return true;
}

// Attaches a surface, or detaches when it is null, at level glLevel(). For depth, the combined
// depth-stencil point is cleared first. If it were not, a stencil texture attached earlier would
// stay on the stencil point after switching to a depth-only surface.
void D3d9Device::BindSurfaceToFramebuffer(GLenum target, D3d9Surface* surface, bool colour) {
  if (colour) {
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface ? surface->glTexture() : 0,
                           surface ? surface->glLevel() : 0);
    return;
  }
  glFramebufferTexture2D(target, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
  if (surface == nullptr) return;
  GLenum attachment = surface->format().stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
  glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, surface->glTexture(), surface->glLevel());
}

// Binds the draw framebuffer to the current render target and depth surface, but only after
// something has marked the target dirty. Copies and clears in this file use other framebuffers and
// set targetDirty_, so every draw or clear must call this first.
void D3d9Device::ApplyTarget() {
  if (!targetDirty_) return;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
  BindSurfaceToFramebuffer(GL_DRAW_FRAMEBUFFER, renderTarget_, true);
  BindSurfaceToFramebuffer(GL_DRAW_FRAMEBUFFER, depthStencil_, false);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  targetDirty_ = false;
  rasterDirty_ = true;  // the colour mask follows the target's format
}

// Clears a rectangle of a renderable surface on the GPU. The scissor alone bounds the clear, so
// this depends on the scissor test being on; the functions here turn it back on after switching it
// off. Alpha is masked off for formats whose alpha reads as one, and dithering is turned off so
// the fill color is written exactly.
void D3d9Device::ClearSurfaceRect(D3d9Surface* surface, const RECT& rect, D3DCOLOR color) {
  NoteGlWrite(surface->glTexture());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blitFramebuffer_);
  BindSurfaceToFramebuffer(GL_DRAW_FRAMEBUFFER, surface, true);
  glScissor(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, surface->format().alphaIsOne ? GL_FALSE : GL_TRUE);
  glDisable(GL_DITHER);
  SetClearColor(surface->format(), color);
  glClear(GL_COLOR_BUFFER_BIT);
  BindSurfaceToFramebuffer(GL_DRAW_FRAMEBUFFER, nullptr, true);
  // The scissor, masks, dither and framebuffer now differ from the draw state, so both groups are
  // marked for reapplying.
  targetDirty_ = rasterDirty_ = true;
}

// Copies and scales a rectangle between renderable surfaces with glBlitFramebuffer. The rectangles
// are passed as they are, because textures keep Direct3D's row order. The scissor test is turned
// off during the blit because GL applies it to blits, and all colour channels are written.
bool D3d9Device::BlitSurfaces(D3d9Surface* source, const RECT& sourceRect, D3d9Surface* dest, const RECT& destRect,
                              GLenum filter) {
  NoteGlRead(source->glTexture());
  NoteGlWrite(dest->glTexture());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source->glTexture(),
                         source->glLevel());
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blitFramebuffer_);
  BindSurfaceToFramebuffer(GL_DRAW_FRAMEBUFFER, dest, true);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBlitFramebuffer(sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom, destRect.left,
                    destRect.top, destRect.right, destRect.bottom, GL_COLOR_BUFFER_BIT, filter);
  glEnable(GL_SCISSOR_TEST);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  BindSurfaceToFramebuffer(GL_DRAW_FRAMEBUFFER, nullptr, true);
  targetDirty_ = rasterDirty_ = true;
  return true;
}

// The checks run in order: the stencil check dereferences depthStencil_ only after the line before
// it has refused a stencil clear with no depth surface. While a frame is being recorded, the clear
// is stored rather than done.
HRESULT D3d9Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  if ((flags & D3DCLEAR_TARGET) && renderTarget_ == nullptr) return D3DERR_INVALIDCALL;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && depthStencil_ == nullptr) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && !depthStencil_->format().stencil) return D3DERR_INVALIDCALL;
  if (RecordsFrame()) {
    RecordClear(count, rects, flags, color, z, stencil);
    return D3D_OK;
  }
  // The argument is true when depth or stencil will be written, not only colour.
  NoteTargetWrite((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0);
  ClearNow(count, rects, flags, color, z, stencil);
  return D3D_OK;
}

// Clears the bound targets. Every rectangle is clipped to the viewport and, when enabled, the
// scissor area, and a null or empty list means that whole area. For example, with an area from
// (0,0) to (640,480) and a rectangle from (600,400) to (700,500), the scissor becomes 600, 400, 40
// by 80. Rectangles outside the area are skipped. Depth is clamped to 0–1, and only the low 8 bits
// of stencil are used.
void D3d9Device::ClearNow(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  MakeCurrent();
  ApplyTarget();
  // The viewport, and the scissor rectangle while its test is on, bound the
  // cleared area.
  const RECT area = Masked(D3d9ClipArea(viewport_, scissor_, renderStates_[D3DRS_SCISSORTESTENABLE] != 0));
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) {
    mask |= GL_COLOR_BUFFER_BIT;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, renderTarget_->format().alphaIsOne ? GL_FALSE : GL_TRUE);
    SetClearColor(renderTarget_->format(), color);
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    mask |= GL_DEPTH_BUFFER_BIT;
    glDepthMask(GL_TRUE);
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
  }
  if (flags & D3DCLEAR_STENCIL) {
    mask |= GL_STENCIL_BUFFER_BIT;
    glStencilMask(0xFF);
    glClearStencil(static_cast<GLint>(stencil & 0xFF));
  }
  glDisable(GL_DITHER);
  // The masks, dither and scissor changed here, so the next draw must set its raster state again,
  // even when nothing is cleared.
  rasterDirty_ = true;
  if (mask == 0) return;
  D3DRECT whole{area.left, area.top, area.right, area.bottom};
  if (count == 0 || rects == nullptr) {
    count = 1;
    rects = &whole;
  }
  for (DWORD i = 0; i < count; ++i) {
    LONG l = std::max(rects[i].x1, area.left), t = std::max(rects[i].y1, area.top);
    LONG r = std::min(rects[i].x2, area.right), b = std::min(rects[i].y2, area.bottom);
    if (l >= r || t >= b) continue;
    glScissor(l, t, r - l, b - t);
    glClear(mask);
  }
}

// Fills a rectangle of a default-pool colour surface. It fails for depth formats, for locked
// surfaces, and when D3d9ResolveRect rejects the rectangle. Renderable formats are cleared on the
// GPU. Other formats are packed to one texel by PackD3d9Color, which also rejects colours the
// format cannot hold, and uploaded as repeated rows.
HRESULT D3d9Device::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
  auto* s = static_cast<D3d9Surface*>(surface);
  RECT r;
  if (s == nullptr || s->pool() != D3DPOOL_DEFAULT || s->format().depth || s->locked() ||
      !D3d9ResolveRect(rect, s->width(), s->height(), &r)) {
    return D3DERR_INVALIDCALL;
  }
  MakeCurrent();
  if (s->format().renderTarget) {
    ClearSurfaceRect(s, r, color);
    return D3D_OK;
  }
  // Formats GL cannot render to are filled through memory.
  uint8_t pixel[16];
  if (!PackD3d9Color(s->format(), color, pixel)) return D3DERR_INVALIDCALL;
  UINT w = static_cast<UINT>(r.right - r.left), h = static_cast<UINT>(r.bottom - r.top);
  UINT pitch = D3d9RowPitch(s->format(), w);
  std::vector<uint8_t> rows(static_cast<size_t>(pitch) * h);
  // The packed pixel buffer holds 16 bytes, so this path assumes at most 16 bytes per pixel.
  const size_t bpp = static_cast<size_t>(s->format().bytesPerPixel);
  for (UINT y = 0; y < h; ++y) {
    for (UINT x = 0; x < w; ++x) std::memcpy(rows.data() + y * pitch + x * bpp, pixel, bpp);
  }
  WriteGlPixels(s->glTexture(), s->glLevel(), s->format(), r, rows.data(), pitch);
  return D3D_OK;
}

// Copies a rectangle from a system-memory surface to a default-pool surface of the same format.
// The destination is the source rectangle's size, placed at destPoint, or at (0,0) when destPoint
// is null. For a source from (10,20) to (42,36) and a point (100,50), the destination is (100,50)
// to (132,66). The upload starts 20 rows and 10 pixels into the source memory.
HRESULT D3d9Device::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                  const POINT* destPoint) {
  auto* src = static_cast<D3d9Surface*>(source);
  auto* dst = static_cast<D3d9Surface*>(dest);
  if (src == nullptr || dst == nullptr || src->pool() != D3DPOOL_SYSTEMMEM || dst->pool() != D3DPOOL_DEFAULT ||
      src->format().format != dst->format().format || src->locked() || dst->locked() || dst->format().depth ||
      IsD3d9YuvFormat(dst->format().format)) {
    return D3DERR_INVALIDCALL;
  }
  RECT sr;
  if (!D3d9ResolveRect(sourceRect, src->width(), src->height(), &sr)) return D3DERR_INVALIDCALL;
  LONG dx = destPoint ? destPoint->x : 0, dy = destPoint ? destPoint->y : 0;
  RECT dr{dx, dy, dx + (sr.right - sr.left), dy + (sr.bottom - sr.top)};
  RECT check;
  // The resolved copy is not used; this call only checks that the shifted rectangle fits inside
  // the destination.
  if (!D3d9ResolveRect(&dr, dst->width(), dst->height(), &check)) return D3DERR_INVALIDCALL;
  MakeCurrent();
  const uint8_t* first = src->cpuBits() + static_cast<size_t>(sr.top) * src->cpuPitch() +
                         static_cast<size_t>(sr.left) * static_cast<size_t>(src->format().bytesPerPixel);
  WriteGlPixels(dst->glTexture(), dst->glLevel(), dst->format(), dr, first, src->cpuPitch());
  return D3D_OK;
}

// Copies every level of a system-memory texture into a default-pool texture of the same format.
// Volume textures are handed to their own class. Levels are matched by size: a 256-wide source
// updating a 64-wide, 3-level destination skips two levels and copies source levels 2, 3 and 4
// into destination levels 0, 1 and 2.
HRESULT D3d9Device::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) {
  if (source == nullptr || dest == nullptr || source->GetType() != dest->GetType()) return D3DERR_INVALIDCALL;
  if (source->GetType() == D3DRTYPE_VOLUMETEXTURE) {
    return static_cast<D3d9VolumeTexture*>(dest)->UpdateFrom(static_cast<D3d9VolumeTexture*>(source));
  }
  if (source->GetType() != D3DRTYPE_TEXTURE) return D3DERR_INVALIDCALL;
  auto* src = static_cast<D3d9Texture*>(source);
  auto* dst = static_cast<D3d9Texture*>(dest);
  if (src->pool() != D3DPOOL_SYSTEMMEM || dst->pool() != D3DPOOL_DEFAULT ||
      src->format().format != dst->format().format) {
    return D3DERR_INVALIDCALL;
  }
  // The source may have more top levels than the destination: the levels
  // are matched by size.
  UINT first = 0;
  while (first < src->levels() && src->level(first)->width() > dst->width()) ++first;
  // The first matching level must agree in both width and height, and enough source levels must
  // follow it to fill every destination level.
  if (first >= src->levels() || src->level(first)->width() != dst->width() ||
      src->level(first)->height() != dst->height() || src->levels() - first < dst->levels()) {
    return D3DERR_INVALIDCALL;
  }
  MakeCurrent();
  for (UINT i = 0; i < dst->levels(); ++i) {
    D3d9Surface* s = src->level(first + i);
    D3d9Surface* d = dst->level(i);
    RECT r{0, 0, static_cast<LONG>(d->width()), static_cast<LONG>(d->height())};
    WriteGlPixels(d->glTexture(), d->glLevel(), d->format(), r, s->cpuBits(), s->cpuPitch());
  }
  return D3D_OK;
}

// Reads a whole renderable surface into a system-memory surface of the same format and size. A
// render target format sends ReadGlPixels down its framebuffer path, and a false return becomes
// D3DERR_INVALIDCALL.
HRESULT D3d9Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) {
  auto* src = static_cast<D3d9Surface*>(renderTarget);
  auto* dst = static_cast<D3d9Surface*>(dest);
  if (src == nullptr || dst == nullptr || src->glTexture() == 0 || !src->format().renderTarget ||
      dst->pool() != D3DPOOL_SYSTEMMEM || src->format().format != dst->format().format ||
      src->width() != dst->width() || src->height() != dst->height() || dst->locked()) {
    return D3DERR_INVALIDCALL;
  }
  MakeCurrent();
  RECT r{0, 0, static_cast<LONG>(src->width()), static_cast<LONG>(src->height())};
  return ReadGlPixels(src->glTexture(), src->glLevel(), src->format(), src->width(), src->height(), r,
                      dst->cpuBits(), dst->cpuPitch())
             ? D3D_OK
             : D3DERR_INVALIDCALL;
}

// Copies between two distinct default-pool surfaces. The source may be renderable or YUV, and the
// destination must be renderable. Each rectangle is resolved against its own surface, so sizes may
// differ and the blit scales. Linear and anisotropic filters become GL_LINEAR; every other filter
// value becomes GL_NEAREST.
HRESULT D3d9Device::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
  auto* src = static_cast<D3d9Surface*>(source);
  auto* dst = static_cast<D3d9Surface*>(dest);
  if (src == nullptr || dst == nullptr || src == dst || src->pool() != D3DPOOL_DEFAULT ||
      dst->pool() != D3DPOOL_DEFAULT || src->glTexture() == 0 || dst->glTexture() == 0 ||
      !(src->format().renderTarget || IsD3d9YuvFormat(src->format().format)) || !dst->format().renderTarget ||
      src->locked() || dst->locked()) {
    return D3DERR_INVALIDCALL;
  }
  RECT sr, dr;
  if (!D3d9ResolveRect(sourceRect, src->width(), src->height(), &sr) ||
      !D3d9ResolveRect(destRect, dst->width(), dst->height(), &dr)) {
    return D3DERR_INVALIDCALL;
  }
  MakeCurrent();
  BlitSurfaces(src, sr, dst, dr, filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC ? GL_LINEAR : GL_NEAREST);
  return D3D_OK;
}
