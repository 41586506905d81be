// The DirectShow path of a movie: a filter graph that renders the file into
// the runtime's video renderer filter, with a private temporary copy for
// files the graph cannot open itself (archive members); play, pause, the end
// test and looping through the graph's control and seeking interfaces.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/dshow/dshow.h"
#include "platform/kernel/kernel.h"
#include "runtime/core/char_set.h"
#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/platform_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/movie/movie_manager.h"
#include "runtime/movie/movie_renderer.h"

namespace {

// Files are copied in 1 MiB pieces, so a file of 2.5 MiB takes reads of 1, 1 and 0.5 MiB.
constexpr size_t kCopyChunkBytes = 1048576;
// The temporary file's name is converted with this fixed code page, not the runtime's current one.
constexpr UINT kTempPathCodePage = 932;

// The pointer is nulled after release, so Fail and CloseDirectShowMovie can both run on the same
// record without releasing twice.
template <typename T>
void ReleaseInterface(T*& object) {
  if (object != nullptr) object->Release();
  object = nullptr;
}

HRESULT CreateFilterGraph(IGraphBuilder** graph) {
  // When the COM creation function is not loaded, creation fails with E_FAIL.
  if (DllFunctionTable.CoCreateInstanceFunc == nullptr) return E_FAIL;
  return DllFunctionTable.CoCreateInstanceFunc(CLSID_FilterGraph, nullptr,
                                               CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IGraphBuilder,
                                               reinterpret_cast<void**>(graph));
}

// Converts path to UTF-16 into m->path. A failed conversion leaves the path empty, and Render then
// refuses it. The last unit is always forced to zero, so a truncated conversion still ends the
// string.
void SetPath(MOVIEHANDLEDATA* m, UINT codePage, const char* path) {
  m->path[0] = 0;
  if (MultiByteToWideCharWrap(codePage, path, reinterpret_cast<WCHAR*>(m->path), kMoviePathUnits) <= 0) {
    m->path[0] = 0;
  }
  m->path[kMoviePathUnits - 1] = 0;
}

HRESULT Render(MOVIEHANDLEDATA* m) {
  // An empty path gives E_FAIL without asking the graph, which sends the caller to the copy route
  // or to failure.
  if (m->path[0] == 0) return E_FAIL;
  return m->graph->RenderFile(reinterpret_cast<LPCWSTR>(m->path), nullptr);
}

// Copies the file, through the runtime's file functions (which also reach
// archive members), into a new private temporary file named in the record.
// False when any step failed; a copy that was begun is removed again.
bool MakeTemporaryCopy(MOVIEHANDLEDATA* m, const char* path) {
  STREAMHANDLE file = FileFuncOpen(path, 0, 1, 0);
  if (file == 0) return false;
  FileFuncSeek(file, 0, kSeekEnd);
  // The size comes from seeking to the end. A negative result means the size could not be told, so
  // no buffer is made and the copy fails.
  const int64_t size = FileFuncTell(file);
  FileFuncSeek(file, 0, kSeekSet);
  void* buffer = size >= 0 ? MemAlloc(kCopyChunkBytes) : nullptr;
  if (buffer == nullptr) {
    FileFuncClose(file);
    return false;
  }
  char tempPath[kFilePathMax] = {};
  void* handle = CreateTempFile(tempPath);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    FileFuncClose(file);
    MemFree(buffer);
    return false;
  }
  // The path and flag are set before copying so that the cleanup below can delete the copy by that
  // path. A file of size 0 skips the loop and counts as complete.
  SetPath(m, kTempPathCodePage, tempPath);
  m->temporaryCopy = 1;
  bool complete = true;
  for (int64_t copied = 0; copied < size;) {
    // Each piece is the remaining size, capped at kCopyChunkBytes.
    const size_t chunk = static_cast<size_t>(std::min<int64_t>(size - copied, static_cast<int64_t>(kCopyChunkBytes)));
    // A short read or write leaves the copy incomplete: it is not rendered.
    if (FileFuncRead(buffer, chunk, 1, file) != 1) {
      complete = false;
      break;
    }
    DWORD written = 0;
    if (!WriteFile(handle, buffer, static_cast<DWORD>(chunk), &written, nullptr) || written != chunk) {
      complete = false;
      break;
    }
    copied += static_cast<int64_t>(chunk);
  }
  FileFuncClose(file);
  CloseHandle(handle);
  MemFree(buffer);
  // Both a broken copy and an unconvertible temporary name give false, with the flag cleared.
  if (!complete || m->path[0] == 0) {
    if (m->path[0] != 0) DeleteFileW(reinterpret_cast<LPCWSTR>(m->path));
    m->temporaryCopy = 0;
    return false;
  }
  return true;
}

// Releases every interface that was taken. The renderer pointer is only dropped, because the graph
// holds the renderer's reference. Then it logs the message and returns -1.
int Fail(MOVIEHANDLEDATA* m, const std::string& message) {
  ReleaseInterface(m->graph);
  ReleaseInterface(m->control);
  ReleaseInterface(m->seeking);
  ReleaseInterface(m->audio);
  m->renderer = nullptr;
  ErrorLogAdd(message.c_str());
  return -1;
}

}  // namespace

int OpenDirectShowMovie(MOVIEHANDLEDATA* m, const char* path, int* width, int* height) {
  // This is cleared first so that CloseDirectShowMovie never frees a stale pixel pointer left in
  // the record.
  m->frameImage.Pixels = nullptr;
  if (FAILED(CreateFilterGraph(&m->graph)) || m->graph == nullptr) {
    m->graph = nullptr;
    return Fail(m, SJIS("CLSID_FilterGraph の作成に失敗しました\n"));
  }
  HRESULT created = S_OK;
  // CreateMovieRenderer returns the renderer with the creator's reference already added.
  m->renderer = CreateMovieRenderer(nullptr, &created);
  HRESULT added = m->graph->AddFilter(m->renderer != nullptr ? m->renderer->Filter() : nullptr,
                                      reinterpret_cast<LPCWSTR>(u"MovieRenderer"));
  // The graph holds the renderer; the record's pointer is no reference.
  if (m->renderer != nullptr) m->renderer->NonDelegatingRelease();
  if (FAILED(added)) return Fail(m, "Could not add renderer filter to graph!\n");
  // The audio, control and seeking interfaces are all required. Any that is missing ends the open
  // through Fail with its own message.
  if (FAILED(m->graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&m->audio)))) {
    m->audio = nullptr;
    return Fail(m, SJIS("BasicAudio インターフェースの取得に失敗しました\n"));
  }
  if (FAILED(m->graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m->control)))) {
    m->control = nullptr;
    return Fail(m, SJIS("IID_IMediaControlインターフェイスの取得に失敗しました\n"));
  }
  if (FAILED(m->graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m->seeking)))) {
    m->seeking = nullptr;
    return Fail(m, SJIS("IID_IMediaSeekingインターフェイスの取得に失敗しました\n"));
  }
  // The graph is first asked to open the file by its own path, converted with the runtime's
  // current code page.
  SetPath(m, static_cast<UINT>(GetCodePage()), path);
  if (FAILED(Render(m))) {
    const std::string message = std::string(SJIS("ファイル:")) + path + SJIS(" が開けませんでした\n");
    // Only one temporary copy is tried per open.
    if (m->temporaryCopy) return Fail(m, message);
    // When the graph cannot open the path, the file is read through the runtime's file functions
    // into a temporary copy, and the copy is rendered instead.
    if (!MakeTemporaryCopy(m, path)) return Fail(m, message);
    if (FAILED(Render(m))) {
      // The copy is removed when even it cannot be rendered.
      DeleteFileW(reinterpret_cast<LPCWSTR>(m->path));
      return Fail(m, message);
    }
  }
  // The stop position is read once here. UpdateDirectShowFrame compares the current position
  // against it to find the end.
  m->seeking->GetStopPosition(&m->stopPosition);
  // The renderer's width and height were filled in by SetMediaType when RenderFile connected the
  // renderer's input pin.
  if (width != nullptr) *width = m->renderer->width;
  if (height != nullptr) *height = m->renderer->height;
  return 0;
}

int UpdateDirectShowFrame(MOVIEHANDLEDATA* m) {
  Zq_CMovieRenderer* r = m->renderer;
  // The new-frame flag is consumed on every update, even when no callback is set, so a frame that
  // arrives before a callback exists is never handed over.
  if (r != nullptr && r->newFrame.load()) {
    r->newFrame = 0;
    if (m->frameCallback != nullptr) {
      // The frame stays still while the callback reads it.
      std::lock_guard<std::mutex> guard(r->frameLock);
      m->frameImage.Width = r->width;
      m->frameImage.Height = r->height;
      m->frameImage.Pitch = r->pitch;
      m->frameImage.Pixels = r->frameBuffer;
      // The pixels belong to the renderer, and this flag stops CloseDirectShowMovie from freeing
      // them.
      m->pixelsNotOwned = 1;
      // RGB24 input stays at 3 bytes a pixel; every other subtype arrives as 32-bit XRGB.
      if (r->formatCode == kMovieFormatRGB24) {
        CreateRGB8ColorData(&m->frameImage.ColorData);
      } else {
        CreateXRGB8ColorData(&m->frameImage.ColorData);
      }
      m->currentImage = &m->frameImage;
      if (m->frameImage.Pixels != nullptr) m->frameCallback(m, m->userValue);
    }
  }
  if (m->seeking != nullptr && m->control != nullptr) {
    LONGLONG position = 0;
    // At or past the stop position, a type with the loop bit (kMoviePlayLoop is 3) seeks back to 0
    // and runs again. kMoviePlayBackground (1) stops instead.
    if (SUCCEEDED(m->seeking->GetCurrentPosition(&position)) && position >= m->stopPosition) {
      if ((m->playType & kMoviePlayLoopBit) != 0) {
        LONGLONG start = 0;
        // Only the start position moves; the stop position stays where it was.
        m->seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        m->control->Run();
        return 0;
      }
      // playRequested is cleared so that ResumeAllMovies does not start a movie that reached its
      // end.
      m->playRequested = 0;
      m->stopped = 1;
    }
  }
  return 0;
}

void RunDirectShowMovie(MOVIEHANDLEDATA* m) {
  if (m->control != nullptr) m->control->Run();
}

void PauseDirectShowMovie(MOVIEHANDLEDATA* m) {
  if (m->control != nullptr) m->control->Pause();
}

void CloseDirectShowMovie(MOVIEHANDLEDATA* m) {
  // The graph goes first: it stops reading the temporary copy before the
  // copy is deleted.
  ReleaseInterface(m->audio);
  ReleaseInterface(m->seeking);
  ReleaseInterface(m->control);
  ReleaseInterface(m->graph);
  m->renderer = nullptr;
  if (m->temporaryCopy == 1) {
    DeleteFileW(reinterpret_cast<LPCWSTR>(m->path));
    m->temporaryCopy = 0;
  }
  // Only a pixel buffer that the record owns is freed; renderer frames are marked pixelsNotOwned.
  if (m->frameImage.Pixels != nullptr && m->pixelsNotOwned != 1) MemFree(m->frameImage.Pixels);
  m->frameImage.Pixels = nullptr;
}
