// Definition files of animations and effects from outside: whatever the
// bytes, reading them as either kind stays inside the input, and what a good
// file gives lies within the tables' limits.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "application/framework/anime_definition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  for (AnimeDefinitionKind kind : {AnimeDefinitionKind::kAnime, AnimeDefinitionKind::kEffect}) {
    static AnimeDefinition def;
    const AnimeParseResult result = ParseAnimeDefinition(text, size, kind, &def);
    if (result.line < 0 || result.line > kAnimeMaxLines + 1) std::abort();
    if (result.error != AnimeLoadError::kNone) continue;
    if (std::memchr(def.picturePath, '\0', sizeof def.picturePath) == nullptr) std::abort();
    if (kind == AnimeDefinitionKind::kAnime &&
        (def.cellWidth < 1 || def.cellWidth > kAnimeMaxCellSide || def.cellsAcross < 1 ||
         def.cellsAcross > kAnimeMaxGridCount || def.cellHeight < 1 || def.cellHeight > kAnimeMaxCellSide)) {
      std::abort();
    }
  }
  ParseLeadingInt(text, size);
  return 0;
}
