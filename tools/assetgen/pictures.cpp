/*
 * Builds the whole picture catalogue by letting each group's adder append its specs to one list,
 * in the order called here.
 */
#include "tools/assetgen/pictures.h"

namespace assetgen {

PictureList AllPictures() {
  PictureList list;
  AddBoardPictures(list);
  AddCardPictures(list);
  AddControlPictures(list);
  AddStatusPictures(list);
  AddCharacterPictures(list);
  AddScreenPictures(list);
  AddEffectPictures(list);
  return list;
}

}  // namespace assetgen
