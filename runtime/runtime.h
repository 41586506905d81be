// The runtime's public interface: the one header an application includes.
// Each area of the runtime declares its public functions in its own header,
// included here; internal functions stay in the areas' other headers.
//
// Text literals beyond ASCII are written SJIS("...") in the UTF-8 sources
// and reach the runtime as Shift-JIS (runtime/core/text_encoding.h).
#pragma once

#include "runtime/core/core_api.h"
#include "runtime/core/text_encoding.h"
#include "runtime/file/file_api.h"
#include "runtime/image/image_api.h"
#include "runtime/graphics/graphics_api.h"
#include "runtime/network/network_api.h"
#include "runtime/sound/sound_api.h"
#include "runtime/font/font_api.h"
#include "runtime/input/input_api.h"
#include "runtime/movie/movie_api.h"
