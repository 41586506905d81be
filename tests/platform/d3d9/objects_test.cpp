/*
 * Checks the reference counts and capability reports of the Direct3D 9 runtime, starting each test
 * from the fixture's Create, which sets up device_ and d3d_. The first test follows each object's
 * count as textures, their levels, the back buffer, the swap chain and objects bound to the device
 * take and drop references. AddRef and Release return the new count, so an AddRef right before a
 * Release reads a count without changing it. The second test reads device and adapter caps, picks
 * formats from ordered candidate lists, and probes the limits of multisampling, shaders and
 * constant registers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/d3d9/d3d9_fixture.h"

namespace {

using Objects = D3d9Fixture;

// References as the runtime counts on them: resources hold their device,
// surfaces of a texture hold the texture, the back buffer and swap chain
// hold the device, and a texture the device has bound outlives the
// application's last reference until it is unbound.
TEST_F(Objects, ReferenceCountsFollowTheirContainers) {
  // Create leaves one device reference, held by device_, which the counts below include.
  ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 8, 8), D3D_OK);
  IDirect3DTexture9* texture = nullptr;
  // A level count of 0 asks for the whole mip chain, so a 4x4 texture gets three levels.
  ASSERT_EQ(device_->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  EXPECT_EQ(texture->GetLevelCount(), 3u) << "0 levels: the full chain 4, 2, 1";
  // The count is device_'s reference, plus the one the texture holds, plus this AddRef; the
  // Release right after undoes the AddRef.
  EXPECT_EQ(device_->AddRef(), 3u) << "the application's, the texture's and this one";
  device_->Release();

  IDirect3DSurface9* level = nullptr;
  // Level 1 is the second mip level, so it measures 2x2.
  ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
  EXPECT_EQ(texture->AddRef(), 3u) << "the level holds its texture";
  texture->Release();
  D3DSURFACE_DESC desc;
  level->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 2u);
  // After the application's reference to the level goes, the level still reports one.
  EXPECT_EQ(level->Release(), 1u);

  IDirect3DSurface9* back = nullptr;
  device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  IDirect3DSwapChain9* chain = nullptr;
  device_->GetSwapChain(0, &chain);
  // GetBackBuffer and GetSwapChain each added a device reference, so the earlier 3 becomes 5.
  EXPECT_EQ(device_->AddRef(), 5u) << "back buffer and swap chain count on the device";
  device_->Release();
  back->Release();
  chain->Release();

  // Bound, released by the application, drawn from, then unbound.
  ASSERT_EQ(device_->SetTexture(0, texture), D3D_OK);
  // The count reaches 0 while SetTexture still holds the texture, and the draw below still samples
  // it.
  EXPECT_EQ(texture->Release(), 0u);
  // The count is device_ plus this AddRef; the released texture no longer adds to it.
  EXPECT_EQ(device_->AddRef(), 2u) << "a texture only the device holds no longer counts";
  device_->Release();
  TexturedVertex quad[6];
  Quad(quad, 0, 0, 8, 8, 0xFFFFFFFF, -0.5f);
  device_->SetFVF(kTexturedFvf);
  device_->BeginScene();
  // Drawing with the texture after its count hit 0 shows the device kept it alive.
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(TexturedVertex)), D3D_OK);
  device_->EndScene();
  IDirect3DBaseTexture9* bound = nullptr;
  // GetTexture adds a reference, which the next Release undoes.
  device_->GetTexture(0, &bound);
  EXPECT_EQ(bound, texture);
  bound->Release();
  EXPECT_EQ(device_->SetTexture(0, nullptr), D3D_OK);  // ends it

  // A render target set on the device likewise stays until replaced.
  IDirect3DSurface9* target = nullptr;
  ASSERT_EQ(device_->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
            D3D_OK);
  ASSERT_EQ(device_->SetRenderTarget(0, target), D3D_OK);
  // Set as target 0, the surface outlives its application reference, and the Clear below still
  // writes into it.
  EXPECT_EQ(target->Release(), 0u);
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
  // Setting the back buffer again ends the device's hold on the released target.
  EXPECT_EQ(device_->SetRenderTarget(0, BackBuffer()), D3D_OK);
  EXPECT_EQ(device_->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL) << "target 0 cannot be removed";
}

// What the runtime's capability reading and texture-format slots find:
// shader model 2.0, any texture size, native subtraction and the
// temporary register, no block-compressed formats, no multisampling, and the
// 16-bit formats among the texture and render-target formats.
TEST_F(Objects, CapabilitiesAndTheFormatsTheRuntimeChooses) {
  // The D3D object's caps are compared below with the ones this device reports.
  ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 8, 8), D3D_OK);
  D3DCAPS9 caps;
  ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(2, 0));
  EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(2, 0));
  // With neither flag set, textures may have any size and any aspect ratio.
  EXPECT_EQ(caps.TextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY), 0u);
  EXPECT_NE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP, 0u);
  EXPECT_NE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_TSSARGTEMP, 0u);
  EXPECT_GE(caps.MaxTextureWidth, 2048u);
  // Only one render target at a time, matching the target-0 rule in the test above.
  EXPECT_EQ(caps.NumSimultaneousRTs, 1u);
  D3DCAPS9 objectCaps;
  ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &objectCaps), D3D_OK);
  EXPECT_EQ(objectCaps.MaxTextureWidth, caps.MaxTextureWidth) << "the object reports the driver it has seen";

  D3DDISPLAYMODE mode;
  ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &mode), D3D_OK);
  // The desktop mode must be one of three formats, two of them 16-bit.
  EXPECT_TRUE(mode.Format == D3DFMT_X8R8G8B8 || mode.Format == D3DFMT_R5G6B5 || mode.Format == D3DFMT_X1R5G5B5);
  EXPECT_GT(d3d_->GetAdapterModeCount(0, D3DFMT_R5G6B5), 0u);
  D3DADAPTER_IDENTIFIER9 id;
  ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  EXPECT_NE(id.Driver[0], '\0');

  // The first format of each list that the device takes, as the runtime's
  // slot table tries them.
  struct Slot {
    DWORD usage;
    std::vector<D3DFORMAT> tried;
    D3DFORMAT chosen;  // UNKNOWN: none
  };
  const Slot slots[] = {
      {0, {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}, D3DFMT_R5G6B5},
      {0, {D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8}, D3DFMT_A4R4G4B4},
      {0, {D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8}, D3DFMT_A1R5G5B5},
      {0, {D3DFMT_DXT1}, D3DFMT_UNKNOWN},
      {0, {D3DFMT_DXT5}, D3DFMT_UNKNOWN},
      {D3DUSAGE_RENDERTARGET, {D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8}, D3DFMT_R5G6B5},
      {D3DUSAGE_RENDERTARGET, {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4}, D3DFMT_A8R8G8B8},
      {D3DUSAGE_RENDERTARGET, {D3DFMT_A16B16G16R16F}, D3DFMT_A16B16G16R16F},
      {D3DUSAGE_RENDERTARGET, {D3DFMT_L8, D3DFMT_A8L8, D3DFMT_A8R8G8B8}, D3DFMT_A8R8G8B8},
      {D3DUSAGE_RENDERTARGET, {D3DFMT_R32F, D3DFMT_G32R32F}, D3DFMT_R32F},
  };
  // Each slot tries its candidates in order against an X8R8G8B8 adapter and keeps the first one
  // CheckDeviceFormat accepts. For example, the render-target list {L8, A8L8, A8R8G8B8} expecting
  // A8R8G8B8 means both luminance formats are refused as targets. The DXT lists expect UNKNOWN
  // because none of their formats is accepted.
  for (const Slot& s : slots) {
    D3DFORMAT chosen = D3DFMT_UNKNOWN;
    for (D3DFORMAT f : s.tried) {
      if (d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, s.usage, D3DRTYPE_TEXTURE, f) == D3D_OK) {
        chosen = f;
        break;
      }
    }
    // The message names the slot's first candidate so a failure can be traced to its row.
    EXPECT_EQ(chosen, s.chosen) << "first tried " << s.tried[0];
  }
  EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D16), D3D_OK);
  EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_YUY2),
            D3DERR_NOTAVAILABLE);
  DWORD levels = 0;
  // Without multisampling one quality level is reported, and two samples are refused outright.
  EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE, &levels),
            D3D_OK);
  EXPECT_EQ(levels, 1u);
  EXPECT_EQ(d3d_->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_2_SAMPLES,
                                             &levels),
            D3DERR_NOTAVAILABLE);

  IDirect3DPixelShader9* shader = nullptr;
  // The version token is followed directly by the end token, so there is no program to build and
  // creation is refused.
  const DWORD empty[] = {D3DPS_VERSION(2, 0), 0x0000FFFFu};
  EXPECT_EQ(device_->CreatePixelShader(empty, &shader), D3DERR_INVALIDCALL) << "a shader with no program";
  // Null shaders select the fixed-function pipeline, and that always succeeds.
  EXPECT_EQ(device_->SetPixelShader(nullptr), D3D_OK);
  EXPECT_EQ(device_->SetVertexShader(nullptr), D3D_OK);
  const float constants[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  float back[8] = {};
  // Two registers from c5 hold eight floats, so back[7] is the last component of c6.
  EXPECT_EQ(device_->SetPixelShaderConstantF(5, constants, 2), D3D_OK);
  EXPECT_EQ(device_->GetPixelShaderConstantF(5, back, 2), D3D_OK);
  EXPECT_EQ(back[7], 8.0f);
  // A write of two registers starting at c223 reaches past the last float register the device
  // accepts.
  EXPECT_EQ(device_->SetPixelShaderConstantF(223, constants, 2), D3DERR_INVALIDCALL);
}

}  // namespace
