// Forwarding of Direct3D calls to the main thread: every Direct3D operation
// that loading code needs has a form whose last argument is the on-worker
// flag. With 0 it calls the device wrapper at once; with a non-zero flag the
// call is handed to the main thread's call queue and the worker waits for
// its result.
//
// The main-thread call queue of the loading workers is not built yet, and no
// loading task runs on a worker: until it is, ForwardToMainThread runs the
// call on the calling thread whatever the flag says.
#pragma once

#include "platform/d3d9/d3d9.h"

// Runs call() on the main thread and returns its result.
template <typename Call>
auto ForwardToMainThread(int onWorker, Call call) -> decltype(call()) {
  (void)onWorker;
  return call();
}

ULONG ReleaseDirect3DObject(IUnknown* object, int onWorker);
HRESULT Direct3DDevice9_CreateRenderTarget_Marshal(UINT width, UINT height, D3DFORMAT format,
                                                   D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL lockable,
                                                   IDirect3DSurface9** surface, HANDLE* shared, int onWorker);
HRESULT Direct3DDevice9_CreateDepthStencilSurface_Marshal(UINT width, UINT height, D3DFORMAT format,
                                                          D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                                          IDirect3DSurface9** surface, HANDLE* shared, int onWorker);
HRESULT Direct3DDevice9_CreateTexture_Marshal(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                              D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared, int onWorker);
HRESULT Direct3DDevice9_ColorFill_Marshal(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color, int onWorker);
HRESULT Direct3DDevice9_CreateOffscreenPlainSurface_Marshal(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                            IDirect3DSurface9** surface, HANDLE* shared, int onWorker);
HRESULT Direct3DDevice9_UpdateSurface_Marshal(IDirect3DSurface9* source, const RECT* sourceRect,
                                              IDirect3DSurface9* dest, const POINT* destPoint, int onWorker);
HRESULT Direct3DDevice9_UpdateTexture_Marshal(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest,
                                              int onWorker);
HRESULT CreateVertexShaderOnMainThread(const DWORD* function, IDirect3DVertexShader9** shader, int onWorker);
HRESULT Direct3DDevice9_CreatePixelShader_Marshal(const DWORD* function, IDirect3DPixelShader9** shader, int onWorker);
// 0, or -1 without a device or when the creation failed.
int Direct3DDevice9_CreateVertexBuffer_Marshal(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                               IDirect3DVertexBuffer9** buffer, int onWorker);
int Direct3DDevice9_CreateIndexBuffer_Marshal(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DIndexBuffer9** buffer, int onWorker);
HRESULT Direct3DTexture9_GetSurfaceLevel_Marshal(IDirect3DTexture9* texture, UINT level, IDirect3DSurface9** surface,
                                                 int onWorker);
HRESULT Direct3DTexture9_LockRect_Marshal(IDirect3DTexture9* texture, UINT level, D3DLOCKED_RECT* locked,
                                          const RECT* rect, DWORD flags, int onWorker);
HRESULT Direct3DTexture9_UnlockRect_Marshal(IDirect3DTexture9* texture, UINT level, int onWorker);
HRESULT Direct3DSurface9_LockRect_Marshal(IDirect3DSurface9* surface, D3DLOCKED_RECT* locked, const RECT* rect,
                                          DWORD flags, int onWorker);
HRESULT Direct3DSurface9_UnlockRect_Marshal(IDirect3DSurface9* surface, int onWorker);
HRESULT Direct3DBuffer9_Lock_Marshal(IDirect3DResource9* buffer, UINT offset, UINT size, void** data, DWORD flags,
                                     int onWorker);
HRESULT Direct3DBuffer9_Unlock_Marshal(IDirect3DResource9* buffer, int onWorker);
int CheckMultiSampleType_Marshal(D3DFORMAT format, D3DMULTISAMPLE_TYPE* samples, DWORD* quality, int onWorker);
int CreateMemTexture_Marshal(int width, int height, int levels, int slot, int onWorker);
