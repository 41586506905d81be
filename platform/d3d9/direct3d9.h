// The Direct3D object: adapter queries, format checks, capabilities and
// device creation.
#pragma once

#include <atomic>
#include <string>

#include "platform/d3d9/d3d9.h"

// What the GL driver allows, as far as the capabilities depend on it.
struct D3D9_GL_LIMITS {
  // These defaults stay in force until SetGlLimits replaces the whole struct; nothing in the class
  // changes single fields.
  DWORD maxTextureSize = 8192;
  DWORD maxAnisotropy = 1;
  bool mirrorClamp = false;
  float maxPointSize = 64.0f;
  std::string renderer;
};

// A free function that takes the limits as a parameter, so capabilities can be filled from any
// D3D9_GL_LIMITS and not only from the one a D3d9Object holds.
void FillD3d9Caps(D3DCAPS9* caps, UINT adapter, const D3D9_GL_LIMITS& limits);

// A COM object: created with one reference and destroyed only through Release, since its
// destructor is private.
class D3d9Object final : public IDirect3D9 {
 public:
  D3d9Object() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  UINT STDMETHODCALLTYPE GetAdapterCount() override;
  HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT adapter, DWORD flags,
                                                 D3DADAPTER_IDENTIFIER9* identifier) override;
  UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
  HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                                             D3DDISPLAYMODE* displayMode) override;
  HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
  HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                            D3DFORMAT backBufferFormat, BOOL windowed) override;
  HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                                       BOOL windowed, D3DMULTISAMPLE_TYPE multiSample,
                                                       DWORD* qualityLevels) override;
  HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                   D3DFORMAT renderTargetFormat,
                                                   D3DFORMAT depthStencilFormat) override;
  HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
  HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;

  // The limits of the last device's driver, for the caps asked before one.
  void SetGlLimits(const D3D9_GL_LIMITS& limits) { limits_ = limits; }

 private:
  // Being private, the destructor keeps outside code from deleting the object or putting it on the
  // stack, so only the reference count can end its life.
  ~D3d9Object() = default;
  // Starts at 1 for the creator's reference; it is atomic so that AddRef and Release called on
  // different threads still agree on the count.
  std::atomic<ULONG> refs_{1};
  // Copied as a whole by SetGlLimits, and holds the struct's defaults until that first call.
  D3D9_GL_LIMITS limits_;
};

// Whether the device carries `format` for `usage` on a resource of `type`.
bool D3d9FormatSupported(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format);
