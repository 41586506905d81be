// Large blocks of memory mapped on their own, in large pages where the
// system offers them. A block that is written all over soon after it is
// made (a decoded picture, texture memory) costs one fault per 2 MB instead
// of one per 4 KB, which on a busy or virtual machine costs more than the
// writing itself. Under AddressSanitizer no block is large: everything stays
// on the heap, where its bounds are checked.
#pragma once

#include <cstddef>

// The smallest block that is mapped; SIZE_MAX under AddressSanitizer.
size_t LargeBlockThreshold();
// `bytes` of fresh zeroed memory aligned to a large page, or null.
void* MapLargeBlock(size_t bytes);
// Returns a block of MapLargeBlock with the size it was made with.
void UnmapLargeBlock(void* block, size_t bytes);
