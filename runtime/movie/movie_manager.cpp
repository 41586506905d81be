#include "runtime/movie/movie_manager.h"

#include "runtime/core/text_encoding.h"

HANDLEMANAGE MovieHandleManage;

// The movie record grows beyond the handle header once playback is built.
int InitMovieManager() {
  if (MovieHandleManage.initialized) return -1;
  return InitHandleManager(&MovieHandleManage, kHandleKindMovie, sizeof(HANDLEINFO), kMaxMovieHandles, nullptr,
                           nullptr, SJIS("ムービー"));
}

int TermMovieManager() {
  if (!MovieHandleManage.initialized) return -1;
  return TermHandleManager(&MovieHandleManage);
}

// No movie plays until playback is built here.
int PauseAllMovies() { return MovieHandleManage.initialized ? 0 : -1; }
int ResumeAllMovies() { return MovieHandleManage.initialized ? 0 : -1; }
