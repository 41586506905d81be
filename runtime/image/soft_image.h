// Soft-image handles: base images held behind handles of their own kind.
#pragma once

// 0, or -1 when already started.
int InitSoftImageManager();
// -1 when not started.
int TermSoftImageManager();
int DeleteAllSoftImages();
