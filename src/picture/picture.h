// The built-in picture: an MSX2 SCREEN 5 video-memory image (256x212, four
// bits a pixel, 16 palette entries of 3-bit levels) behind the 7-byte header
// of an MSX BSAVE file, and the two routines that put it on the screen.
#ifndef YEX_PICTURE_PICTURE_H
#define YEX_PICTURE_PICTURE_H

#include <stdint.h>

const uint16_t IntroPictureSize = 30375;
const uint16_t PictureBitmapOffset = 7;        // video address 0000h
const uint16_t PicturePaletteOffset = 30343;   // video address 7680h
const uint16_t PictureRowBytes = 128;
const int16_t PictureColumn = 25;              // screen column of picture column 0

extern const uint8_t IntroPicture[IntroPictureSize];

// What DrawIntroPicture and LoadPicturePalette read: IntroPicture, unless the
// host has put a picture of the user's own, in the same layout, in its place.
extern const uint8_t* PictureData;

void DrawIntroPicture();
void LoadPicturePalette();

#endif
