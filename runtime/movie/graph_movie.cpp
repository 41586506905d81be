/*
 * Shows a movie inside a graphic. LoadMovieIntoGraph opens the file as a movie handle and sizes a
 * graphic to the movie's frames at the screen's colour depth. It stores the movie handle in the
 * graphic's record and registers TransferMovieFrameToGraph as the movie's frame callback, with the
 * graphic handle as the callback's user value. It also copies in the frame already decoded at open
 * time. From then on, each movie update calls the callback. A Theora movie that keeps its frames
 * in a YUV surface is stretched straight into the graphic's first texture; every other frame is
 * blitted as a base image, clipped to the graphic.
 */
#include "runtime/movie/graph_movie.h"

#include "runtime/core/core_api.h"
#include "runtime/core/text_encoding.h"
#include "runtime/graphics/device_layer.h"
#include "runtime/graphics/device_wrappers.h"
#include "runtime/graphics/graph_handle.h"
#include "runtime/graphics/graph_load.h"
#include "runtime/graphics/graph_transfer.h"
#include "runtime/graphics/screen_mode.h"
#include "runtime/movie/movie_manager.h"
#include "runtime/movie/theora_decoder.h"

namespace {

// A Theora movie that hands its frames over as a YUV surface (one it has, or
// one lost with the device that it makes again): the option 1 asks for the
// RGB picture instead.
bool UsesSurface(MOVIEHANDLEDATA* m) { return m->theoraFlag && m->option != 1 && HasTheoraSurface(m->decoder); }

}  // namespace

int LoadMovieIntoGraph(const LOADGRAPHPARAM& p, int onWorker) {
  int option = 0;
  // The option read here is stored by OpenMovieFile in m->option, where UsesSurface reads it.
  GetMovieGlobal(&option);
  int width = 0;
  int height = 0;
  const int movie = OpenMovieFile(&option, p.fileName, &width, &height, 0, onWorker);
  if (movie < 0) {
    ErrorLogFmtAdd(SJIS("右記のグラフィックファイルのロードに失敗しました：%s"), p.fileName);
    return -1;
  }
  MOVIEHANDLEDATA* m = GetMovieRecord(movie);
  if (m == nullptr) return -1;
  CREATEGRAPHPARAMS settings = p.create;
  const int screenBits = GetScreenColorBitDepth();
  // A screen depth of 0 falls back to 16 bits.
  settings.colorBits = screenBits != 0 ? screenBits : 16;
  settings.channelBits = 0;
  settings.movieFlag = 1;
  settings.alphaTestFormat = 0;
  settings.managedTexture = 0;
  // This uses the same test as the transfer's surface path, so the graphic's kind matches the way
  // its frames will arrive.
  settings.drawable = UsesSurface(m) ? 1 : 0;
  // A movie without a picture (sound only) still gets a graphic of one pixel.
  const int graphWidth = width > 0 ? width : 1;
  const int graphHeight = height > 0 ? height : 1;
  // The movie handle opened above is closed on each failure from here on, since no graphic will
  // hold it.
  if (SetupGraphImage(&settings, p.graph, graphWidth, graphHeight, 0, 0, 0, -1, onWorker, onWorker) != 0) {
    ErrorLogFmtAdd(SJIS("右記のグラフィックファイルの格納用グラフィック領域の作成に失敗しました：%s"), p.fileName);
    CloseMovieHandle(movie);
    return -1;
  }
  GRAPHHANDLEDATA* record = GetGraphRecord(p.graph, onWorker);
  if (record == nullptr) {
    CloseMovieHandle(movie);
    return -1;
  }
  // The graphic keeps its movie, and the callback receives p.graph back as its user value, which
  // it reads as the graphic handle.
  record->movieHandle = movie;
  SetMovieFrameCallback(movie, TransferMovieFrameToGraph, p.graph);
  // The frame on show at the open is in the graphic from the start.
  const BASEIMAGE* image = m->currentImage;
  if (image != nullptr && image->Pixels != nullptr) {
    // The copy is limited to the smaller of the frame and the graphic on each side; with a 1x1
    // graphic only one pixel is copied.
    const RECT source = {0, 0, image->Width < graphWidth ? image->Width : graphWidth,
                         image->Height < graphHeight ? image->Height : graphHeight};
    BltBaseImageToGraphCore(p.graph, nullptr, nullptr, nullptr, &source, 0, 0, 0, image, nullptr, 0, 0, 0, onWorker);
  }
  return 0;
}

int TransferMovieFrameToGraph(MOVIEHANDLEDATA* m, int graph) {
  // The callback runs on the main thread, so the record is looked up with onWorker 0.
  GRAPHHANDLEDATA* record = GetGraphRecord(graph, 0);
  if (record == nullptr || record->orig == nullptr) return -1;
  const BASEIMAGE* image = m->currentImage;
  if (m->theoraFlag) {
    if (!record->orig->request.software && UsesSurface(m) && record->orig->textureCount > 0 &&
        record->orig->textures[0].surface != nullptr) {
      // A 0 result ends the transfer with success and leaves the texture as it was.
      if (GetTheoraFrameImage(m->decoder, 0, 1, 0) == 0) return 0;
      const GRAPHTEXTURE& t = record->orig->textures[0];
      // The destination covers only the used part of the texture, not any padding around it.
      const RECT dest = {0, 0, t.usedWidth, t.usedHeight};
      // The GPU copies from the decoder's surface into the texture with linear filtering; D3D_OK
      // becomes 0 and any other result becomes -1.
      return Direct3DDevice9_StretchRect(GetTheoraDecoderField(m->decoder), nullptr, t.surface, &dest,
                                         D3DTEXF_LINEAR) == D3D_OK
                 ? 0
                 : -1;
    }
    // Software graphics, movies without a surface, and textures without a surface take the RGB
    // picture instead.
    if (GetTheoraFrameImage(m->decoder, 1, 0, 0) == 0) return 0;
    image = GetTheoraImage(m->decoder);
  }
  if (image == nullptr || image->Pixels == nullptr) return 0;
  // The frame is clipped to the graphic, as at load time, so a frame larger than the graphic is
  // cut rather than scaled.
  const int width = image->Width < record->width ? image->Width : record->width;
  const int height = image->Height < record->height ? image->Height : record->height;
  const RECT source = {0, 0, width, height};
  return BltBaseImageToGraphCore(graph, nullptr, nullptr, nullptr, &source, 0, 0, 0, image, nullptr, 0, 0, 0, 0);
}
