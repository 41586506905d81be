// What the graphics core asks of the programmable stage: the shaders and
// their handles stand on the graphics core, so the core reaches them only
// through this table of hooks, filled in at the runtime's top
// (runtime/area_table.cpp), where every area is known.
//
// Every hook of the runtime's table is filled; the core calls them in the
// order it always has, per device event and per draw.
#pragma once

#include "platform/d3d9/d3d9.h"

struct ProgrammableStage {
  // The handle managers of shaders and of vertex and index buffers: set up
  // after the graphics', their handles deleted before the device ends, and
  // the managers ended after the graphics'.
  void (*startHandles)();
  void (*deleteHandles)();
  void (*endHandles)();

  // Around the device's life: the base shaders decided and made once the
  // device stands; the vertex declarations made when they are in use; both
  // released before the device goes; the expanded shader pack freed at the
  // end of graphics.
  int (*start)();
  int (*createBaseSet)();
  void (*releaseBase)();
  int (*releaseCode)();

  // The Direct3D objects behind the handles: released with the device's
  // resources and made again from what the handles keep; the buffers only
  // when the device can use them.
  void (*releaseDeviceObjects)();
  void (*restoreDeviceObjects)(int buffers);

  // The colour self-test's in-place Invert filter on a graphic; 0 or -1.
  int (*invertInPlace)(int graph);

  // Per draw: programmable shaders in use; the base shaders of 2-D drawing
  // in use; the base 3-D pair chosen again after a light or fog change.
  int (*inUse)();
  int (*baseInUse)();
  int (*updateLightingShaderIndex)();
  // The base pixel shader of a 2-D draw, the base 3-D vertex shader of the
  // core's 3-D polygons (48-byte vertices) for the present lighting and fog,
  // and a fixed vertex declaration; null when there is none.
  IDirect3DPixelShader9* (*basePixelShader)(int blendKind, int type, int ignoreColor);
  IDirect3DVertexShader9* (*polygon3dVertexShader)();
  IDirect3DVertexDeclaration9* (*fixedVertexDeclaration)(int index);
};

const ProgrammableStage& RuntimeProgrammableStage();
