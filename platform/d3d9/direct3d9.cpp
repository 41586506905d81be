// The Direct3D object: the one adapter (SDL2's first display), the formats
// and capabilities the device carries, and device creation.
//
// Without a display there is no adapter; without a window that can take an
// OpenGL 3.3 core context, or with a creation fault set by a test, device
// creation fails with D3DERR_NOTAVAILABLE and the runtime draws in software.
#include <SDL2/SDL.h>

#include <algorithm>
#include <vector>

#include "platform/d3d9/device.h"
#include "platform/d3d9/direct3d9.h"
#include "platform/d3d9/gl_context.h"
#include "platform/d3d9/yuv_surface.h"
#include "platform/display/video.h"
#include "platform/display/window_link.h"

// CreateDevice calls this only after its argument checks pass, so a pending fault is used up by a
// call that would otherwise have gone on to open a context.
bool ConsumeD3d9DeviceCreationFault();

namespace {

// Reported whenever SDL gives a refresh rate of zero or less, which SDL uses for an unknown rate.
constexpr UINT kDefaultRefreshRate = 60;

// Every adapter query reaches this through GetAdapterCount, so SDL video is checked or started on
// each call.
bool VideoReady() { return PlatformEnsureSdlVideo(); }

D3DFORMAT FormatOfSdlMode(Uint32 format) {
  // Any two-byte SDL format other than RGB565 is reported as X1R5G5B5. Every other pixel size,
  // three bytes included, falls through to X8R8G8B8.
  if (SDL_BYTESPERPIXEL(format) == 2) {
    return format == SDL_PIXELFORMAT_RGB565 ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5;
  }
  // Four bytes a pixel is a 32-bit desktop, whatever SDL2 counts as bits.
  return D3DFMT_X8R8G8B8;
}

struct Mode {
  UINT width, height, refresh;
};

// Lists display 0's modes in SDL's order with the pixel format dropped. Entries that then match on
// width, height and refresh collapse into one; for example, 1920x1080 at 60 Hz in two SDL formats
// appears once.
std::vector<Mode> DisplayModes() {
  std::vector<Mode> modes;
  int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode m;
    // A mode SDL fails to report is skipped rather than ending the list.
    if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
    Mode mode{static_cast<UINT>(m.w), static_cast<UINT>(m.h),
              m.refresh_rate > 0 ? static_cast<UINT>(m.refresh_rate) : kDefaultRefreshRate};
    bool seen = std::any_of(modes.begin(), modes.end(), [&](const Mode& o) {
      return o.width == mode.width && o.height == mode.height && o.refresh == mode.refresh;
    });
    if (!seen) modes.push_back(mode);
  }
  // If enumeration yields nothing, the desktop mode stands in as the only entry. If that query
  // also fails, the list stays empty and the adapter reports zero modes.
  if (modes.empty()) {
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) == 0) {
      modes.push_back({static_cast<UINT>(m.w), static_cast<UINT>(m.h),
                       m.refresh_rate > 0 ? static_cast<UINT>(m.refresh_rate) : kDefaultRefreshRate});
    }
  }
  return modes;
}

// Display modes exist for these formats: the device renders 16-bit back
// buffers on any desktop, as it presents through a copy.
bool IsModeFormat(D3DFORMAT format) {
  // The same mode list is reported under each of these three formats. GetAdapterModeCount
  // therefore returns the same count for X8R8G8B8 as for R5G6B5.
  return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
}

}  // namespace

// Checks run in a fixed order: unknown format, volume rule, resource type, autogen mipmaps,
// depth-stencil usage, then colour-only rules. A depth format is accepted only with
// D3DUSAGE_DEPTHSTENCIL on a surface, and a colour format never with it.
bool D3d9FormatSupported(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) {
  const D3D9_FORMAT_INFO* f = FindD3d9Format(format);
  if (f == nullptr) return false;
  if (type == D3DRTYPE_VOLUMETEXTURE) {
    // Volumes take the plain colour formats, to be filled and read, not
    // rendered into.
    return (usage & ~D3DUSAGE_DYNAMIC) == 0 && !f->depth;
  }
  if (type != D3DRTYPE_TEXTURE && type != D3DRTYPE_SURFACE) return false;
  // Automatic mipmap generation is never offered, whatever the format.
  if (usage & D3DUSAGE_AUTOGENMIPMAP) return false;
  if (usage & D3DUSAGE_DEPTHSTENCIL) return f->depth && type == D3DRTYPE_SURFACE;
  if (f->depth) return false;
  // Rendering into a format, and asking whether blending works on it, both need the format's
  // renderTarget flag.
  if ((usage & D3DUSAGE_RENDERTARGET) && !f->renderTarget) return false;
  if ((usage & D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING) && !f->renderTarget) return false;
  return true;
}

void FillD3d9Caps(D3DCAPS9* caps, UINT adapter, const D3D9_GL_LIMITS& limits) {
  // The caps are built in a zeroed local and copied out at the end. Every field not set below
  // therefore reads as zero, and *caps is written in one step.
  D3DCAPS9 c{};
  c.DeviceType = D3DDEVTYPE_HAL;
  c.AdapterOrdinal = adapter;
  c.Caps2 = D3DCAPS2_DYNAMICTEXTURES;
  c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
              D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
              D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
  c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                        D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_TSSARGTEMP |
                        D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_PERSTAGECONSTANT | D3DPMISCCAPS_FOGANDSPECULARALPHA |
                        D3DPMISCCAPS_SEPARATEALPHABLEND;
  c.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                 D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_SCISSORTEST |
                 D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS;
  // Anisotropy is advertised, here and in the filter caps, only when the GL limits report more
  // than 1.
  if (limits.maxAnisotropy > 1) c.RasterCaps |= D3DPRASTERCAPS_ANISOTROPY;
  c.ZCmpCaps = D3DPCMPCAPS_ALL;
  c.AlphaCmpCaps = D3DPCMPCAPS_ALL;
  c.SrcBlendCaps = c.DestBlendCaps = 0x3FFF;  // ZERO through BLENDFACTOR
  c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND |
                D3DPSHADECAPS_FOGGOURAUD;
  // Any texture size: no POW2, NONPOW2CONDITIONAL or SQUAREONLY.
  c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_TEXREPEATNOTSCALEDBYSIZE |
                  D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_VOLUMEMAP;
  c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                        D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  if (limits.maxAnisotropy > 1) {
    c.TextureFilterCaps |= D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
  }
  c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                         D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV;
  if (limits.mirrorClamp) c.TextureAddressCaps |= D3DPTADDRESSCAPS_MIRRORONCE;
  c.LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG;
  // CreateTexture and the surface creators in device_resources.cpp check width and height against
  // this GL-derived limit.
  c.MaxTextureWidth = c.MaxTextureHeight = limits.maxTextureSize;
  c.MaxVolumeExtent = 256;  // the 3-D texture size GL 3.3 guarantees
  c.MaxTextureRepeat = 8192;
  c.MaxTextureAspectRatio = limits.maxTextureSize;
  c.MaxAnisotropy = limits.maxAnisotropy;
  c.MaxVertexW = 1e10f;
  c.GuardBandLeft = c.GuardBandTop = -32768.0f;
  c.GuardBandRight = c.GuardBandBottom = 32768.0f;
  c.StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT |
                  D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
  c.FVFCaps = 8;  // texture coordinate sets
  c.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | D3DTEXOPCAPS_MODULATE |
                    D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED |
                    D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_ADDSMOOTH |
                    D3DTEXOPCAPS_BLENDDIFFUSEALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHA |
                    D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHAPM |
                    D3DTEXOPCAPS_BLENDCURRENTALPHA | D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR |
                    D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA | D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR |
                    D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA | D3DTEXOPCAPS_DOTPRODUCT3 | D3DTEXOPCAPS_MULTIPLYADD |
                    D3DTEXOPCAPS_LERP;
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = 8;
  c.VertexProcessingCaps = D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                           D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
  c.MaxActiveLights = 8;
  c.MaxPointSize = limits.maxPointSize;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexIndex = 0xFFFFFF;
  // A single vertex stream, with a stride of at most 255 bytes.
  c.MaxStreams = 1;
  c.MaxStreamStride = 255;
  // Shader model 2.0, with the device's own shader code (shader_code.h).
  c.VertexShaderVersion = D3DVS_VERSION(2, 0);
  c.PixelShaderVersion = D3DPS_VERSION(2, 0);
  c.MaxVertexShaderConst = 256;
  c.MasterAdapterOrdinal = 0;
  c.AdapterOrdinalInGroup = 0;
  c.NumberOfAdaptersInGroup = 1;
  c.DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N | D3DDTCAPS_USHORT2N |
                D3DDTCAPS_USHORT4N | D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4;
  // Only one simultaneous render target.
  c.NumSimultaneousRTs = 1;
  c.StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                            D3DPTFILTERCAPS_MAGFLINEAR;
  *caps = c;
}

// Only IID_IUnknown is answered, so a request for any other interface, IDirect3D9 included, gets
// E_NOINTERFACE with *object left null. A successful query adds a reference.
HRESULT D3d9Object::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown) return E_NOINTERFACE;
  *object = static_cast<IUnknown*>(this);
  AddRef();
  return S_OK;
}

ULONG D3d9Object::AddRef() { return ++refs_; }

// The returned value is the count after the decrement; when it reaches 0 the object deletes
// itself, and the caller must not touch it again.
ULONG D3d9Object::Release() {
  ULONG r = --refs_;
  if (r == 0) delete this;
  return r;
}

// Yields 0 or 1, so the adapter >= GetAdapterCount() checks below accept only adapter 0, and only
// while SDL video is up with at least one display.
UINT D3d9Object::GetAdapterCount() { return VideoReady() && SDL_GetNumVideoDisplays() > 0 ? 1 : 0; }

HRESULT D3d9Object::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) {
  if (identifier == nullptr || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  *identifier = D3DADAPTER_IDENTIFIER9{};
  // SDL_snprintf truncates to each fixed-size field. The description falls back to a fixed name
  // when the GL renderer string is empty.
  SDL_snprintf(identifier->Driver, sizeof identifier->Driver, "OpenGL 3.3 (SDL2 %s)", SDL_GetCurrentVideoDriver());
  SDL_snprintf(identifier->Description, sizeof identifier->Description, "%s",
               limits_.renderer.empty() ? "OpenGL 3.3 core" : limits_.renderer.c_str());
  SDL_snprintf(identifier->DeviceName, sizeof identifier->DeviceName, "\\\\.\\DISPLAY1");
  return D3D_OK;
}

UINT D3d9Object::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
  // An invalid adapter or a format without modes gives a count of 0 rather than an error.
  if (adapter >= GetAdapterCount() || !IsModeFormat(format)) return 0;
  return static_cast<UINT>(DisplayModes().size());
}

HRESULT D3d9Object::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) {
  if (displayMode == nullptr || adapter >= GetAdapterCount() || !IsModeFormat(format)) return D3DERR_INVALIDCALL;
  // The modes are enumerated again on each call. An index taken from GetAdapterModeCount stays
  // valid only while SDL's list is unchanged.
  std::vector<Mode> modes = DisplayModes();
  if (mode >= modes.size()) return D3DERR_INVALIDCALL;
  *displayMode = {modes[mode].width, modes[mode].height, modes[mode].refresh, format};
  return D3D_OK;
}

HRESULT D3d9Object::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  if (mode == nullptr || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  SDL_DisplayMode m;
  // Display 0's desktop mode is queried afresh, and its SDL pixel format is mapped through
  // FormatOfSdlMode.
  if (SDL_GetDesktopDisplayMode(0, &m) != 0) return D3DERR_NOTAVAILABLE;
  *mode = {static_cast<UINT>(m.w), static_cast<UINT>(m.h),
           m.refresh_rate > 0 ? static_cast<UINT>(m.refresh_rate) : kDefaultRefreshRate, FormatOfSdlMode(m.format)};
  return D3D_OK;
}

HRESULT D3d9Object::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) {
  if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL || !IsModeFormat(displayFormat)) return D3DERR_NOTAVAILABLE;
  // A back buffer format of D3DFMT_UNKNOWN is accepted only for windowed use, and is an invalid
  // call in full screen.
  if (backBufferFormat == D3DFMT_UNKNOWN) return windowed ? D3D_OK : D3DERR_INVALIDCALL;
  return IsD3d9DisplayFormat(backBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT D3d9Object::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
  if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  // YUV formats exist only as plain surfaces.
  if (IsD3d9YuvFormat(checkFormat)) {
    // Any usage bit, or a texture or volume resource type, makes a YUV format unavailable.
    return usage == 0 && resourceType == D3DRTYPE_SURFACE ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  return D3d9FormatSupported(usage, resourceType, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT D3d9Object::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL,
                                               D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) {
  if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  // qualityLevels is zeroed before any check, so every failure leaves it at 0. Success with no
  // multisampling reports exactly 1 level.
  if (qualityLevels != nullptr) *qualityLevels = 0;
  if (type != D3DDEVTYPE_HAL || FindD3d9Format(surfaceFormat) == nullptr) return D3DERR_NOTAVAILABLE;
  // Multisampling is not carried: only "none" is available.
  if (multiSample != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
  if (qualityLevels != nullptr) *qualityLevels = 1;
  return D3D_OK;
}

HRESULT D3d9Object::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT renderTargetFormat,
                                           D3DFORMAT depthStencilFormat) {
  if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  const D3D9_FORMAT_INFO* target = FindD3d9Format(renderTargetFormat);
  const D3D9_FORMAT_INFO* depth = FindD3d9Format(depthStencilFormat);
  // Any render-target format pairs with any depth format. The adapter format is ignored and no
  // size or bit-depth relation is checked.
  if (type != D3DDEVTYPE_HAL || target == nullptr || !target->renderTarget || depth == nullptr || !depth->depth) {
    return D3DERR_NOTAVAILABLE;
  }
  return D3D_OK;
}

HRESULT D3d9Object::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  if (caps == nullptr || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  FillD3d9Caps(caps, adapter, limits_);
  return D3D_OK;
}

// CreateDevice validates arguments, consumes the fault hook, resolves the window, makes a GL
// context, then initializes the device. Each step's failure returns before the next begins.
HRESULT D3d9Object::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) {
  if (device == nullptr || params == nullptr) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                      D3DCREATE_MIXED_VERTEXPROCESSING);
  // Exactly one vertex-processing flag must be set. No flag gives 0 and SOFTWARE | HARDWARE gives
  // a combined value, and both fail as invalid calls.
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      processing != D3DCREATE_MIXED_VERTEXPROCESSING) {
    return D3DERR_INVALIDCALL;
  }
  if (ConsumeD3d9DeviceCreationFault()) return D3DERR_NOTAVAILABLE;
  // The device window from the present parameters wins. The focus window is used only when it is
  // null.
  HWND hwnd = params->hDeviceWindow != nullptr ? params->hDeviceWindow : focusWindow;
  if (hwnd == nullptr) return D3DERR_INVALIDCALL;
  SDL_Window* window = PlatformDrawingWindow(hwnd);
  if (window == nullptr) return D3DERR_NOTAVAILABLE;
  SDL_GLContext context = CreateD3d9GlContext(window);
  if (context == nullptr) return D3DERR_NOTAVAILABLE;
  // The device is built with the SDL window and the new GL context. If Initialize fails, the
  // device's reference is released and its error is returned unchanged.
  auto* d = new D3d9Device(this, adapter, type, focusWindow, behaviorFlags, hwnd, window, context);
  HRESULT hr = d->Initialize(*params);
  if (FAILED(hr)) {
    d->Release();
    return hr;
  }
  // Only on success are the device's present parameters written back into the caller's struct.
  d->GetPresentParametersInto(params);
  *device = d;
  return D3D_OK;
}

IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion) {
  // The debug flag in the top bit asks for the same object.
  if ((sdkVersion & 0x7FFFFFFFu) != D3D_SDK_VERSION) return nullptr;
  // Each call returns a new object; nothing is shared between calls.
  return new D3d9Object;
}
