/*
 * Keeps the programmable-shader state of the Direct3D 9 device in one file-local record, plus two
 * tables of base 3-D shaders that fill in as they are used. InitProgrammableShader checks the
 * device caps and expands the pack to decide whether shaders are used, then creates the default
 * 3-D pair and the 2-D base pixel shaders. CreateBaseShaderSet builds the vertex declarations. The
 * two Release functions undo this work, and each first unbinds both shaders from the device and
 * from the state cache. UpdateLightingShaderIndex turns the light and fog state into table rows,
 * which GetBase3dVertexShader reads each time it runs. User shader and texture selections are
 * checked against their handles, and filters save and restore them around their passes.
 */
#include "runtime/shader/shader_state.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/log.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_caps.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/lights.h"
#include "runtime/graphics/shader_constant_cache.h"
#include "runtime/graphics/state_cache.h"
#include "runtime/graphics/vertex_batch.h"
#include "runtime/shader/shader_pack.h"

namespace {

// One pixel shader for each stage type of a draw without a texture, loaded as ps_nonetex_type0 to
// ps_nonetex_type3.
constexpr int kNoTextureShaders = 4;

// All fields start at zero in static storage, so before the first start every pointer is null and
// every flag and selection is off; baseSwitchedOff 0 means base shaders are on by default.
struct ShaderState {
  // Set to 1 only when the caps allow shaders and the pack expands; cleared by every
  // ReleasePixelShaders and by any creation failure in InitProgrammableShader.
  int useFlag;
  // Holds the inverse of the flag given to SetUseBaseShaderFlag.
  int baseSwitchedOff;
  // Handles of the user's shader selections and per-stage graphics; 0 means none.
  int userVertexShader;
  int userPixelShader;
  int userTextures[kShaderTextureStages];
  IDirect3DPixelShader9* noTexture[kNoTextureShaders];
  // Flattened as blendKind * 8 + type * 2 + ignoreColor, the same way by CreateBase2dShaders and
  // GetBasePixelShader.
  IDirect3DPixelShader9* blend[kBaseBlendShaders];
  // The base 3-D pair chosen by the lighting and fog state.
  int vertexShaderIndex;
  int pixelShaderIndex;
  IDirect3DVertexShader9* default3dVertex;
  IDirect3DPixelShader9* default3dPixel;
  // Indexed as layout * kBaseDeclarationExtras + extra by CreateBaseShaderSet.
  IDirect3DVertexDeclaration9* declarations[kBaseDeclarations];
  IDirect3DVertexDeclaration9* fixedDeclarations[kFixedDeclarations];
};

ShaderState gShader;

// The shader objects of the base 3-D table, made from their codes on first
// use and kept until the base shaders are released.
IDirect3DVertexShader9* gTableVertex[kBaseVertexShaderRows][kBaseShaderColumns];
IDirect3DPixelShader9* gTablePixel[kBasePixelShaderRows][kBaseShaderColumns];

// Written into constant 0 of the vertex and pixel float sets at the end of every
// InitProgrammableShader, whether shaders are used or not.
constexpr float kVertexConstantZero[4] = {0.0f, 1.0f, 0.0f, 0.0f};
constexpr float kPixelConstantZero[4] = {0.0f, 0.5f, 1.0f, 2.0f};

template <typename T>
void ReleaseSlot(T*& object) {
  if (object != nullptr) ComRelease(object);
  object = nullptr;
}

// Null both when the pack has no member of that name and when the device rejects the code.
IDirect3DPixelShader9* CreateBasePixelShader(const char* name) {
  size_t size = 0;
  const void* code = GetBaseShaderMember(name, &size);
  IDirect3DPixelShader9* shader = nullptr;
  if (code == nullptr || FAILED(Direct3DDevice9_CreatePixelShader(static_cast<const DWORD*>(code), &shader))) {
    return nullptr;
  }
  return shader;
}

// Steps 4 and 5 of the start: the first failure ends them.
bool CreateBase2dShaders() {
  char name[64];
  for (int type = 0; type < kNoTextureShaders; ++type) {
    std::snprintf(name, sizeof name, "ps_nonetex_type%d.pso", type);
    // A failure leaves the shaders made so far in their slots; the next ReleasePixelShaders frees
    // them.
    if ((gShader.noTexture[type] = CreateBasePixelShader(name)) == nullptr) return false;
  }
  for (int blend = 0; blend < kBaseBlendKinds; ++blend) {
    for (int type = 0; type < kBaseTextureTypes; ++type) {
      for (int ignore = 0; ignore < 2; ++ignore) {
        std::snprintf(name, sizeof name, "ps_blend%d_type%d_igcolor%d.pso", blend, type, ignore);
        // For example, blend 2, type 1, ignore 1 loads ps_blend2_type1_igcolor1.pso into slot 2 *
        // 8 + 1 * 2 + 1 = 19.
        if ((gShader.blend[blend * 8 + type * 2 + ignore] = CreateBasePixelShader(name)) == nullptr) return false;
      }
    }
  }
  return true;
}

// Table 0 holds vertex code and table 1 pixel code. If the pixel shader fails, the vertex shader
// already made stays in its slot until the next release.
bool CreateDefault3dShaders() {
  size_t size = 0;
  const void* vertex = GetBaseShaderTableCode(0, kDefaultVertexShaderRow, kDefaultVertexShaderColumn, &size);
  if (vertex == nullptr ||
      FAILED(Direct3DDevice9_CreateVertexShader(static_cast<const DWORD*>(vertex), &gShader.default3dVertex))) {
    ErrorLogAdd(SJIS("頂点シェーダーオブジェクトの作成に失敗しました\n"));
    return false;
  }
  const void* pixel = GetBaseShaderTableCode(1, kDefaultPixelShaderRow, kDefaultPixelShaderColumn, &size);
  if (pixel == nullptr ||
      FAILED(Direct3DDevice9_CreatePixelShader(static_cast<const DWORD*>(pixel), &gShader.default3dPixel))) {
    ErrorLogAdd(SJIS("ピクセルシェーダーオブジェクトの作成に失敗しました\n"));
    return false;
  }
  return true;
}

// Element lists of the vertex declarations.
struct ElementList {
  // Add places an element at an explicit offset and leaves the running offset alone; Next appends
  // at the running offset and advances it. After the loops, offset is the vertex size.
  D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH];
  int count = 0;
  WORD offset = 0;
  void Add(D3DDECLTYPE type, BYTE usage, BYTE index, WORD at) {
    elements[count++] = D3DVERTEXELEMENT9{0, at, static_cast<BYTE>(type), D3DDECLMETHOD_DEFAULT, usage, index};
  }
  // At the running offset.
  void Next(D3DDECLTYPE type, BYTE usage, BYTE index, WORD bytes) {
    Add(type, usage, index, offset);
    offset = static_cast<WORD>(offset + bytes);
  }
  // Writes the D3DDECL_END terminator, stream 0xFF with an unused type, just after the last
  // element.
  void End() { elements[count] = D3DVERTEXELEMENT9{0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}; }
};

// A failed creation returns null, and the caller stores that null in its slot.
IDirect3DVertexDeclaration9* MakeDeclaration(ElementList* list) {
  list->End();
  IDirect3DVertexDeclaration9* declaration = nullptr;
  if (FAILED(Direct3DDevice9_CreateVertexDeclaration(list->elements, &declaration))) return nullptr;
  return declaration;
}

// One of the six base layouts: (with tangents) x 3 + blend sets.
ElementList BaseLayout(int layout) {
  // All blend-index elements come before all blend weights. For example, layout 4 has tangents and
  // one blend set: 12 + 4 + 16 + 12 + 12 + 12 + 4 + 4 = 76 bytes; layout 0 is 12 + 12 + 4 + 4 =
  // 32.
  const bool tangents = layout >= 3;
  const int blendSets = layout % 3;
  ElementList l;
  l.Next(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
  for (int i = 0; i < blendSets; ++i) l.Next(D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, static_cast<BYTE>(i), 4);
  for (int i = 0; i < blendSets; ++i) l.Next(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDWEIGHT, static_cast<BYTE>(i), 16);
  if (tangents) {
    l.Next(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0, 12);
    l.Next(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0, 12);
  }
  l.Next(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
  l.Next(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
  l.Next(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
  return l;
}

}  // namespace

int IsProgrammableShaderInUse() { return gShader.useFlag; }

// A non-null blend[0] is taken as the sign that the 2-D base shaders were created.
int IsBaseShaderInUse() { return gShader.useFlag && gShader.blend[0] != nullptr && !gShader.baseSwitchedOff; }

int SetUseBaseShaderFlag(int flag) {
  // Setting the current value again does nothing, so nothing is rendered and nothing is marked
  // dirty.
  if (gShader.baseSwitchedOff == (flag ? 0 : 1)) return 0;
  // The batched vertices are rendered before the switch takes effect.
  RenderVertexBuffer(0);
  gShader.baseSwitchedOff = flag ? 0 : 1;
  // The next draw chooses its pixel stage again.
  StateCache.blendStatesDirty = 1;
  StateCache.texturesDirty = 1;
  // Switching off while a base pixel shader is bound unbinds it at once, rather than waiting for
  // the next draw.
  if (!flag && IsBasePixelShaderSet()) SetPixelShaderCached(nullptr, 0);
  return 0;
}

int InitProgrammableShader() {
  // Releasing first also clears useFlag, so a start that fails leaves shaders off.
  ReleasePixelShaders();
  gShader.useFlag = 0;
  // The device set-up found both shader kinds at version 2.0 or above.
  if (DeviceCaps.vertexShader20 && DeviceCaps.pixelShader20) {
    gShader.useFlag = 1;
    if (!ExpandShaderCode()) {
      ErrorLogAdd(SJIS("シェーダーコードを展開するメモリ領域の確保に失敗しました\n"));
      gShader.useFlag = 0;
    }
  }
  // With the device not valid, useFlag can stay 1 with no shader objects; blend[0] is then null,
  // so IsBaseShaderInUse still reports 0.
  if (gShader.useFlag && IsD3DDeviceValid()) {
    if (!CreateDefault3dShaders()) gShader.useFlag = 0;
    if (gShader.useFlag && !CreateBase2dShaders()) {
      ErrorLogAdd(SJIS("基本シェーダーオブジェクトの作成に失敗しました\n"));
      gShader.useFlag = 0;
    }
  }
  ErrorLogAdd(gShader.useFlag ? SJIS("プログラマブルシェーダーを使用します\n")
                              : SJIS("プログラマブルシェーダーを使用しません\n"));
  ShaderConstantCache* cache = GetShaderConstantCache();
  SetShaderConstantRange(cache, kShaderConstantVertexFloat, 0, 0, kVertexConstantZero, 1, 1);
  SetShaderConstantRange(cache, kShaderConstantPixelFloat, 0, 0, kPixelConstantZero, 1, 1);
  return 0;
}

int CreateBaseShaderSet() {
  // Releasing first also unbinds both shaders. An invalid device leaves every declaration slot as
  // ReleaseVertexShaders found it.
  ReleaseVertexShaders();
  if (!IsD3DDeviceValid()) return 0;
  // Fixed declaration 0: a 48-byte vertex with two colours and two
  // coordinate sets; 1: 88 bytes with a second position, tangent and
  // binormal.
  ElementList fixed0;
  fixed0.Next(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
  fixed0.Next(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
  fixed0.Next(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
  fixed0.Next(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
  fixed0.Next(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0, 8);
  fixed0.Next(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1, 8);
  gShader.fixedDeclarations[0] = MakeDeclaration(&fixed0);
  ElementList fixed1;
  fixed1.Next(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
  fixed1.Next(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 1, 16);
  fixed1.Next(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
  fixed1.Next(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0, 12);
  fixed1.Next(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_BINORMAL, 0, 12);
  fixed1.Next(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
  fixed1.Next(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
  fixed1.Next(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0, 8);
  fixed1.Next(D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1, 8);
  gShader.fixedDeclarations[1] = MakeDeclaration(&fixed1);
  // The extra sets are FLOAT4 coordinates 0 to extra - 1 placed after the layout. For example,
  // layout 0 with extra 2 puts them at bytes 32 and 48, in slot 0 * 9 + 2 = 2.
  for (int layout = 0; layout < kBaseDeclarationLayouts; ++layout) {
    for (int extra = 0; extra < kBaseDeclarationExtras; ++extra) {
      ElementList list = BaseLayout(layout);
      const WORD size = list.offset;
      for (int i = 0; i < extra; ++i) {
        list.Add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i), static_cast<WORD>(size + 16 * i));
      }
      gShader.declarations[layout * kBaseDeclarationExtras + extra] = MakeDeclaration(&list);
    }
  }
  return 0;
}

int ReleaseVertexShaders() {
  // Releases only the declarations. With the device not valid, it returns before touching any
  // slot.
  if (!IsD3DDeviceValid()) return 0;
  Direct3DDevice9_SetVertexShader(nullptr);
  Direct3DDevice9_SetPixelShader(nullptr);
  // The cache is forgotten because both shaders were just unbound behind its back; otherwise a
  // later cached set could skip a shader it believes is already bound.
  ForgetCachedVertexShaderState();
  StateCache.pixelShaderSet = 0;
  for (IDirect3DVertexDeclaration9*& declaration : gShader.declarations) ReleaseSlot(declaration);
  for (IDirect3DVertexDeclaration9*& declaration : gShader.fixedDeclarations) ReleaseSlot(declaration);
  return 0;
}

int ReleasePixelShaders() {
  // Without its base shaders nothing programmable runs until the next start
  // decides again.
  gShader.useFlag = 0;
  if (!IsD3DDeviceValid()) return 0;
  Direct3DDevice9_SetVertexShader(nullptr);
  Direct3DDevice9_SetPixelShader(nullptr);
  ForgetCachedVertexShaderState();
  StateCache.pixelShaderSet = 0;
  for (IDirect3DPixelShader9*& shader : gShader.noTexture) ReleaseSlot(shader);
  for (IDirect3DPixelShader9*& shader : gShader.blend) ReleaseSlot(shader);
  // The default 3-D vertex shader and both base tables are freed here as well, despite the
  // function's name.
  ReleaseSlot(gShader.default3dVertex);
  ReleaseSlot(gShader.default3dPixel);
  for (auto& row : gTableVertex) {
    for (IDirect3DVertexShader9*& shader : row) ReleaseSlot(shader);
  }
  for (auto& row : gTablePixel) {
    for (IDirect3DPixelShader9*& shader : row) ReleaseSlot(shader);
  }
  return 0;
}

int UpdateLightingShaderIndex() {
  if (!gShader.useFlag) return 0;
  const int lighting = GetUseLighting() ? 1 : 0;
  int types[3];
  int kinds[3];
  int anyLight = 0;
  for (int i = 0; i < 3; ++i) {
    // With the D3D9 light types (point 1, spot 2, directional 3), a disabled light gives 0. For
    // example, light 0 directional, light 1 point and light 2 off give types {3, 1, 0} and kinds
    // {2, 1, 0}.
    types[i] = Lights.deviceLightEnabled[i] ? static_cast<int>(Lights.deviceLights[i].Type) & 3 : 0;
    // 0 off, 1 point or spot, 2 directional.
    kinds[i] = types[i] == D3DLIGHT_DIRECTIONAL ? 2 : (types[i] != 0 ? 1 : 0);
    anyLight |= types[i] != 0 ? 1 : 0;
  }
  // Lit only when lighting is on and at least one of lights 0 to 2 is active.
  const int lit = lighting && anyLight ? 1 : 0;
  // Fog gives 0 when disabled, otherwise the D3D9 fog mode (1 exp, 2 exp2, 3 linear).
  const int fog = StateCache.fogEnable ? static_cast<int>(StateCache.fogMode) & 3 : 0;
  gShader.vertexShaderIndex = Base3dVertexShaderIndex(lighting, lit, fog, types[0], types[1], types[2]);
  gShader.pixelShaderIndex = Base3dPixelShaderIndex(lighting, lit, kinds[0], kinds[1], kinds[2]);
  return 0;
}

// Returns the pair from the last update; it does not compute it again.
void GetLightingShaderIndex(int* vertex, int* pixel) {
  *vertex = gShader.vertexShaderIndex;
  *pixel = gShader.pixelShaderIndex;
}

IDirect3DVertexShader9* GetBase3dVertexShader(int column) {
  if (!IsBaseShaderInUse() || column < 0 || column >= kBaseShaderColumns) return nullptr;
  // The shaders light with device lights 0 to 2; with a fourth light on, the
  // fixed-function stage lights with all of them.
  if (GetUseLighting() && Lights.deviceLightEnabled[3]) return nullptr;
  // Computed again on every call, so the row always matches the present light and fog state.
  UpdateLightingShaderIndex();
  int row = gShader.vertexShaderIndex;
  // The variant tells how the colours are lit; unlit, there is one shader.
  if (GetUseLighting()) {
    if (StateCache.specular == 1) row += kBase3dVariantSpecular;
    if (StateCache.diffuseSource == D3DMCS_COLOR1) row += kBase3dVariantDiffuseFromVertex;
    if (StateCache.specularSource == D3DMCS_COLOR2) row += kBase3dVariantSpecularFromVertex;
  }
  // The variant offsets can carry the row past the table; such a state has no shader.
  if (row < 0 || row >= kBaseVertexShaderRows) return nullptr;
  IDirect3DVertexShader9*& shader = gTableVertex[row][column];
  // A shader is created on first use and cached. A failure, or empty code, leaves the slot null,
  // so the next call tries again.
  if (shader == nullptr) {
    size_t size = 0;
    const void* code = GetBaseShaderTableCode(0, row, column, &size);
    if (code == nullptr || size == 0 ||
        FAILED(Direct3DDevice9_CreateVertexShader(static_cast<const DWORD*>(code), &shader))) {
      shader = nullptr;
    }
  }
  return shader;
}

IDirect3DPixelShader9* GetBasePixelShader(int blendKind, int type, int ignoreColor) {
  if (type < 0 || type >= kBaseTextureTypes || blendKind < -1 || blendKind >= kBaseBlendKinds) return nullptr;
  if (blendKind < 0) return gShader.noTexture[type];
  // Any nonzero ignoreColor selects the odd slot.
  return gShader.blend[blendKind * 8 + type * 2 + (ignoreColor ? 1 : 0)];
}

IDirect3DVertexDeclaration9* GetFixedVertexDeclaration(int index) {
  return index >= 0 && index < kFixedDeclarations ? gShader.fixedDeclarations[index] : nullptr;
}

IDirect3DVertexDeclaration9* GetBaseVertexDeclaration(int index) {
  return index >= 0 && index < kBaseDeclarations ? gShader.declarations[index] : nullptr;
}

int GetUseVertexShaderHandle() { return gShader.userVertexShader; }
int GetUsePixelShaderHandle() { return gShader.userPixelShader; }

namespace {

// A handle greater than 0 must be a shader of the kind asked for; anything
// else selects none.
int SelectUserShader(int* selection, int handle, int vertex) {
  if (handle <= 0) {
    *selection = 0;
    return 0;
  }
  auto* record = reinterpret_cast<SHADERHANDLEDATA*>(GetHandleInfo(&ShaderHandleManage, handle));
  // On failure the selection keeps its old value. A vertex request rejects isVertex 0; a pixel
  // request rejects isVertex 1.
  if (record == nullptr || (vertex ? record->isVertex == 0 : record->isVertex == 1)) return -1;
  *selection = handle;
  return 0;
}

}  // namespace

int SetUseVertexShader(int handle) { return SelectUserShader(&gShader.userVertexShader, handle, 1); }

int SetUsePixelShader(int handle) { return SelectUserShader(&gShader.userPixelShader, handle, 0); }

int SetUseTextureToShader(int stage, int graph) {
  if (stage < 0 || stage >= kShaderTextureStages) return -1;
  // Only -1 clears a stage; any other value, 0 included, must resolve to a graph record. An
  // invalid stage or graph leaves the stage unchanged.
  if (graph == -1) {
    gShader.userTextures[stage] = 0;
    return 0;
  }
  if (GetGraphRecord(graph, 0) == nullptr) return -1;
  gShader.userTextures[stage] = graph;
  return 0;
}

int GetUseTextureToShader(int stage) {
  return stage >= 0 && stage < kShaderTextureStages ? gShader.userTextures[stage] : 0;
}

int ApplyVertexShader(int handle) {
  auto* record = reinterpret_cast<SHADERHANDLEDATA*>(GetHandleInfo(&ShaderHandleManage, handle));
  // The record must exist, be of the right kind and hold a created shader; the result is whatever
  // the cached setter returns.
  if (record == nullptr || record->isVertex == 0 || record->shader == nullptr) return -1;
  return SetVertexShaderCached(static_cast<IDirect3DVertexShader9*>(record->shader));
}

int ApplyPixelShader(int handle) {
  auto* record = reinterpret_cast<SHADERHANDLEDATA*>(GetHandleInfo(&ShaderHandleManage, handle));
  if (record == nullptr || record->isVertex == 1 || record->shader == nullptr) return -1;
  return SetPixelShaderCached(static_cast<IDirect3DPixelShader9*>(record->shader), 0);
}

void SaveUserShaderState(USERSHADERSAVE* save, int stageCount) {
  save->vertexShader = gShader.userVertexShader;
  save->pixelShader = gShader.userPixelShader;
  // The stage count is clamped to 0..16, so 20 saves 16 stages and -3 saves none.
  save->stageCount = stageCount < 0 ? 0 : (stageCount > kShaderTextureStages ? kShaderTextureStages : stageCount);
  for (int i = 0; i < save->stageCount; ++i) save->textures[i] = gShader.userTextures[i];
  ApplyShaderConstantSetMask(GetShaderConstantCache(), 3);
}

void RestoreUserShaderState(const USERSHADERSAVE* save) {
  // A saved 0 is passed as -1, because SetUseTextureToShader clears only on -1. Restores go
  // through validation, so a handle deleted in between fails and leaves that selection as it is.
  // Stages beyond stageCount are not touched.
  for (int i = 0; i < save->stageCount; ++i) SetUseTextureToShader(i, save->textures[i] != 0 ? save->textures[i] : -1);
  SetUseVertexShader(save->vertexShader);
  SetUsePixelShader(save->pixelShader);
}
