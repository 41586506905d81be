// The layer's own filters that a graph may insert while it builds itself
// (Connect, Render), in the order they are tried: decoders before renderers.
#pragma once

#include <cstddef>

#include "platform/dshow/dshow.h"

struct DSHOW_FILTER_ENTRY {
  const CLSID* clsid;
  const char16_t* name;  // the name the filter gets in the graph
};

const DSHOW_FILTER_ENTRY* DshowGraphFilters(size_t* count);
