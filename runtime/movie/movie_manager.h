// The movie handles: one manager of the movie kind, started with the other
// handle kinds at runtime start and ended at runtime end.
#pragma once

#include "runtime/core/handle_manager.h"

constexpr int kMaxMovieHandles = 100;

extern HANDLEMANAGE MovieHandleManage;

// 0, or -1 when already started.
int InitMovieManager();
// -1 when not started.
int TermMovieManager();

// Pauses every playing movie and marks it paused by the system; -1 when
// movies are not started.
int PauseAllMovies();
// Plays on every movie the system paused; -1 when movies are not started.
int ResumeAllMovies();
