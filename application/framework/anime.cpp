/*
 * Plays timed cell sequences read from a definition file. LoadDefinition reads the file's bytes,
 * has ParseAnimeDefinition check them, then copies the grid and the entries and loads the sheet.
 * Update moves tick and position through the entries, and CurrentEntry guards every read of the
 * table. Draw shows the current cell through DrawFrame and then the diagnostics. Restart chooses
 * the sequence, and playMode decides whether Update moves at all.
 */
#include "application/framework/anime.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "application/framework/game_draw.h"
#include "runtime/runtime.h"

namespace {

// Where the diagnostics stand, below the picture.
constexpr int kDiagnosticsX = 512;
constexpr int kGridLineY = 560;
constexpr int kTimingLineY = 580;

// What an index outside the table reads: an ended sequence.
const AnimeEntry kNoEntry;

}  // namespace

// Reset sets every field, so a new object starts stopped, with no sheet and with every sequence
// ended.
CAnime::CAnime() { Reset(); }

// Every entry goes back to cell -1, so each sequence ends at once until a file is loaded.
void CAnime::Reset() {
  playMode = kAnimeStopped;
  sequence = position = 0;
  x = y = 0;
  spare = 0;
  cellWidth = cellsAcross = cellHeight = cellsDown = 0;
  tick = 0;
  sheet = -1;
  for (auto& row : entries) {
    for (AnimeEntry& entry : row) entry = AnimeEntry{};
  }
  loadError = AnimeLoadError::kNone;
  loadErrorLine = 0;
}

// Update can push position to kAnimeEntryCount before wrapping, so this guard is what keeps reads
// inside the table.
const AnimeEntry& CAnime::CurrentEntry() const {
  if (sequence < 0 || sequence >= kAnimeSequenceCount || position < 0 || position >= kAnimeEntryCount) {
    return kNoEntry;
  }
  return entries[sequence][position];
}

// Stopped and paused leave tick as it is. With duration 2, ticks 1 and 2 return early and tick 3
// advances, so the entry is shown for three frames, counting the frame it arrived on with tick 0.
void CAnime::Update() {
  if (playMode == kAnimePlayOnce || playMode == kAnimeRepeat) tick += 1;
  if (tick <= CurrentEntry().duration) return;
  position += 1;
  tick = 0;
  // A sequence ends at a negative cell or after its last entry.
  if (CurrentEntry().cell >= 0 && position < kAnimeEntryCount) return;
  position = 0;
  // A sequence played once stops on its first entry.
  if (playMode == kAnimePlayOnce) playMode = kAnimeStopped;
}

void CAnime::Restart(int sequenceNumber) {
  // Out-of-range numbers clamp to the nearest sequence: -3 plays 0 and 15 plays 10. playMode is
  // left unchanged.
  sequence = sequenceNumber < 0 ? 0 : (sequenceNumber >= kAnimeSequenceCount ? kAnimeSequenceCount - 1 : sequenceNumber);
  // tick starts at 0, so the first entry gets its full duration + 1 frames.
  position = tick = 0;
}

void CAnime::DrawTiming() const {
  DrawFormatString(kDiagnosticsX, kTimingLineY, GetColor(255, 255, 255), "S[%d] P[%d] C[%d]", sequence, position,
                   tick);
}

void CAnime::Draw() {
  // A negative cell draws no picture, but the diagnostics still appear.
  const int cell = CurrentEntry().cell;
  if (cell >= 0) DrawFrame(cell, x, y);
  DrawFormatString(kDiagnosticsX, kGridLineY, GetColor(255, 255, 255), SJIS("横[%d]px×[%d]個 縦[%d]px×[%d]個"),
                   cellWidth, cellsAcross, cellHeight, cellsDown);
  DrawTiming();
}

void CAnime::DrawFrame(int cell, int x, int y) {
  // cellsAcross below 1 would divide by zero in the grid arithmetic.
  if (sheet < 0 || cell < 0 || cellsAcross < 1) return;
  // The products are 64-bit so they cannot overflow int. Cell 13 with 6 across at 128 pixels gives
  // column 1 (x 128) and row 2 (y 2 × cellHeight). cellsDown is not checked.
  const int64_t sourceX = static_cast<int64_t>(cellWidth) * (cell % cellsAcross);
  const int64_t sourceY = static_cast<int64_t>(cellHeight) * (cell / cellsAcross);
  if (sourceX > INT_MAX || sourceY > INT_MAX) return;
  DrawImageRect(sheet, x, y, static_cast<int>(sourceX), static_cast<int>(sourceY), cellWidth, cellHeight, 1.0f);
}

int CAnime::LoadDefinition(std::FILE* file) {
  if (file == nullptr) return -1;
  // One byte beyond the longest good file tells a file that is too long.
  std::string bytes(kAnimeMaxFileBytes + 1, '\0');
  const size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
  const bool failed = std::ferror(file) != 0;
  // Once the pointer is checked, the file is closed on every path, whether the read failed or not.
  std::fclose(file);
  if (failed) {
    loadError = AnimeLoadError::kCannotRead;
    loadErrorLine = 0;
    return -1;
  }
  // The parse goes into a separate definition, and fields are copied only after it succeeds, so a
  // refused file leaves the grid and entries untouched.
  auto definition = std::make_unique<AnimeDefinition>();
  // Kind() is virtual, so an effect skips the grid lines.
  const AnimeParseResult result = ParseAnimeDefinition(bytes.data(), size, Kind(), definition.get());
  loadError = result.error;
  loadErrorLine = result.line;
  if (result.error != AnimeLoadError::kNone) return -1;

  cellWidth = definition->cellWidth;
  cellsAcross = definition->cellsAcross;
  cellHeight = definition->cellHeight;
  cellsDown = definition->cellsDown;
  for (int s = 0; s < kAnimeSequenceCount; ++s) {
    for (int p = 0; p < kAnimeEntryCount; ++p) entries[s][p] = definition->entries[s][p];
  }
  // The entries are already copied at this point, so a missing picture leaves them loaded with no
  // sheet.
  sheet = LoadGraphCached(definition->picturePath);
  if (sheet < 0) {
    // Any negative handle is stored as -1, the value the draw methods test for.
    sheet = -1;
    loadError = AnimeLoadError::kMissingPicture;
    loadErrorLine = kAnimePictureLine;
    return -1;
  }
  return 0;
}

// Unlike CAnime::Draw, the effect draws only the timing line and no grid line.
void CEffect::Draw() {
  if (sheet >= 0 && CurrentEntry().cell >= 0) DrawImageEx(sheet, x, y, 1.0f, 1.0, 0.0);
  DrawTiming();
}
