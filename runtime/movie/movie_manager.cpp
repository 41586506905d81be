/*
 * Keeps a table of movie handles and their play state. OpenMovieFile first tries the Theora
 * decoder on the file, with the movie's sound loaded from the same file, and falls back to the
 * DirectShow path in movie_dshow.cpp. PlayMovie and PauseMovie switch the stopped flag and keep
 * playRequested, which tells a user pause apart from a system pause. UpdateMovieFrame moves a
 * Theora movie to the frame its clock asks for, or polls the DirectShow renderer, and then calls
 * the frame callback. InitMovieManager must run first, because GetMovieRecord returns null until
 * it has.
 */
#include "runtime/movie/movie_manager.h"

#include "runtime/core/core_api.h"
#include "runtime/core/debug_alloc.h"
#include "runtime/core/math_functions.h"
#include "runtime/core/text_encoding.h"
#include "runtime/file/file_access.h"
#include "runtime/movie/theora_decoder.h"
#include "runtime/sound/sound_api.h"
#include "runtime/sound/sound_device.h"
#include "runtime/sound/sound_handle.h"

HANDLEMANAGE MovieHandleManage;

namespace {

// Microseconds per second: the elapsed microseconds times the frame rate, divided by this, give
// the frame index.
constexpr int kMicroseconds = 1000000;
// Sound creation for a Theora movie's audio: streamed from the file, every
// decoder but Ogg Vorbis skipped, the second Ogg Vorbis reader.
constexpr int kMovieSoundSkipMask = -5;

int MovieManagerFlag = 0;
// No operation of the runtime sets it.
int MovieOption = 0;

bool IsLooping(const MOVIEHANDLEDATA* m) { return (m->playType & kMoviePlayLoopBit) != 0; }

void UpdateTheoraFrame(MOVIEHANDLEDATA* m) {
  THEORAINFO info;
  GetTheoraInfo(m->decoder, &info);
  const int n = info.frameCount;
  if (!m->stopped) {
    int f;
    if (m->sound != -1) {
      // The sound's time is scaled by 1000 and then treated as microseconds, like the counter
      // below. At 30 frames a second, 2,000,000 gives frame 60.
      const int64_t t = static_cast<int64_t>(GetSoundCurrentTime(m->sound)) * 1000;
      f = DoubleToInt(static_cast<double>(t) * info.frameRate / kMicroseconds);
      // With sound, a time past the end holds the last frame rather than wrapping.
      if (f >= n) f = n - 1;
    } else {
      const int64_t e = GetNowHiPerformanceCount() - m->clockStart;
      f = DoubleToInt(static_cast<double>(e) * info.frameRate / kMicroseconds);
      // Without sound, a looping movie wraps: with 100 frames, frame 130 becomes 30. Otherwise it
      // holds the last frame.
      if (f >= n) f = IsLooping(m) ? f % n : n - 1;
    }
    if (f < 0) f = 0;
    const int c = GetTheoraCurrentFrame(m->decoder);
    if (f == c) {
      // Only a movie without sound and without looping stops itself here, once it sits on its last
      // frame.
      if (f == n - 1 && !IsLooping(m) && m->sound == -1) {
        m->playRequested = 0;
        m->stopped = 1;
      }
    } else if (f > c) {
      AdvanceTheoraFrame(m->decoder, f - c);
    } else {
      // Going backwards advances through the end: with 100 frames, current frame 90 and target 5,
      // it advances 15 frames.
      AdvanceTheoraFrame(m->decoder, n - c + f);
    }
  }
  // The callback runs on every update, even when the movie is stopped.
  if (m->frameCallback != nullptr) m->frameCallback(m, m->userValue);
}

}  // namespace

int InitMovieManager() {
  // A second start returns -1 and leaves the table as it was.
  if (MovieManagerFlag == 1) return -1;
  if (InitHandleManager(&MovieHandleManage, kHandleKindMovie, sizeof(MOVIEHANDLEDATA), kMaxMovieHandles, nullptr,
                        TermMovieHandleCallback, SJIS("ムービー")) != 0) {
    return -1;
  }
  MovieManagerFlag = 1;
  return 0;
}

int TermMovieManager() {
  if (MovieManagerFlag == 0) return -1;
  TermHandleManager(&MovieHandleManage);
  MovieManagerFlag = 0;
  return 0;
}

int IsMovieSystemReady() { return MovieManagerFlag > 0 ? 0 : -1; }

void GetMovieGlobal(int* option) { *option = MovieOption; }

MOVIEHANDLEDATA* GetMovieRecord(int movie) {
  if (MovieManagerFlag == 0) return nullptr;
  return reinterpret_cast<MOVIEHANDLEDATA*>(GetHandleInfo(&MovieHandleManage, movie));
}

int OpenMovieFile(const int* option, const char* path, int* width, int* height, int, int onWorker) {
  if (path == nullptr) return -1;
  // New records start with no sound (-1). The option comes from the caller, or is 0 when no option
  // is given.
  const int movie = NewHandle(&MovieHandleManage, -1);
  if (movie < 0) return -1;
  MOVIEHANDLEDATA* m = GetMovieRecord(movie);
  if (m == nullptr) return -1;
  m->sound = -1;
  m->option = option != nullptr ? *option : 0;
  m->file = FileFuncOpen(path, 0, 1, 0);
  if (m->file != 0) {
    m->decoder = OpenTheoraDecoder(GetFileAccessTable(), m->file, kMovieStockSize, onWorker);
    // When the decoder cannot take the file, the file is closed and the DirectShow path is tried
    // instead.
    if (m->decoder == nullptr) {
      FileFuncClose(m->file);
      m->file = 0;
    }
  }
  if (m->decoder != nullptr) {
    LOADSOUND_GPARAM params;
    GetCreateSoundParams(&params);
    params.CreateType = kCreateTypeOpenFile;
    params.SkipMask = kMovieSoundSkipMask;
    params.Option2 = 1;
    // The sound is opened from the same file. While it is not -1, its play time drives the frame
    // clock in UpdateTheoraFrame.
    m->sound = LoadSoundMemBase(&params, path, 1, -1, 0, onWorker);
    THEORAINFO info;
    GetTheoraInfo(m->decoder, &info);
    m->width = info.width;
    m->height = info.height;
    if (width != nullptr) *width = info.width;
    if (height != nullptr) *height = info.height;
    m->theoraFlag = 1;
    m->currentImage = GetTheoraImage(m->decoder);
    m->transferMode = 0;
  } else {
    m->temporaryCopy = 0;
    if (OpenDirectShowMovie(m, path, width, height) == -1) {
      ErrorLogAdd(SJIS("ムービーファイルオープン処理時にエラーが発生しました"));
      // Closing runs TermMovieHandleCallback. This is harmless after Fail, because every interface
      // pointer is already null.
      CloseMovieHandle(movie);
      return -1;
    }
    m->currentImage = &m->frameImage;
  }
  // Every opened movie starts stopped, as a background play type, and with no play requested.
  m->stopped = 1;
  m->playType = kMoviePlayBackground;
  m->playRequested = 0;
  return movie;
}

int PlayMovie(int movie, int type, int resume) {
  MOVIEHANDLEDATA* m = GetMovieRecord(movie);
  if (m == nullptr) return -1;
  if (type == kMoviePlayKeepType) type = m->playType;
  if (type == 0) type = kMoviePlayBackground;
  // A running movie keeps its current type; the new type is applied only when it was stopped.
  if (!m->stopped) return 0;
  // A resume restarts only a movie whose playRequested survived a system pause.
  if (resume == 1 && m->playRequested == 0) return 0;
  if (m->theoraFlag) {
    THEORAINFO info;
    GetTheoraInfo(m->decoder, &info);
    // The clock start is moved back by the time of the current frame. At 30 frames a second on
    // frame 60, it moves back 2,000,000 µs, so play continues from that frame.
    const double perFrame = kMicroseconds / info.frameRate * GetTheoraCurrentFrame(m->decoder);
    m->clockStart = GetNowHiPerformanceCount() - static_cast<int64_t>(perFrame);
    PlaySoundMem(m->sound, type, 0);
  } else {
    RunDirectShowMovie(m);
  }
  m->stopped = 0;
  m->playType = type;
  m->playRequested = 1;
  return 0;
}

int PauseMovie(int movie, int system) {
  MOVIEHANDLEDATA* m = GetMovieRecord(movie);
  if (m == nullptr) return -1;
  if (m->stopped == 1) return 0;
  if (m->theoraFlag) {
    StopSoundMem(m->sound);
    // The frame is updated before stopped is set, so the picture catches up to the moment of the
    // pause.
    UpdateMovieFrame(movie);
  } else {
    if (m->control == nullptr) return 0;
    PauseDirectShowMovie(m);
  }
  m->stopped = 1;
  // A system pause keeps playRequested at 1 so that ResumeAllMovies restarts the movie.
  if (system == 0) m->playRequested = 0;
  return 0;
}

int UpdateMovieFrame(int movie) {
  MOVIEHANDLEDATA* m = GetMovieRecord(movie);
  if (m == nullptr) return -1;
  if (m->theoraFlag) {
    UpdateTheoraFrame(m);
    return 0;
  }
  return UpdateDirectShowFrame(m);
}

int SetMovieSurfaceLost(int movie) {
  MOVIEHANDLEDATA* m = GetMovieRecord(movie);
  if (m == nullptr) return -1;
  if (m->theoraFlag) SetTheoraSurfaceLost(m->decoder);
  return 0;
}

int SetMovieFrameCallback(int movie, MOVIEFRAMECALLBACK callback, int userValue) {
  MOVIEHANDLEDATA* m = GetMovieRecord(movie);
  if (m == nullptr) return -1;
  m->frameCallback = callback;
  m->userValue = userValue;
  return 0;
}

int CloseMovieHandle(int movie) { return DeleteHandle(&MovieHandleManage, movie); }

int PauseAllMovies() {
  if (MovieManagerFlag == 0) return -1;
  HANDLEMANAGE& manager = MovieHandleManage;
  // Only the span of slots in use is walked, and empty slots are skipped.
  for (int slot = manager.lowestUsed; manager.handles != nullptr && slot <= manager.highestUsed; ++slot) {
    HANDLEINFO* info = manager.handles[slot];
    if (info != nullptr) PauseMovie(info->handle, 1);
  }
  return 0;
}

int ResumeAllMovies() {
  if (MovieManagerFlag == 0) return -1;
  HANDLEMANAGE& manager = MovieHandleManage;
  for (int slot = manager.lowestUsed; manager.handles != nullptr && slot <= manager.highestUsed; ++slot) {
    HANDLEINFO* info = manager.handles[slot];
    if (info != nullptr) PlayMovie(info->handle, kMoviePlayKeepType, 1);
  }
  return 0;
}

// Delete callback for a record. The Theora resources go first, and then CloseDirectShowMovie runs
// for every record; it releases only the interfaces that are set.
int TermMovieHandleCallback(HANDLEINFO* info) {
  auto* m = reinterpret_cast<MOVIEHANDLEDATA*>(info);
  if (m->theoraFlag || m->decoder != nullptr) {
    // The decode thread stops before the file it reads is closed.
    CloseTheoraDecoder(m->decoder);
    if (m->file != 0) FileFuncClose(m->file);
    if (m->sound != -1) DeleteSoundMem(m->sound);
    m->file = 0;
    m->sound = -1;
    m->decoder = nullptr;
    m->theoraFlag = 0;
  }
  CloseDirectShowMovie(m);
  return 0;
}
