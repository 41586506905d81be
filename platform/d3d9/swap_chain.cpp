// The implicit swap chain: the back buffer and its present to the window.
//
// The back buffer is an ordinary render target that nothing clears, so its
// contents survive every present (the copy swap effect the runtime asks
// for). A present that fills the window copies the source rectangle, scaled
// and turned over, straight onto the window's GL framebuffer and swaps: one
// copy a frame. GL does not keep the framebuffer across swaps, so once a
// present covers only part of the window, presents go through the window
// image instead, a texture that holds what the window shows: the part is
// copied into it and the whole of it onto the window. The first such present
// rebuilds the window image from the last whole-window present out of the
// back buffer as it is then.
#include <algorithm>

#include "platform/d3d9/device.h"

D3d9SwapChain::D3d9SwapChain(D3d9Device* device, const D3DPRESENT_PARAMETERS& params)
    : device_(device), params_(params) {}

D3d9SwapChain::~D3d9SwapChain() {
  device_->MakeCurrent();
  backBuffer_.reset();
  if (windowImage_ != 0) glDeleteTextures(1, &windowImage_);
  if (windowFramebuffer_ != 0) glDeleteFramebuffers(1, &windowFramebuffer_);
}

bool D3d9SwapChain::Initialize() {
  const D3D9_FORMAT_INFO* format = FindD3d9Format(params_.BackBufferFormat);
  if (format == nullptr) return false;
  backBuffer_ = std::make_unique<D3d9Surface>(device_, static_cast<IDirect3DDevice9*>(device_), nullptr, 0, *format,
                                              params_.BackBufferWidth, params_.BackBufferHeight, D3DPOOL_DEFAULT,
                                              D3DUSAGE_RENDERTARGET,
                                              (params_.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0);
  if (!backBuffer_->Allocate()) return false;
  glGenFramebuffers(1, &windowFramebuffer_);
  return true;
}

HRESULT D3d9SwapChain::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDirect3DSwapChain9) {
    *object = static_cast<IDirect3DSwapChain9*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT D3d9SwapChain::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                               const void* dirtyRegion, DWORD) {
  return device_->Present(sourceRect, destRect, destWindowOverride, dirtyRegion);
}

HRESULT D3d9SwapChain::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** backBuffer) {
  if (backBuffer == nullptr) return D3DERR_INVALIDCALL;
  *backBuffer = nullptr;
  if (index >= std::max(params_.BackBufferCount, 1u)) return D3DERR_INVALIDCALL;
  // Further back buffers of a copy swap chain are never seen: all indexes
  // name the one that is drawn into.
  backBuffer_->AddRef();
  *backBuffer = backBuffer_.get();
  return D3D_OK;
}

HRESULT D3d9SwapChain::GetDisplayMode(D3DDISPLAYMODE* mode) { return device_->GetDisplayMode(0, mode); }

HRESULT D3d9SwapChain::GetDevice(IDirect3DDevice9** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

HRESULT D3d9SwapChain::GetPresentParameters(D3DPRESENT_PARAMETERS* params) {
  if (params == nullptr) return D3DERR_INVALIDCALL;
  *params = params_;
  return D3D_OK;
}

bool D3d9SwapChain::EnsureWindowImage(int width, int height) {
  if (windowImage_ != 0 && width == windowImageWidth_ && height == windowImageHeight_) return true;
  GLuint image = 0;
  glGenTextures(1, &image);
  glActiveTexture(GL_TEXTURE0 + kD3d9MaxStages);
  glBindTexture(GL_TEXTURE_2D, image);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, windowFramebuffer_);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image, 0);
  glDrawBuffer(GL_COLOR_ATTACHMENT0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (windowImage_ != 0) {
    // A resized window keeps what it showed, anchored at the top left.
    GLuint old = 0;
    glGenFramebuffers(1, &old);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, old);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, windowImage_, 0);
    int w = std::min(width, windowImageWidth_), h = std::min(height, windowImageHeight_);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glDeleteFramebuffers(1, &old);
    glDeleteTextures(1, &windowImage_);
  }
  glEnable(GL_SCISSOR_TEST);
  windowImage_ = image;
  windowImageWidth_ = width;
  windowImageHeight_ = height;
  return true;
}

void D3d9SwapChain::BlitToWindowImage(const RECT& source, GLint x0, GLint y0, GLint x1, GLint y1) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, device_->readFramebuffer_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBuffer_->glTexture(), 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, windowFramebuffer_);
  bool sameSize = x1 - x0 == source.right - source.left && y1 - y0 == source.bottom - source.top;
  glBlitFramebuffer(source.left, source.top, source.right, source.bottom, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT,
                    sameSize ? GL_NEAREST : GL_LINEAR);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

void D3d9SwapChain::KeepWindowImage(int width, int height) {
  bool fresh = !keepWindowImage_;
  keepWindowImage_ = true;
  EnsureWindowImage(width, height);
  if (fresh && haveLastPresent_) {
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    BlitToWindowImage(lastSource_, lastDest_[0], lastDest_[1], lastDest_[2], lastDest_[3]);
    glEnable(GL_SCISSOR_TEST);
    device_->targetDirty_ = device_->rasterDirty_ = true;
  }
}

HRESULT D3d9SwapChain::PresentImage(const RECT* sourceRect, const RECT* destRect) {
  SDL_Window* window = device_->window();
  device_->MakeCurrent();
  int clientWidth = 0, clientHeight = 0, drawWidth = 0, drawHeight = 0;
  SDL_GetWindowSize(window, &clientWidth, &clientHeight);
  SDL_GL_GetDrawableSize(window, &drawWidth, &drawHeight);
  if (clientWidth <= 0 || clientHeight <= 0 || drawWidth <= 0 || drawHeight <= 0) return D3D_OK;

  RECT source;
  if (!D3d9ResolveRect(sourceRect, backBuffer_->width(), backBuffer_->height(), &source)) {
    return D3DERR_INVALIDCALL;
  }
  RECT dest = destRect != nullptr ? *destRect : RECT{0, 0, clientWidth, clientHeight};
  if (dest.left >= dest.right || dest.top >= dest.bottom) return D3DERR_INVALIDCALL;
  // Client coordinates to drawable pixels (they differ on scaled displays).
  auto scale = [](LONG v, int drawable, int client) {
    return static_cast<GLint>(static_cast<int64_t>(v) * drawable / client);
  };
  GLint dx0 = scale(dest.left, drawWidth, clientWidth), dx1 = scale(dest.right, drawWidth, clientWidth);
  GLint dy0 = scale(dest.top, drawHeight, clientHeight), dy1 = scale(dest.bottom, drawHeight, clientHeight);
  bool wholeWindow = dx0 <= 0 && dy0 <= 0 && dx1 >= drawWidth && dy1 >= drawHeight;

  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (wholeWindow && !keepWindowImage_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, device_->readFramebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBuffer_->glTexture(), 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    bool sameSize = dx1 - dx0 == source.right - source.left && dy1 - dy0 == source.bottom - source.top;
    // The back buffer runs top row first, the window's framebuffer bottom
    // row first.
    glBlitFramebuffer(source.left, source.top, source.right, source.bottom, dx0, drawHeight - dy0, dx1,
                      drawHeight - dy1, GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  } else {
    KeepWindowImage(drawWidth, drawHeight);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    BlitToWindowImage(source, dx0, dy0, dx1, dy1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, windowFramebuffer_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, drawWidth, drawHeight, 0, drawHeight, drawWidth, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  if (wholeWindow) {
    haveLastPresent_ = true;
    lastSource_ = source;
    lastDest_[0] = dx0;
    lastDest_[1] = dy0;
    lastDest_[2] = dx1;
    lastDest_[3] = dy1;
  }
  SDL_GL_SwapWindow(window);
  glEnable(GL_SCISSOR_TEST);
  device_->targetDirty_ = device_->rasterDirty_ = true;
  return D3D_OK;
}

bool D3d9SwapChain::ReadWindowImage(std::vector<uint32_t>* pixels, int* width, int* height) {
  if (pixels == nullptr || !haveLastPresent_) return false;
  device_->MakeCurrent();
  if (!keepWindowImage_) {
    int drawWidth = 0, drawHeight = 0;
    SDL_GL_GetDrawableSize(device_->window(), &drawWidth, &drawHeight);
    KeepWindowImage(drawWidth, drawHeight);
  }
  pixels->assign(static_cast<size_t>(windowImageWidth_) * static_cast<size_t>(windowImageHeight_), 0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, windowFramebuffer_);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glReadPixels(0, 0, windowImageWidth_, windowImageHeight_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels->data());
  if (width != nullptr) *width = windowImageWidth_;
  if (height != nullptr) *height = windowImageHeight_;
  return true;
}

HRESULT D3d9Device::PresentBackBuffer(const RECT* sourceRect, const RECT* destRect) {
  MakeCurrent();
  RunFrame();
  return swapChain_->PresentImage(sourceRect, destRect);
}

bool D3d9Device::ReadWindowImage(std::vector<uint32_t>* pixels, int* width, int* height) {
  return swapChain_ != nullptr && swapChain_->ReadWindowImage(pixels, width, height);
}
