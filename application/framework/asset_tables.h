// The tables every scene indexes by fixed numbers: the pictures
// (ImageTable), the divided pictures, the sound effects (SoundTable) and the
// bitmap-font files (GameFonts), filled once by the loading scene from the
// game's archives. An entry that did not load holds -1 (a font file 0), and
// drawing or playing it does nothing.
#pragma once

constexpr int kImageTableSize = 351;
constexpr int kSoundTableSize = 27;
constexpr int kGameFontCount = 4;
constexpr int kPortTileCount = 36;
constexpr int kThiefKinds = 3;  // protagonist kinds 1..3
constexpr int kThiefFrameCount = 4;
constexpr int kBombFrameCount = 16;
constexpr int kWindowFramePartCount = 9;

// GameFonts entries and their glyph pages in ImageTable.
constexpr int kFontNormal = 0;
constexpr int kFontNormalEdged = 1;
constexpr int kFontTitle = 2;
constexpr int kFontTitleEdged = 3;
constexpr int kFontPageFirst = 347;

extern int ImageTable[kImageTableSize];
extern int SoundTable[kSoundTableSize];
extern int GameFonts[kGameFontCount];
extern int PortTiles[kPortTileCount];
extern int ThiefFrames[kThiefKinds + 1][kThiefFrameCount];  // [kind 1..3]
extern int BombFrames[kBombFrameCount];
extern int WindowFrameParts[kWindowFramePartCount];

// Entries by index: -1 for an index outside the table.
int ImageAt(int index);
int SoundAt(int index);

// The font pair of a GameFonts entry (page and file).
struct FontPair;
FontPair GameFontPair(int font);

// Every table back to "not loaded".
void ResetAssetTables();

// The file behind an ImageTable or SoundTable entry; null for an entry that
// is never loaded.
const char* ImageFileName(int index);
const char* SoundFileName(int index);
const char* GameFontFileName(int font);

// The divided pictures: file, pieces, grid and piece size.
struct DividedPicture {
  const char* file;
  int count;
  int across;
  int down;
  int width;
  int height;
  int* handles;
};
// PortTiles, the three ThiefFrames, BombFrames, WindowFrameParts.
constexpr int kDividedPictureCount = 6;
const DividedPicture& DividedPictureAt(int index);

// Loads every table in the game's order: pictures, fonts (and LabelFont),
// divided pictures, sounds. Missing files stay unloaded, silently.
void LoadAssetTables();
