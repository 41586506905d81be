// The fixed-function pipeline as GLSL: a key that captures every state that
// changes the generated code, and the vertex and fragment shaders made from
// it. Values that only change numbers (matrices, colours, the alpha
// reference, fog distances, light parameters) are uniforms, so one program
// serves every value; the device caches one program per key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/d3d9/d3d9_types.h"

constexpr int kD3d9MaxStages = 8;
constexpr int kD3d9MaxLights = 8;

struct D3D9_STAGE_KEY {
  uint8_t colorOp;
  uint8_t colorArg[3];  // arg0, arg1, arg2 (register and modifiers)
  uint8_t alphaOp;
  uint8_t alphaArg[3];
  uint8_t resultTemp;
  uint8_t texCoordIndex;
  uint8_t hasTexture;
  uint8_t transformCount;   // 0: no texture transform, else 1..4 coordinates out
  uint8_t transformProjected;
  uint8_t pad[3];
};

struct D3D9_PIPELINE_KEY {
  // Vertex side.
  uint8_t positionT;
  uint8_t hasNormal;
  uint8_t hasDiffuse;
  uint8_t hasSpecular;
  uint8_t texCoordComponents[8];
  uint8_t lighting;
  uint8_t localViewer;
  uint8_t normalizeNormals;
  uint8_t diffuseSource;
  uint8_t ambientSource;
  uint8_t specularSource;
  uint8_t emissiveSource;
  uint8_t specularEnable;
  uint8_t lightType[kD3d9MaxLights];  // 0 off, else D3DLIGHTTYPE
  uint8_t fogEnable;
  uint8_t fogVertexMode;
  uint8_t fogTableMode;
  uint8_t rangeFog;
  uint8_t flat;
  uint8_t pad0[3];
  // Pixel side.
  D3D9_STAGE_KEY stage[kD3d9MaxStages];
  uint8_t alphaFunc;  // D3DCMP_ALWAYS when the test is off
  uint8_t outputBits[4];  // the target's red, green, blue, alpha widths below 8 bits, else 0
  uint8_t pad1[3];
  // Programmable stages: the serial numbers of the shaders set, 0 for the
  // fixed-function one. With a pixel shader every stage hands on its
  // texture coordinates, and the stage operations are not part of the key.
  uint32_t vertexShader;
  uint32_t pixelShader;
};

bool operator==(const D3D9_PIPELINE_KEY& a, const D3D9_PIPELINE_KEY& b);

struct D3D9_PIPELINE_KEY_HASH {
  size_t operator()(const D3D9_PIPELINE_KEY& key) const;
};

// The GLSL 3.30 sources for a key. Attribute locations follow
// D3d9VertexAttributeSlot; texture units follow the stage numbers. With a
// shader in the key its GLSL (shader_code.h) is passed for that stage.
std::string D3d9VertexShaderSource(const D3D9_PIPELINE_KEY& key, const std::string& shader = {});
std::string D3d9FragmentShaderSource(const D3D9_PIPELINE_KEY& key, const std::string& shader = {});
