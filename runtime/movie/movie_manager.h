// Movie playback: movie handles and their play state. A movie plays through
// the runtime's own Ogg Theora decoder (theora_decoder.h), tried first, or
// through a DirectShow filter graph that ends in the runtime's video
// renderer filter (movie_renderer.h). This file holds what both share:
// opening and closing, play, pause, the frame clock (the movie's sound when
// it has one, else the microsecond counter), the end and loop rules, the
// hand-over of frames to the frame callback, and the pausing and resuming
// of every movie when the main window loses and regains activation.
//
// At most kMaxMovieHandles movies exist at once. Everything runs on the main
// thread except OpenMovieFile, which a loading worker may call.
#pragma once

#include <cstdint>

#include "runtime/core/handle_manager.h"
#include "runtime/file/file_api.h"
#include "runtime/image/image_api.h"
#include "runtime/movie/movie_api.h"

struct THEORADECODER;
struct IGraphBuilder;
struct IMediaControl;
struct IMediaSeeking;
struct IBasicAudio;
class Zq_CMovieRenderer;
struct MOVIEHANDLEDATA;

constexpr int kMaxMovieHandles = 100;
constexpr int kMoviePathUnits = 260;
constexpr int kMovieStockSize = 10;

using MOVIEFRAMECALLBACK = int (*)(MOVIEHANDLEDATA* movie, int userValue);

struct MOVIEHANDLEDATA {
  HANDLEINFO info;
  int playType;
  int theoraFlag;
  THEORADECODER* decoder;
  int64_t clockStart;
  STREAMHANDLE file;
  int sound;
  IGraphBuilder* graph;
  IMediaControl* control;
  IMediaSeeking* seeking;
  IBasicAudio* audio;
  Zq_CMovieRenderer* renderer;
  int temporaryCopy;
  char16_t path[kMoviePathUnits];
  int64_t stopPosition;
  int width, height;
  int option;
  int playRequested;
  int stopped;
  int transferMode;
  BASEIMAGE frameImage;
  int pixelsNotOwned;
  BASEIMAGE* currentImage;
  MOVIEFRAMECALLBACK frameCallback;
  int userValue;
};

extern HANDLEMANAGE MovieHandleManage;

// 0, or -1 when already started.
int InitMovieManager();
// -1 when not started.
int TermMovieManager();
// 0 when started, else -1.
int IsMovieSystemReady();
// The movie option that loads carry (no operation sets it: 0).
void GetMovieGlobal(int* option);

// A new movie handle, opened and stopped, or -1. The width and height of
// the frames go to the pointers that are not null.
int OpenMovieFile(const int* option, const char* path, int* width, int* height, int unused, int onWorker);
int UpdateMovieFrame(int movie);
int SetMovieSurfaceLost(int movie);
int SetMovieFrameCallback(int movie, MOVIEFRAMECALLBACK callback, int userValue);
MOVIEHANDLEDATA* GetMovieRecord(int movie);
int CloseMovieHandle(int movie);
int TermMovieHandleCallback(HANDLEINFO* info);

// Pauses every playing movie and marks it paused by the system; -1 when
// movies are not started.
int PauseAllMovies();
// Plays on every movie the system paused; -1 when movies are not started.
int ResumeAllMovies();

// The DirectShow path (movie_dshow.cpp): 0 with the graph built and stopped
// at its start, or -1 after logging, with every interface released.
int OpenDirectShowMovie(MOVIEHANDLEDATA* movie, const char* path, int* width, int* height);
// The DirectShow part of UpdateMovieFrame and of the delete callback.
int UpdateDirectShowFrame(MOVIEHANDLEDATA* movie);
void CloseDirectShowMovie(MOVIEHANDLEDATA* movie);
void RunDirectShowMovie(MOVIEHANDLEDATA* movie);
void PauseDirectShowMovie(MOVIEHANDLEDATA* movie);
