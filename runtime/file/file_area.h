// The file area at start-up and shutdown: the archive layer, the default
// file access functions, and the directory the program started in, which
// becomes the log's directory unless the application chose one and is made
// current again at the end.
#pragma once

bool StartFileArea();
void EndFileArea();
