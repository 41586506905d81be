// Creating and loading graphics: picture files, pictures in memory and base
// images become graphic handles, whole or divided into equal tiles; empty
// graphics of a size are made; every graphic remembers the source it was
// made from, and RestoreGraph fills every graphic again from those sources
// after the device was lost (a divided picture is decoded once for all its
// tiles). Loads may run on the loading workers; the creation settings that
// steer the texture format are read as one snapshot per creation.
#pragma once

#include "runtime/graphics/draw_settings.h"
#include "runtime/image/image_api.h"

struct GRAPHRESTORE;

// One load: what to load, from where, and into which handles.
struct LOADGRAPHPARAM {
  CREATEGRAPHPARAMS create;
  int noRestoreSource;
  int reload;
  int graph;      // -1 until created
  int baseGraph;  // divided loads
  const char* fileName;
  const void* memImage;
  int memImageSize;
  const void* memAlphaImage;
  int memAlphaImageSize;
  const BASEIMAGE* rgbImage;
  const BASEIMAGE* alphaImage;
  int divCount, divX, divY, tileWidth, tileHeight;
  int* handles;
  int threeD;
  int mirror;
};

int LoadGraph(const char* fileName, int notThreeD = 0);
int LoadDivGraph(const char* fileName, int count, int xCount, int yCount, int tileWidth, int tileHeight, int* handles,
                 int notThreeD = 0);
int CreateGraphFromMem(const void* image, int imageSize, const void* alphaImage = nullptr, int alphaImageSize = 0);
// The same with the caller's creation settings (the built-in pictures);
// async queues the work on the loading workers (the picture must then stay
// in memory until the handle is no longer loading).
int CreateGraphFromMemCore(const CREATEGRAPHPARAMS* settings, const void* image, int imageSize,
                           const void* alphaImage, int alphaImageSize, int mirror, int async);
int CreateGraphFromBaseImage(const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage, int threeD = 0);
// Fills `handles` with count tiles of the picture; with reload the handles
// exist and are filled again. 0 or -1.
int CreateDivGraphFromGraphImage(const CREATEGRAPHPARAMS* settings, int reload, int baseGraph,
                                 const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage, int count, int xCount,
                                 int yCount, int tileWidth, int tileHeight, int* handles, int threeD, int mirror,
                                 int onWorker);
int CreateGraphFromGraphImage(const CREATEGRAPHPARAMS* settings, int reload, int graph, const BASEIMAGE* rgbImage,
                              const BASEIMAGE* alphaImage, int threeD, int onWorker);
// An empty graphic of the size.
int MakeGraph(int width, int height, int notThreeD = 0);
int MakeGraph(const CREATEGRAPHPARAMS* settings, int width, int height, int notThreeD, int async, int onWorker);

// Replaces a graphic's restore source: a file name, a memory picture (with
// its alpha picture), base images, or (all null) the source graphic's.
int SetGraphRestoreSource(int noRestoreSource, int graph, const char* fileName, const void* memImage,
                          int memImageSize, const void* memAlphaImage, int memAlphaImageSize,
                          const BASEIMAGE* rgbImage, const BASEIMAGE* alphaImage, int mirror, int sourceGraph,
                          int acceptPending);
// The default restore: every graphic reloaded from its source.
void RestoreGraph();

// Settings kept with the creation settings.
int SetRestoreSourceSwitch(int flag);
