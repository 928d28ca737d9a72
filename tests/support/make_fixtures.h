// A picture and an information screen of a user's own, made by the tests
// for `yexintro make`: colours no built-in art has, in every kind of cell.
#ifndef YEX_TESTS_SUPPORT_MAKE_FIXTURES_H
#define YEX_TESTS_SUPPORT_MAKE_FIXTURES_H

#include <cstdint>
#include <string>
#include <vector>

#include "sc5/png_picture.h"
#include "sc5/sc5_png.h"

namespace maketest {

// A 320x200 indexed PNG: 16 colours at exact VGA levels, bands of each
// with a diagonal through them, so that every row and column differs.
inline std::vector<uint8_t> TestPicturePng() {
  yex::IndexedImage im;
  im.width = 320;
  im.height = 200;
  for (int k = 0; k < 16; ++k) {
    im.palette.push_back({yex::ComponentFromLevel6((k * 4 + 3) & 63), yex::ComponentFromLevel6((63 - k * 3) & 63),
                          yex::ComponentFromLevel6((k * 11 + 5) & 63)});
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) im.pixels.push_back(uint8_t(x == y ? 1 : (x / 20 + y / 50) & 15));
  }
  return yex::EncodeIndexedPng(im, 4);
}

// An ANSI screen: a full row, bright and blinking attributes, code page
// 437's boxes, and a SAUCE record with the iCE flag.
inline std::string TestScreenAnsi() {
  std::string f = "\x1b[0m\x1b[2J\x1b[1;37;45m MY BOARD \x1b[0;33m since 1994\r\n";
  f += "\x1b[5;42m" + std::string(80, '\xb1');
  f += "\x1b[0;36m\xc9\xcd\xcd\xbb\r\n\xc8\xcd\xcd\xbc \x1b[1;31mcall now\x1b[0m\r\n";
  f += "\x1b[10;20H\x1b[1;34;47mnode 2\x1b[0m";
  std::string sauce(128, '\0');
  sauce.replace(0, 7, "SAUCE00");
  sauce.replace(7, 8, "My board");
  sauce[94] = 1;
  sauce[95] = 1;
  sauce[105] = 1;
  return f + "\x1a" + sauce;
}

}  // namespace maketest

#endif
