// Shader objects and the device's shader calls: creation reads the shader
// code, setting a shader makes the pipeline key name it, constants are kept
// as Direct3D keeps its registers and sent to each program as uniform
// arrays when they changed.
#include "platform/d3d9/shaders.h"

#include <atomic>

#include "platform/d3d9/device.h"
#include "platform/d3d9/shader_code.h"
#include "platform/d3d9/shader_sampling.h"

namespace {

// Serial numbers start at 1: 0 in a pipeline key means no shader.
std::atomic<uint32_t> gNextShaderSerial{1};

// The code is copied whole: Direct3D's creation takes no size, so the
// stream is read up to its end token. The bound is only a guard against a
// stream with no end; well-formed codes end long before it.
constexpr size_t kMaxShaderCodeBytes = size_t{16} << 20;

template <typename Shader, typename Interface>
HRESULT CreateShader(D3d9Device* device, const DWORD* function, bool vertex, Interface** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (function == nullptr) return D3DERR_INVALIDCALL;
  D3D9_SHADER_CODE_INFO info;
  if (!D3d9ReadShaderCode(function, kMaxShaderCodeBytes, &info) || info.vertex != vertex) return D3DERR_INVALIDCALL;
  *out = new Shader(device, reinterpret_cast<const uint8_t*>(function), info.size,
                    std::string(info.glsl, info.glslLength));
  return D3D_OK;
}

template <typename Interface>
HRESULT QueryShader(Interface* self, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown) return E_NOINTERFACE;
  *object = static_cast<IUnknown*>(self);
  self->AddRef();
  return S_OK;
}

}  // namespace

D3d9Shader::D3d9Shader(D3d9Device* device, const uint8_t* code, size_t size, std::string glsl)
    : D3d9DeviceChild(device), code_(code, code + size), glsl_(std::move(glsl)), serial_(gNextShaderSerial++) {}

D3d9Shader::~D3d9Shader() { device_->ForgetShaderPrograms(serial_); }

const std::array<int, 8>& D3d9Shader::sampling() const {
  if (!sampling_) sampling_ = D3d9PixelShaderSampling(glsl_);
  return *sampling_;
}

HRESULT D3d9Shader::CopyFunction(void* data, UINT* size) const {
  if (size == nullptr) return D3DERR_INVALIDCALL;
  if (data == nullptr) {
    *size = static_cast<UINT>(code_.size());
    return D3D_OK;
  }
  if (*size < code_.size()) return D3DERR_INVALIDCALL;
  std::copy(code_.begin(), code_.end(), static_cast<uint8_t*>(data));
  *size = static_cast<UINT>(code_.size());
  return D3D_OK;
}

HRESULT D3d9VertexShader::QueryInterface(REFIID riid, void** object) { return QueryShader(this, riid, object); }

HRESULT D3d9VertexShader::GetDevice(IDirect3DDevice9** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

HRESULT D3d9PixelShader::QueryInterface(REFIID riid, void** object) { return QueryShader(this, riid, object); }

HRESULT D3d9PixelShader::GetDevice(IDirect3DDevice9** device) {
  if (device == nullptr) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

HRESULT D3d9Device::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
  return CreateShader<D3d9VertexShader>(this, function, true, shader);
}

HRESULT D3d9Device::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
  return CreateShader<D3d9PixelShader>(this, function, false, shader);
}

HRESULT D3d9Device::SetVertexShader(IDirect3DVertexShader9* shader) {
  auto* s = static_cast<D3d9VertexShader*>(shader);
  if (s == vertexShader_) return D3D_OK;
  if (s != nullptr) s->Bind();
  if (vertexShader_ != nullptr) vertexShader_->Unbind();
  vertexShader_ = s;
  keyDirty_ = true;
  return D3D_OK;
}

HRESULT D3d9Device::GetVertexShader(IDirect3DVertexShader9** shader) {
  if (shader == nullptr) return D3DERR_INVALIDCALL;
  *shader = vertexShader_;
  if (vertexShader_ != nullptr) vertexShader_->AddRef();
  return D3D_OK;
}

HRESULT D3d9Device::SetPixelShader(IDirect3DPixelShader9* shader) {
  auto* s = static_cast<D3d9PixelShader*>(shader);
  if (s == pixelShader_) return D3D_OK;
  if (s != nullptr) s->Bind();
  if (pixelShader_ != nullptr) pixelShader_->Unbind();
  pixelShader_ = s;
  keyDirty_ = true;
  return D3D_OK;
}

HRESULT D3d9Device::GetPixelShader(IDirect3DPixelShader9** shader) {
  if (shader == nullptr) return D3DERR_INVALIDCALL;
  *shader = pixelShader_;
  if (pixelShader_ != nullptr) pixelShader_->AddRef();
  return D3D_OK;
}

void D3d9Device::ForgetShaderPrograms(uint32_t serial) {
  bool current = false;
  MakeCurrent();
  for (auto it = programs_.begin(); it != programs_.end();) {
    if (it->first.vertexShader == serial || it->first.pixelShader == serial) {
      current = current || &it->second == currentProgram_;
      glDeleteProgram(it->second.program);
      it = programs_.erase(it);
    } else {
      ++it;
    }
  }
  if (current) {
    currentProgram_ = nullptr;
    keyDirty_ = true;
  }
}
