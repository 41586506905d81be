// The model textures across a device loss. Their graphics keep no restore
// source of their own: the model system's fixed textures are made again from
// the pictures the program carries, and every material texture of a model
// base, and every texture an instance put in its place, from the image files
// its record keeps in memory, through LoadModelTextureImages as when it was
// made.
#include "runtime/core/handle_manager.h"
#include "runtime/graphics/builtin_pictures.h"
#include "runtime/graphics/device_restore.h"
#include "runtime/graphics/draw_settings.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graph_load.h"
#include "runtime/graphics/graph_transfer.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/image/image_api.h"
#include "runtime/model/model_records.h"
#include "runtime/model/model_system.h"
#include "runtime/model/model_textures.h"

namespace {

// None of the fixed textures holds magenta, so none of their pixels is
// taken for transparent.
constexpr uint32_t kFixedTextureKey = 0xFF00FF;

// A texture's pictures into its graphic; a graphic that has gone, pictures
// that no longer load, or pictures smaller than the graphic leave it as it is.
void RestoreModelTexture(const void* imageFile, int imageFileSize, const void* alphaFile, int alphaFileSize,
                         int normalMap, float bumpScale, int graph) {
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, 0);
  if (record == nullptr) return;
  BASEIMAGE colour = {};
  BASEIMAGE alpha = {};
  // A file lies in memory with its size; a null block or no size is none.
  const int colourSize = imageFile != nullptr && imageFileSize > 0 ? imageFileSize : 0;
  const int alphaSize = alphaFile != nullptr && alphaFileSize > 0 ? alphaFileSize : 0;
  if (LoadModelTextureImages(&colour, &alpha, colourSize > 0 ? imageFile : nullptr, colourSize,
                             alphaSize > 0 ? alphaFile : nullptr, alphaSize, normalMap, bumpScale, 0) != 0) {
    return;
  }
  const bool hasAlpha = alpha.Pixels != nullptr;
  if (record->width <= colour.Width && record->height <= colour.Height) {
    ReloadGraphImage(nullptr, nullptr, nullptr, 0, &colour, hasAlpha ? &alpha : nullptr, 0, 0, graph,
                     DrawSettings.create.notTransToAlpha ? 0 : 1, 0);
  }
  ReleaseBaseImage(&colour);
  if (hasAlpha) ReleaseBaseImage(&alpha);
}

}  // namespace

int LoadModelFixedTextureImage(int which, BASEIMAGE* image) {
  *image = BASEIMAGE{};
  switch (which) {
    case kModelWhiteTexture:
      return CreateGraphImageFromFile(nullptr, kWhitePictureTga, sizeof(kWhitePictureTga), 1, image, 0);
    case kModelFourGreyTexture:
      return CreateGraphImageFromFile(nullptr, kFourGreyRampTga, sizeof(kFourGreyRampTga), 1, image, 0);
    case kModelGreyRampTexture:
      if (CreateXRGB8ColorBaseImage(kFourGreyRampWidth, kFourGreyRampHeight, image) != 0) return -1;
      for (int y = 0; y < kFourGreyRampHeight; ++y) {
        for (int x = 0; x < kFourGreyRampWidth; ++x) SetPixelBaseImage(image, x, y, x, x, x, 255);
      }
      return 0;
    default:
      return -1;
  }
}

int MakeModelFixedTextures() {
  if (!ModelSystem.initialized) return -1;
  CREATEGRAPHPARAMS settings;
  GetDefaultCreateGraphParams(&settings);
  settings.transColor = kFixedTextureKey;
  for (int which = 0; which < kModelFixedTextures; ++which) {
    if (GetGraphRecord(ModelSystem.fixedGraphs[which], 0) != nullptr) continue;
    BASEIMAGE image = {};
    if (LoadModelFixedTextureImage(which, &image) != 0) return -1;
    // No restore source: RestoreModelTextures fills them again.
    const int graph = NewHandle(&GraphHandleManage, -1);
    const int made = graph < 0 ? -1 : CreateGraphFromGraphImage(&settings, 0, graph, &image, nullptr, 0, 0);
    ReleaseBaseImage(&image);
    if (made != 0) {
      DeleteGraph(graph);
      return -1;
    }
    ModelSystem.fixedGraphs[which] = graph;
  }
  return 0;
}

int RestoreModelTextures() {
  if (!ModelSystem.initialized) return -1;
  // The fixed textures with the creation settings of a fresh start, whatever
  // the application set since.
  CREATEGRAPHPARAMS defaults;
  GetDefaultCreateGraphParams(&defaults);
  for (int which = 0; which < kModelFixedTextures; ++which) {
    const int graph = ModelSystem.fixedGraphs[which];
    if (GetGraphRecord(graph, 0) == nullptr) continue;
    BASEIMAGE image = {};
    if (LoadModelFixedTextureImage(which, &image) != 0) continue;
    CreateGraphFromGraphImage(&defaults, 1, graph, &image, nullptr, 0, 0);
    ReleaseBaseImage(&image);
  }
  ForEachRecord(ModelBaseHandleManage, [](HANDLEINFO* info) {
    auto* base = reinterpret_cast<MODELBASEDATA*>(info);
    for (int i = 0; i < base->textureCount && base->textures != nullptr; ++i) {
      const MODELBASETEXTURE& t = base->textures[i];
      RestoreModelTexture(t.imageFile, t.imageFileSize, t.alphaFile, t.alphaFileSize, t.normalMap, t.bumpScale,
                          t.graph);
    }
  });
  ForEachRecord(ModelHandleManage, [](HANDLEINFO* info) {
    auto* instance = reinterpret_cast<MODELDATA*>(info);
    if (instance->base == nullptr || instance->textures == nullptr) return;
    for (int i = 0; i < instance->base->textureCount; ++i) {
      const MODELINSTANCETEXTURE& t = instance->textures[i];
      if (!t.inUse) continue;
      RestoreModelTexture(t.imageFile, t.imageFileSize, t.alphaFile, t.alphaFileSize, t.normalMap, t.bumpScale,
                          t.graph);
    }
  });
  return 0;
}
