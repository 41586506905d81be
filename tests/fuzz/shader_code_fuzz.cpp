// Shader code as a user shader file brings it: the container and its
// constant table are read with the size the file has, and whatever the
// reader accepts lies inside the bytes given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d3d9/shader_code.h"
#include "runtime/shader/shader_handle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input, so that any read past it is caught.
  std::vector<uint8_t> code(data, data + size);
  int count = 0;
  size_t first = 0;
  if (ReadShaderCodeTable(code.data(), code.size(), -1, &count, &first) == 0) {
    if (count > 0 && (first + static_cast<size_t>(count) * kD3d9ConstantEntryBytes > code.size())) std::abort();
    D3D9_SHADER_CODE_INFO info;
    if (!D3d9ReadShaderCode(code.data(), code.size(), &info) || info.size > code.size()) std::abort();
    if (info.glsl + info.glslLength > reinterpret_cast<const char*>(code.data()) + code.size()) std::abort();
  }
  return 0;
}
