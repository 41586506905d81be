// The drawing layer that scenes and widgets use instead of the runtime's
// calls: loading through name caches, pictures drawn with a 0-to-1 alpha
// (turned into blend state only when it changes), boxes and circles.
#pragma once

#include <cstdint>

// Loads through a name cache: a path loaded once gives the same handle
// again; a failed load is not cached and returns the runtime's result.
int LoadGraphCached(const char* path);
int LoadSoundCached(const char* path);
// Enters a picture loaded by other means (into a picture sheet) under its
// path, so that loading the path again gives its handle.
void AddGraphToCache(const char* path, int handle);
// Empties both caches (their handles belong to a runtime that has ended).
void ForgetLoadCaches();

// Pictures with alpha (at or below 0 draws nothing and returns -1), drawn
// with their transparency; inside a draw pass they are held for it.
// DrawImage and DrawImageRect place the top-left corner, DrawImageEx the
// centre (angle in degrees).
int DrawImage(int graph, int x, int y, float alpha);
int DrawImageRect(int graph, int x, int y, int srcX, int srcY, int width, int height, float alpha);
int DrawImageEx(int graph, int x, int y, float alpha, double scale, double angleDegrees);
int DrawImageExF(int graph, float x, float y, float alpha, double scale, double angleDegrees);
// A picture stretched over (x1, y1)-(x2, y2) under the blend state in force.
int DrawImageStretched(int graph, int x1, int y1, int x2, int y2);
// Boxes and outlined ellipses under normal blending.
int DrawBoxF(float x1, float y1, float x2, float y2, uint32_t colour, int fill);
int DrawCircleF(float x, float y, float radiusX, float radiusY, uint32_t colour);
// Back to normal blending at full strength.
void SetNormalBlend();
