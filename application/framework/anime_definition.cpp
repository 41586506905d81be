/*
 * Checks and reads a definition file held in memory. The size and NUL checks come first.
 * LineReader then splits the bytes into lines, which ParseAnimeDefinition numbers from 1: the
 * header gives the picture path and, for animations, the grid, and the body gives sequences and
 * entries. ParseLeadingInt reads each integer. Results build in a heap copy that reaches `out`
 * only when every rule holds. AnimeLoadErrorText turns an error into a message.
 */
#include "application/framework/anime_definition.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include "runtime/runtime.h"

namespace {

// Header lines (from 1) that carry values.
constexpr int kCellWidthLine = 4;
constexpr int kCellsAcrossLine = 6;
constexpr int kCellHeightLine = 8;
constexpr int kCellsDownLine = 10;

// Points into the caller's buffer with no terminator. length leaves out the line feed and a
// carriage return just before it.
struct Line {
  const char* text;
  size_t length;
};

// Walks the bytes line by line; a line feed ends a line and a carriage
// return before it is dropped. The last line needs no line feed.
class LineReader {
 public:
  LineReader(const char* data, size_t size) : data_(data), size_(size) {}

  // Returns false once every byte is used, so an empty file yields no lines and a final line feed
  // adds no empty line. For "ab\r\ncd" it yields "ab" (length 2), then "cd".
  bool Next(Line* line) {
    if (at_ >= size_) return false;
    const char* start = data_ + at_;
    const void* feed = std::memchr(start, '\n', size_ - at_);
    size_t length = feed ? static_cast<size_t>(static_cast<const char*>(feed) - start) : size_ - at_;
    at_ += length + (feed ? 1 : 0);
    // Only one carriage return right before the line end is dropped.
    if (length > 0 && start[length - 1] == '\r') --length;
    *line = {start, length};
    return true;
  }

 private:
  const char* data_;
  size_t size_;
  size_t at_ = 0;
};

// Both bounds are inclusive.
bool InRange(int value, int low, int high) { return value >= low && value <= high; }

}  // namespace

// Skips spaces and the characters tab through carriage return, then reads one optional sign and
// the digits after it. It stops at the first non-digit and never reads past length, so no
// terminator is needed. "  -12x" gives -12.
int ParseLeadingInt(const char* text, size_t length) {
  size_t i = 0;
  while (i < length && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // The cap stops the 64-bit value from overflowing on long digit runs. It is INT_MAX + 1 so
    // that "-2147483648" negates exactly to INT_MIN, while "+99999999999" clamps to INT_MAX.
    if (value > static_cast<int64_t>(INT_MAX) + 1) value = static_cast<int64_t>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

AnimeParseResult ParseAnimeDefinition(const char* data, size_t size, AnimeDefinitionKind kind, AnimeDefinition* out) {
  // Runs before any line is read, so the reader never walks a buffer longer than a good file.
  if (size > kAnimeMaxFileBytes) return {AnimeLoadError::kFileTooLarge, 0};
  if (size > 0 && std::memchr(data, '\0', size) != nullptr) return {AnimeLoadError::kNotText, 0};

  auto def = std::make_unique<AnimeDefinition>();
  LineReader reader(data, size);
  Line line = {};
  // Counts lines from 1. A refusal reports this number.
  int number = 0;
  // The sequence starts at 0, so entries before the first "[" line belong to sequence 0.
  int sequence = 0;
  int position = 0;
  while (reader.Next(&line)) {
    ++number;
    // The limit covers header lines too. That is what lets a line of at most 254 characters and
    // its terminator fit in picturePath at 284 and 285.
    if (line.length >= static_cast<size_t>(kAnimeLineMax)) return {AnimeLoadError::kLineTooLong, number};
    if (number <= kAnimeHeaderLines) {
      if (number == kAnimePictureLine) {
        std::memcpy(def->picturePath, line.text, line.length);
        def->picturePath[line.length] = '\0';
      }
      // An effect keeps its picture path but treats every other header line as a label.
      if (kind != AnimeDefinitionKind::kAnime) continue;
      // Every header line is parsed, but only the four grid lines are stored or checked.
      const int value = ParseLeadingInt(line.text, line.length);
      bool good = true;
      switch (number) {
        case kCellWidthLine:
          // The value is stored even when out of range, but a refusal then discards the whole
          // definition.
          def->cellWidth = value;
          good = InRange(value, 1, kAnimeMaxCellSide);
          break;
        case kCellsAcrossLine:
          def->cellsAcross = value;
          good = InRange(value, 1, kAnimeMaxGridCount);
          break;
        case kCellHeightLine:
          def->cellHeight = value;
          good = InRange(value, 1, kAnimeMaxCellSide);
          break;
        case kCellsDownLine:
          def->cellsDown = value;
          // Cells down may be 0, while the other three grid values must be at least 1.
          good = InRange(value, 0, kAnimeMaxGridCount);
          break;
        default:
          break;
      }
      if (!good) return {AnimeLoadError::kBadCellGrid, number};
      continue;
    }
    // A line holding only a carriage return is empty here too.
    if (line.length == 0) return {AnimeLoadError::kEmptyLine, number};
    if (line.text[0] == '[') {
      // The first "[" moves to sequence 1. The eleventh would reach 11, so at most ten "[" lines
      // are accepted.
      if (++sequence >= kAnimeSequenceCount) return {AnimeLoadError::kTooManySequences, number};
      position = 0;
      continue;
    }
    // A 31st entry in one sequence is refused.
    if (position >= kAnimeEntryCount) return {AnimeLoadError::kTooManyEntries, number};
    int fields[kAnimeEntryFields] = {};
    int count = 0;
    size_t start = 0;
    // Splits the line at each colon. "3:5" gives 3 and 5, and a trailing colon adds a field of 0.
    // The count check comes before the store, so "1:2:3:4:5" is refused at its fifth field.
    for (;;) {
      const void* colon = std::memchr(line.text + start, ':', line.length - start);
      const size_t end = colon ? static_cast<size_t>(static_cast<const char*>(colon) - line.text) : line.length;
      if (count == kAnimeEntryFields) return {AnimeLoadError::kTooManyFields, number};
      fields[count++] = ParseLeadingInt(line.text + start, end - start);
      if (!colon) break;
      start = end + 1;
    }
    // Fields the line did not give keep the defaults: duration 0 and spares of kAnimeSpareDefault.
    AnimeEntry& entry = def->entries[sequence][position++];
    entry.cell = fields[0];
    if (count > 1) entry.duration = fields[1];
    if (count > 2) entry.spare[0] = fields[2];
    if (count > 3) entry.spare[1] = fields[3];
  }
  // Exactly 20 lines with no body are accepted, and every sequence is then empty.
  if (number < kAnimeHeaderLines) return {AnimeLoadError::kHeaderTooShort, number};
  *out = *def;
  return {};
}

// Returns string literals, and kNone gives an empty string.
const char* AnimeLoadErrorText(AnimeLoadError error) {
  switch (error) {
    case AnimeLoadError::kNone:
      return "";
    case AnimeLoadError::kCannotRead:
      return SJIS("ファイルを読めません");
    case AnimeLoadError::kFileTooLarge:
      return SJIS("ファイルが大きすぎます");
    case AnimeLoadError::kNotText:
      return SJIS("テキストではありません（NUL文字）");
    case AnimeLoadError::kLineTooLong:
      return SJIS("行が長すぎます");
    case AnimeLoadError::kHeaderTooShort:
      return SJIS("ヘッダが20行に足りません");
    case AnimeLoadError::kBadCellGrid:
      return SJIS("セルの大きさか個数が範囲外です");
    case AnimeLoadError::kEmptyLine:
      return SJIS("本体に空行があります");
    case AnimeLoadError::kTooManySequences:
      return SJIS("ANIMEが11個を超えています");
    case AnimeLoadError::kTooManyEntries:
      return SJIS("ひとつのANIMEのコマが30個を超えています");
    case AnimeLoadError::kTooManyFields:
      return SJIS("コマの数値が4個を超えています");
    case AnimeLoadError::kMissingPicture:
      return SJIS("画像を読み込めません");
  }
  // Reached only for a value that none of the cases names.
  return "";
}
