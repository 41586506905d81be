// The vertex-shader constants of lit and fogged 3-D drawing: the normals'
// transform, the ambient colour, the material, the fog distances and device
// lights 0 to 3 in view space, where the base 3-D vertex shaders read them
// (runtime/shader/glsl/base3d_vertex.glsl). Written before each draw through
// the base shaders; the constant cache sends only what changed.
#include <cmath>

#include "runtime/graphics/camera.h"
#include "runtime/graphics/lights.h"
#include "runtime/graphics/shader_constant_cache.h"
#include "runtime/graphics/state_cache.h"

namespace {

constexpr int kNormalRegister = 10;
constexpr int kAmbientRegister = 13;
constexpr int kMaterialRegister = 14;
constexpr int kPowerFogRegister = 18;
constexpr int kFirstLightRegister = 20;
constexpr int kLightRegisters = 8;
constexpr int kShaderLights = 4;

void Write(int reg, const float* values, int registers) {
  SetShaderConstantRange(GetShaderConstantCache(), kShaderConstantVertexFloat, 0, reg, values, registers, 1);
}

void ColourFloats(const D3DCOLORVALUE& c, float* out) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// The inverse transpose of the upper 3 x 3 of m, as rows that a normal (a
// row vector) is dotted with: its cofactors over its determinant.
void NormalRows(const MATRIX& m, float out[12]) {
  const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
  const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
  const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
  float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  if (std::fabs(det) < 1e-30f) det = 1.0f;
  const float inv = 1.0f / det;
  const float cofactor[9] = {(e * i - f * h), -(d * i - f * g), (d * h - e * g),
                             -(b * i - c * h), (a * i - c * g), -(a * h - b * g),
                             (b * f - c * e), -(a * f - c * d), (a * e - b * d)};
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 3; ++j) out[k * 4 + j] = cofactor[j * 3 + k] * inv;
    out[k * 4 + 3] = 0.0f;
  }
}

void LightRegisters(const D3DLIGHT9& l, const MATRIX& view, float out[kLightRegisters * 4]) {
  for (int c = 0; c < 3; ++c) {
    out[c] = l.Position.x * view.m[0][c] + l.Position.y * view.m[1][c] + l.Position.z * view.m[2][c] + view.m[3][c];
    out[4 + c] = l.Direction.x * view.m[0][c] + l.Direction.y * view.m[1][c] + l.Direction.z * view.m[2][c];
  }
  out[3] = 1.0f;
  out[7] = 0.0f;
  const float length = std::sqrt(out[4] * out[4] + out[5] * out[5] + out[6] * out[6]);
  if (length > 0.0f) {
    for (int c = 4; c < 7; ++c) out[c] /= length;
  }
  ColourFloats(l.Diffuse, out + 8);
  ColourFloats(l.Specular, out + 12);
  ColourFloats(l.Ambient, out + 16);
  out[20] = l.Range * l.Range;
  out[21] = l.Attenuation0;
  out[22] = l.Attenuation1;
  out[23] = l.Attenuation2;
  const float inner = std::cos(l.Theta * 0.5f);
  const float outer = std::cos(l.Phi * 0.5f);
  out[24] = inner;
  out[25] = outer;
  out[26] = l.Falloff;
  out[27] = inner - outer > 1e-20f ? 1.0f / (inner - outer) : 1e20f;
  for (int k = 28; k < kLightRegisters * 4; ++k) out[k] = 0.0f;
}

}  // namespace

void WriteLightingShaderConstants() {
  MATRIX worldView;
  CreateMultiplyMatrix(&worldView, &Camera.world, &Camera.view);
  float normal[12];
  NormalRows(worldView, normal);
  Write(kNormalRegister, normal, 3);
  Write(kAmbientRegister, StateCache.ambientFloat, 1);
  float material[16];
  ColourFloats(Lights.material.Diffuse, material);
  ColourFloats(Lights.material.Ambient, material + 4);
  ColourFloats(Lights.material.Specular, material + 8);
  ColourFloats(Lights.material.Emissive, material + 12);
  Write(kMaterialRegister, material, 4);
  const float powerFog[4] = {Lights.material.Power, StateCache.fogStart, StateCache.fogEnd, StateCache.fogDensity};
  Write(kPowerFogRegister, powerFog, 1);
  for (int i = 0; i < kShaderLights; ++i) {
    // A light that is off keeps what it had: no shader reads it.
    if (!Lights.deviceLightEnabled[i]) continue;
    float light[kLightRegisters * 4];
    LightRegisters(Lights.deviceLights[i], Camera.view, light);
    Write(kFirstLightRegister + kLightRegisters * i, light, kLightRegisters);
  }
}
