// Where a pixel shader samples its textures: the device's counterpart of
// reading a shader's texld instructions. For each sampler s0..s7 of a pixel
// shader's GLSL (shader_code.h), the coordinate set it is sampled at as
// interpolated, when every use of the sampler in the code the preprocessor
// keeps is `texture(sN, vTexK.xy)` with one K. Anything else (other
// coordinates, another sampling call, the sampler handed to a function, a
// macro the reading does not follow) gives kSampledOtherwise: the device
// then changes nothing about that sampler.
#pragma once

#include <array>
#include <string>

constexpr int kSamplerUnused = -1;
constexpr int kSampledOtherwise = -2;

std::array<int, 8> D3d9PixelShaderSampling(const std::string& glsl);
