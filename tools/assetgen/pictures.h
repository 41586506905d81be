// The catalogue of the game's pictures: each file with its size and the
// painter that draws it. Sizes follow from where and how large the game
// draws each picture; divided pictures keep their exact grids.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/assetgen/canvas.h"

namespace assetgen {

struct PictureSpec {
  std::string path;  // relative to the staging tree, "/"-separated
  int width = 0;
  int height = 0;
  bool opaque = false;  // written without alpha
  std::function<void(Canvas&)> paint;
};

using PictureList = std::vector<PictureSpec>;

void AddBoardPictures(PictureList& list);
void AddCardPictures(PictureList& list);
void AddControlPictures(PictureList& list);
void AddStatusPictures(PictureList& list);
void AddCharacterPictures(PictureList& list);
void AddScreenPictures(PictureList& list);
void AddEffectPictures(PictureList& list);

PictureList AllPictures();

}  // namespace assetgen
