// A model's shared buffers drawn through the device: two parts of one block,
// each drawn from its first vertex and first index, land where their
// positions put them in their diffuse colours. The back buffer is saved as
// model_shared_buffer.png with the scene tests' screenshots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/graphics/device_layer.h"
#include "tests/runtime/model/model_fixture.h"

namespace {

// Compares only the low three bytes, read as blue, green and red at shifts 0, 8 and 16, so the
// alpha byte never matters, and allows each channel to differ by up to 8. For example 0xE84828 is
// near 0xE04020 (every channel differs by exactly 8), while 0xE94020 is not, since its red is off
// by 9.
bool Near(uint32_t actual, uint32_t expected) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((actual >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 8) {
      return false;
    }
  }
  return true;
}

using ModelDraw = ModelTest;

TEST_F(ModelDraw, TwoPartsOfOneBlockDrawFromTheirOwnStarts) {
  // A quad on the left, a triangle on the right, in clip space (the
  // transforms stay identity), each one colour.
  const int base = MakeTestBase({{0, 0, 1, 4, 6, 0}, {0, 0, 1, 3, 3, 0}}, &loader_, {.textures = 0});
  MODELBASEDATA* record = BaseRecord(base);
  const VECTOR quad[4] = {{-0.9f, -0.8f, 0.5f}, {-0.1f, -0.8f, 0.5f}, {-0.9f, 0.8f, 0.5f}, {-0.1f, 0.8f, 0.5f}};
  const VECTOR triangle[3] = {{0.1f, -0.8f, 0.5f}, {0.9f, -0.8f, 0.5f}, {0.5f, 0.8f, 0.5f}};
  const uint16_t quadIndices[6] = {0, 1, 2, 2, 1, 3};
  const uint16_t triangleIndices[3] = {0, 1, 2};
  const DWORD colours[2] = {0xFFE04020u, 0xFF2060E0u};
  // Overwrites the generated data of part p. The source positions become the corners, and
  // vertexRefs becomes the identity, so vertex v reads mesh record v. The part's colour is written
  // at byte 8 of each mesh record, where the record head's diffuse value sits.
  auto shape = [&](int p, const VECTOR* corners, int count, const uint16_t* indices, int indexCount) {
    MODELPART& part = record->parts[p];
    auto* source = reinterpret_cast<MODELRIGIDSOURCE*>(SourceRecords(part));
    MODELMESH* mesh = part.mesh;
    for (int v = 0; v < count; ++v) {
      source[v].position = corners[v];
      part.vertexRefs[v] = static_cast<uint32_t>(v);
      std::memcpy(mesh->vertices + static_cast<size_t>(v) * mesh->vertexRecordSize + 8, &colours[p], 4);
    }
    // The indices stay local to the part and start at 0. The draw call below adds the part's
    // firstVertex as the base vertex.
    for (int i = 0; i < indexCount; ++i) part.indices0[i] = indices[i];
  };
  shape(0, quad, 4, quadIndices, 6);
  shape(1, triangle, 3, triangleIndices, 3);
  // Builds the shared buffers, with 0 meaning success. The two asserts then require both parts to
  // sit in one block, which is the case this test is about.
  ASSERT_EQ(0, SetupModelBaseVertexBuffers(base, 0, 0));
  const MODELVERTEXBLOCK* block = record->parts[0].block;
  ASSERT_NE(nullptr, block);
  ASSERT_EQ(block, record->parts[1].block);

  SetBackgroundColor(0, 0, 0);
  ClearDrawScreen(nullptr);
  IDirect3DDevice9* device = GetD3DDevice();
  // World, view and projection are all identity, so each position is used directly as a clip-space
  // coordinate.
  D3DMATRIX identity = {};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  for (D3DTRANSFORMSTATETYPE state : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) {
    device->SetTransform(state, &identity);
  }
  // Fixed-function drawing with no lighting, culling, depth test, blending or texture. Each pixel
  // then takes the vertex diffuse unchanged, which is the part's colour.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTexture(0, nullptr);
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  // Both parts use the format, stride and buffers of the one block they share.
  device->SetFVF(block->fvf);
  device->SetStreamSource(0, block->vertexBuffer, 0, static_cast<UINT>(block->stride));
  device->SetIndices(block->indexBuffer);
  device->BeginScene();
  for (int p = 0; p < 2; ++p) {
    const MODELPART& part = record->parts[p];
    // The part's firstVertex, given as the base vertex, makes local index 0 reach the part's first
    // vertex. firstIndex is the part's start in the shared index buffer. The primitive count is
    // indexCount0 / 3: 6 / 3 = 2 triangles for the quad and 3 / 3 = 1 for the triangle.
    EXPECT_EQ(D3D_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, part.firstVertex, 0,
                                                   static_cast<UINT>(part.vertexCount),
                                                   static_cast<UINT>(part.firstIndex), part.indexCount0 / 3u));
  }
  device->EndScene();
  // Unbinds the block's buffers so the device holds no reference to them once the test ends.
  device->SetStreamSource(0, nullptr, 0, 0);
  device->SetIndices(nullptr);

  const std::vector<uint32_t> screen = Screen();
  ASSERT_EQ(static_cast<size_t>(kScreenW * kScreenH), screen.size());
  SaveScreenshot(screen, "model_shared_buffer.png");
  auto at = [&](int x, int y) { return At(screen, x, y); };
  // One probe inside each shape, then ones outside both: a corner, the gap between clip x -0.1 and
  // 0.1, and a point near the top where the triangle narrows to its tip.
  EXPECT_TRUE(Near(at(16, 24), 0xE04020)) << std::hex << at(16, 24);
  EXPECT_TRUE(Near(at(48, 30), 0x2060E0)) << std::hex << at(48, 30);
  EXPECT_TRUE(Near(at(1, 1), 0x000000)) << std::hex << at(1, 1);
  EXPECT_TRUE(Near(at(32, 24), 0x000000)) << "between the two" << std::hex << at(32, 24);
  EXPECT_TRUE(Near(at(62, 4), 0x000000)) << "beside the triangle's tip" << std::hex << at(62, 4);
}

}  // namespace
