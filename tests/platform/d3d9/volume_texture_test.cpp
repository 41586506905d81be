// Volume textures: a system-memory volume filled through locks of boxes and
// copied into a default-pool one, which reads back the same; refused where
// Direct3D or the layer refuses them, failed on request, and in the way of a
// Reset while one lives in the default pool.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/platform/d3d9/d3d9_fixture.h"

namespace {

using VolumeTextures = D3d9Fixture;

constexpr UINT kW = 5;  // rows of 5 texels of 2 bytes are padded to 12 bytes
constexpr UINT kH = 3;
constexpr UINT kD = 4;

uint16_t Texel(UINT x, UINT y, UINT z) { return static_cast<uint16_t>(x | y << 4 | z << 8 | 0x8000); }

TEST_F(VolumeTextures, FilledInMemoryAndCopiedToTheDevice) {
  ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 8, 8), D3D_OK);
  IDirect3DVolumeTexture9* system = nullptr;
  IDirect3DVolumeTexture9* onDevice = nullptr;
  ASSERT_EQ(device_->CreateVolumeTexture(kW, kH, kD, 1, 0, D3DFMT_A1R5G5B5, D3DPOOL_SYSTEMMEM, &system, nullptr),
            D3D_OK);
  ASSERT_EQ(device_->CreateVolumeTexture(kW, kH, kD, 1, 0, D3DFMT_A1R5G5B5, D3DPOOL_DEFAULT, &onDevice, nullptr),
            D3D_OK);
  D3DVOLUME_DESC desc = {};
  ASSERT_EQ(onDevice->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Format, D3DFMT_A1R5G5B5);
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(desc.Width * 100 + desc.Height * 10 + desc.Depth, kW * 100 + kH * 10 + kD);
  EXPECT_EQ(onDevice->GetLevelCount(), 1u);

  // A new volume reads as zeros on the device too.
  std::vector<uint8_t> texels;
  ASSERT_TRUE(PlatformD3d9ReadVolumeTexture(onDevice, &texels));
  EXPECT_EQ(texels, std::vector<uint8_t>(kW * kH * kD * 2, 0));

  // Every texel through one lock of the whole, then one texel through a box.
  D3DLOCKED_BOX locked = {};
  ASSERT_EQ(system->LockBox(0, &locked, nullptr, 0), D3D_OK);
  EXPECT_EQ(locked.RowPitch, 12);
  EXPECT_EQ(locked.SlicePitch, 36);
  D3DLOCKED_BOX again = {};
  EXPECT_EQ(system->LockBox(0, &again, nullptr, 0), D3DERR_INVALIDCALL) << "locked already";
  for (UINT z = 0; z < kD; ++z) {
    for (UINT y = 0; y < kH; ++y) {
      for (UINT x = 0; x < kW; ++x) {
        const uint16_t t = Texel(x, y, z);
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + z * locked.SlicePitch + y * locked.RowPitch + x * 2, &t, 2);
      }
    }
  }
  ASSERT_EQ(system->UnlockBox(0), D3D_OK);
  EXPECT_EQ(system->UnlockBox(0), D3DERR_INVALIDCALL) << "not locked";
  const D3DBOX one = {4, 2, 5, 3, 3, 4};
  ASSERT_EQ(system->LockBox(0, &locked, &one, 0), D3D_OK);
  const uint16_t corner = 0x7FFF;
  std::memcpy(locked.pBits, &corner, 2);
  ASSERT_EQ(system->UnlockBox(0), D3D_OK);

  ASSERT_EQ(device_->UpdateTexture(system, onDevice), D3D_OK);
  ASSERT_TRUE(PlatformD3d9ReadVolumeTexture(onDevice, &texels));
  ASSERT_EQ(texels.size(), kW * kH * kD * 2);
  for (UINT z = 0; z < kD; ++z) {
    for (UINT y = 0; y < kH; ++y) {
      for (UINT x = 0; x < kW; ++x) {
        uint16_t t = 0;
        std::memcpy(&t, texels.data() + ((z * kH + y) * kW + x) * 2, 2);
        EXPECT_EQ(t, x == 4 && y == 2 && z == 3 ? corner : Texel(x, y, z)) << x << " " << y << " " << z;
      }
    }
  }
  EXPECT_EQ(system->Release(), 0u);
  EXPECT_EQ(onDevice->Release(), 0u);
}

TEST_F(VolumeTextures, RefusedWhereTheyAreNotCarried) {
  ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 8, 8), D3D_OK);
  struct Case {
    UINT side;
    UINT levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
  };
  for (const Case& c : {Case{4, 2, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT},         // mip levels
                        Case{4, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM},       // a whole chain
                        Case{4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED},         // the managed pool
                        Case{4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT},
                        Case{4, 1, 0, D3DFMT_D16, D3DPOOL_DEFAULT},              // depth
                        Case{0, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT},
                        Case{257, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM}}) {  // past MaxVolumeExtent
    SCOPED_TRACE(c.side * 1000 + c.levels);
    IDirect3DVolumeTexture9* volume = nullptr;
    EXPECT_EQ(device_->CreateVolumeTexture(c.side, 4, 4, c.levels, c.usage, c.format, c.pool, &volume, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(volume, nullptr);
  }
  D3DCAPS9 caps = {};
  ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_EQ(caps.MaxVolumeExtent, 256u);

  // The device's copy does not lock, a box must lie inside, and a copy
  // needs a system-memory source of the same size.
  IDirect3DVolumeTexture9* onDevice = nullptr;
  IDirect3DVolumeTexture9* system = nullptr;
  IDirect3DTexture9* flat = nullptr;
  ASSERT_EQ(device_->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &onDevice, nullptr), D3D_OK);
  ASSERT_EQ(device_->CreateVolumeTexture(4, 4, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &system, nullptr), D3D_OK);
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &flat, nullptr), D3D_OK);
  D3DLOCKED_BOX locked = {};
  EXPECT_EQ(onDevice->LockBox(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  const D3DBOX outside = {0, 0, 4, 4, 1, 3};
  EXPECT_EQ(system->LockBox(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(locked.pBits, nullptr);
  EXPECT_EQ(device_->UpdateTexture(system, onDevice), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->UpdateTexture(flat, onDevice), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetTexture(0, onDevice), D3DERR_INVALIDCALL) << "draws do not sample volumes";
  EXPECT_EQ(flat->Release(), 0u);
  EXPECT_EQ(system->Release(), 0u);
  EXPECT_EQ(onDevice->Release(), 0u);
}

TEST_F(VolumeTextures, FaultHookFailsTheChosenCreations) {
  ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 8, 8), D3D_OK);
  PlatformD3d9FailVolumeTextureCreations(1, 1);
  IDirect3DVolumeTexture9* volumes[3] = {};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(device_->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &volumes[i], nullptr),
              i == 1 ? D3DERR_OUTOFVIDEOMEMORY : D3D_OK)
        << i;
  }
  EXPECT_EQ(volumes[1], nullptr);
  EXPECT_EQ(volumes[0]->Release(), 0u);
  EXPECT_EQ(volumes[2]->Release(), 0u);
}

// A default-pool volume must go before a lost device can be reset.
TEST_F(VolumeTextures, DefaultPoolVolumesBlockAReset) {
  ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 8, 8), D3D_OK);
  IDirect3DVolumeTexture9* volume = nullptr;
  ASSERT_EQ(device_->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &volume, nullptr), D3D_OK);
  PlatformD3d9LoseDevices();
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS p = Params(D3DFMT_X8R8G8B8, 8, 8);
  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
  EXPECT_EQ(volume->Release(), 0u);
  EXPECT_EQ(device_->Reset(&p), D3D_OK);
}

}  // namespace
