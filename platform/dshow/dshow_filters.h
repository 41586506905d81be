// The layer's own filters that a graph may insert while it builds itself
// (Connect, Render), in the order they are tried: decoders before renderers.
#pragma once

#include <cstddef>
#include <string>

#include "platform/dshow/dshow.h"

struct DSHOW_FILTER_ENTRY {
  const CLSID* clsid;
  const char16_t* name;  // the name the filter gets in the graph
};

const DSHOW_FILTER_ENTRY* DshowGraphFilters(size_t* count);

// A movie file source over the file at the Linux path: an output pin for its
// first video stream and one for its first audio stream that can be decoded.
// VFW_E_INVALID_FILE_FORMAT when it holds neither, or is no movie of the
// formats taken.
HRESULT CreateMediaFileSource(const std::string& linuxPath, IBaseFilter** filter);
