/*
 * Draws the picture into display memory and loads its colours, from one of two layouts. A non-null
 * ScreenPictureData takes over both public routines, so pixels and palette come from the same
 * source. Either way a byte holds two pixels, the left one in the high four bits.
 */
#include "picture/picture.h"

#include "vga/buffers.h"
#include "vga/palette.h"

const uint8_t* PictureData = IntroPicture;
const uint8_t* ScreenPictureData = nullptr;

static void DrawScreenPicture() {
  uint16_t offset = 0;
  for (int16_t r = 0; r < 200; ++r) {
    for (int16_t j = 0; j < ScreenPictureRowBytes; ++j) {
      uint8_t b = ScreenPictureData[offset++];
      PutPixel((int16_t)(2 * j), r, (uint8_t)(b >> 4), DisplayMemory);
      PutPixel((int16_t)(2 * j + 1), r, (uint8_t)(b & 0x0F), DisplayMemory);
    }
  }
}

static void LoadScreenPicturePalette() {
  uint8_t count = ScreenPictureData[ScreenPictureCountOffset];
  // The limit of 16 keeps a larger count byte from reading past the 48 palette bytes.
  for (uint8_t k = 0; k < count && k < 16; ++k) {
    const uint8_t* c = &ScreenPictureData[ScreenPicturePaletteOffset + 3 * k];
    SetColor(k, c[0], c[1], c[2]);
  }
}

// Rows 0..199 only: the screen has 200 rows, the picture 212.
void DrawIntroPicture() {
  if (ScreenPictureData != nullptr) {
    DrawScreenPicture();
    return;
  }
  // Starts past the header and runs on through the rows without gaps; 256 pixels from column 25
  // end at column 280.
  uint16_t offset = PictureBitmapOffset;
  for (int16_t r = 0; r < 200; ++r) {
    for (int16_t j = 0; j < PictureRowBytes; ++j) {
      uint8_t b = PictureData[offset++];
      PutPixel((int16_t)(PictureColumn + 2 * j), r, (uint8_t)(b >> 4), DisplayMemory);
      PutPixel((int16_t)(PictureColumn + 1 + 2 * j), r, (uint8_t)(b & 0x0F), DisplayMemory);
    }
  }
}

// Entries 0..14 only; entry 15 keeps what the table holds (white). A 3-bit
// level L becomes 8L, so the picture's own colours reach 56, never 63.
void LoadPicturePalette() {
  if (ScreenPictureData != nullptr) {
    LoadScreenPicturePalette();
    return;
  }
  for (uint16_t k = 0; k < 15; ++k) {
    // Red and blue share the first byte and green has the second: 0x73, 0x05 gives red 56, green
    // 40, blue 24.
    uint8_t p = PictureData[PicturePaletteOffset + 2 * k];
    uint8_t q = PictureData[PicturePaletteOffset + 2 * k + 1];
    uint8_t red = (uint8_t)((p >> 4) * 8);
    uint8_t green = (uint8_t)(q * 8);
    uint8_t blue = (uint8_t)((p & 0x0F) * 8);
    SetColor((uint8_t)k, red, green, blue);
  }
}
