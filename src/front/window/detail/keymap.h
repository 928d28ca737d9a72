// Keys of a modern keyboard as the PC BIOS saw them: a keystroke is the
// set-1 scan code in the high byte and the character (or 0) in the low byte,
// as interrupt 16h function 00h returns it, for a US keyboard layout, since
// the BIOS knew no other. Keys the window keeps for itself are told apart.
#ifndef YEX_FRONT_WINDOW_DETAIL_KEYMAP_H
#define YEX_FRONT_WINDOW_DETAIL_KEYMAP_H

#include <cstdint>

#include <SDL_keycode.h>
#include <SDL_scancode.h>

namespace yex::sdl {

enum class KeyAction {
  None,              // a modifier or lock key alone, or a key the BIOS never saw
  Keystroke,         // goes into the keyboard buffer
  Break,             // Ctrl+Break, Ctrl+C
  ToggleFullscreen,  // Alt+Enter, F11
  Screenshot,        // Ctrl+F5
};

struct KeyResult {
  KeyAction action = KeyAction::None;
  uint16_t keystroke = 0;
};

// `mod` is SDL's modifier state (KMOD_*) at the key press.
KeyResult TranslateKey(SDL_Scancode scancode, uint16_t mod);

}  // namespace yex::sdl

#endif
