// Resource creation, with Direct3D 9's rules on pools and usages.
#include "platform/d3d9/device.h"
#include "platform/d3d9/direct3d9.h"
#include "platform/d3d9/yuv_surface.h"

namespace {

// Upper bound on vertex and index buffer length: 256 << 20 bytes, which is 256 MiB. A longer
// request fails with D3DERR_INVALIDCALL before anything is built.
constexpr UINT kMaxBufferBytes = 256u << 20;

// Hands a freshly built resource to the caller only when its Allocate step succeeded. Otherwise
// the object is released here and D3DERR_OUTOFVIDEOMEMORY is returned, so *out keeps the nullptr
// every caller stored before validating.
template <typename Interface, typename T>
HRESULT Finish(T* object, bool allocated, Interface** out) {
  if (!allocated) {
    object->Release();
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  *out = object;
  return D3D_OK;
}

}  // namespace

HRESULT D3d9Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** texture, HANDLE* shared) {
  // The out pointer is checked and cleared first, so every later rejection leaves *texture null.
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (shared != nullptr || width == 0 || height == 0 || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  if (width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight) return D3DERR_INVALIDCALL;
  // Render-target textures must sit in D3DPOOL_DEFAULT, and dynamic ones may not be managed.
  // Depth-stencil textures are refused outright, which matches D3d9FormatSupported allowing depth
  // formats only on surfaces.
  if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  if (usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_INVALIDCALL;
  // FindD3d9Format is dereferenced below without a null check; that is sound only because
  // D3d9FormatSupported returns false for a format it cannot find.
  if (!D3d9FormatSupported(usage, D3DRTYPE_TEXTURE, format)) return D3DERR_INVALIDCALL;
  // Only the render-target and dynamic bits of usage reach the texture. For example, RENDERTARGET
  // | WRITEONLY is stored as RENDERTARGET.
  auto* t = new D3d9Texture(this, *FindD3d9Format(format), width, height, levels,
                            usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC), pool);
  return Finish(t, t->Allocate(), texture);
}

HRESULT D3d9Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, HANDLE* shared) {
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (shared != nullptr || length == 0 || length > kMaxBufferBytes || pool > D3DPOOL_SCRATCH ||
      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
    return D3DERR_INVALIDCALL;
  }
  // A pending buffer creation fault turns an otherwise valid request into D3DERR_OUTOFVIDEOMEMORY
  // before any object exists.
  if (ConsumeD3d9BufferCreationFault()) return D3DERR_OUTOFVIDEOMEMORY;
  *buffer = new D3d9VertexBuffer(this, length, usage, fvf, pool);
  return D3D_OK;
}

HRESULT D3d9Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, HANDLE* shared) {
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // Index buffers accept only 16-bit or 32-bit index formats; any other format is an invalid call,
  // not an unavailable one.
  if (shared != nullptr || length == 0 || length > kMaxBufferBytes || pool > D3DPOOL_SCRATCH ||
      (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
    return D3DERR_INVALIDCALL;
  }
  if (ConsumeD3d9BufferCreationFault()) return D3DERR_OUTOFVIDEOMEMORY;
  *buffer = new D3d9IndexBuffer(this, length, usage, format, pool);
  return D3D_OK;
}

// The unnamed DWORD (the multisample quality) is ignored. Render targets always go to
// D3DPOOL_DEFAULT, and lockable is kept as a plain bool.
HRESULT D3d9Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                       DWORD, BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (shared != nullptr || width == 0 || height == 0 || width > caps_.MaxTextureWidth ||
      height > caps_.MaxTextureHeight) {
    return D3DERR_INVALIDCALL;
  }
  // Any multisample type other than none gives D3DERR_NOTAVAILABLE, agreeing with
  // CheckDeviceMultiSampleType rather than treating it as a bad argument.
  if (multiSample != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
  if (!D3d9FormatSupported(D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, format)) return D3DERR_INVALIDCALL;
  auto* s = new D3d9Surface(this, D3d9SurfaceKind::kRenderTarget, *FindD3d9Format(format), width, height,
                            D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, lockable != FALSE);
  return Finish(s, s->Allocate(), surface);
}

// Both unnamed arguments are ignored, and depth-stencil surfaces are never lockable whatever the
// caller asks.
HRESULT D3d9Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD, BOOL,
                                              IDirect3DSurface9** surface, HANDLE* shared) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (shared != nullptr || width == 0 || height == 0 || width > caps_.MaxTextureWidth ||
      height > caps_.MaxTextureHeight) {
    return D3DERR_INVALIDCALL;
  }
  if (multiSample != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
  if (!D3d9FormatSupported(D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, format)) return D3DERR_INVALIDCALL;
  auto* s = new D3d9Surface(this, D3d9SurfaceKind::kDepthStencil, *FindD3d9Format(format), width, height,
                            D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, false);
  return Finish(s, s->Allocate(), surface);
}

HRESULT D3d9Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface, HANDLE* shared) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // D3DPOOL_MANAGED is refused for plain surfaces, while default, system-memory and scratch pools
  // are accepted.
  if (shared != nullptr || width == 0 || height == 0 || pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH ||
      width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight) {
    return D3DERR_INVALIDCALL;
  }
  // YUV formats take their info from their own table and must also pass D3d9YuvSizeAllowed. Other
  // formats need D3d9FormatSupported with no usage bits, and an unknown format is reported as
  // D3DERR_NOTAVAILABLE.
  const D3D9_FORMAT_INFO* info = FindD3d9YuvFormat(format);
  if (info != nullptr) {
    if (!D3d9YuvSizeAllowed(format, width, height)) return D3DERR_INVALIDCALL;
  } else if (D3d9FormatSupported(0, D3DRTYPE_SURFACE, format)) {
    info = FindD3d9Format(format);
  } else {
    return D3DERR_NOTAVAILABLE;
  }
  // Offscreen plain surfaces carry no usage bits and are always lockable.
  auto* s = new D3d9Surface(this, D3d9SurfaceKind::kOffscreen, *info, width, height, pool, 0, true);
  return Finish(s, s->Allocate(), surface);
}
