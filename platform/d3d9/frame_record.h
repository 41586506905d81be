// The back buffer's frame as a list of recorded operations, and what changed
// since the last frame.
//
// While the back buffer is the render target, the device records each draw
// and clear with everything that decides its pixels (states, transforms,
// constants, shaders, the vertex format, the bound textures with the
// version of their contents, the vertex and index bytes) and the screen
// rectangle it can touch, and runs the list at the present. Matching the
// list against the last frame's, in order, leaves the operations that
// differ; outside their rectangles every pixel comes out as the last frame
// left it, provided the frame starts from a clear of the whole target, so
// the list is run masked to those rectangles only (device_record.cpp).
//
// Why that holds: a pixel outside the rectangles is touched only by
// matched operations, identical and in the same order in both frames, and
// the first of them is the clear that forgets what was there before.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/fixed_function.h"
#include "platform/d3d9/resources.h"

class D3d9PixelShader;
class D3d9VertexShader;

// The fixed-function state a draw depends on; every member four bytes
// wide, so that two of them compare with memcmp.
struct D3D9_RECORDED_STATE {
  DWORD renderStates[kD3dRenderStateCount];
  DWORD stageStates[kD3d9MaxStages][kD3dTextureStageStateCount];
  DWORD samplerStates[16][kD3dSamplerStateCount];
  D3DMATRIX world, view, projection, textureMatrix[8];
  D3DVIEWPORT9 viewport;
  RECT scissor;
  D3DMATERIAL9 material;
  // Lights in index order, with their index and whether they are on.
  struct Light {
    DWORD index;
    DWORD enabled;
    D3DLIGHT9 light;
  };
  std::vector<Light> lights;
  uint64_t hash = 0;
};

// Shader constants, in the device's layout.
struct D3D9_RECORDED_CONSTANTS {
  std::vector<float> vsF, psF;
  std::vector<int> vsI, psI;
  std::vector<BOOL> vsB, psB;
  uint64_t hash = 0;
};

bool operator==(const D3D9_RECORDED_STATE& a, const D3D9_RECORDED_STATE& b);
bool operator==(const D3D9_RECORDED_CONSTANTS& a, const D3D9_RECORDED_CONSTANTS& b);
uint64_t D3d9HashState(const D3D9_RECORDED_STATE& state);
uint64_t D3d9HashConstants(const D3D9_RECORDED_CONSTANTS& constants);
bool D3d9LayoutsEqual(const D3D9_VERTEX_LAYOUT& a, const D3D9_VERTEX_LAYOUT& b);

enum class D3d9RecordKind { kDraw, kClear };

struct D3D9_RECORD {
  D3d9RecordKind kind = D3d9RecordKind::kDraw;
  std::shared_ptr<const D3D9_RECORDED_STATE> state;
  std::shared_ptr<const D3D9_RECORDED_CONSTANTS> constants;
  // The objects, held by the device's binding references until the record
  // has run (`holds`); afterwards only their identities count.
  D3d9Texture* textures[16] = {};
  GLuint textureGl[16] = {};
  uint64_t textureVersion[16] = {};
  D3d9VertexShader* vertexShader = nullptr;
  D3d9PixelShader* pixelShader = nullptr;
  uint32_t vertexShaderSerial = 0, pixelShaderSerial = 0;
  D3d9VertexDeclaration* declaration = nullptr;
  DWORD fvf = 0;
  D3D9_VERTEX_LAYOUT layout;
  D3d9Surface* depthStencil = nullptr;
  GLuint depthGl = 0;
  uint64_t depthVersion = 0;
  bool holds = false;

  // A draw: the arguments of the device's Draw, the bytes copied.
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  UINT primitiveCount = 0, vertexCount = 0, stride = 0, indexCount = 0, minIndex = 0;
  D3DFORMAT indexFormat = D3DFMT_UNKNOWN;
  std::vector<uint8_t> vertices, indices;
  // A clear.
  DWORD clearFlags = 0;
  D3DCOLOR clearColor = 0;
  float clearZ = 0.0f;
  DWORD clearStencil = 0;

  // The pixels it can touch (right and bottom exclusive), and whether it
  // reads the depth or stencil planes.
  RECT bounds{};
  bool usesDepth = false, usesStencil = false;
  // Of everything but the vertices, indices and clear values.
  uint64_t stateHash = 0;
  // Its pieces in the frame's list.
  uint32_t firstPiece = 0, pieceCount = 0;
};

// The unit two frames are matched in: a triangle of a triangle list (the
// runtime sends many pictures in one draw, of which a frame changes few),
// or a whole draw or clear.
struct D3D9_PIECE {
  uint32_t record = 0;
  uint32_t firstVertex = 0;
  uint32_t vertexCount = 0;  // 0: the whole record
  RECT bounds{};
  uint64_t hash = 0;
};

// Fills the record's state hash from everything but its geometry.
void D3d9HashRecordState(D3D9_RECORD* record);
// Same state, objects and object contents: the same geometry draws the
// same pixels from the same starting pixels.
bool D3d9RecordStatesEqual(const D3D9_RECORD& a, const D3D9_RECORD& b);
// Whether a draw is matched triangle by triangle.
bool D3d9RecordSplits(const D3D9_RECORD& record);
// The hash of a piece of a record (its bounds set by the caller).
uint64_t D3d9HashPiece(const D3D9_RECORD& record, const D3D9_PIECE& piece);

// What a draw's vertices can cover, for the bounds of a draw record.
struct D3D9_BOUNDS_INPUT {
  const uint8_t* vertices = nullptr;
  UINT vertexCount = 0;
  UINT stride = 0;
  const D3D9_VERTEX_LAYOUT* layout = nullptr;
  bool vertexShader = false;
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  float pointSize = 1.0f;  // the largest a point or a wide line may be
  // The clip area (viewport, narrowed by the scissor rectangle when on).
  RECT clip{};
  const D3DVIEWPORT9* viewport = nullptr;
  const D3DMATRIX* world = nullptr;
  const D3DMATRIX* view = nullptr;
  const D3DMATRIX* projection = nullptr;
};

// Where drawing and clearing reach: the viewport, narrowed by the scissor
// rectangle while its test is on.
RECT D3d9ClipArea(const D3DVIEWPORT9& viewport, const RECT& scissor, bool scissorOn);

// A rectangle holding every pixel the draw can touch, inside `clip`; the
// whole clip area when the vertices cannot bound it (a vertex shader, a
// position that is not floats, a vertex behind the eye).
RECT D3d9DrawBounds(const D3D9_BOUNDS_INPUT& input);

// Appends the pieces of record number `index` of a frame, with their
// bounds, and sets the record's bounds to hold them all. A clear's bounds
// are set by the caller. `maxPointSize`: the largest point the device draws.
void D3d9AddPieces(D3D9_RECORD* record, uint32_t index, float maxPointSize, std::vector<D3D9_PIECE>* pieces);

// A frame's records and the pieces they are matched in, in drawing order.
struct D3D9_FRAME_LIST {
  std::vector<D3D9_RECORD> records;
  std::vector<D3D9_PIECE> pieces;
};

// Matches the pieces of two frames in order and adds the bounds of every
// piece of either that has no match to `changed`.
void D3d9ChangedBounds(const D3D9_FRAME_LIST& last, const D3D9_FRAME_LIST& current, std::vector<RECT>* changed);

// Merges rectangles into at most `most` that do not overlap and together
// cover them all: overlapping ones and ones close enough that their union
// wastes little are joined.
std::vector<RECT> D3d9MergeRects(std::vector<RECT> rects, size_t most);

