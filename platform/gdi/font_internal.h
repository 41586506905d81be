// The font record behind an HFONT and the FreeType and fontconfig plumbing
// shared by the font files of this service.
//
// FreeType objects are not safe to share between threads, and fonts are made
// on loading workers while the main thread draws, so every use of FreeType
// and fontconfig happens under FreeTypeLock(). Faces are opened once per file
// and face index and shared; each font holds its own FreeType size on it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <memory>
#include <mutex>
#include <string>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi_object.h"

namespace gdi {

// Synthetic italic slants by about 12 degrees, as FreeType's own oblique
// (16.16: x moves right by this much per unit of height).
constexpr FT_Fixed kObliqueShear = 0x0366A;

std::mutex& FreeTypeLock();
// The process's FreeType library; null when FreeType cannot start. Lock held.
FT_Library FreeTypeLibrary();

// An opened face file, shared by every font made from it. Lock held for all.
struct SharedFace;
SharedFace* AcquireFace(const std::string& path, int index);
void ReleaseFace(SharedFace* face);
FT_Face FaceOf(SharedFace* face);

// What fontconfig (or a private font file) offers for a request.
struct FontMatch {
  std::string path;
  int index = 0;
  std::string family;   // UTF-8: the requested name when installed, else the face's own
  bool fixedPitch = false;
  bool japanese = false;  // covers Japanese
};

// Resolves a request to an installed face; false when nothing at all can be
// offered. Lock held.
bool MatchFont(const LOGFONTA& request, FontMatch* match);

struct Font : Object {
  Font() : Object(ObjectKind::kFont) {}
  ~Font() override;

  LOGFONTA request{};
  std::string faceName;      // active code page, as GetTextFaceA reports it
  SharedFace* face = nullptr;
  FT_Size size = nullptr;    // this font's size on the shared face
  int ppem = 0;              // em height in pixels
  FT_Pos emboldenX = 0;      // 26.6 pixels of synthetic bold, 0 for none
  bool oblique = false;      // synthetic slant
  UINT codePage = 0;         // of the A calls' characters
  TEXTMETRICA metrics{};
};

// The font metrics GDI reports for a face at a height (lfHeight rules), with
// the em height in whole pixels, the exact em height to scale outlines by
// (26.6) and the width synthetic bold adds (26.6, 0 unless emboldened).
// false when the height is out of range. Lock held.
bool ComputeTextMetrics(FT_Face face, LONG height, bool embolden, TEXTMETRICA* metrics, int* ppem,
                        FT_F26Dot6* charHeight, FT_Pos* emboldenX);

// Makes a font for a request; null when no font file can be read for it.
std::shared_ptr<Font> MakeFont(const LOGFONTA& request);

// The stock fonts (GetStockObject); null for other indices.
std::shared_ptr<Font> StockFont(int index);

}  // namespace gdi
