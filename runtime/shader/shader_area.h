// The shader area's part in the graphics core's life: the handle managers
// of shaders and of vertex and index buffers, and the Direct3D objects
// behind their handles around a lost device. The graphics core asks for
// them through its programmable-stage hooks (runtime/area_table.cpp).
#pragma once

// The three managers, set up after the graphics' own.
void StartShaderHandleManagers();
// Every vertex-buffer, index-buffer and shader handle deleted, in that order.
void DeleteAllShaderHandles();
void EndShaderHandleManagers();

// Releases the Direct3D buffer of every buffer handle and the Direct3D
// shader of every shader handle; records and their kept copies stay.
void ReleaseShaderDeviceObjects();
// Makes them again from the kept copies: the buffers only when `buffers` is
// set (the device can use them), then the shaders.
void RestoreShaderDeviceObjects(int buffers);
