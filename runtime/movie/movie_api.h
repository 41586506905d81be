// Movie playback, the public part: a movie file loaded with LoadGraph
// becomes a graphic that shows the movie; the movie handle behind it is
// played and paused with these calls. Results: 0, or -1 for an invalid
// handle.
#pragma once

// Play types. A movie never blocks its caller: type 0 plays as 1.
constexpr int kMoviePlayBackground = 1;
constexpr int kMoviePlayLoop = 3;
constexpr int kMoviePlayLoopBit = 2;
constexpr int kMoviePlayKeepType = -1;

// Starts or continues a stopped movie; a running one is left as it is.
// With resume 1 only a movie that the system paused starts again.
int PlayMovie(int movie, int playType, int resume = 0);
// Pauses a running movie; system 1 marks it paused by the system, so that
// ResumeAllMovies starts it again.
int PauseMovie(int movie, int system = 0);
