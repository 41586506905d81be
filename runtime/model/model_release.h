// The release of model records: the delete callbacks of both handle kinds,
// which free every owned block in a fixed order and the data block last, and
// the release of an instance's attachment slots, chains and work blocks.
//
// An instance holds one reference to its base; deleting the base handle
// drops one reference, and the base goes with the last. So instances are
// deleted before bases at every end.
#pragma once

#include "runtime/core/handle_manager.h"

// 1 keeps the handle (references remain); 0 frees it.
int DeleteModelBaseCallback(HANDLEINFO* info);
// 0.
int DeleteModelInstanceCallback(HANDLEINFO* info);

// 0; -1 for a bad or loading handle, a slot outside the capacity, or a model
// system that is not started.
int ReleaseModelInstanceAttachment(int instanceHandle, int slot);
// frameIndex -1 is the instance's own chain (work block). 0; -1 for a bad
// or loading handle or an index outside -1 to the frame count - 1.
int ReleaseModelInstanceChain(int instanceHandle, int frameIndex);
// which: non-zero work block 1, 0 work block 0.
int ReleaseModelInstanceFrameBlock(int instanceHandle, int frameIndex, int which);
