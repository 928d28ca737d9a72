// The built-in picture: an MSX2 SCREEN 5 video-memory image (256x212, four
// bits a pixel, 16 palette entries of 3-bit levels) behind the 7-byte header
// of an MSX BSAVE file, and the two routines that put it on the screen.
#ifndef YEX_PICTURE_PICTURE_H
#define YEX_PICTURE_PICTURE_H

#include <stdint.h>

const uint16_t IntroPictureSize = 30375;
const uint16_t PictureBitmapOffset = 7;       // video address 0000h
const uint16_t PicturePaletteOffset = 30343;  // video address 7680h
const uint16_t PictureRowBytes = 128;
const int16_t PictureColumn = 25;  // screen column of picture column 0

extern const uint8_t IntroPicture[IntroPictureSize];

// What DrawIntroPicture and LoadPicturePalette read: IntroPicture, unless the
// host has put a picture of the user's own, in the same layout, in its place.
extern const uint8_t* PictureData;

// A picture of the user's own in the screen's own terms (from a PNG), drawn
// in place of PictureData when the host sets ScreenPictureData to one:
//   bytes 0..31999      rows 0..199, 320 pixels of four bits each, two to a
//                       byte, the left one in the high bits
//   bytes 32000..32047  colours 0..15, red, green and blue 6-bit levels
//   byte 32048          how many of them to load, 1..16 (the rest keep what
//                       the colour table holds)
const uint16_t ScreenPictureRowBytes = 160;
const uint16_t ScreenPicturePaletteOffset = 32000;
const uint16_t ScreenPictureCountOffset = 32048;
const uint16_t ScreenPictureSize = 32049;
extern const uint8_t* ScreenPictureData;

void DrawIntroPicture();
void LoadPicturePalette();

#endif
