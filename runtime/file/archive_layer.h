// The archive-or-plain file layer's start and end.
#pragma once

// 0, or -1 when already started.
int InitArchiveLayer();
// -1 when not started.
int TermArchiveLayer();
