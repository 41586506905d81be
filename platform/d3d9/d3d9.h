// Direct3D 9: the object, the device and its resources, carried on OpenGL 3.3
// core through SDL2 (GL loaded with libepoxy).
//
// The runtime takes Direct3DCreate9 from "d3d9.dll" (platform/modules/d3d9.cpp)
// and reaches everything else through the interfaces below. Only the methods
// the graphics core calls are offered. All calls of one device belong on the
// thread that created it (the runtime's main thread), as the device's OpenGL
// context is current there.
//
// What the device carries: pre-transformed (XYZRHW) and transformed vertices
// with Direct3D 9 pixel centres; the fixed-function texture-stage combiner
// and fixed-function vertex lighting and fog, generated as GLSL; vertex and
// pixel shaders of model 2.0 whose code carries GLSL (shader_code.h), with
// their constant registers; alpha test;
// blending with every factor and operation; stencil; the managed, default,
// system-memory and scratch pools; render targets of the listed formats,
// 16-bit ones stored as 16 bits so that they quantise as hardware does; a
// back buffer that keeps its contents across presents; YV12, YUY2 and UYVY
// off-screen plain surfaces that StretchRect converts to RGB
// (yuv_surface.h). Not carried: shader
// bytecode of Direct3D's own instruction set, cube textures, sampling of
// volume textures (one level of them is made, filled and read back,
// volume_texture.h), block compressed formats, multisampling, more than one render target at a time.
#pragma once

#include "platform/d3d9/d3d9_types.h"

// These forward declarations let the interfaces below name one another before their definitions,
// as GetDevice and GetDirect3D need.
struct IDirect3D9;
struct IDirect3DDevice9;
struct IDirect3DSurface9;
struct IDirect3DSwapChain9;

// The base of every resource the device makes: textures, surfaces and buffers. GetType tells which
// kind an object is, so code holding only this base can tell what it has.
struct IDirect3DResource9 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) = 0;
  // Per Direct3D 9, SetPriority returns the previous priority rather than an HRESULT.
  virtual DWORD STDMETHODCALLTYPE SetPriority(DWORD priority) = 0;
  virtual DWORD STDMETHODCALLTYPE GetPriority() = 0;
  // PreLoad reports nothing back, so a failure cannot be seen from here.
  virtual void STDMETHODCALLTYPE PreLoad() = 0;
  virtual D3DRESOURCETYPE STDMETHODCALLTYPE GetType() = 0;

 protected:
  // The destructor is protected and non-virtual, so code holding only an interface pointer cannot
  // delete the object; the object's lifetime ends through Release, and the same holds for every
  // interface below.
  ~IDirect3DResource9() = default;
};

// This base lets SetTexture, GetTexture and UpdateTexture take either texture kind.
struct IDirect3DBaseTexture9 : IDirect3DResource9 {
  // SetLOD returns the previous value rather than an HRESULT.
  virtual DWORD STDMETHODCALLTYPE SetLOD(DWORD lod) = 0;
  virtual DWORD STDMETHODCALLTYPE GetLOD() = 0;
  // The number of mip levels the texture holds; level indexes passed to the texture's methods run
  // from 0 up to one less than this.
  virtual DWORD STDMETHODCALLTYPE GetLevelCount() = 0;

 protected:
  ~IDirect3DBaseTexture9() = default;
};

// A two-dimensional texture whose levels are addressed by index, where 0 is the largest.
struct IDirect3DTexture9 : IDirect3DBaseTexture9 {
  virtual HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  // The surface comes back with one reference that the caller must Release, and its GetContainer
  // leads back to this texture.
  virtual HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
  // A null rect locks the whole level. Each LockRect needs an UnlockRect of the same level before
  // the texture is used again.
  virtual HRESULT STDMETHODCALLTYPE LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRect(UINT level) = 0;
  // Marks a region for the next UpdateTexture from this texture; per Direct3D 9, a null rect marks
  // the whole texture.
  virtual HRESULT STDMETHODCALLTYPE AddDirtyRect(const RECT* rect) = 0;

 protected:
  ~IDirect3DTexture9() = default;
};

// One level, filled through a system-memory copy (volume_texture.h).
struct IDirect3DVolumeTexture9 : IDirect3DBaseTexture9 {
  // The box gives a row pitch and a slice pitch, in bytes; a null box locks the whole level.
  virtual HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockBox(UINT level) = 0;

 protected:
  ~IDirect3DVolumeTexture9() = default;
};

// A single image that comes from a texture level, a swap chain or one of the device's
// Create*Surface calls.
struct IDirect3DSurface9 : IDirect3DResource9 {
  // The texture or swap chain the surface belongs to (riid names which).
  virtual HRESULT STDMETHODCALLTYPE GetContainer(REFIID riid, void** container) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* desc) = 0;
  // A null rect locks the whole surface; locked->pBits then points at its first pixel and Pitch
  // gives the bytes per row.
  virtual HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRect() = 0;

 protected:
  ~IDirect3DSurface9() = default;
};

// Vertex data in the pool chosen at creation, read through SetStreamSource.
struct IDirect3DVertexBuffer9 : IDirect3DResource9 {
  // Per Direct3D 9, an offset and size of 0 map the whole buffer; the pointer is valid only until
  // Unlock.
  virtual HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;

 protected:
  ~IDirect3DVertexBuffer9() = default;
};

// Indices of the format chosen at creation, 16 or 32 bits each, read through SetIndices.
struct IDirect3DIndexBuffer9 : IDirect3DResource9 {
  virtual HRESULT STDMETHODCALLTYPE Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;

 protected:
  ~IDirect3DIndexBuffer9() = default;
};

// A vertex layout made from a list of elements, used in place of an FVF code.
struct IDirect3DVertexDeclaration9 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) = 0;

 protected:
  ~IDirect3DVertexDeclaration9() = default;
};

struct IDirect3DVertexShader9 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) = 0;
  // Gives back the code the shader was created from; per Direct3D 9, a null data pointer asks only
  // for the size.
  virtual HRESULT STDMETHODCALLTYPE GetFunction(void* data, UINT* size) = 0;

 protected:
  ~IDirect3DVertexShader9() = default;
};

struct IDirect3DPixelShader9 : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFunction(void* data, UINT* size) = 0;

 protected:
  ~IDirect3DPixelShader9() = default;
};

// A window's back buffer together with the way it is shown.
struct IDirect3DSwapChain9 : IUnknown {
  // Source rectangle in back-buffer pixels, destination rectangle in the
  // window's client area; either null means the whole. Scales as needed.
  virtual HRESULT STDMETHODCALLTYPE Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                                            const void* dirtyRegion, DWORD flags) = 0;
  // Per Direct3D 9, D3DBACKBUFFER_TYPE_MONO is the only type. The surface comes back with a
  // reference that the caller must Release.
  virtual HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type,
                                                  IDirect3DSurface9** backBuffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDisplayMode(D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) = 0;
  // Copies out the parameters the chain was created or last reset with.
  virtual HRESULT STDMETHODCALLTYPE GetPresentParameters(D3DPRESENT_PARAMETERS* params) = 0;

 protected:
  ~IDirect3DSwapChain9() = default;
};

struct IDirect3DDevice9 : IUnknown {
  // Direct3D 9's way to report that the device can no longer draw and must be Reset.
  virtual HRESULT STDMETHODCALLTYPE TestCooperativeLevel() = 0;
  virtual UINT STDMETHODCALLTYPE GetAvailableTextureMem() = 0;
  // Lets managed resources be dropped from the device and loaded again when next used.
  virtual HRESULT STDMETHODCALLTYPE EvictManagedResources() = 0;
  // Each Get call that hands out an interface adds a reference to it, as COM requires; the caller
  // releases it.
  virtual HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D9** d3d) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* caps) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) = 0;
  // Per Direct3D 9, this is allowed only with a lockable back buffer.
  virtual HRESULT STDMETHODCALLTYPE SetDialogBoxMode(BOOL enable) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) = 0;
  virtual UINT STDMETHODCALLTYPE GetNumberOfSwapChains() = 0;
  // Rebuilds the swap chain from new parameters. Per Direct3D 9, default-pool resources must be
  // released before the call.
  virtual HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* params) = 0;
  // Presents the device's own swap chain; it is the swap chain's Present without the flags
  // argument.
  virtual HRESULT STDMETHODCALLTYPE Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                                            const void* dirtyRegion) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                                                  IDirect3DSurface9** backBuffer) = 0;
  // Where the display is in its scan, for code that times its frames to it.
  virtual HRESULT STDMETHODCALLTYPE GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status) = 0;

  // Per Direct3D 9, levels 0 asks for the whole chain down to 1x1 (for example, 256x64 gives 9
  // levels), and shared must be null.
  virtual HRESULT STDMETHODCALLTYPE CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                                  D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) = 0;
  // Whatever levels asks for, one level is made.
  virtual HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                                        D3DFORMAT format, D3DPOOL pool,
                                                        IDirect3DVolumeTexture9** texture, HANDLE* shared) = 0;
  // length is in bytes; fvf may be 0 when the layout comes from a vertex declaration.
  virtual HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                                       IDirect3DVertexBuffer9** buffer, HANDLE* shared) = 0;
  // format is D3DFMT_INDEX16 or D3DFMT_INDEX32 and fixes the width of each index.
  virtual HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                      IDirect3DIndexBuffer9** buffer, HANDLE* shared) = 0;
  // lockable asks that the surface can also be locked for CPU access.
  virtual HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                                       D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL lockable,
                                                       IDirect3DSurface9** surface, HANDLE* shared) = 0;
  // With discard, the contents need not survive a change of depth-stencil surface or a present.
  virtual HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                              D3DMULTISAMPLE_TYPE multiSample, DWORD quality,
                                                              BOOL discard, IDirect3DSurface9** surface,
                                                              HANDLE* shared) = 0;
  // A surface that belongs to no texture or swap chain. Per Direct3D 9, it cannot be drawn into,
  // but it can be the source or target of copies.
  virtual HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                                                D3DPOOL pool, IDirect3DSurface9** surface,
                                                                HANDLE* shared) = 0;

  // Copies. UpdateSurface and UpdateTexture send system-memory pixels to the
  // device; GetRenderTargetData reads a render target back into system
  // memory; StretchRect copies between device surfaces, scaling, and from a
  // YUV off-screen surface converts its colours.
  virtual HRESULT STDMETHODCALLTYPE UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect,
                                                  IDirect3DSurface9* dest, const POINT* destPoint) = 0;
  // Per Direct3D 9, the source is a system-memory texture and the destination a default-pool
  // texture of the same type.
  virtual HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) = 0;
  // The destination must match the render target's size and format.
  virtual HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                                        IDirect3DSurface9* dest) = 0;
  virtual HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* source, const RECT* sourceRect,
                                                IDirect3DSurface9* dest, const RECT* destRect,
                                                D3DTEXTUREFILTERTYPE filter) = 0;
  // A null rect fills the whole surface with the colour.
  virtual HRESULT STDMETHODCALLTYPE ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) = 0;

  // Per Direct3D 9, setting target 0 also resets the viewport to the whole new surface.
  virtual HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD index, IDirect3DSurface9* surface) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD index, IDirect3DSurface9** surface) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9** surface) = 0;
  // Draw calls belong between a BeginScene and its EndScene; scenes do not nest.
  virtual HRESULT STDMETHODCALLTYPE BeginScene() = 0;
  virtual HRESULT STDMETHODCALLTYPE EndScene() = 0;
  // A count of 0 with null rects clears the whole viewport. flags choose among the target, the
  // depth buffer and the stencil.
  virtual HRESULT STDMETHODCALLTYPE Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                          DWORD stencil) = 0;

  // Matrices used for transformed vertices and fixed-function lighting; pre-transformed (XYZRHW)
  // vertices skip them.
  virtual HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL9* material) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL9* material) = 0;
  // A light is stored by index and takes part only once LightEnable has turned it on.
  virtual HRESULT STDMETHODCALLTYPE SetLight(DWORD index, const D3DLIGHT9* light) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLight(DWORD index, D3DLIGHT9* light) = 0;
  virtual HRESULT STDMETHODCALLTYPE LightEnable(DWORD index, BOOL enable) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD index, BOOL* enable) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                                         DWORD* value) = 0;
  // Stage states drive the fixed-function combiner, while filtering and addressing are set per
  // sampler with SetSamplerState.
  virtual HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
  // Per Direct3D 9, the rectangle clips drawing only while D3DRS_SCISSORTESTENABLE is set.
  virtual HRESULT STDMETHODCALLTYPE SetScissorRect(const RECT* rect) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetScissorRect(RECT* rect) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSoftwareVertexProcessing(BOOL software) = 0;
  virtual BOOL STDMETHODCALLTYPE GetSoftwareVertexProcessing() = 0;

  // primitiveCount counts primitives, not vertices. For example, 2 primitives take 6 vertices as a
  // triangle list, 4 as a triangle strip and 4 as a line list.
  virtual HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
  // baseVertex is added to every index, so index 3 with a baseVertex of 10 reads vertex 13.
  // minIndex and vertexCount bound the vertices the indices reach.
  virtual HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex,
                                                         UINT vertexCount, UINT startIndex,
                                                         UINT primitiveCount) = 0;
  // Vertices come from the caller's memory, with stride bytes from the start of one vertex to the
  // next.
  virtual HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                                    UINT stride) = 0;
  // indexFormat gives the width of each entry in indices: D3DFMT_INDEX16 or D3DFMT_INDEX32.
  virtual HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                                           UINT primitiveCount, const void* indices,
                                                           D3DFORMAT indexFormat, const void* vertices,
                                                           UINT stride) = 0;
  // Per Direct3D 9, the element list ends with a D3DDECL_END entry.
  virtual HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                            IDirect3DVertexDeclaration9** declaration) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) = 0;
  // Per Direct3D 9, setting an FVF replaces the current vertex declaration.
  virtual HRESULT STDMETHODCALLTYPE SetFVF(DWORD fvf) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFVF(DWORD* fvf) = 0;

  // Shaders: the code is the device's GLSL shader code (shader_code.h);
  // anything else is refused.
  virtual HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) = 0;
  // Per Direct3D 9, a null shader returns vertex processing to the fixed-function pipeline.
  virtual HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* shader) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVertexShader(IDirect3DVertexShader9** shader) = 0;
  // Each register holds 4 floats, so a start of 4 with a count of 2 writes c4 and c5 from 8
  // floats.
  virtual HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT start, const float* data, UINT count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT start, float* data, UINT count) = 0;
  // Each integer register holds 4 ints, and each boolean register holds one BOOL.
  virtual HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT start, const int* data, UINT count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVertexShaderConstantI(UINT start, int* data, UINT count) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) = 0;
  // offset is the byte offset of the first vertex in the buffer; stride is the number of bytes per
  // vertex.
  virtual HRESULT STDMETHODCALLTYPE SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                                    UINT stride) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset,
                                                    UINT* stride) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9* buffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer9** buffer) = 0;
  // Takes the same kind of code as CreateVertexShader.
  virtual HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* shader) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelShader(IDirect3DPixelShader9** shader) = 0;
  // These registers are counted the same way as the vertex shader constants above.
  virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT start, const float* data, UINT count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT start, float* data, UINT count) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT start, const int* data, UINT count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelShaderConstantI(UINT start, int* data, UINT count) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) = 0;

 protected:
  ~IDirect3DDevice9() = default;
};

// The object that reports adapters and display modes, checks formats and creates the device.
struct IDirect3D9 : IUnknown {
  virtual UINT STDMETHODCALLTYPE GetAdapterCount() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT adapter, DWORD flags,
                                                         D3DADAPTER_IDENTIFIER9* identifier) = 0;
  virtual UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                                                     D3DDISPLAYMODE* displayMode) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                                    D3DFORMAT backBufferFormat, BOOL windowed) = 0;
  // Per Direct3D 9, D3D_OK means the format can be used for the given usage and resource type.
  virtual HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                      DWORD usage, D3DRESOURCETYPE resourceType,
                                                      D3DFORMAT checkFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type,
                                                               D3DFORMAT surfaceFormat, BOOL windowed,
                                                               D3DMULTISAMPLE_TYPE multiSample,
                                                               DWORD* qualityLevels) = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                                           D3DFORMAT renderTargetFormat,
                                                           D3DFORMAT depthStencilFormat) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) = 0;
  // params is not const: per Direct3D 9, a back-buffer width or height of 0 is filled in from the
  // window.
  virtual HRESULT STDMETHODCALLTYPE CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                                 DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                                                 IDirect3DDevice9** device) = 0;

 protected:
  ~IDirect3D9() = default;
};

// The 9Ex interfaces, declared so that code that looks for them compiles.
// "d3d9.dll" does not export Direct3DCreate9Ex, so none is ever made.
struct IDirect3DDevice9Ex : IDirect3DDevice9 {
  // Per Direct3D 9, this limits how many frames may be queued ahead of the display.
  virtual HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT maxLatency) = 0;

 protected:
  ~IDirect3DDevice9Ex() = default;
};

struct IDirect3D9Ex : IDirect3D9 {
  virtual HRESULT STDMETHODCALLTYPE CreateDeviceEx(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                                   DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                                                   D3DDISPLAYMODEEX* fullscreenMode,
                                                   IDirect3DDevice9Ex** device) = 0;

 protected:
  ~IDirect3D9Ex() = default;
};

// Interface identifiers, for GetContainer and QueryInterface.
inline constexpr IID IID_IDirect3DTexture9 = {0x85C31227, 0x3DE5, 0x4F00,
                                              {0x9B, 0x3A, 0xF1, 0x1A, 0xC3, 0x8C, 0x18, 0xB5}};
// IsEqualGUID compares these byte by byte, so a match needs every field to agree.
inline constexpr IID IID_IDirect3DBaseTexture9 = {0x580CA87E, 0x1D3C, 0x4D54,
                                                  {0x99, 0x1D, 0xB7, 0xD3, 0xE3, 0xC2, 0x98, 0xCE}};
inline constexpr IID IID_IDirect3DSurface9 = {0x0CFBAF3A, 0x9FF6, 0x429A,
                                              {0x99, 0xB3, 0xA2, 0x79, 0x6A, 0xF8, 0xB8, 0x9B}};
inline constexpr IID IID_IDirect3DSwapChain9 = {0x794950F2, 0xADFC, 0x458A,
                                                {0x90, 0x5E, 0x10, 0xA1, 0x0B, 0x0B, 0x50, 0x3B}};

// "d3d9.dll"'s entry: the Direct3D object, or null for another SDK version.
IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion);
