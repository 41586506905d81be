// Shader handles: user shaders and filter shaders, each with its own copy of
// the shader code so that the Direct3D shader can be made again after a
// device loss. The code is the device's shader code (platform/d3d9/
// shader_code.h); a code from a file is outside input and is checked whole,
// its constant table included, before anything reads it.
#pragma once

#include <cstddef>

#include "platform/d3d9/d3d9.h"
#include "runtime/core/handle_manager.h"

constexpr int kMaxShaderHandles = 4096;

struct SHADERHANDLEDATA {
  HANDLEINFO info;
  int isVertex;         // 1 vertex shader, 0 pixel shader
  void* code;           // the handle's own copy of the code
  IUnknown* shader;     // the Direct3D shader object
  int constantCount;    // entries of the code's constant table
  void* constantTable;  // first constant-table entry inside the code copy
};

extern HANDLEMANAGE ShaderHandleManage;

int TermShaderHandleCallback(HANDLEINFO* info);

// Reads a shader code of size bytes: 0 when it is a whole code of the kind
// asked for (isVertex -1: either) whose constant table, when it has one,
// lies inside it; then count and first give the table's entries (0 and null
// without a table). -1 otherwise.
int ReadShaderCodeTable(const void* code, size_t size, int isVertex, int* count, size_t* first);

// Handles. Each needs the device, programmable shaders in use and the
// graphics started, else -1.
int CreateShaderHandleFromMem(int isVertex, const void* code, int size, int freeCode, int async, int onWorker);
int SetupShaderHandle(int handle, int isVertex, const void* code, int size, int freeCode, int onWorker);
// A shader of the filter archive; -1 when it is not there.
int LoadFilterShader(const char* name, int isVertex);
// User shaders from files and from memory.
int LoadVertexShader(const char* fileName);
int LoadPixelShader(const char* fileName);
int LoadVertexShaderFromMem(const void* code, int size);
int LoadPixelShaderFromMem(const void* code, int size);
int DeleteShader(int handle);
