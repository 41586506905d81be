// Graphics that show movies: a movie file that the picture loaders do not
// take is opened as a movie into the graphic, and the movie's frame callback
// brings the graphic's picture up to date before each draw of it. Graphics
// reach these through their movie hooks (runtime/graphics/graphics_users.h).
#pragma once

struct LOADGRAPHPARAM;
struct MOVIEHANDLEDATA;

// Opens the file as a movie shown in p.graph (which exists); 0 or -1.
int LoadMovieIntoGraph(const LOADGRAPHPARAM& p, int onWorker);
// The frame callback: the movie's current picture into the graphic.
int TransferMovieFrameToGraph(MOVIEHANDLEDATA* movie, int graph);
