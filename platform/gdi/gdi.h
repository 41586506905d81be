// GDI: device contexts, DIBs and their presentation, GDI objects, fonts and
// glyph outlines.
//
// Carried on Linux libraries: DIBs are presented on the SDL2 window surface;
// fonts come from FreeType with fontconfig (faces resolve to installed fonts,
// and the Japanese faces the runtime asks for come out in IPAGothic).
#pragma once

// Device contexts and DIB presentation.
#include "platform/gdi/device_context.h"
#include "platform/gdi/dib.h"

// GDI objects, fonts and glyph outlines.
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
