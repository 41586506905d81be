/*
 * Gives each Direct3D operation that loading code uses a form that can run on the main thread.
 * Each function captures its arguments by value into a lambda and hands it to ForwardToMainThread.
 * That helper calls the lambda directly when the on-worker flag is 0; otherwise it posts the
 * lambda to the main thread's call queue and waits for it. Output pointers (surface, texture,
 * locked, data and the rest) are captured as pointers, so the main thread writes into the caller's
 * own variables before the worker resumes. The buffer forms reduce the result to 0 or -1, and the
 * memory-texture form passes the flag on instead of forwarding.
 */
#include "runtime/graphics/device_forward.h"

#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_resources.h"
#include "runtime/graphics/device_wrappers.h"

// The release also runs on the main thread, and the value returned is the count from
// IUnknown::Release. ComRelease calls Release without a null check, so object must be non-null.
ULONG ReleaseDirect3DObject(IUnknown* object, int onWorker) {
  return ForwardToMainThread(onWorker, [=] { return ComRelease(object); });
}

// The shared handle pointer and the output pointer are passed through as given, so they must stay
// valid until this call returns.
HRESULT Direct3DDevice9_CreateRenderTarget_Marshal(UINT width, UINT height, D3DFORMAT format,
                                                   D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL lockable,
                                                   IDirect3DSurface9** surface, HANDLE* shared, int onWorker) {
  return ForwardToMainThread(onWorker, [=] {
    return Direct3DDevice9_CreateRenderTarget(width, height, format, multiSample, quality, lockable, surface, shared);
  });
}

HRESULT Direct3DDevice9_CreateDepthStencilSurface_Marshal(UINT width, UINT height, D3DFORMAT format,
                                                          D3DMULTISAMPLE_TYPE multiSample, DWORD quality, BOOL discard,
                                                          IDirect3DSurface9** surface, HANDLE* shared, int onWorker) {
  return ForwardToMainThread(onWorker, [=] {
    return Direct3DDevice9_CreateDepthStencilSurface(width, height, format, multiSample, quality, discard, surface,
                                                     shared);
  });
}

HRESULT Direct3DDevice9_CreateTexture_Marshal(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                              D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* shared, int onWorker) {
  return ForwardToMainThread(onWorker, [=] {
    return Direct3DDevice9_CreateTexture(width, height, levels, usage, format, pool, texture, shared);
  });
}

HRESULT Direct3DDevice9_ColorFill_Marshal(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color, int onWorker) {
  return ForwardToMainThread(onWorker, [=] { return Direct3DDevice9_ColorFill(surface, rect, color); });
}

HRESULT Direct3DDevice9_CreateOffscreenPlainSurface_Marshal(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                            IDirect3DSurface9** surface, HANDLE* shared, int onWorker) {
  return ForwardToMainThread(onWorker, [=] {
    return Direct3DDevice9_CreateOffscreenPlainSurface(width, height, format, pool, surface, shared);
  });
}

HRESULT Direct3DDevice9_UpdateSurface_Marshal(IDirect3DSurface9* source, const RECT* sourceRect,
                                              IDirect3DSurface9* dest, const POINT* destPoint, int onWorker) {
  return ForwardToMainThread(onWorker,
                             [=] { return Direct3DDevice9_UpdateSurface(source, sourceRect, dest, destPoint); });
}

HRESULT Direct3DDevice9_UpdateTexture_Marshal(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest,
                                              int onWorker) {
  return ForwardToMainThread(onWorker, [=] { return Direct3DDevice9_UpdateTexture(source, dest); });
}

// Follows the same pattern as the pixel-shader form: the bytecode pointer is read on the main
// thread while the worker waits, so the buffer may live on the worker's stack.
HRESULT CreateVertexShaderOnMainThread(const DWORD* function, IDirect3DVertexShader9** shader, int onWorker) {
  return ForwardToMainThread(onWorker, [=] { return Direct3DDevice9_CreateVertexShader(function, shader); });
}

HRESULT Direct3DDevice9_CreatePixelShader_Marshal(const DWORD* function, IDirect3DPixelShader9** shader, int onWorker) {
  return ForwardToMainThread(onWorker, [=] { return Direct3DDevice9_CreatePixelShader(function, shader); });
}

// The creation is forwarded together with the device check, so on a worker the device is checked
// on the main thread at the moment the call runs, not when it is posted.
int Direct3DDevice9_CreateVertexBuffer_Marshal(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                               IDirect3DVertexBuffer9** buffer, int onWorker) {
  return ForwardToMainThread(onWorker, [=] {
    if (!IsD3DDeviceValid()) return -1;
    // Any failing HRESULT becomes -1. No shared handle is ever requested here.
    return FAILED(Direct3DDevice9_CreateVertexBuffer(length, usage, fvf, pool, buffer, nullptr)) ? -1 : 0;
  });
}

int Direct3DDevice9_CreateIndexBuffer_Marshal(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DIndexBuffer9** buffer, int onWorker) {
  // This uses the same check-then-create order and the same 0/-1 result as the vertex-buffer form.
  return ForwardToMainThread(onWorker, [=] {
    if (!IsD3DDeviceValid()) return -1;
    return FAILED(Direct3DDevice9_CreateIndexBuffer(length, usage, format, pool, buffer, nullptr)) ? -1 : 0;
  });
}

HRESULT Direct3DTexture9_GetSurfaceLevel_Marshal(IDirect3DTexture9* texture, UINT level, IDirect3DSurface9** surface,
                                                 int onWorker) {
  return ForwardToMainThread(onWorker, [=] { return Direct3DTexture9_GetSurfaceLevel(texture, level, surface); });
}

// The main thread fills *locked before the worker resumes, so after a success the worker can write
// through locked->pBits itself.
HRESULT Direct3DTexture9_LockRect_Marshal(IDirect3DTexture9* texture, UINT level, D3DLOCKED_RECT* locked,
                                          const RECT* rect, DWORD flags, int onWorker) {
  return ForwardToMainThread(onWorker,
                             [=] { return Direct3DTexture9_LockRect(texture, level, locked, rect, flags); });
}

HRESULT Direct3DTexture9_UnlockRect_Marshal(IDirect3DTexture9* texture, UINT level, int onWorker) {
  return ForwardToMainThread(onWorker, [=] { return Direct3DTexture9_UnlockRect(texture, level); });
}

HRESULT Direct3DSurface9_LockRect_Marshal(IDirect3DSurface9* surface, D3DLOCKED_RECT* locked, const RECT* rect,
                                          DWORD flags, int onWorker) {
  return ForwardToMainThread(onWorker, [=] { return Direct3DSurface9_LockRect(surface, locked, rect, flags); });
}

HRESULT Direct3DSurface9_UnlockRect_Marshal(IDirect3DSurface9* surface, int onWorker) {
  return ForwardToMainThread(onWorker, [=] { return Direct3DSurface9_UnlockRect(surface); });
}

HRESULT Direct3DBuffer9_Lock_Marshal(IDirect3DResource9* buffer, UINT offset, UINT size, void** data, DWORD flags,
                                     int onWorker) {
  return ForwardToMainThread(onWorker, [=] { return Direct3DBuffer9_Lock(buffer, offset, size, data, flags); });
}

HRESULT Direct3DBuffer9_Unlock_Marshal(IDirect3DResource9* buffer, int onWorker) {
  return ForwardToMainThread(onWorker, [=] { return Direct3DBuffer9_Unlock(buffer); });
}

int CheckMultiSampleType_Marshal(D3DFORMAT format, D3DMULTISAMPLE_TYPE* samples, DWORD* quality, int onWorker) {
  // failFlag is fixed at 0, and every return path of CheckMultiSampleType then gives 0. The
  // lowered sample count and the clamped quality are written into the caller's *samples and
  // *quality.
  return ForwardToMainThread(onWorker, [=] { return CheckMultiSampleType(format, samples, quality, 0); });
}

int CreateMemTexture_Marshal(int width, int height, int levels, int slot, int onWorker) {
  // This call is not forwarded: the flag goes straight to CreateMemTexture, which takes its own
  // on-worker argument.
  return CreateMemTexture(width, height, levels, slot, onWorker);
}
