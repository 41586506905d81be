// Vertex and pixel shaders: the GLSL of a shader code (shader_code.h) kept
// with the code itself. The device builds a GL program per pipeline key, so
// a shader object holds no GL name; each shader has a serial number that the
// key names it by, and the device forgets the programs of a released one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/d3d9/resources.h"

class D3d9Shader : public D3d9DeviceChild {
 public:
  D3d9Shader(D3d9Device* device, const uint8_t* code, size_t size, std::string glsl);
  ~D3d9Shader() override;

  uint32_t serial() const { return serial_; }
  // Per sampler, the coordinate set a pixel shader samples it at unchanged
  // (shader_sampling.h); read from the code once.
  const std::array<int, 8>& sampling() const;
  const std::string& glsl() const { return glsl_; }
  HRESULT CopyFunction(void* data, UINT* size) const;

 private:
  std::vector<uint8_t> code_;
  std::string glsl_;
  uint32_t serial_;
  mutable std::optional<std::array<int, 8>> sampling_;
};

class D3d9VertexShader final : public IDirect3DVertexShader9, public D3d9Shader {
 public:
  using D3d9Shader::D3d9Shader;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefPublic(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleasePublic(); }
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override;
  HRESULT STDMETHODCALLTYPE GetFunction(void* data, UINT* size) override { return CopyFunction(data, size); }
};

class D3d9PixelShader final : public IDirect3DPixelShader9, public D3d9Shader {
 public:
  using D3d9Shader::D3d9Shader;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return AddRefPublic(); }
  ULONG STDMETHODCALLTYPE Release() override { return ReleasePublic(); }
  HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** device) override;
  HRESULT STDMETHODCALLTYPE GetFunction(void* data, UINT* size) override { return CopyFunction(data, size); }
};
