// The shader-constant cache: one image of the constant registers per user
// (a constant set: 0 the runtime's drawing, 1 the filters, 2 and 3 free), and
// for every register the set whose value the device holds, which is the
// highest active set that uses it. A set can so switch its constants in and
// out without destroying those of the sets below it. The cache is the
// graphics core's, beside the device whose registers it mirrors; the shader
// area above it writes through it too.
#pragma once

#include <cstdint>

constexpr int kShaderConstantKinds = 6;
constexpr int kShaderConstantSets = 4;
constexpr int kShaderConstantMaxRegisters = 256;
constexpr int kShaderConstantMaxRegisterBytes = 16;
constexpr uint8_t kShaderConstantNoOwner = 255;

// The six kinds, in this order.
constexpr int kShaderConstantVertexFloat = 0;
constexpr int kShaderConstantVertexInt = 1;
constexpr int kShaderConstantVertexBool = 2;
constexpr int kShaderConstantPixelFloat = 3;
constexpr int kShaderConstantPixelInt = 4;
constexpr int kShaderConstantPixelBool = 5;

// Half-open register ranges, sorted by start, never overlapping or touching.
struct ShaderConstantRange {
  uint16_t start;
  uint16_t end;
};

struct ShaderConstantRangeList {
  ShaderConstantRange ranges[kShaderConstantMaxRegisters];
  int count;
};

struct ShaderConstantTable {
  ShaderConstantRangeList used;
  int registerCount;
  int registerBytes;
  uint8_t data[kShaderConstantMaxRegisters * kShaderConstantMaxRegisterBytes];
};

struct ShaderConstantCache {
  int setActive[kShaderConstantSets];
  int appliedMask;
  ShaderConstantTable tables[kShaderConstantKinds * kShaderConstantSets];  // kind x 4 + set
  uint8_t useFlags[kShaderConstantKinds][kShaderConstantSets][kShaderConstantMaxRegisters];
  ShaderConstantTable merged[kShaderConstantKinds];  // what the device was last given
  uint8_t owner[kShaderConstantKinds][kShaderConstantMaxRegisters];
};

// The one cache of the graphics system.
ShaderConstantCache* GetShaderConstantCache();

// Zeroes the cache and sets each table's register count and size. No set is
// active afterwards.
int InitShaderConstantCache();
int SetShaderConstantRange(ShaderConstantCache* cache, int kind, int set, int start, const void* data, int count,
                           int keepUsed);
int ResetShaderConstantRange(ShaderConstantCache* cache, int kind, int set, int start, int count);
int ApplyShaderConstantSetMask(ShaderConstantCache* cache, int mask);
// Writes count registers into the merged table and, while programmable
// shaders are in use, to the device. Null data gathers each register from
// its owner's table.
void UploadShaderConstantRange(const void* data, int start, ShaderConstantCache* cache, int kind, int count);
void FillShaderConstantRangeMap(const ShaderConstantRangeList* list, uint8_t* map, uint8_t value);

int ShaderConstantRangeListInsert(ShaderConstantRangeList* list, int start, int end);
int ShaderConstantRangeListRemove(ShaderConstantRangeList* list, int start, int end);
