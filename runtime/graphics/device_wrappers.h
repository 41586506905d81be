// One-line wrappers over the Direct3D objects: each calls one method of the
// Direct3D object, of the one device, or of the resource passed first, and
// returns the method's result unchanged. None checks that the device exists;
// callers test IsD3DDeviceValid first. Every device wrapper counts itself in
// the device-call statistic, which tells how many calls the state caches let
// through.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"

// Device calls made since the statistic was last cleared.
int64_t GetD3DDeviceCallCount();
// Sets the statistic back to 0. Calls counted so far are gone, so read the count first if it is
// needed.
void ClearD3DDeviceCallCount();

// The Direct3D object (adapter 0 or the chosen adapter is passed by callers).
HRESULT Direct3D9_GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier);
// Returns success when checkFormat can take that usage and resource type while the adapter runs in
// adapterFormat.
HRESULT Direct3D9_CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat);
// Tells whether the depth format can be used together with that render-target format on the
// adapter.
HRESULT Direct3D9_CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat);
// Reads the adapter's capabilities without needing a device.
HRESULT Direct3D9_GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps);
// qualityLevels may be null when only support, and not the quality count, is wanted.
HRESULT Direct3D9_CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                             D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels);
HRESULT Direct3D9_GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode);
// Returns 0 when the adapter lists no modes in that format.
UINT Direct3D9_GetAdapterModeCount(UINT adapter, D3DFORMAT format);

// Device information. TestCooperativeLevel reports a positive result as 1.
HRESULT Direct3DDevice9_TestCooperativeLevel();
// Capabilities of the device that was created, which may differ from the adapter query for a
// software or mixed vertex-processing device.
HRESULT Direct3DDevice9_GetDeviceCaps(D3DCAPS9* caps);
// swapChain 0 is the device's implicit chain; the caller releases the surface it gets back.
HRESULT Direct3DDevice9_GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out);
HRESULT Direct3DDevice9_SetDialogBoxMode(BOOL enable);

// Resource creation.
HRESULT Direct3DDevice9_CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                      D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared);
// width, height and depth give the size of the top level; levels 0 asks for a full mip chain.
HRESULT Direct3DDevice9_CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture,
                                            HANDLE* shared);
// length is in bytes; the buffer is filled through Direct3DBuffer9_Lock.
HRESULT Direct3DDevice9_CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                           IDirect3DVertexBuffer9** buffer, HANDLE* shared);
HRESULT Direct3DDevice9_CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                          IDirect3DIndexBuffer9** buffer, HANDLE* shared);
// A lockable target can be read through LockRect, while a multisample target cannot be locked.
HRESULT Direct3DDevice9_CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                           DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared);
// With discard set, the depth contents are not kept once another depth surface is selected or the
// frame is presented.
HRESULT Direct3DDevice9_CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                  D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                                  IDirect3DSurface9** surface, HANDLE* shared);
// In the system-memory pool such a surface can take the result of GetRenderTargetData.
HRESULT Direct3DDevice9_CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                    IDirect3DSurface9** surface, HANDLE* shared);
HRESULT Direct3DDevice9_CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                IDirect3DVertexDeclaration9** declaration);
HRESULT Direct3DDevice9_CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader);
HRESULT Direct3DDevice9_CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader);

// Copies.
HRESULT Direct3DDevice9_UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                      const POINT* destPoint);
// Copies only the levels that differ between source and destination.
HRESULT Direct3DDevice9_UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest);
HRESULT Direct3DDevice9_GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest);
HRESULT Direct3DDevice9_StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                    const RECT* destRect, D3DTEXTUREFILTERTYPE filter);
// The colour is one D3DCOLOR value, 0xAARRGGBB.
HRESULT Direct3DDevice9_ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color);

// Targets and scene.
HRESULT Direct3DDevice9_SetRenderTarget(DWORD index, IDirect3DSurface9* surface);
// A null surface leaves the device with no depth buffer.
HRESULT Direct3DDevice9_SetDepthStencilSurface(IDirect3DSurface9* surface);
// Fails when no depth surface is set; on success the caller releases the reference.
HRESULT Direct3DDevice9_GetDepthStencilSurface(IDirect3DSurface9** surface);
HRESULT Direct3DDevice9_BeginScene();
// Ends the scene opened by BeginScene; the scene must end before Present.
HRESULT Direct3DDevice9_EndScene();
// flags choose which of target, depth and stencil are cleared with the given colour, z and stencil
// values.
HRESULT Direct3DDevice9_Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
HRESULT Direct3DDevice9_SetViewport(const D3DVIEWPORT9* viewport);
HRESULT Direct3DDevice9_SetScissorRect(const RECT* rect);
// Null rectangles present the whole back buffer, and a null window means the device's own window.
HRESULT Direct3DDevice9_Present(const RECT* sourceRect, const RECT* destRect, HWND window);

// Fixed-function state.
HRESULT Direct3DDevice9_SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
// Sets the fixed-function material used for lit drawing.
HRESULT Direct3DDevice9_SetMaterial(const D3DMATERIAL9* material);
HRESULT Direct3DDevice9_GetMaterial(D3DMATERIAL9* material);
HRESULT Direct3DDevice9_SetLight(DWORD index, const D3DLIGHT9* light);
HRESULT Direct3DDevice9_LightEnable(DWORD index, BOOL enable);
// Each call reaches the device; skipping a state that is already set is left to the caller.
HRESULT Direct3DDevice9_SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
// A null texture leaves that stage without a texture.
HRESULT Direct3DDevice9_SetTexture(DWORD stage, IDirect3DBaseTexture9* texture);
HRESULT Direct3DDevice9_SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
HRESULT Direct3DDevice9_SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);

// Drawing.
HRESULT Direct3DDevice9_DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride);
// indexFormat is D3DFMT_INDEX16 or D3DFMT_INDEX32 and must match the size of each index in the
// data.
HRESULT Direct3DDevice9_DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount,
                                               UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                               const void* vertices, UINT stride);
// Setting a vertex format and setting a declaration replace each other on the device, so the one
// set last counts.
HRESULT Direct3DDevice9_SetFVF(DWORD fvf);
HRESULT Direct3DDevice9_SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration);

// Shaders.
HRESULT Direct3DDevice9_SetVertexShader(IDirect3DVertexShader9* shader);
// count is in registers of four floats each, starting at register start.
HRESULT Direct3DDevice9_SetVertexShaderConstantF(UINT start, const float* data, UINT count);
// Each integer register holds four ints, and count is a number of such registers.
HRESULT Direct3DDevice9_SetVertexShaderConstantI(UINT start, const int* data, UINT count);
// Boolean registers hold one BOOL each.
HRESULT Direct3DDevice9_SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count);
// Null returns pixel processing to the fixed-function stages.
HRESULT Direct3DDevice9_SetPixelShader(IDirect3DPixelShader9* shader);
HRESULT Direct3DDevice9_SetPixelShaderConstantF(UINT start, const float* data, UINT count);
HRESULT Direct3DDevice9_SetPixelShaderConstantI(UINT start, const int* data, UINT count);
HRESULT Direct3DDevice9_SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count);

// Resources: the object is passed first.
HRESULT Direct3DTexture9_GetSurfaceLevel(IDirect3DTexture9* texture, UINT level, IDirect3DSurface9** surface);
// A null rect locks the whole level; the pitch in locked gives the byte step between rows.
HRESULT Direct3DTexture9_LockRect(IDirect3DTexture9* texture, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                  DWORD flags);
HRESULT Direct3DTexture9_UnlockRect(IDirect3DTexture9* texture, UINT level);
// The locked box gives both a row pitch and a slice pitch.
HRESULT Direct3DVolumeTexture9_LockBox(IDirect3DVolumeTexture9* texture, UINT level, D3DLOCKED_BOX* locked,
                                       const D3DBOX* box, DWORD flags);
HRESULT Direct3DVolumeTexture9_UnlockBox(IDirect3DVolumeTexture9* texture, UINT level);
// Reports the surface's size, format, pool and usage without locking it.
HRESULT Direct3DSurface9_GetDesc(IDirect3DSurface9* surface, D3DSURFACE_DESC* desc);
// Pairs with Direct3DSurface9_UnlockRect; a null rect locks the whole surface.
HRESULT Direct3DSurface9_LockRect(IDirect3DSurface9* surface, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
HRESULT Direct3DSurface9_UnlockRect(IDirect3DSurface9* surface);
// A vertex buffer or an index buffer.
HRESULT Direct3DBuffer9_Lock(IDirect3DResource9* buffer, UINT offset, UINT size, void** data, DWORD flags);
// Undoes a lock made with Direct3DBuffer9_Lock on the same buffer.
HRESULT Direct3DBuffer9_Unlock(IDirect3DResource9* buffer);
