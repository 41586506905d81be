// Forwarding of Direct3D calls to the main thread: every Direct3D operation
// that loading code needs has a form whose last argument is the on-worker
// flag. With 0 it calls the device wrapper at once; with a non-zero flag the
// call is handed to the main thread's call queue and the worker waits for
// its result.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"
#include "runtime/core/async_load.h"

// Runs call() on the main thread and returns its result: at once when the
// caller is the main thread (flag 0), else through the loading workers'
// main-thread call queue, the worker waiting suspended until the main thread
// has run it. The call and its result live on the worker's stack meanwhile.
template <typename Call>
auto ForwardToMainThread(int onWorker, Call call) -> decltype(call()) {
  using Result = decltype(call());
  if (!onWorker) return call();
  struct Forwarded {
    Call* call;
    Result result;
  };
  Forwarded forwarded = {&call, Result{}};
  MAINTHREADCALL record = {};
  record.Function = [](MAINTHREADCALL* posted) -> int {
    Forwarded* f = reinterpret_cast<Forwarded*>(posted->Param[0]);
    f->result = (*f->call)();
    return 0;
  };
  record.Param[0] = reinterpret_cast<uintptr_t>(&forwarded);
  PostMainThreadCall(&record);
  return forwarded.result;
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
