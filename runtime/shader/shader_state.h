// Shaders and image filters: the programmable-shader state that the graphics
// core reads through its programmable-stage hooks, the built-in shader pack,
// the base shaders of 2-D drawing and the vertex declarations of 3-D
// drawing, shader, vertex-buffer and index-buffer handles, and the image
// filters.
//
// Owns: the three handle managers (set up and ended by the graphics start
// and end), the expanded pack, the base shaders and declarations and the
// user shader selections. Calls below it: the graphics core's Direct3D
// wrappers and call forwarding, its state cache (the shaders on the device
// among it) and shader-constant cache, its draw-state setters and graphic
// handles, the archive reader and the LZ decoder.
//
// Programmable shaders are used when the device offers vertex and pixel
// shader model 2.0 and the pack expands with every base shader in it;
// otherwise the graphics core runs its fixed-function stages and the filters
// their software roads.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "runtime/core/handle_manager.h"
#include "runtime/shader/buffer_handle.h"
#include "runtime/shader/filter.h"
#include "runtime/shader/shader_handle.h"
#include "runtime/shader/shader_pack.h"

constexpr int kBaseDeclarationLayouts = 6;
constexpr int kBaseDeclarationExtras = 9;  // 0 to 8 extra four-float coordinate sets
constexpr int kBaseDeclarations = kBaseDeclarationLayouts * kBaseDeclarationExtras;
constexpr int kFixedDeclarations = 2;

int IsProgrammableShaderInUse();
// The base pixel shaders of 2-D drawing exist and are not switched off.
int IsBaseShaderInUse();
// 1 (the default) lets the base pixel shaders take the place of the
// fixed-function stages while programmable shaders are in use; 0 keeps the
// fixed-function stages for 2-D drawing.
int SetUseBaseShaderFlag(int flag);

// Decides whether programmable shaders are used, creates the base shaders
// and writes constant c0 of set 0; 0.
int InitProgrammableShader();
// Makes the vertex declarations again; 0.
int CreateBaseShaderSet();
int ReleaseVertexShaders();
int ReleasePixelShaders();
// Chooses the base 3-D shader pair after a fog or light change, from the
// lighting switch, the kinds of device lights 0 to 2 and the fog mode
// (shader_pack_layout.h gives the rows).
int UpdateLightingShaderIndex();
void GetLightingShaderIndex(int* vertex, int* pixel);
// The base 3-D vertex shader for the present lighting, fog and lit-colour
// states and the vertex layout's column, made on first use; null when base
// shaders are not in use, more than three device lights are on, or the table
// has no shader for the state (3-D drawing then takes the fixed-function
// vertex stage). The pixel stage of 3-D
// drawing is the base pixel shader of its blend state: lit per vertex, a
// polygon's pixels need nothing of the lights.
IDirect3DVertexShader9* GetBase3dVertexShader(int column);

// The base pixel shader for a 2-D draw: blend kind -1 for a draw without a
// texture, else 0 none, 1 cross-fade, 2 border wipe, 3 alpha mask; type the
// stage kind 0..3. Null when there is none.
IDirect3DPixelShader9* GetBasePixelShader(int blendKind, int type, int ignoreColor);
// A fixed vertex declaration (0 or 1) or one of the 54 of the base layouts.
IDirect3DVertexDeclaration9* GetFixedVertexDeclaration(int index);
IDirect3DVertexDeclaration9* GetBaseVertexDeclaration(int index);

// The user shader selections (0 = none); the delete callback clears them.
int GetUseVertexShaderHandle();
int GetUsePixelShaderHandle();
int SetUseVertexShader(int handle);
int SetUsePixelShader(int handle);
// Stage 0..15; graphic -1 for none. 0 or -1.
int SetUseTextureToShader(int stage, int graph);
int GetUseTextureToShader(int stage);
// Put the handle's shader on the device (unless it is there); 0 or -1.
int ApplyVertexShader(int handle);
int ApplyPixelShader(int handle);

// What a filter saves of the user shader state around its passes.
constexpr int kShaderTextureStages = 16;
struct USERSHADERSAVE {
  int vertexShader;
  int pixelShader;
  int stageCount;
  int textures[kShaderTextureStages];
};
void SaveUserShaderState(USERSHADERSAVE* save, int stageCount);
void RestoreUserShaderState(const USERSHADERSAVE* save);
