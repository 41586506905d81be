// The device's life, its states and its targets.
#include "platform/d3d9/device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/direct3d9.h"
#include "platform/display/window_link.h"

namespace {

// Register counts: each float register holds four floats, so the vertex float store holds 1024
// floats. One count serves both the integer stores, at four ints a register, and the Boolean
// stores, at one BOOL a register.
constexpr UINT kVertexConstantsF = 256;
constexpr UINT kPixelConstantsF = 224;
constexpr UINT kConstantsIB = 16;

// Render states keep float values as the float's raw bits in a DWORD. memcpy copies the bits
// without breaking aliasing rules.
DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, sizeof d);
  return d;
}

// Zero-initialised first, so every entry off the diagonal is 0.
D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// start and count are in registers, and each register is width elements. Writing the bound check
// as count > limit - start keeps start + count from wrapping. With limit 256, start 250 and count
// 8, the check is 8 > 6, so the call fails. A start above limit is refused before the subtraction,
// where it would wrap. A null pointer fails even when count is 0. A call that succeeds always
// bumps the serial, even with count 0.
template <typename T>
HRESULT SetConstants(std::vector<T>& store, UINT start, const T* data, UINT count, UINT width, UINT limit,
                     uint64_t* serial) {
  if (data == nullptr || start > limit || count > limit - start) return D3DERR_INVALIDCALL;
  std::copy(data, data + count * width, store.begin() + start * width);
  ++*serial;
  return D3D_OK;
}

// Uses the same bounds as SetConstants, but reading changes no serial.
template <typename T>
HRESULT GetConstants(const std::vector<T>& store, UINT start, T* data, UINT count, UINT width, UINT limit) {
  if (data == nullptr || start > limit || count > limit - start) return D3DERR_INVALIDCALL;
  std::copy(store.begin() + start * width, store.begin() + (start + count) * width, data);
  return D3D_OK;
}

}  // namespace

// The constant stores get their full size here and never grow or shrink. SetDefaultStates only
// refills them.
D3d9Device::D3d9Device(D3d9Object* d3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       HWND deviceWindow, SDL_Window* window, SDL_GLContext context)
    : d3d_(d3d),
      adapter_(adapter),
      deviceType_(type),
      focusWindow_(focusWindow),
      behaviorFlags_(behaviorFlags),
      deviceWindow_(deviceWindow),
      window_(window),
      context_(context),
      vsConstF_(kVertexConstantsF * 4),
      psConstF_(kPixelConstantsF * 4),
      vsConstI_(kConstantsIB * 4),
      psConstI_(kConstantsIB * 4),
      vsConstB_(kConstantsIB),
      psConstB_(kConstantsIB) {
  // This reference on the Direct3D object lasts for the device's life. The destructor's final
  // Release balances it.
  d3d_->AddRef();
  // Only SetSoftwareVertexProcessing changes this afterwards, and only on a device created with
  // mixed vertex processing.
  softwareVertexProcessing_ = (behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
  // Balanced by UnregisterD3d9Device in the destructor.
  RegisterD3d9Device(this);
}

// The context must be current before any GL object is deleted. The recorded frame and the bindings
// go first, then the swap chain and the automatic depth surface, while the context still works.
// Only after all that is the context detached and destroyed, and the Direct3D object released
// last.
D3d9Device::~D3d9Device() {
  MakeCurrent();
  DropRecords();
  ReleaseBindings();
  swapChain_.reset();
  autoDepth_.reset();
  for (auto& [key, program] : programs_) glDeleteProgram(program.program);
  glDeleteSamplers(kD3d9MaxStages, samplers_);
  GLuint framebuffers[] = {drawFramebuffer_, readFramebuffer_, blitFramebuffer_};
  glDeleteFramebuffers(3, framebuffers);
  GLuint buffers[] = {vertexBuffer_, indexBuffer_};
  glDeleteBuffers(2, buffers);
  glDeleteVertexArrays(1, &vertexArray_);
  UnregisterD3d9Device(this);
  SDL_Window* live = window();
  SDL_GL_MakeCurrent(live != nullptr ? live : standIn_, nullptr);
  SDL_GL_DeleteContext(context_);
  // standIn_ is created only in MakeCurrentOnLiveWindow, and it lives until here.
  if (standIn_ != nullptr) SDL_DestroyWindow(standIn_);
  d3d_->Release();
}

// Gives window_ only while the device window still maps to that same SDL window. Otherwise it
// gives null, for example once the drawing window for the handle has been replaced.
SDL_Window* D3d9Device::window() const {
  return PlatformDrawingWindow(deviceWindow_) == window_ ? window_ : nullptr;
}

// When no live window exists, it falls back to a hidden 1x1 OpenGL window. That window is created
// once and reused afterwards. If creating it fails, target stays null and no context is made
// current.
void D3d9Device::MakeCurrentOnLiveWindow() {
  SDL_Window* target = window();
  if (target == nullptr) {
    // A context can be current on any window of its kind.
    if (standIn_ == nullptr) standIn_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    target = standIn_;
  }
  if (target != nullptr) SDL_GL_MakeCurrent(target, context_);
}

// GL limits are queried first, which needs the current context. They are handed to the Direct3D
// object and turned into caps_ before any parameter is checked, because the back-buffer size check
// reads caps_. Returns that come before the GL objects are generated leave params_ unchanged.
// Reset runs this again on the same device.
HRESULT D3d9Device::Initialize(const D3DPRESENT_PARAMETERS& requested) {
  MakeCurrent();
  D3D9_GL_LIMITS limits;
  GLint maxTexture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  // A reported 32768 becomes 16384, and a reported 512 becomes 1024.
  limits.maxTextureSize = static_cast<DWORD>(std::clamp(maxTexture, 1024, 16384));
  hasAnisotropy_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                   epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
  if (hasAnisotropy_) {
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy_);
    limits.maxAnisotropy = static_cast<DWORD>(std::max(1.0f, maxAnisotropy_));
  }
  // epoxy_gl_version returns the version times ten, so 44 means OpenGL 4.4, where mirror-clamp
  // addressing is core.
  hasMirrorClamp_ = epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge") ||
                    epoxy_has_gl_extension("GL_EXT_texture_mirror_clamp");
  limits.mirrorClamp = hasMirrorClamp_;
  hasTextureStorage_ = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
  hasClearTexture_ = epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_clear_texture");
  // Starts at 1,1 so a failed query still leaves a usable range. The max then keeps the size at
  // least 1.
  GLfloat pointRange[2] = {1.0f, 1.0f};
  glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, pointRange);
  limits.maxPointSize = std::max(1.0f, pointRange[1]);
  // The renderer name is copied only when GL returns one.
  if (const GLubyte* renderer = glGetString(GL_RENDERER)) limits.renderer = reinterpret_cast<const char*>(renderer);
  d3d_->SetGlLimits(limits);
  FillD3d9Caps(&caps_, adapter_, limits);

  // Works on a copy, and params_ takes it only after every check passes. Reset hands params_ back
  // to the caller, so the defaults filled in here are visible to it.
  D3DPRESENT_PARAMETERS params = requested;
  // Multisampled back buffers are not offered at all.
  if (params.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
  int windowWidth = 0, windowHeight = 0;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  // A zero size takes the window's client size, with at least 1. A 0x0 window gives a 1x1 back
  // buffer.
  if (params.BackBufferWidth == 0) params.BackBufferWidth = static_cast<UINT>(std::max(windowWidth, 1));
  if (params.BackBufferHeight == 0) params.BackBufferHeight = static_cast<UINT>(std::max(windowHeight, 1));
  // An unknown format takes the adapter's current display-mode format, and that format must still
  // pass the display-format check.
  if (params.BackBufferFormat == D3DFMT_UNKNOWN) {
    D3DDISPLAYMODE mode;
    if (FAILED(d3d_->GetAdapterDisplayMode(adapter_, &mode))) return D3DERR_NOTAVAILABLE;
    params.BackBufferFormat = mode.Format;
  }
  if (!IsD3d9DisplayFormat(params.BackBufferFormat)) return D3DERR_INVALIDCALL;
  if (params.BackBufferCount == 0) params.BackBufferCount = 1;
  if (params.BackBufferWidth > caps_.MaxTextureWidth || params.BackBufferHeight > caps_.MaxTextureHeight) {
    return D3DERR_NOTAVAILABLE;
  }
  params_ = params;

  // The vertex array is bound once and stays bound. The element-array binding belongs to the
  // vertex array's state, so the index buffer is bound after it.
  glGenFramebuffers(1, &drawFramebuffer_);
  glGenFramebuffers(1, &readFramebuffer_);
  glGenFramebuffers(1, &blitFramebuffer_);
  glGenVertexArrays(1, &vertexArray_);
  glBindVertexArray(vertexArray_);
  glGenBuffers(1, &vertexBuffer_);
  glGenBuffers(1, &indexBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  // One GL sampler object per texture stage, deleted in the destructor.
  glGenSamplers(kD3d9MaxStages, samplers_);
  // Direct3D's flat shading takes each primitive's colour from its first
  // vertex.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  // Scissor testing stays on for the device's life. SetRenderTarget resets scissor_ to the whole
  // target, so until it is narrowed the test clips nothing.
  glEnable(GL_SCISSOR_TEST);
  glDisable(GL_DITHER);
  // Alignment 1 lets rows of any byte width move with no padding, for example a 3-pixel row of
  // 8-bit texels.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  // The swap chain's back buffer becomes render target 0 in SetDefaultStates. That call therefore
  // has to come after this one, and after the depth surface exists.
  swapChain_ = std::make_unique<D3d9SwapChain>(this, params_);
  if (!swapChain_->Initialize()) return D3DERR_OUTOFVIDEOMEMORY;
  // The automatic depth surface must have a known depth format, and it matches the back buffer's
  // size.
  if (params_.EnableAutoDepthStencil) {
    const D3D9_FORMAT_INFO* depth = FindD3d9Format(params_.AutoDepthStencilFormat);
    if (depth == nullptr || !depth->depth) return D3DERR_INVALIDCALL;
    autoDepth_ = std::make_unique<D3d9Surface>(this, static_cast<IUnknown*>(this), nullptr, 0, *depth,
                                               params_.BackBufferWidth, params_.BackBufferHeight, D3DPOOL_DEFAULT,
                                               D3DUSAGE_DEPTHSTENCIL, false);
    if (!autoDepth_->Allocate()) return D3DERR_OUTOFVIDEOMEMORY;
  }
  // Only the immediate interval turns vsync off. The default interval and every other value give a
  // swap interval of 1.
  SDL_GL_SetSwapInterval(params_.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  SetDefaultStates();
  return D3D_OK;
}

// Drops every binding and refills each state table with its defaults. Then it marks all dirty
// flags and bumps every serial, so the next draw rebuilds whatever depends on state.
void D3d9Device::SetDefaultStates() {
  ReleaseBindings();
  // Zeroing first makes every render state not listed below start at 0.
  std::fill(std::begin(renderStates_), std::end(renderStates_), 0);
  auto rs = [&](D3DRENDERSTATETYPE s, DWORD v) { renderStates_[s] = v; };
  // Depth testing starts on only when an automatic depth surface exists.
  rs(D3DRS_ZENABLE, autoDepth_ ? D3DZB_TRUE : D3DZB_FALSE);
  rs(D3DRS_FILLMODE, D3DFILL_SOLID);
  rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  rs(D3DRS_ZWRITEENABLE, TRUE);
  rs(D3DRS_LASTPIXEL, TRUE);
  rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
  rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  rs(D3DRS_CULLMODE, D3DCULL_CCW);
  rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
  rs(D3DRS_FOGEND, FloatBits(1.0f));
  rs(D3DRS_FOGDENSITY, FloatBits(1.0f));
  rs(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  rs(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  rs(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  rs(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  rs(D3DRS_STENCILMASK, 0xFFFFFFFF);
  rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
  rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
  rs(D3DRS_CLIPPING, TRUE);
  rs(D3DRS_LIGHTING, TRUE);
  rs(D3DRS_COLORVERTEX, TRUE);
  rs(D3DRS_LOCALVIEWER, TRUE);
  rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  rs(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
  rs(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  rs(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
  rs(D3DRS_POINTSIZE, FloatBits(1.0f));
  rs(D3DRS_POINTSIZE_MIN, FloatBits(1.0f));
  rs(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
  rs(D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF);
  rs(D3DRS_POINTSIZE_MAX, FloatBits(64.0f));
  rs(D3DRS_COLORWRITEENABLE, 0xF);
  rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  rs(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP);
  rs(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP);
  rs(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP);
  rs(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
  rs(D3DRS_COLORWRITEENABLE1, 0xF);
  rs(D3DRS_COLORWRITEENABLE2, 0xF);
  rs(D3DRS_COLORWRITEENABLE3, 0xF);
  rs(D3DRS_BLENDFACTOR, 0xFFFFFFFF);
  rs(D3DRS_SRCBLENDALPHA, D3DBLEND_ONE);
  rs(D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO);
  rs(D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD);

  // Stage 0 modulates texture by current colour and takes texture alpha. Every later stage starts
  // disabled, and each stage reads the texture coordinate set with its own number.
  for (int s = 0; s < kD3d9MaxStages; ++s) {
    DWORD* t = stageStates_[s];
    std::fill(t, t + kD3dTextureStageStateCount, 0);
    t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    t[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(s);
    t[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
  }
  // Every sampler starts with wrap addressing, point filtering and no mipmapping.
  for (auto& sampler : samplerStates_) {
    std::fill(sampler, sampler + kD3dSamplerStateCount, 0);
    sampler[D3DSAMP_ADDRESSU] = sampler[D3DSAMP_ADDRESSV] = sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    sampler[D3DSAMP_MAGFILTER] = sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    sampler[D3DSAMP_MAXANISOTROPY] = 1;
  }
  world_ = view_ = projection_ = Identity();
  for (D3DMATRIX& m : textureMatrix_) m = Identity();
  material_ = D3DMATERIAL9{};
  lights_.clear();
  fvf_ = 0;
  fvfLayout_ = D3D9_VERTEX_LAYOUT{};
  std::fill(vsConstF_.begin(), vsConstF_.end(), 0.0f);
  std::fill(psConstF_.begin(), psConstF_.end(), 0.0f);
  std::fill(vsConstI_.begin(), vsConstI_.end(), 0);
  std::fill(psConstI_.begin(), psConstI_.end(), 0);
  std::fill(vsConstB_.begin(), vsConstB_.end(), FALSE);
  std::fill(psConstB_.begin(), psConstB_.end(), FALSE);

  // Goes through SetRenderTarget so the back buffer's binding count and the viewport and scissor
  // reset work as for any caller.
  SetRenderTarget(0, swapChain_->backBuffer());
  SetDepthStencilSurface(autoDepth_.get());
  keyDirty_ = rasterDirty_ = samplersDirty_ = targetDirty_ = true;
  ++transformSerial_;
  ++screenSerial_;
  ++lightSerial_;
  ++colorSerial_;
}

// Each object pointer here was Bind-ed when it was set, so each gets one Unbind before being
// cleared. The cached program and layouts are cleared too, so none still refer to released state.
void D3d9Device::ReleaseBindings() {
  for (D3d9Texture*& t : textures_) {
    if (t != nullptr) t->Unbind();
    t = nullptr;
  }
  if (renderTarget_ != nullptr) renderTarget_->UnbindStorage();
  renderTarget_ = nullptr;
  if (depthStencil_ != nullptr) depthStencil_->UnbindStorage();
  depthStencil_ = nullptr;
  if (declaration_ != nullptr) declaration_->Unbind();
  declaration_ = nullptr;
  if (stream_ != nullptr) stream_->Unbind();
  stream_ = nullptr;
  if (indices_ != nullptr) indices_->Unbind();
  indices_ = nullptr;
  if (vertexShader_ != nullptr) vertexShader_->Unbind();
  vertexShader_ = nullptr;
  if (pixelShader_ != nullptr) pixelShader_->Unbind();
  pixelShader_ = nullptr;
  currentProgram_ = nullptr;
  boundLayout_ = nullptr;
  keyLayout_ = nullptr;
}

// The output is cleared first, so a caller sees null for any interface other than IUnknown.
HRESULT D3d9Device::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (riid == IID_IUnknown) {
    *object = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

// A single count serves the device. The count reaching zero in Release deletes it.
ULONG D3d9Device::AddRef() { return ++refs_; }

ULONG D3d9Device::Release() {
  // The count is kept in a local before delete, because refs_ is gone afterwards.
  ULONG r = --refs_;
  if (r == 0) delete this;
  return r;
}

// Loss is reported in two steps. A pending loss becomes a real loss on the first check, which
// returns DEVICELOST once. Every later check returns DEVICENOTRESET until Reset clears lost_.
HRESULT D3d9Device::TestCooperativeLevel() {
  if (lostPending_) {
    lostPending_ = false;
    lost_ = true;
    return D3DERR_DEVICELOST;
  }
  return lost_ ? D3DERR_DEVICENOTRESET : D3D_OK;
}

// 256 << 20 is 268,435,456 bytes.
UINT D3d9Device::GetAvailableTextureMem() {
  // GL has no portable question for it; report a plain 256 MB.
  return 256u << 20;
}

// The caller gets its own reference and must release it.
HRESULT D3d9Device::GetDirect3D(IDirect3D9** d3d) {
  if (d3d == nullptr) return D3DERR_INVALIDCALL;
  d3d_->AddRef();
  *d3d = d3d_;
  return D3D_OK;
}

HRESULT D3d9Device::GetDeviceCaps(D3DCAPS9* caps) {
  if (caps == nullptr) return D3DERR_INVALIDCALL;
  *caps = caps_;
  return D3D_OK;
}

// Only swap chain 0 exists.
HRESULT D3d9Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
  if (swapChain != 0) return D3DERR_INVALIDCALL;
  return d3d_->GetAdapterDisplayMode(adapter_, mode);
}

HRESULT D3d9Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) {
  if (params == nullptr) return D3DERR_INVALIDCALL;
  *params = {adapter_, deviceType_, focusWindow_, behaviorFlags_};
  return D3D_OK;
}

// The output is cleared before the index is checked, so a caller that fails still sees null.
HRESULT D3d9Device::GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) {
  if (swapChain == nullptr) return D3DERR_INVALIDCALL;
  *swapChain = nullptr;
  if (index != 0) return D3DERR_INVALIDCALL;
  swapChain_->AddRef();
  *swapChain = swapChain_.get();
  return D3D_OK;
}

// The steps run in a fixed order. Recorded work is dropped first. The call is refused while
// default-pool resources still live, and lost_ is left as it was. Then bindings, the swap chain,
// the depth surface and the compiled programs are torn down before Initialize builds the device
// again. A failed Initialize leaves the device lost, so TestCooperativeLevel keeps returning
// DEVICENOTRESET until another Reset succeeds.
HRESULT D3d9Device::Reset(D3DPRESENT_PARAMETERS* params) {
  if (params == nullptr) return D3DERR_INVALIDCALL;
  MakeCurrent();
  // What the frame still holds back is drawn into a back buffer that goes.
  DropRecords();
  // As on Direct3D 9, every default-pool resource must be gone first.
  if (liveDefaultPoolResources_ > 0) return D3DERR_INVALIDCALL;
  ReleaseBindings();
  swapChain_.reset();
  autoDepth_.reset();
  // A successful Reset also ends any open scene.
  lost_ = lostPending_ = false;
  inScene_ = false;
  for (auto& [key, program] : programs_) glDeleteProgram(program.program);
  programs_.clear();
  HRESULT hr = Initialize(*params);
  if (FAILED(hr)) {
    lost_ = true;
    return hr;
  }
  *params = params_;
  return D3D_OK;
}

// A pending loss is promoted here just as in TestCooperativeLevel. While lost, every Present
// discards the recorded frame and fails. The override window and dirty region are ignored.
HRESULT D3d9Device::Present(const RECT* sourceRect, const RECT* destRect, HWND, const void*) {
  if (lostPending_) {
    lostPending_ = false;
    lost_ = true;
  }
  if (lost_) {
    DropRecords();
    return D3DERR_DEVICELOST;
  }
  return PresentBackBuffer(sourceRect, destRect);
}

// The output is cleared before the swap-chain index is checked.
HRESULT D3d9Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                                  IDirect3DSurface9** backBuffer) {
  if (backBuffer == nullptr) return D3DERR_INVALIDCALL;
  *backBuffer = nullptr;
  if (swapChain != 0) return D3DERR_INVALIDCALL;
  return swapChain_->GetBackBuffer(index, type, backBuffer);
}

// It always reports not in vertical blank, on scanline 0.
HRESULT D3d9Device::GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status) {
  if (status == nullptr || swapChain != 0) return D3DERR_INVALIDCALL;
  *status = {FALSE, 0};
  return D3D_OK;
}

// Every index below the cap count replaces the single renderTarget_. The surface must have a
// render-target format and be a render target, a back buffer, or a surface made with render-target
// usage.
HRESULT D3d9Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  if (index >= caps_.NumSimultaneousRTs) return D3DERR_INVALIDCALL;
  auto* s = static_cast<D3d9Surface*>(surface);
  // Render target 0 always exists.
  if (s == nullptr) return D3DERR_INVALIDCALL;
  if (!s->format().renderTarget ||
      (s->kind() != D3d9SurfaceKind::kRenderTarget && s->kind() != D3d9SurfaceKind::kBackBuffer &&
       !(s->usage() & D3DUSAGE_RENDERTARGET))) {
    return D3DERR_INVALIDCALL;
  }
  // The new surface is bound before the old one is unbound. Setting the current surface again
  // therefore never lets its binding count reach zero in between.
  s->BindStorage();
  if (renderTarget_ != nullptr) renderTarget_->UnbindStorage();
  renderTarget_ = s;
  // Setting render target 0 resets the viewport and the scissor rectangle
  // to the whole target.
  viewport_ = {0, 0, s->width(), s->height(), 0.0f, 1.0f};
  scissor_ = {0, 0, static_cast<LONG>(s->width()), static_cast<LONG>(s->height())};
  // The target's size feeds the raster state and the screen-space data, so both are marked for
  // rebuild.
  targetDirty_ = rasterDirty_ = keyDirty_ = true;
  ++screenSerial_;
  return D3D_OK;
}

// Every valid index returns the same single render target, with a reference added.
HRESULT D3d9Device::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (index >= caps_.NumSimultaneousRTs) return D3DERR_INVALIDCALL;
  if (renderTarget_ == nullptr) return D3DERR_NOTFOUND;
  renderTarget_->AddRef();
  *surface = renderTarget_;
  return D3D_OK;
}

// Null detaches depth and stencil. A non-null surface must have a depth format. New before old, as
// in SetRenderTarget.
HRESULT D3d9Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  auto* s = static_cast<D3d9Surface*>(surface);
  if (s != nullptr && !s->format().depth) return D3DERR_INVALIDCALL;
  if (s != nullptr) s->BindStorage();
  if (depthStencil_ != nullptr) depthStencil_->UnbindStorage();
  depthStencil_ = s;
  // The program leaves out an alpha test only while no depth or stencil
  // write depends on it.
  targetDirty_ = keyDirty_ = true;
  return D3D_OK;
}

HRESULT D3d9Device::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (depthStencil_ == nullptr) return D3DERR_NOTFOUND;
  depthStencil_->AddRef();
  *surface = depthStencil_;
  return D3D_OK;
}

// A flag only: a nested BeginScene or an unmatched EndScene fails, and nothing else depends on it
// here.
HRESULT D3d9Device::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT D3d9Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

// World, view, projection and texture matrices 0 to 7 are stored. World matrices 1 to 255 are
// accepted but dropped, and return before the serial bump. Any other state is refused.
HRESULT D3d9Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  if (matrix == nullptr) return D3DERR_INVALIDCALL;
  if (state == D3DTS_WORLD) {
    world_ = *matrix;
  } else if (state == D3DTS_VIEW) {
    view_ = *matrix;
    ++lightSerial_;  // lights live in view space
  } else if (state == D3DTS_PROJECTION) {
    projection_ = *matrix;
  } else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
    textureMatrix_[state - D3DTS_TEXTURE0] = *matrix;
  } else if (state > D3DTS_WORLD && state < D3DTS_WORLDMATRIX(256)) {
    return D3D_OK;  // vertex blending matrices: not carried, accepted
  } else {
    return D3DERR_INVALIDCALL;
  }
  ++transformSerial_;
  return D3D_OK;
}

// Any state without a store reads back as identity, including the dropped world matrices.
HRESULT D3d9Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  if (matrix == nullptr) return D3DERR_INVALIDCALL;
  if (state == D3DTS_WORLD) {
    *matrix = world_;
  } else if (state == D3DTS_VIEW) {
    *matrix = view_;
  } else if (state == D3DTS_PROJECTION) {
    *matrix = projection_;
  } else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
    *matrix = textureMatrix_[state - D3DTS_TEXTURE0];
  } else {
    *matrix = Identity();
  }
  return D3D_OK;
}

// The sums are taken in 64 bits so X plus Width cannot wrap. In 32 bits, X = 0xFFFFFFF0 with Width
// = 0x20 would wrap to 0x10 and pass the check. A zero-sized viewport is refused, and so is any
// call with no render target bound.
HRESULT D3d9Device::SetViewport(const D3DVIEWPORT9* viewport) {
  if (viewport == nullptr || renderTarget_ == nullptr) return D3DERR_INVALIDCALL;
  const D3DVIEWPORT9& v = *viewport;
  uint64_t right = uint64_t{v.X} + v.Width, bottom = uint64_t{v.Y} + v.Height;
  if (v.Width == 0 || v.Height == 0 || right > renderTarget_->width() || bottom > renderTarget_->height()) {
    return D3DERR_INVALIDCALL;
  }
  viewport_ = v;
  rasterDirty_ = true;
  ++screenSerial_;
  return D3D_OK;
}

HRESULT D3d9Device::GetViewport(D3DVIEWPORT9* viewport) {
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  *viewport = viewport_;
  return D3D_OK;
}

// Lighting data depends on the material, so the light serial moves.
HRESULT D3d9Device::SetMaterial(const D3DMATERIAL9* material) {
  if (material == nullptr) return D3DERR_INVALIDCALL;
  material_ = *material;
  ++lightSerial_;
  return D3D_OK;
}

HRESULT D3d9Device::GetMaterial(D3DMATERIAL9* material) {
  if (material == nullptr) return D3DERR_INVALIDCALL;
  *material = material_;
  return D3D_OK;
}

// Only point, spot and directional types are taken. A new index starts disabled. A type change
// marks the key dirty only if the light is enabled; for a disabled light, LightEnable marks it
// when the light is switched on.
HRESULT D3d9Device::SetLight(DWORD index, const D3DLIGHT9* light) {
  if (light == nullptr || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) {
    return D3DERR_INVALIDCALL;
  }
  auto it = lights_.find(index);
  if (it == lights_.end()) {
    lights_[index] = LightSlot{*light, false};
  } else {
    if (it->second.enabled && it->second.light.Type != light->Type) keyDirty_ = true;
    it->second.light = *light;
  }
  ++lightSerial_;
  return D3D_OK;
}

HRESULT D3d9Device::GetLight(DWORD index, D3DLIGHT9* light) {
  auto it = lights_.find(index);
  if (light == nullptr || it == lights_.end()) return D3DERR_INVALIDCALL;
  *light = it->second.light;
  return D3D_OK;
}

// This never fails. An unknown index gets the default light, stored disabled, and is then
// switched. Calling it again with the same state changes nothing.
HRESULT D3d9Device::LightEnable(DWORD index, BOOL enable) {
  auto it = lights_.find(index);
  if (it == lights_.end()) {
    // Enabling a light never set gives it the default: white, along +z.
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    it = lights_.emplace(index, LightSlot{light, false}).first;
  }
  bool on = enable != FALSE;
  if (it->second.enabled != on) {
    it->second.enabled = on;
    keyDirty_ = true;
    ++lightSerial_;
  }
  return D3D_OK;
}

HRESULT D3d9Device::GetLightEnable(DWORD index, BOOL* enable) {
  auto it = lights_.find(index);
  if (enable == nullptr || it == lights_.end()) return D3DERR_INVALIDCALL;
  *enable = it->second.enabled ? 128 : FALSE;  // Direct3D reports a non-zero that is not TRUE
  return D3D_OK;
}

// Setting the stored value again returns early, so no dirty flag or serial moves. Any real change
// invalidates the key, the raster state and the colour data. Ambient also feeds lighting.
HRESULT D3d9Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (state >= kD3dRenderStateCount) return D3DERR_INVALIDCALL;
  if (renderStates_[state] == value) return D3D_OK;
  renderStates_[state] = value;
  keyDirty_ = rasterDirty_ = true;
  ++colorSerial_;
  if (state == D3DRS_AMBIENT) ++lightSerial_;
  return D3D_OK;
}

HRESULT D3d9Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (value == nullptr || state >= kD3dRenderStateCount) return D3DERR_INVALIDCALL;
  *value = renderStates_[state];
  return D3D_OK;
}

// Only pixel stages 0 to 15 are readable. A non-null result carries a new reference.
HRESULT D3d9Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (stage >= 16) return D3DERR_INVALIDCALL;
  if (textures_[stage] != nullptr) {
    textures_[stage]->AddRef();
    *texture = textures_[stage];
  }
  return D3D_OK;
}

HRESULT D3d9Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  // Stages 256 and up, the vertex-sampler range, are accepted and ignored, while 16 to 255 are
  // refused.
  if (stage >= 16) return stage >= 256 ? D3D_OK : D3DERR_INVALIDCALL;  // vertex samplers: none
  // The draws sample plain textures only.
  if (texture != nullptr && texture->GetType() != D3DRTYPE_TEXTURE) return D3DERR_INVALIDCALL;
  auto* t = static_cast<D3d9Texture*>(texture);
  // Setting the same texture again skips the Bind and Unbind pair.
  if (textures_[stage] == t) return D3D_OK;
  if (t != nullptr) {
    // System-memory and scratch textures cannot be sampled.
    if (t->pool() == D3DPOOL_SYSTEMMEM || t->pool() == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    t->Bind();
  }
  // Only a stage going from empty to filled, or back, changes the program key. Swapping one
  // texture for another keeps it.
  if ((textures_[stage] == nullptr) != (t == nullptr)) keyDirty_ = true;
  if (textures_[stage] != nullptr) textures_[stage]->Unbind();
  textures_[stage] = t;
  return D3D_OK;
}

HRESULT D3d9Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (value == nullptr || stage >= kD3d9MaxStages || type >= kD3dTextureStageStateCount) return D3DERR_INVALIDCALL;
  *value = stageStates_[stage][type];
  return D3D_OK;
}

// Any real change affects the program key and the colour data, while an unchanged value returns
// early.
HRESULT D3d9Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= kD3d9MaxStages || type >= kD3dTextureStageStateCount) return D3DERR_INVALIDCALL;
  if (stageStates_[stage][type] == value) return D3D_OK;
  stageStates_[stage][type] = value;
  keyDirty_ = true;
  ++colorSerial_;
  return D3D_OK;
}

HRESULT D3d9Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  if (value == nullptr || sampler >= 16 || type >= kD3dSamplerStateCount) return D3DERR_INVALIDCALL;
  *value = samplerStates_[sampler][type];
  return D3D_OK;
}

// Samplers 256 and up are accepted and ignored. A real change marks only the GL sampler objects
// for update, not the program key.
HRESULT D3d9Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  if (sampler >= 256) return D3D_OK;  // vertex and displacement samplers: none
  if (sampler >= 16 || type >= kD3dSamplerStateCount) return D3DERR_INVALIDCALL;
  if (samplerStates_[sampler][type] == value) return D3D_OK;
  samplerStates_[sampler][type] = value;
  samplersDirty_ = true;
  return D3D_OK;
}

// The rectangle is stored as given, with no check against the target.
HRESULT D3d9Device::SetScissorRect(const RECT* rect) {
  if (rect == nullptr) return D3DERR_INVALIDCALL;
  scissor_ = *rect;
  rasterDirty_ = true;
  return D3D_OK;
}

HRESULT D3d9Device::GetScissorRect(RECT* rect) {
  if (rect == nullptr) return D3DERR_INVALIDCALL;
  *rect = scissor_;
  return D3D_OK;
}

// Only a device created with mixed vertex processing may switch.
HRESULT D3d9Device::SetSoftwareVertexProcessing(BOOL software) {
  if (!(behaviorFlags_ & D3DCREATE_MIXED_VERTEXPROCESSING)) return D3DERR_INVALIDCALL;
  softwareVertexProcessing_ = software;
  return D3D_OK;
}

// The declaration is built first and checked afterwards. An invalid layout is released instead of
// being returned, and the output stays null.
HRESULT D3d9Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                            IDirect3DVertexDeclaration9** declaration) {
  if (elements == nullptr || declaration == nullptr) return D3DERR_INVALIDCALL;
  *declaration = nullptr;
  auto* d = new D3d9VertexDeclaration(this, elements);
  if (!d->layout().valid) {
    d->Release();
    return D3DERR_INVALIDCALL;
  }
  *declaration = d;
  return D3D_OK;
}

// New before old, as with render targets. boundLayout_ is cleared so the next draw sets up vertex
// attributes again.
HRESULT D3d9Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
  auto* d = static_cast<D3d9VertexDeclaration*>(declaration);
  if (d == declaration_) return D3D_OK;
  if (d != nullptr) d->Bind();
  if (declaration_ != nullptr) declaration_->Unbind();
  declaration_ = d;
  keyDirty_ = true;
  boundLayout_ = nullptr;
  return D3D_OK;
}

HRESULT D3d9Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) {
  if (declaration == nullptr) return D3DERR_INVALIDCALL;
  *declaration = declaration_;
  if (declaration_ != nullptr) declaration_->AddRef();
  return D3D_OK;
}

// A zero FVF leaves a bound declaration in place. The layout is rebuilt only when the FVF value
// changes, and while a declaration is bound GetFVF reports 0.
HRESULT D3d9Device::SetFVF(DWORD fvf) {
  // Setting an FVF replaces the declaration, as on Direct3D 9.
  if (fvf != 0 && declaration_ != nullptr) SetVertexDeclaration(nullptr);
  if (fvf == fvf_) return D3D_OK;
  fvf_ = fvf;
  fvfLayout_ = D3d9LayoutFromFvf(fvf);
  keyDirty_ = true;
  boundLayout_ = nullptr;
  return D3D_OK;
}

HRESULT D3d9Device::GetFVF(DWORD* fvf) {
  if (fvf == nullptr) return D3DERR_INVALIDCALL;
  *fvf = declaration_ != nullptr ? 0 : fvf_;
  return D3D_OK;
}

// All six constant stores share one serial, so a change in any of them is seen through that single
// counter.
HRESULT D3d9Device::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
  return SetConstants(vsConstF_, start, data, count, 4, kVertexConstantsF, &constantSerial_);
}
HRESULT D3d9Device::GetVertexShaderConstantF(UINT start, float* data, UINT count) {
  return GetConstants(vsConstF_, start, data, count, 4, kVertexConstantsF);
}
HRESULT D3d9Device::SetVertexShaderConstantI(UINT start, const int* data, UINT count) {
  return SetConstants(vsConstI_, start, data, count, 4, kConstantsIB, &constantSerial_);
}
HRESULT D3d9Device::GetVertexShaderConstantI(UINT start, int* data, UINT count) {
  return GetConstants(vsConstI_, start, data, count, 4, kConstantsIB);
}
HRESULT D3d9Device::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) {
  return SetConstants(vsConstB_, start, data, count, 1, kConstantsIB, &constantSerial_);
}
HRESULT D3d9Device::GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) {
  return GetConstants(vsConstB_, start, data, count, 1, kConstantsIB);
}
HRESULT D3d9Device::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
  return SetConstants(psConstF_, start, data, count, 4, kPixelConstantsF, &constantSerial_);
}
HRESULT D3d9Device::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
  return GetConstants(psConstF_, start, data, count, 4, kPixelConstantsF);
}
HRESULT D3d9Device::SetPixelShaderConstantI(UINT start, const int* data, UINT count) {
  return SetConstants(psConstI_, start, data, count, 4, kConstantsIB, &constantSerial_);
}
HRESULT D3d9Device::GetPixelShaderConstantI(UINT start, int* data, UINT count) {
  return GetConstants(psConstI_, start, data, count, 4, kConstantsIB);
}
HRESULT D3d9Device::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) {
  return SetConstants(psConstB_, start, data, count, 1, kConstantsIB, &constantSerial_);
}
HRESULT D3d9Device::GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) {
  return GetConstants(psConstB_, start, data, count, 1, kConstantsIB);
}

// Every valid stream number writes the single stream slot. Offset and stride are stored unchecked.
// The new buffer is bound before the old one is unbound.
HRESULT D3d9Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
  if (stream >= caps_.MaxStreams) return D3DERR_INVALIDCALL;
  auto* b = static_cast<D3d9VertexBuffer*>(buffer);
  if (b != nullptr) b->Bind();
  if (stream_ != nullptr) stream_->Unbind();
  stream_ = b;
  streamOffset_ = offset;
  streamStride_ = stride;
  return D3D_OK;
}

// The buffer is returned with a new reference when non-null.
HRESULT D3d9Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) {
  if (buffer == nullptr || offset == nullptr || stride == nullptr || stream >= caps_.MaxStreams) {
    return D3DERR_INVALIDCALL;
  }
  *buffer = stream_;
  if (stream_ != nullptr) stream_->AddRef();
  *offset = streamOffset_;
  *stride = streamStride_;
  return D3D_OK;
}

// Null unbinds the index buffer. New before old, as elsewhere.
HRESULT D3d9Device::SetIndices(IDirect3DIndexBuffer9* buffer) {
  auto* b = static_cast<D3d9IndexBuffer*>(buffer);
  if (b != nullptr) b->Bind();
  if (indices_ != nullptr) indices_->Unbind();
  indices_ = b;
  return D3D_OK;
}

HRESULT D3d9Device::GetIndices(IDirect3DIndexBuffer9** buffer) {
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = indices_;
  if (indices_ != nullptr) indices_->AddRef();
  return D3D_OK;
}
