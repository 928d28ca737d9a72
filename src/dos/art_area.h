// The art area of YEXINTRO.EXE: a fixed, reserved block at the end of the
// file where `yexintro make` puts a picture and an information screen of
// the user's own. As built it holds only its header, and the program shows
// its own picture and screen. One description for both sides: the DOS
// program (C++ and the assembly that reserves the block) and the host code
// that fills it.
//
//   bytes 0..11   "YEX-ART-AREA", the marker the host finds it by
//   bytes 12..13  the layout's version, little-endian
//   bytes 14..15  the header's size
//   bytes 16..17  the picture slot's size
//   bytes 18..19  the information screen slot's size
//   byte 20       the picture: 0 the program's own, 1 the 30,375-byte SC5
//                 layout (PictureData), 2 the screen layout
//                 (ScreenPictureData)
//   byte 21       the information screen: 0 the program's own, 1 the
//                 user's, in the layout of InfoScreenData
//   bytes 22..31  zero
//   then          the picture slot, then the information screen slot
#ifndef YEX_DOS_ART_AREA_H
#define YEX_DOS_ART_AREA_H

#define ART_AREA_VERSION 1
#define ART_HEADER_BYTES 32
// The larger of the two picture layouts (the screen layout's 32,049 bytes)
// and a whole 80x25 screen with its 4-byte header.
#define ART_PICTURE_BYTES 32049
#define ART_INFO_BYTES 4004
#define ART_AREA_BYTES (ART_HEADER_BYTES + ART_PICTURE_BYTES + ART_INFO_BYTES)

#define ART_MARKER_BYTES 12
#define ART_VERSION_OFFSET 12
#define ART_PICTURE_KIND_OFFSET 20
#define ART_INFO_KIND_OFFSET 21
#define ART_PICTURE_OFFSET ART_HEADER_BYTES
#define ART_INFO_OFFSET (ART_HEADER_BYTES + ART_PICTURE_BYTES)

#define ART_PICTURE_OWN 0
#define ART_PICTURE_SC5 1
#define ART_PICTURE_SCREEN 2
#define ART_INFO_OWN 0
#define ART_INFO_USER 1

#ifndef __ASSEMBLER__
#include <stdint.h>

// The marker, without a terminating zero in the file.
static const char ArtAreaMarker[ART_MARKER_BYTES + 1] = "YEX-ART-AREA";

#endif

#endif
