// The pictures of ImageTable by index, each index named once here
// (asset_tables.cpp names the file behind each). A name marked "+ x" is
// the base of a run: the picture of x is at the base plus x.
#pragma once

// The board's panels, chips and pieces.
constexpr int kPicturePanelDesert = 7;         // the start panel of the plain protagonist
constexpr int kPicturePanelWhite = 8;
constexpr int kPicturePanelElement = 9;        // + element
constexpr int kPicturePanelProtagonist = 13;   // + protagonist kind 1..3
constexpr int kPictureChip = 98;               // + number chip 2..12
constexpr int kPictureProtagonistShadow = 167; // + protagonist kind - 1
constexpr int kPicturePort = 191;              // + port kind
constexpr int kPictureEnergyPop = 198;         // + element: the gem that flies to a player
constexpr int kPictureGem = 203;               // + port kind
constexpr int kPictureBypass = 209;            // + seat
constexpr int kPictureSeatHouse = 213;         // + seat
constexpr int kPicturePowerSpot = 217;         // + character 1..6
constexpr int kPictureHighPowerSpot = 224;     // + character 1..6
constexpr int kPictureBuyPowerSpot = 231;      // + character 1..6
constexpr int kPictureBuyHighPowerSpot = 238;  // + character 1..6
constexpr int kPictureFreeCorner = 252;
constexpr int kPictureFreeEdge = 253;
constexpr int kPictureCornerSign = 346;

// Plain colours and backgrounds.
constexpr int kPictureWhite = 17;
constexpr int kPictureBlack = 18;
constexpr int kPictureModeSelectBackground = 19;
constexpr int kPictureCharacterCursor = 20;
constexpr int kPictureCharacterColumn = 21;    // + seat
constexpr int kPictureSettingBackground = 25;
constexpr int kPictureBuyBackground = 26;
constexpr int kPictureExchangeBackground = 27;
constexpr int kPictureTradeBackground = 28;
constexpr int kPictureMatchingBackground = 29;
constexpr int kPictureVictoryBackground = 30;
constexpr int kPictureScoreBackground = 31;
constexpr int kPictureDiceRecordBackground = 32;
constexpr int kPictureResultFront = 33;
constexpr int kPictureScoreBlink = 34;
constexpr int kPictureDiceRecordBlink = 35;
constexpr int kPictureGameFront = 112;
constexpr int kPictureGameBackground = 113;    // + background choice

// Cards, characters and effects.
constexpr int kPictureSpecialCardBadge = 122;
constexpr int kPictureCard = 125;              // + card kind
constexpr int kPictureBigCard = 144;           // + card kind
constexpr int kPicturePortrait = 170;          // + character 1..6
constexpr int kPictureCharacterIcon = 178;     // + character - 1
constexpr int kPictureSkill = 184;             // + character 1..6
constexpr int kPictureFortuneTitle = 262;      // + fortune
constexpr int kPictureFortunePaper = 266;
constexpr int kPictureFortuneEffect = 267;     // + fortune
constexpr int kPictureTitleLogo = 272;
constexpr int kPictureLogos = 337;             // + 0 or 1: the two logos of the title
constexpr int kPictureMagicCircle = 340;

// Energies and status panels.
constexpr int kPictureEnergy = 245;            // + element
constexpr int kPictureCurseEnergy = 250;
constexpr int kPictureTurnSign = 273;
constexpr int kPictureStatusFrame = 274;       // + screen position
constexpr int kPictureStatusColour = 278;      // + seat
constexpr int kPicturePointBadge = 282;        // + seat
constexpr int kPictureStatusEnergy = 292;      // + element
constexpr int kPictureStatusCurse = 297;
constexpr int kPictureSpecialCardOn = 298;
constexpr int kPictureRoadOn = 300;            // also the music button when on
constexpr int kPictureRoadOff = 301;           // also the music button when off
constexpr int kPictureGaugeFrame = 302;
constexpr int kPictureGaugeMeter = 303;
constexpr int kPictureGaugeMeterFull = 304;

// Buttons: "Over" is the look while the mouse is over the button.
constexpr int kPictureArrowLeft = 254;
constexpr int kPictureArrowLeftOff = 255;      // also the left arrow's look under the mouse
constexpr int kPictureArrowRight = 256;
constexpr int kPictureArrowRightOff = 257;     // also the right arrow's look under the mouse
constexpr int kPictureButtonOver = 305;
constexpr int kPictureButton = 306;
constexpr int kPictureRedButtonOver = 307;
constexpr int kPictureRedButton = 308;
constexpr int kPictureReleaseButtonOver = 313;
constexpr int kPictureReleaseButton = 314;
constexpr int kPictureCardButton = 315;
constexpr int kPictureCardButtonOver = 316;
constexpr int kPictureStartButton = 317;
constexpr int kPictureStartButtonOver = 318;
constexpr int kPictureNextButton = 319;
constexpr int kPictureNextButtonOver = 320;
constexpr int kPictureBackButton = 323;
constexpr int kPictureBackButtonOver = 324;
constexpr int kPictureDie = 324;               // + face 1..6
constexpr int kPictureDieLit = 330;            // + face 1..6: while the roll is controlled
constexpr int kPictureNotUsable = 339;

// Sheets, bands and frames.
constexpr int kPictureElementSheet = 341;
constexpr int kPictureMenuBand = 342;
constexpr int kPictureWindowBand = 343;
constexpr int kPictureModeSelectBand = 344;
constexpr int kPictureCardPreviewFrame = 345;
