/*
 * Runs the intro from the draw to program exit. IntroStart picks a place in Effects and leaves the
 * screen blanked and its colours white; the chosen effect's own functions then set it up and draw
 * its frames. The picture's palette stays in the first saved slot, which the later fades return
 * to.
 */
#include "intro/intro.h"

#include "effects/trail.h"
#include "effects/wave.h"
#include "intro/infoscreen.h"
#include "picture/picture.h"
#include "runtime/runtime.h"
#include "vga/buffers.h"
#include "vga/palette.h"

int8_t ChosenEffect = 0;
bool TrailChosen = false;
bool WaveChosen = false;
int8_t ForcedEffect = -1;
int16_t ForcedBlue = -1;
bool PaceWaveFrames = true;

void IntroStart() {
  TrailChosen = false;
  WaveChosen = false;
  SeedRandom();
  // Drawn even when ForcedEffect replaces it, so forcing an effect takes no draw out of the random
  // sequence.
  int16_t d = RandomBelow(20);
  ChosenEffect = ForcedEffect >= 0 ? ForcedEffect : (int8_t)(d % DrawnEffects);
  WaveChosen = ChosenEffect == 0;
  TrailChosen = ChosenEffect == 1;
  SetGraphicsMode();
  AllocateOffscreenBuffers();
  BlankDisplay();
  DrawIntroPicture();
  LoadPicturePalette();
  SavePalette1();
  SetAllWhite();
}

void TrailSetUp() {
  LoadPicturePalette();
  SavePalette1();
  // TrailClose restores the picture from this copy.
  CopyScreen(DisplayMemory, Offscreen2);
  LoadGradientPalette();
  SavePalette2();
  SetAllWhite();
  UnblankDisplay();
  FadeToSaved2(0);
}

void TrailClose() {
  SetAllWhite();
  CopyScreen(Offscreen2, DisplayMemory);
  FadeToSaved1(0);
  DelayMs(1000);
}

void WaveSetUp() {
  UnblankDisplay();
  FadeToSaved1(0);
  CopyScreen(DisplayMemory, Offscreen3);
  ClearBuffer(Offscreen1);
  WavePhase = 0;
  PreviousHalf = 0;
  SeedRandom();
  int16_t r = RandomBelow(30);
  if (ForcedBlue >= 0) r = ForcedBlue;
  SetColor(30, 0, 0, (uint8_t)r);
  SetColor(31, 0, 0, (uint8_t)(r + 10));
  // A drawn 29 gives 49 here, within the DAC's 0..63.
  SetColor(32, 0, 0, (uint8_t)(r + 20));
}

void WaveFrameStep() {
  WaveFrame();
  if (PaceWaveFrames) WaitVerticalRetrace();
}

void IntroEnd() {
  FadeToBlack(1);
  ShowInfoScreen();
  WaitKey();
  ExitProgram(0);
}

void RunIntro() {
  IntroStart();
  const IntroEffect& effect = Effects[ChosenEffect];
  effect.setUp();
  // One frame is drawn even if a key already waits.
  do {
    effect.frame();
  } while (!KeyPending());
  if (effect.close != 0) effect.close();
  IntroEnd();
}
