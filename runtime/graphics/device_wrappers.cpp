/*
 * Forwards each call to Direct3D. Adapter queries go to the object from GetD3D9Object, device
 * calls go through Device(), and resource calls use the pointer passed first. Device() adds one to
 * a file-local counter before fetching the device. Arguments and results pass through unchanged
 * except in two places: TestCooperativeLevel folds positive codes into 1, and Present always
 * passes a null dirty region. The two buffer wrappers choose the vertex or index interface from
 * the resource's own type.
 */
#include "runtime/graphics/device_wrappers.h"

#include "runtime/graphics/device_layer.h"

namespace {

// Counts Device() calls only. ClearD3DDeviceCallCount is the one reset, and neither the Direct3D9_
// wrappers nor the resource wrappers change it.
int64_t gDeviceCalls = 0;

// Every device wrapper goes through here, so the count rises once for each wrapper call, whether
// or not the Direct3D call then succeeds.
IDirect3DDevice9* Device() {
  ++gDeviceCalls;
  return GetD3DDevice();
}

}  // namespace

// Reads the counter as it stands; calls made since the last clear are included.
int64_t GetD3DDeviceCallCount() { return gDeviceCalls; }
void ClearD3DDeviceCallCount() { gDeviceCalls = 0; }

// The object-level wrappers take GetD3D9Object directly and are not counted in the device-call
// statistic.
HRESULT Direct3D9_GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) {
  return GetD3D9Object()->GetAdapterIdentifier(adapter, flags, identifier);
}

HRESULT Direct3D9_CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
  return GetD3D9Object()->CheckDeviceFormat(adapter, type, adapterFormat, usage, resourceType, checkFormat);
}

HRESULT Direct3D9_CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) {
  return GetD3D9Object()->CheckDepthStencilMatch(adapter, type, adapterFormat, renderTargetFormat, depthStencilFormat);
}

HRESULT Direct3D9_GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  return GetD3D9Object()->GetDeviceCaps(adapter, type, caps);
}

HRESULT Direct3D9_CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed, D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) {
  return GetD3D9Object()->CheckDeviceMultiSampleType(adapter, type, format, windowed, multiSample, qualityLevels);
}

HRESULT Direct3D9_GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  return GetD3D9Object()->GetAdapterDisplayMode(adapter, mode);
}

// Gives the number of display modes the adapter lists for that format.
UINT Direct3D9_GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
  return GetD3D9Object()->GetAdapterModeCount(adapter, format);
}

HRESULT Direct3DDevice9_TestCooperativeLevel() {
  HRESULT result = Device()->TestCooperativeLevel();
  // Any success code above zero becomes 1, whatever its value. 0 and every failure code, which is
  // negative, are returned as they are.
  return result > 0 ? 1 : result;
}

HRESULT Direct3DDevice9_GetDeviceCaps(D3DCAPS9* caps) {
  return Device()->GetDeviceCaps(caps);
}

// The returned surface carries a reference that the caller must release, as with any Direct3D 9
// getter that hands out an interface.
HRESULT Direct3DDevice9_GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) {
  return Device()->GetBackBuffer(swapChain, index, type, out);
}

HRESULT Direct3DDevice9_SetDialogBoxMode(BOOL enable) {
  return Device()->SetDialogBoxMode(enable);
}

// RestoreDeviceObjects calls this with D3DPOOL_SYSTEMMEM and D3DUSAGE_DYNAMIC to rebuild the work
// textures.
HRESULT Direct3DDevice9_CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared) {
  return Device()->CreateTexture(width, height, levels, usage, format, pool, texture, shared);
}

// The same call with an added depth, giving a three-dimensional texture.
HRESULT Direct3DDevice9_CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture, HANDLE* shared) {
  return Device()->CreateVolumeTexture(width, height, depth, levels, usage, format, pool, texture, shared);
}

HRESULT Direct3DDevice9_CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer, HANDLE* shared) {
  return Device()->CreateVertexBuffer(length, usage, fvf, pool, buffer, shared);
}

HRESULT Direct3DDevice9_CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer, HANDLE* shared) {
  return Device()->CreateIndexBuffer(length, usage, format, pool, buffer, shared);
}

HRESULT Direct3DDevice9_CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared) {
  return Device()->CreateRenderTarget(width, height, format, multiSample, quality, lockable, surface, shared);
}

HRESULT Direct3DDevice9_CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard, IDirect3DSurface9** surface, HANDLE* shared) {
  return Device()->CreateDepthStencilSurface(width, height, format, multiSample, quality, discard, surface, shared);
}

HRESULT Direct3DDevice9_CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** surface, HANDLE* shared) {
  return Device()->CreateOffscreenPlainSurface(width, height, format, pool, surface, shared);
}

HRESULT Direct3DDevice9_CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration) {
  return Device()->CreateVertexDeclaration(elements, declaration);
}

HRESULT Direct3DDevice9_CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
  return Device()->CreateVertexShader(function, shader);
}

HRESULT Direct3DDevice9_CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
  return Device()->CreatePixelShader(function, shader);
}

// Direct3D requires a system-memory source and a default-pool destination for this copy.
HRESULT Direct3DDevice9_UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest, const POINT* destPoint) {
  return Device()->UpdateSurface(source, sourceRect, dest, destPoint);
}

// Source and destination must be a system-memory texture and a default-pool texture of matching
// type.
HRESULT Direct3DDevice9_UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) {
  return Device()->UpdateTexture(source, dest);
}

// Copies a render target into a system-memory surface of the same size and format, which is how
// screen pixels reach the CPU.
HRESULT Direct3DDevice9_GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) {
  return Device()->GetRenderTargetData(renderTarget, dest);
}

// Copies and scales between default-pool surfaces with the given filter.
HRESULT Direct3DDevice9_StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest, const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
  return Device()->StretchRect(source, sourceRect, dest, destRect, filter);
}

// A null rect fills the whole surface.
HRESULT Direct3DDevice9_ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
  return Device()->ColorFill(surface, rect, color);
}

HRESULT Direct3DDevice9_SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  return Device()->SetRenderTarget(index, surface);
}

HRESULT Direct3DDevice9_SetDepthStencilSurface(IDirect3DSurface9* surface) {
  return Device()->SetDepthStencilSurface(surface);
}

HRESULT Direct3DDevice9_GetDepthStencilSurface(IDirect3DSurface9** surface) {
  return Device()->GetDepthStencilSurface(surface);
}

// Drawing calls belong between this and EndScene; a second BeginScene before EndScene fails in
// Direct3D.
HRESULT Direct3DDevice9_BeginScene() {
  return Device()->BeginScene();
}

HRESULT Direct3DDevice9_EndScene() {
  return Device()->EndScene();
}

// count 0 with null rects clears the whole viewport.
HRESULT Direct3DDevice9_Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  return Device()->Clear(count, rects, flags, color, z, stencil);
}

HRESULT Direct3DDevice9_SetViewport(const D3DVIEWPORT9* viewport) {
  return Device()->SetViewport(viewport);
}

HRESULT Direct3DDevice9_SetScissorRect(const RECT* rect) {
  return Device()->SetScissorRect(rect);
}

HRESULT Direct3DDevice9_Present(const RECT* sourceRect, const RECT* destRect, HWND window) {
  // The dirty-region argument is always null, so the whole source rectangle is presented.
  return Device()->Present(sourceRect, destRect, window, nullptr);
}

HRESULT Direct3DDevice9_SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  return Device()->SetTransform(state, matrix);
}

HRESULT Direct3DDevice9_SetMaterial(const D3DMATERIAL9* material) {
  return Device()->SetMaterial(material);
}

HRESULT Direct3DDevice9_GetMaterial(D3DMATERIAL9* material) {
  return Device()->GetMaterial(material);
}

HRESULT Direct3DDevice9_SetLight(DWORD index, const D3DLIGHT9* light) {
  return Device()->SetLight(index, light);
}

HRESULT Direct3DDevice9_LightEnable(DWORD index, BOOL enable) {
  return Device()->LightEnable(index, enable);
}

HRESULT Direct3DDevice9_SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  return Device()->SetRenderState(state, value);
}

HRESULT Direct3DDevice9_SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  return Device()->SetTexture(stage, texture);
}

HRESULT Direct3DDevice9_SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  return Device()->SetTextureStageState(stage, type, value);
}

HRESULT Direct3DDevice9_SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  return Device()->SetSamplerState(sampler, type, value);
}

// The vertex data is read during the call, so the caller may reuse or free it once the call
// returns.
HRESULT Direct3DDevice9_DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
  return Device()->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
}

// The index data is read during the call in the same way; minIndex and vertexCount give the range
// of vertices the indices use.
HRESULT Direct3DDevice9_DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount, const void* indices, D3DFORMAT indexFormat, const void* vertices, UINT stride) {
  return Device()->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices, indexFormat, vertices, stride);
}

HRESULT Direct3DDevice9_SetFVF(DWORD fvf) {
  return Device()->SetFVF(fvf);
}

HRESULT Direct3DDevice9_SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
  return Device()->SetVertexDeclaration(declaration);
}

HRESULT Direct3DDevice9_SetVertexShader(IDirect3DVertexShader9* shader) {
  return Device()->SetVertexShader(shader);
}

HRESULT Direct3DDevice9_SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
  return Device()->SetVertexShaderConstantF(start, data, count);
}

HRESULT Direct3DDevice9_SetVertexShaderConstantI(UINT start, const int* data, UINT count) {
  return Device()->SetVertexShaderConstantI(start, data, count);
}

HRESULT Direct3DDevice9_SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) {
  return Device()->SetVertexShaderConstantB(start, data, count);
}

HRESULT Direct3DDevice9_SetPixelShader(IDirect3DPixelShader9* shader) {
  return Device()->SetPixelShader(shader);
}

HRESULT Direct3DDevice9_SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
  return Device()->SetPixelShaderConstantF(start, data, count);
}

HRESULT Direct3DDevice9_SetPixelShaderConstantI(UINT start, const int* data, UINT count) {
  return Device()->SetPixelShaderConstantI(start, data, count);
}

HRESULT Direct3DDevice9_SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) {
  return Device()->SetPixelShaderConstantB(start, data, count);
}

// The returned level surface holds a reference that the caller releases.
HRESULT Direct3DTexture9_GetSurfaceLevel(IDirect3DTexture9* texture, UINT level, IDirect3DSurface9** surface) {
  return texture->GetSurfaceLevel(level, surface);
}

// Each lock of a level must be matched by UnlockRect on the same level before the texture is drawn
// with.
HRESULT Direct3DTexture9_LockRect(IDirect3DTexture9* texture, UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  return texture->LockRect(level, locked, rect, flags);
}

HRESULT Direct3DTexture9_UnlockRect(IDirect3DTexture9* texture, UINT level) {
  return texture->UnlockRect(level);
}

// A null box locks the whole level.
HRESULT Direct3DVolumeTexture9_LockBox(IDirect3DVolumeTexture9* texture, UINT level, D3DLOCKED_BOX* locked,
                                       const D3DBOX* box, DWORD flags) {
  return texture->LockBox(level, locked, box, flags);
}

HRESULT Direct3DVolumeTexture9_UnlockBox(IDirect3DVolumeTexture9* texture, UINT level) {
  return texture->UnlockBox(level);
}

HRESULT Direct3DSurface9_GetDesc(IDirect3DSurface9* surface, D3DSURFACE_DESC* desc) {
  return surface->GetDesc(desc);
}

HRESULT Direct3DSurface9_LockRect(IDirect3DSurface9* surface, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  return surface->LockRect(locked, rect, flags);
}

HRESULT Direct3DSurface9_UnlockRect(IDirect3DSurface9* surface) {
  return surface->UnlockRect();
}

HRESULT Direct3DBuffer9_Lock(IDirect3DResource9* buffer, UINT offset, UINT size, void** data, DWORD flags) {
  // The buffer's own GetType chooses the interface. A vertex buffer is locked as one, and any
  // other resource is taken as an index buffer, so only those two kinds may be passed.
  if (buffer->GetType() == D3DRTYPE_VERTEXBUFFER) {
    return static_cast<IDirect3DVertexBuffer9*>(buffer)->Lock(offset, size, data, flags);
  }
  return static_cast<IDirect3DIndexBuffer9*>(buffer)->Lock(offset, size, data, flags);
}

HRESULT Direct3DBuffer9_Unlock(IDirect3DResource9* buffer) {
  // Uses the same dispatch as Direct3DBuffer9_Lock, so a buffer is unlocked through the same
  // interface it was locked with.
  if (buffer->GetType() == D3DRTYPE_VERTEXBUFFER) return static_cast<IDirect3DVertexBuffer9*>(buffer)->Unlock();
  return static_cast<IDirect3DIndexBuffer9*>(buffer)->Unlock();
}
