// Vertex and index buffers: made in every pool and usage Direct3D allows,
// filled through a lock and read back, refused where Direct3D refuses them,
// failed on request, and in the way of a Reset while they live in the
// default pool.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/platform/d3d9/d3d9_fixture.h"

namespace {

using Buffers = D3d9Fixture;

// Each case makes a vertex and an index buffer, checks their descriptions, writes 12 bytes into
// the middle of each through a lock, then reads the bytes back through a whole-buffer read-only
// lock.
TEST_F(Buffers, FilledThroughALockAndReadBack) {
  ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 8, 8), D3D_OK);
  struct Case {
    DWORD usage;
    D3DPOOL pool;
    DWORD lockFlags;
  };
  // No case is dynamic in the managed pool, because creation refuses that pairing (see
  // RefusedAsDirect3DRefusesThem).
  const Case cases[] = {
      {D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, 0},
      {D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, D3DLOCK_DISCARD},
      {D3DUSAGE_DYNAMIC, D3DPOOL_SYSTEMMEM, D3DLOCK_NOOVERWRITE},
      {0, D3DPOOL_MANAGED, 0},
  };
  const uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  for (const Case& c : cases) {
    // The four usages differ, so the usage alone shows which case failed.
    SCOPED_TRACE(c.usage);
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    // 48 bytes hold four XYZ vertices of 12 bytes (three floats); 24 bytes hold twelve 16-bit
    // indices.
    ASSERT_EQ(device_->CreateVertexBuffer(48, c.usage, D3DFVF_XYZ, c.pool, &vertices, nullptr), D3D_OK);
    ASSERT_EQ(device_->CreateIndexBuffer(24, c.usage, D3DFMT_INDEX16, c.pool, &indices, nullptr), D3D_OK);

    D3DVERTEXBUFFER_DESC vertexDesc;
    ASSERT_EQ(vertices->GetDesc(&vertexDesc), D3D_OK);
    EXPECT_EQ(vertexDesc.Usage, c.usage);
    EXPECT_EQ(vertexDesc.Pool, c.pool);
    EXPECT_EQ(vertexDesc.Size, 48u);
    EXPECT_EQ(vertexDesc.FVF, static_cast<DWORD>(D3DFVF_XYZ));
    D3DINDEXBUFFER_DESC indexDesc;
    ASSERT_EQ(indices->GetDesc(&indexDesc), D3D_OK);
    EXPECT_EQ(indexDesc.Format, D3DFMT_INDEX16);
    EXPECT_EQ(indexDesc.Size, 24u);

    // A part of each, then the whole (size 0) to read it back.
    void* locked = nullptr;
    // Offset 12 and size 12 cover bytes 12..23, exactly the second vertex.
    ASSERT_EQ(vertices->Lock(12, 12, &locked, c.lockFlags), D3D_OK);
    std::memcpy(locked, bytes, 12);
    EXPECT_EQ(vertices->Unlock(), D3D_OK);
    // Offset 4 and size 12 cover bytes 4..15 of the 24-byte index buffer.
    ASSERT_EQ(indices->Lock(4, 12, &locked, c.lockFlags), D3D_OK);
    std::memcpy(locked, bytes, 12);
    EXPECT_EQ(indices->Unlock(), D3D_OK);
    // The whole buffer comes back from offset 0, so the written bytes are compared from the same
    // offset they were locked at.
    ASSERT_EQ(vertices->Lock(0, 0, &locked, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(locked) + 12, bytes, 12), 0);
    EXPECT_EQ(vertices->Unlock(), D3D_OK);
    ASSERT_EQ(indices->Lock(0, 0, &locked, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::memcmp(static_cast<uint8_t*>(locked) + 4, bytes, 12), 0);
    EXPECT_EQ(indices->Unlock(), D3D_OK);

    // Every lock above was matched by one unlock, so this extra unlock is refused.
    EXPECT_EQ(vertices->Unlock(), D3DERR_INVALIDCALL) << "not locked";
    // 40 + 12 = 52 runs past the 48-byte end; the refusal must also clear the out pointer, which
    // still held the index lock's address.
    EXPECT_EQ(vertices->Lock(40, 12, &locked, 0), D3DERR_INVALIDCALL) << "past the end";
    EXPECT_EQ(locked, nullptr);
    // Both counts must reach 0, since the test holds the only reference.
    EXPECT_EQ(vertices->Release(), 0u);
    EXPECT_EQ(indices->Release(), 0u);
  }
}

TEST_F(Buffers, RefusedAsDirect3DRefusesThem) {
  ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 8, 8), D3D_OK);
  IDirect3DVertexBuffer9* vertices = nullptr;
  IDirect3DIndexBuffer9* indices = nullptr;
  // A zero-length buffer is refused.
  EXPECT_EQ(device_->CreateVertexBuffer(0, 0, 0, D3DPOOL_DEFAULT, &vertices, nullptr), D3DERR_INVALIDCALL);
  // Dynamic usage is refused in the managed pool, and a refused call leaves the out pointer null.
  EXPECT_EQ(device_->CreateVertexBuffer(16, D3DUSAGE_DYNAMIC, 0, D3DPOOL_MANAGED, &vertices, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(vertices, nullptr);
  EXPECT_EQ(device_->CreateIndexBuffer(16, D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr),
            D3DERR_INVALIDCALL);
  // An index buffer takes only an index format, so a colour format is refused.
  EXPECT_EQ(device_->CreateIndexBuffer(16, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &indices, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(indices, nullptr);
}

TEST_F(Buffers, FaultHookFailsTheChosenCreations) {
  ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 8, 8), D3D_OK);
  // By the results below, vertex and index creations count together: the first passes, the next
  // two fail, and the fourth passes again.
  PlatformD3d9FailBufferCreations(1, 2);
  IDirect3DVertexBuffer9* vertices[4] = {};
  IDirect3DIndexBuffer9* indices = nullptr;
  EXPECT_EQ(device_->CreateVertexBuffer(16, 0, 0, D3DPOOL_DEFAULT, &vertices[0], nullptr), D3D_OK);
  EXPECT_EQ(device_->CreateIndexBuffer(16, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices, nullptr),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(indices, nullptr);
  EXPECT_EQ(device_->CreateVertexBuffer(16, 0, 0, D3DPOOL_DEFAULT, &vertices[1], nullptr), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(vertices[1], nullptr);
  EXPECT_EQ(device_->CreateVertexBuffer(16, 0, 0, D3DPOOL_DEFAULT, &vertices[2], nullptr), D3D_OK);
  // A pending failure of the next five creations is dropped by the reset, so the creation below
  // succeeds.
  PlatformD3d9FailBufferCreations(0, 5);
  PlatformD3d9ResetFaults();
  EXPECT_EQ(device_->CreateVertexBuffer(16, 0, 0, D3DPOOL_DEFAULT, &vertices[3], nullptr), D3D_OK);
  // vertices[1] stays null after its failed creation and is left out of the release loop.
  for (IDirect3DVertexBuffer9* buffer : {vertices[0], vertices[2], vertices[3]}) EXPECT_EQ(buffer->Release(), 0u);
}

// Default-pool buffers, dynamic ones included, must go before a lost device
// can be reset; system-memory ones may stay.
TEST_F(Buffers, DefaultPoolBuffersBlockAReset) {
  ASSERT_EQ(Create(D3DFMT_X8R8G8B8, 8, 8), D3D_OK);
  IDirect3DVertexBuffer9* dynamic = nullptr;
  IDirect3DIndexBuffer9* indices = nullptr;
  IDirect3DVertexBuffer9* system = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &dynamic,
                                        nullptr),
            D3D_OK);
  ASSERT_EQ(device_->CreateIndexBuffer(64, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices, nullptr),
            D3D_OK);
  ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_SYSTEMMEM, &system, nullptr), D3D_OK);
  // After the loss, TestCooperativeLevel reports the device lost, and Reset is the way back.
  PlatformD3d9LoseDevices();
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS p = Params(D3DFMT_X8R8G8B8, 8, 8);
  // Reset keeps refusing until both default-pool buffers are gone; the dynamic usage gives no
  // exemption.
  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
  EXPECT_EQ(dynamic->Release(), 0u);
  EXPECT_EQ(device_->Reset(&p), D3DERR_INVALIDCALL);
  EXPECT_EQ(indices->Release(), 0u);
  // Only the system-memory buffer is still alive here, and it does not block the reset.
  EXPECT_EQ(device_->Reset(&p), D3D_OK);
  // The system-memory buffer outlives the reset and is released normally afterwards.
  EXPECT_EQ(system->Release(), 0u);
}

}  // namespace
