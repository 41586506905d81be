// Volume textures: width x height x depth texels of one level, in the colour
// formats of the plain textures (no depth, block or render-target use).
//
// Storage by pool: system-memory and scratch volumes keep their texels in
// ordinary memory, slice after slice, and are the ones that lock; default-
// pool volumes live in a GL 3-D texture and are filled by UpdateTexture
// from a system-memory volume of the same size and format. The managed pool,
// mip levels and sampling by the draws are not carried: nothing in the
// runtime asks for them.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/formats.h"
#include "platform/d3d9/resources.h"

class D3d9VolumeTexture final : public IDirect3DVolumeTexture9, public D3d9DeviceChild {
 public:
  D3d9VolumeTexture(D3d9Device* device, const D3D9_FORMAT_INFO& format, UINT width, UINT height, UINT depth,
                    DWORD usage, D3DPOOL pool);
  ~D3d9VolumeTexture() override;
  bool Allocate();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefPublic(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleasePublic(); }
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override;
  DWORD STDMETHODCALLTYPE SetPriority(DWORD) override { return 0; }
  DWORD STDMETHODCALLTYPE GetPriority() override { return 0; }
  void STDMETHODCALLTYPE PreLoad() override {}
  D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }
  DWORD STDMETHODCALLTYPE SetLOD(DWORD) override { return 0; }
  DWORD STDMETHODCALLTYPE GetLOD() override { return 0; }
  DWORD STDMETHODCALLTYPE GetLevelCount() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override;
  HRESULT STDMETHODCALLTYPE LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE UnlockBox(UINT level) override;

  // Copies a system-memory volume's texels into this default-pool volume.
  HRESULT UpdateFrom(D3d9VolumeTexture* source);
  // Every texel, slice after slice and row after row without padding.
  bool ReadTexels(std::vector<uint8_t>* texels);

 private:
  UINT RowPitch() const { return D3d9RowPitch(*format_, width_); }
  size_t SlicePitch() const { return static_cast<size_t>(RowPitch()) * height_; }

  const D3D9_FORMAT_INFO* format_;
  UINT width_;
  UINT height_;
  UINT depth_;
  DWORD usage_;
  D3DPOOL pool_;
  GLuint gl_ = 0;
  std::vector<uint8_t> cpu_;
  bool locked_ = false;
};
