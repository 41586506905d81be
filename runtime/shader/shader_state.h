// Shaders: the programmable-shader state that the graphics core reads, the
// shader, vertex-buffer and index-buffer handle records with their delete
// callbacks, and the calls the graphics start, end and restore make.
//
// Owns: the three handle managers (set up and ended by the graphics start and
// end), the user shader selections and the base-shader switch. Calls below
// it: the graphics core's Direct3D wrappers and call forwarding.
//
// The built-in shader pack is not carried yet: programmable shaders are used
// only when the device offers shader model 2.0 and the pack is there, so with
// no pack the graphics core always runs its fixed-function stages.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "runtime/core/handle_manager.h"

constexpr int kMaxShaderHandles = 4096;
constexpr int kMaxVertexBufferHandles = 16384;
constexpr int kMaxIndexBufferHandles = 16384;

// One shader handle.
struct SHADERHANDLEDATA {
  HANDLEINFO info;
  int isVertex;          // 1 vertex shader, 0 pixel shader
  void* code;            // the handle's own copy of the bytecode
  IUnknown* shader;      // the Direct3D shader object
  int constantCount;     // entries of the code's constant table
  void* constantTable;   // first constant-table entry inside the code copy
};

// One vertex-buffer or index-buffer handle.
struct BUFFERHANDLEDATA {
  HANDLEINFO info;
  DWORD format;       // vertex format, or the index format
  int elementSize;    // bytes per vertex or per index
  int elementCount;
  void* systemCopy;   // elementSize x elementCount bytes, survives device loss
  IDirect3DResource9* buffer;  // the Direct3D buffer, null while the device is lost
};

extern HANDLEMANAGE ShaderHandleManage;
extern HANDLEMANAGE VertexBufferHandleManage;
extern HANDLEMANAGE IndexBufferHandleManage;

int TermShaderHandleCallback(HANDLEINFO* info);
int TermBufferHandleCallback(HANDLEINFO* info);

// The device's shader capabilities, set by the device set-up: each 1 when
// that shader kind reaches version 2.0.
void SetShaderCapabilityFlags(int vertexShader20, int pixelShader20);
int IsProgrammableShaderInUse();
// The base pixel shaders of 2-D drawing exist and are not switched off.
int IsBaseShaderInUse();

// Decides whether programmable shaders are used and writes constant c0 of
// set 0; 0.
int InitProgrammableShader();
int CreateBaseShaderSet();
int ReleaseVertexShaders();
int ReleasePixelShaders();
// 1 (also when nothing was expanded).
int ReleaseShaderCode();
// Chooses the base 3-D shader pair after a fog or light change.
int UpdateLightingShaderIndex();

// The user shader selections (0 = none); the delete callback clears them.
int GetUseVertexShaderHandle();
int GetUsePixelShaderHandle();
int SetUseVertexShader(int handle);
int SetUsePixelShader(int handle);

// Copies vertices (indices) into the Direct3D buffer, when there is one, and
// into the system-memory copy; -1 for a bad handle or range.
int SetVertexBufferData(int start, const void* data, int count, int handle);
int SetIndexBufferData(int start, const void* data, int count, int handle);

// Applies an image filter to the whole graphic in place; -1 while the filter
// framework is not carried (type 5, the inversion, is what the colour
// self-test of the graphics start asks for).
int GraphFilter(int graphHandle, int filterType, ...);
