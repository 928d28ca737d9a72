#include "intro/infoscreen.h"

#include "runtime/runtime.h"

// Leading and trailing spaces are part of the texts. The two addresses are
// under the reserved .example domain.
const InfoRow InfoRows[InfoRowCount] = {
    {10, "                              YEX BBS #1 Intro"},
    {-1, ""},
    {-1, "                                Code by: KOJ"},
    {-1, "                              Graphix by: Wotz"},
    {-1, ""},
    {13, "              Call our Board: YEX #1, (+99) - (0)55 - 5550123"},
    {14, "                            Online: 24 Hrs a day"},
    {-1, "                           Speed : 300 - 28k8 Bps"},
    {-1, "                                1.6 Gigabyte"},
    {4, "                                   Internet:"},
    {-1, "                    http://www.yex-bbs.example/"},
    {-1, "                          Email: sysop@yex-bbs.example"},
    {-1, ""},
    {6, "                            Sysop: Tovan Ekkerlis"},
    {-1, "                        Cosysop: Morwen ter Galdstrom"},
    {-1, ""},
    {9, "                               Distro Site of:"},
    {-1, ""},
    {12, "       YEX / Pale Harbor Review / Velvet Chorus / Corvid / and more!! "},
    {-1, ""},
    {2, "        MS-DOS / MSX / Windows 95 / OS2 / Internet / Music / Gfx    "},
    {-1, ""},
    {15, "                  Also major support for the MSX-Emulator."},
};

void ShowInfoScreen() {
  RestoreTextMode();
  ClearScreen();
  for (uint8_t i = 0; i < InfoRowCount; ++i) {
    if (InfoRows[i].colour >= 0) SetTextColor((uint8_t)InfoRows[i].colour);
    if (InfoRows[i].text[0] != '\0') WriteText(InfoRows[i].text);
    if (i + 1 < InfoRowCount) WriteLineEnd();
  }
}

void WaitKey() { ReadKey(); }
