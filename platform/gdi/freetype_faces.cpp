// The process's FreeType library and the faces opened on it.
#include <map>
#include <utility>

#include "platform/gdi/font_internal.h"

namespace gdi {

struct SharedFace {
  FT_Face face = nullptr;
  int references = 0;
  std::pair<std::string, int> key;
};

namespace {

std::map<std::pair<std::string, int>, SharedFace*>& OpenFaces() {
  static auto* faces = new std::map<std::pair<std::string, int>, SharedFace*>();
  return *faces;
}

}  // namespace

std::mutex& FreeTypeLock() {
  static std::mutex lock;
  return lock;
}

FT_Library FreeTypeLibrary() {
  // Made once and kept for the life of the process: fonts may outlive any
  // owner that would end it, down to static destruction.
  static FT_Library library = [] {
    FT_Library made = nullptr;
    return FT_Init_FreeType(&made) == 0 ? made : nullptr;
  }();
  return library;
}

SharedFace* AcquireFace(const std::string& path, int index) {
  FT_Library library = FreeTypeLibrary();
  if (library == nullptr) return nullptr;
  auto key = std::make_pair(path, index);
  auto it = OpenFaces().find(key);
  if (it != OpenFaces().end()) {
    it->second->references++;
    return it->second;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), index, &face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(face)) {
    FT_Done_Face(face);
    return nullptr;
  }
  auto* shared = new SharedFace{face, 1, key};
  OpenFaces()[key] = shared;
  return shared;
}

void ReleaseFace(SharedFace* face) {
  if (face == nullptr || --face->references > 0) return;
  OpenFaces().erase(face->key);
  FT_Done_Face(face->face);
  delete face;
}

FT_Face FaceOf(SharedFace* face) { return face->face; }

}  // namespace gdi
