// The art area itself (see art_area.h). Written in assembly so that the
// compiler cannot take its bytes as known: `yexintro make` changes them in
// the finished file.
#include "dos/art_area.h"

        .section .artarea, "a"
        .globl ArtArea
ArtArea:
        .ascii  "YEX-ART-AREA"
        .word   ART_AREA_VERSION, ART_HEADER_BYTES, ART_PICTURE_BYTES, ART_INFO_BYTES
        .fill   ART_AREA_BYTES - 20, 1, 0
        .section .note.GNU-stack, "", @progbits
