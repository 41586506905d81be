// What goes into the built-in shader pack: each shader by its name in the
// pack, the GLSL source it is made from and the macros it is built with.
#pragma once

#include <string>
#include <vector>

namespace shaderpack {

struct ShaderEntry {
  std::string name;     // member name, or empty for table entries
  std::string source;   // file in the GLSL directory
  std::string defines;  // "#define" lines put before the source
  bool filter = false;  // the filters' common part goes first
  bool vertex = false;
};

// Archive A: the base pixel shaders of 2-D drawing.
std::vector<ShaderEntry> BaseShaders();
// Archive B: the filter shaders.
std::vector<ShaderEntry> FilterShaders();
// Table C: the base 3-D vertex shaders at their rows and columns (every row
// the runtime's index reaches), and the default vertex and pixel shader of
// 3-D drawing.
struct TableEntry {
  int row;
  int column;
  ShaderEntry shader;
};
std::vector<TableEntry> Base3dVertexShaders();
ShaderEntry DefaultVertexShader();
ShaderEntry DefaultPixelShader();
// Table D: the 256 single-source channel-mix shaders, in table order.
std::vector<ShaderEntry> MixShaders();

}  // namespace shaderpack
