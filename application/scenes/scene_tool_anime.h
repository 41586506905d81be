// CScene_ToolAnime: the developers' viewer of animation definition files
// (scene id 11). Its list page (`state` 1) shows the files that
// "Tool/Anime/FileList.txt" names, one a line relative to the directory (at
// most kToolFileCount; a name that cannot be opened, or whose path does not
// fit kToolPathBytes, is listed as invalid); Enter opens the selected one
// on the view page (`state` 2), which plays it under the number-pad keys.
// F5 reloads, Backspace goes back; keyboard only, debug text only. A file
// that is refused shows why on the view page.
#pragma once

#include <cstdint>

#include "application/framework/anime.h"
#include "application/framework/scene.h"

constexpr int kToolFileCount = 20;
constexpr int kToolPathBytes = 256;
constexpr int kToolFirstSequence = 1;
constexpr int kToolLastSequence = 10;
// The list's two pages.
constexpr int kToolListPage = 1;
constexpr int kToolViewPage = 2;

class CScene_ToolAnime : public CScene {
 public:
  CScene_ToolAnime();

  // Reads the list again from `directory`.
  void Init() override;
  void Update() override;
  void Draw() override;

  char filePaths[kToolFileCount][kToolPathBytes] = {};
  int fileCount = 0;
  int cursor = 0;
  char directory[kToolPathBytes] = {};
  char listPath[kToolPathBytes] = {};
  uint8_t valid[kToolFileCount] = {};
  int cellNumber = 0;
  CAnime anime;
  int sequenceNumber = kToolFirstSequence;

 protected:
  // Sets the directory (cut to fit) without reading it.
  void SetDirectory(const char* path);
  // The object the view page plays: the animation here, the effect in the
  // effect viewer.
  virtual CAnime& Played() { return anime; }
  virtual int ReloadScene() const { return kSceneToolAnime; }

  void UpdateList();
  void UpdateView();
  // Opens the selected file and loads it into the played object.
  void LoadSelected();
  // The list page with the viewer's header (a format of `state` and the
  // file count) and help line.
  void DrawList(const char* header, const char* help);
  // The view page's help lines, and why a refused file was refused.
  void DrawViewHelp();
};
