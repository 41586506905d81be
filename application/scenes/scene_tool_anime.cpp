/*
 * Implements the developers' animation viewer. The constructor sets the directory, and Init reads
 * the list file into paths and validity flags. The list page moves a cursor over those entries and
 * opens a valid one on the view page, which plays it through Played() under keys for cell,
 * sequence and play mode. Played and ReloadScene are virtual, so the effect viewer reuses the same
 * paging, loading and list drawing with its own object and scene id. A scene is left, or
 * restarted, by setting nextScene and finished.
 */
#include "application/scenes/scene_tool_anime.h"

#include <cstdio>
#include <cstring>

#include "application/framework/input_edges.h"
#include "runtime/runtime.h"

namespace {

constexpr const char* kAnimeDirectory = "Tool/Anime/";
constexpr const char* kListFileName = "FileList.txt";

// The list page.
constexpr int kListX = 20;
constexpr int kListY = 32;
constexpr int kListLineHeight = 16;
constexpr int kNoFilesY = 48;
constexpr int kHeaderX = 5;
constexpr int kHeaderY = 5;
// The view page: help lines, the cell preview and its number, the error of
// a refused file.
constexpr int kHelpX = 512;
constexpr int kHelpY = 5;
constexpr int kHelpY2 = 25;
constexpr int kCellNumberY = 60;
constexpr int kCellPreviewY = 80;
constexpr int kErrorX = 5;
constexpr int kErrorPathY = 520;
constexpr int kErrorY = 540;

// Where the scene id that leaves a viewer leads: the debug menu.
constexpr int kLeaveToMenu = 1;

enum class ListLine { kEnd, kLine, kTooLong };

// One line of the list file without its line break, into a buffer of `size`
// bytes. A line that does not fit is read to its end and reported.
ListLine ReadListLine(std::FILE* file, char* line, size_t size) {
  size_t length = 0;
  bool tooLong = false;
  // The first read tells end of file apart from an empty line. After a final line break the next
  // call returns kEnd, not an extra empty line.
  int c = std::fgetc(file);
  if (c == EOF) return ListLine::kEnd;
  for (; c != EOF && c != '\n'; c = std::fgetc(file)) {
    // length + 1 < size keeps one byte for the terminator. With size 256 at most 255 characters
    // are stored; the rest of the line is read and dropped.
    if (length + 1 < size) {
      line[length++] = static_cast<char>(c);
    } else {
      tooLong = true;
    }
  }
  // Drops a trailing carriage return, so a list file with CRLF line ends gives the same names.
  if (length > 0 && line[length - 1] == '\r') --length;
  line[length] = '\0';
  return tooLong ? ListLine::kTooLong : ListLine::kLine;
}

// Joins two texts into a buffer of kToolPathBytes; false (with as much as
// fits) when they do not fit.
bool JoinPath(char* dest, const char* head, const char* tail) {
  // snprintf returns the length the whole text would have. A negative result is an output error,
  // and kToolPathBytes or more means the path was cut.
  const int written = std::snprintf(dest, kToolPathBytes, "%s%s", head, tail);
  return written >= 0 && written < kToolPathBytes;
}

// A file that opens and reads (a directory opens, but does not read).
bool CanReadFile(const char* path) {
  std::FILE* file = std::fopen(path, "r");
  if (file == nullptr) return false;
  // Reading one byte is what tells a directory from a file. An empty file reaches EOF without an
  // error and still counts as readable.
  std::fgetc(file);
  const bool readable = std::ferror(file) == 0;
  std::fclose(file);
  return readable;
}

// Clamps the sequence to kToolFirstSequence..kToolLastSequence: 11 becomes 10 and 0 becomes 1, so
// the arrow keys stop at the ends.
int HeldSequence(int number) {
  if (number < kToolFirstSequence) return kToolFirstSequence;
  if (number > kToolLastSequence) return kToolLastSequence;
  return number;
}

}  // namespace

CScene_ToolAnime::CScene_ToolAnime() {
  sceneId = kSceneToolAnime;
  // Scene id 1, which the scene table sends to the debug menu.
  nextScene = kLeaveToMenu;
  nextParam = 0;
  state = kToolListPage;
  SetDirectory(kAnimeDirectory);
  Init();
}

void CScene_ToolAnime::SetDirectory(const char* path) { JoinPath(directory, path, ""); }

void CScene_ToolAnime::Init() {
  anime.Reset();
  sequenceNumber = kToolFirstSequence;
  cellNumber = 0;
  int count = 0;
  // If the list path does not fit, nothing is opened and the list stays empty.
  std::FILE* list = JoinPath(listPath, directory, kListFileName) ? std::fopen(listPath, "r") : nullptr;
  if (list != nullptr) {
    char name[kToolPathBytes];
    // Only the first kToolFileCount lines are read; later lines are ignored.
    while (count < kToolFileCount) {
      const ListLine read = ReadListLine(list, name, sizeof name);
      if (read == ListLine::kEnd) break;
      // A line that was too long or a path that was cut is invalid, and so is an empty line. Each
      // such entry still takes its place, so list numbers follow the file's lines.
      const bool fits = JoinPath(filePaths[count], directory, name) && read == ListLine::kLine;
      valid[count] = fits && name[0] != '\0' && CanReadFile(filePaths[count]) ? 1 : 0;
      ++count;
    }
    std::fclose(list);
  }
  // With no list file fileCount stays 0, and the list page then answers only to Backspace and F5.
  fileCount = count;
  cursor = 0;
}

void CScene_ToolAnime::LoadSelected() {
  CAnime& played = Played();
  std::FILE* file = std::fopen(filePaths[cursor], "r");
  if (file != nullptr) {
    played.LoadDefinition(file);
  } else {
    // A file that will not open leaves the error for DrawViewHelp to show on the view page.
    played.loadError = AnimeLoadError::kCannotRead;
  }
}

void CScene_ToolAnime::Update() {
  if (state == kToolListPage) {
    UpdateList();
  } else if (state == kToolViewPage) {
    UpdateView();
  }
}

void CScene_ToolAnime::UpdateList() {
  // Leaving and reloading work with an empty list too, in both viewers:
  // there is always a way out.
  if (IsKeyPressed(kKeyBack)) {
    nextScene = kLeaveToMenu;
    nextParam = 0;
    finished = 1;
    return;
  }
  if (fileCount > 0) {
    if (IsKeyPressed(kKeyDown)) {
      // The cursor wraps: with three files, Down from 2 goes to 0 and Up from 0 goes to 2.
      cursor = cursor + 1 >= fileCount ? 0 : cursor + 1;
    } else if (IsKeyPressed(kKeyUp)) {
      cursor = cursor - 1 < 0 ? fileCount - 1 : cursor - 1;
    }
    // Enter does nothing on an invalid entry.
    if (IsKeyPressed(kKeyReturn) && valid[cursor]) {
      state = kToolViewPage;
      // Reset comes before loading, so data and errors from the previously opened file do not
      // carry over.
      Played().Reset();
      LoadSelected();
      Played().Restart(sequenceNumber);
    }
  }
  if (IsKeyPressed(kKeyF5)) {
    // Ending the scene with its own id makes a new instance, which reads the list file again.
    nextScene = ReloadScene();
    nextParam = 0;
    finished = 1;
  }
}

void CScene_ToolAnime::UpdateView() {
  CAnime& played = Played();
  played.Update();
  // Right has no upper bound here; Left stops at 0.
  if (IsKeyPressed(kKeyRight)) cellNumber += 1;
  if (IsKeyPressed(kKeyLeft) && cellNumber > 0) cellNumber -= 1;
  if (IsKeyPressed(kKeyDown)) {
    sequenceNumber = HeldSequence(sequenceNumber + 1);
    played.Restart(sequenceNumber);
  }
  if (IsKeyPressed(kKeyUp)) {
    sequenceNumber = HeldSequence(sequenceNumber - 1);
    played.Restart(sequenceNumber);
  }
  if (IsKeyPressed(kKeyNumPad[1])) {
    played.playMode = kAnimeRepeat;
    played.Restart(sequenceNumber);
  }
  if (IsKeyPressed(kKeyNumPad[2])) {
    played.playMode = kAnimePlayOnce;
    played.Restart(sequenceNumber);
  }
  // Key 3 toggles between paused and repeating; from play-once or stopped it pauses.
  if (IsKeyPressed(kKeyNumPad[3])) played.playMode = played.playMode == kAnimePaused ? kAnimeRepeat : kAnimePaused;
  if (IsKeyPressed(kKeyNumPad[4])) {
    played.playMode = kAnimeStopped;
    // Key 4 stops the playback and rewinds position and tick to 0 without restarting the sequence.
    played.position = played.tick = 0;
  }
  if (IsKeyPressed(kKeyF5)) {
    played.Reset();
    LoadSelected();
    sequenceNumber = kToolFirstSequence;
    played.Restart(sequenceNumber);
  }
  if (IsKeyPressed(kKeyBack)) {
    // Backspace here restarts this scene, which begins on the list page; on the list page
    // Backspace leaves for the menu instead.
    nextScene = ReloadScene();
    nextParam = 0;
    finished = 1;
  }
}

void CScene_ToolAnime::DrawList(const char* header, const char* help) {
  const uint32_t white = GetColor(255, 255, 255);
  if (fileCount == 0) {
    // In white: the screen behind it is black.
    DrawFormatString(kListX, kNoFilesY, white, "%s", SJIS("有効なファイルがありません"));
  }
  for (int i = 0; i < fileCount; ++i) {
    uint32_t colour = 0;
    if (i == cursor) {
      // The cursor line is yellow when valid and red when not; other lines are grey or dark red.
      colour = valid[i] ? GetColor(255, 255, 0) : GetColor(255, 0, 0);
    } else {
      colour = valid[i] ? GetColor(128, 128, 128) : GetColor(128, 0, 0);
    }
    DrawFormatString(kListX, kListY + kListLineHeight * i, colour, "[%d] %s", i, filePaths[i]);
  }
  // The header is itself the format string and is given state and fileCount.
  DrawFormatString(kHeaderX, kHeaderY, white, header, state, fileCount);
  DrawFormatString(kHelpX, kHeaderY, white, "%s", help);
}

void CScene_ToolAnime::DrawViewHelp() {
  const uint32_t white = GetColor(255, 255, 255);
  DrawFormatString(kHelpX, kHelpY, white, "%s", SJIS("[F5]再読込 [↑][↓]ANIME切替 [BS]一覧にもどる"));
  DrawFormatString(kHelpX, kHelpY2, white, "%s", "[1]LOOP [2]PLAY [3]PAUSE [4]RESET");
  const CAnime& played = Played();
  // A successful load shows only the help lines.
  if (played.loadError == AnimeLoadError::kNone) return;
  const uint32_t red = GetColor(255, 0, 0);
  DrawFormatString(kErrorX, kErrorPathY, red, "%s", filePaths[cursor]);
  // A positive line number prefixes the error with the line it came from; otherwise only the error
  // text is shown.
  if (played.loadErrorLine > 0) {
    DrawFormatString(kErrorX, kErrorY, red, SJIS("%d行目: %s"), played.loadErrorLine,
                     AnimeLoadErrorText(played.loadError));
  } else {
    DrawFormatString(kErrorX, kErrorY, red, "%s", AnimeLoadErrorText(played.loadError));
  }
}

void CScene_ToolAnime::Draw() {
  if (state == kToolListPage) {
    DrawList(SJIS("CScene_ToolAnime : m_state[%d] ファイル数[%d]"),
             SJIS("[Enter]開く [F5]更新 [F12]背景色変更 [BS]終了"));
    return;
  }
  anime.Draw();
  anime.DrawFrame(cellNumber, kHelpX, kCellPreviewY);
  DrawViewHelp();
  DrawFormatString(kHelpX, kCellNumberY, GetColor(255, 255, 255), SJIS("[←] CELL_ID:%d [→]"), cellNumber);
}
