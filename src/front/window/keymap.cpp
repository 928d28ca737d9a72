/*
 * Turns an SDL key press into a BIOS keystroke or an action of the window. TranslateKey first
 * picks out the window's own keys and Break, then asks one lookup after another: printable keys,
 * control keys, the keypad, and keys without a character. Each lookup answers with scan code 0 for
 * a key that is not its own, which passes the key on to the next. SDL scancodes name positions on
 * the keyboard, so the characters follow the US layout whatever layout the host uses.
 */
#include "front/window/detail/keymap.h"

namespace yex::sdl {

namespace {

// One key: its scan code and the characters it gives unshifted and shifted.
struct PcKey {
  // 0 means that the lookup does not know the key; callers test this and not the characters, which
  // may be 0 for a known key.
  uint8_t scan;
  char plain;
  char shifted;
};

PcKey Printable(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    // Indexed by place in the alphabet, while the scan codes run along the keyboard's rows: Q, W,
    // E are 0x10, 0x11, 0x12.
    static const uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    int i = sc - SDL_SCANCODE_A;
    return {kLetterScan[i], char('a' + i), char('A' + i)};
  }
  // SDL numbers these keys 1 to 9 and then 0, so the 0 key has i = 9 and gets scan code 0x0B and
  // ')' when shifted.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
    static const char kShiftedDigits[] = "!@#$%^&*()";
    int i = sc - SDL_SCANCODE_1;  // 1..9 then 0
    return {uint8_t(0x02 + i), i == 9 ? '0' : char('1' + i), kShiftedDigits[i]};
  }
  switch (sc) {
    case SDL_SCANCODE_MINUS: return {0x0C, '-', '_'};
    case SDL_SCANCODE_EQUALS: return {0x0D, '=', '+'};
    case SDL_SCANCODE_LEFTBRACKET: return {0x1A, '[', '{'};
    case SDL_SCANCODE_RIGHTBRACKET: return {0x1B, ']', '}'};
    case SDL_SCANCODE_SEMICOLON: return {0x27, ';', ':'};
    case SDL_SCANCODE_APOSTROPHE: return {0x28, '\'', '"'};
    case SDL_SCANCODE_GRAVE: return {0x29, '`', '~'};
    case SDL_SCANCODE_BACKSLASH: return {0x2B, '\\', '|'};
    case SDL_SCANCODE_NONUSBACKSLASH: return {0x56, '\\', '|'};
    case SDL_SCANCODE_COMMA: return {0x33, ',', '<'};
    case SDL_SCANCODE_PERIOD: return {0x34, '.', '>'};
    case SDL_SCANCODE_SLASH: return {0x35, '/', '?'};
    case SDL_SCANCODE_SPACE: return {0x39, ' ', ' '};
    default: return {0, 0, 0};
  }
}

// Keys that give a control character of their own.
PcKey Control(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_ESCAPE: return {0x01, 0x1B, 0x1B};
    case SDL_SCANCODE_BACKSPACE: return {0x0E, 0x08, 0x08};
    // Shift+Tab has no character, only its scan code: 0x0F00.
    case SDL_SCANCODE_TAB: return {0x0F, 0x09, 0x00};
    case SDL_SCANCODE_RETURN: return {0x1C, 0x0D, 0x0D};
    case SDL_SCANCODE_KP_ENTER: return {0x1C, 0x0D, 0x0D};
    default: return {0, 0, 0};
  }
}

// The keypad with Num Lock: the digit or point, else the cursor key.
struct PadKey {
  // The same scan codes as the cursor block, so 7 without Num Lock gives 0x4700, just as Home
  // does.
  uint8_t scan;
  char digit;
};
PadKey Keypad(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_KP_7: return {0x47, '7'};
    case SDL_SCANCODE_KP_8: return {0x48, '8'};
    case SDL_SCANCODE_KP_9: return {0x49, '9'};
    case SDL_SCANCODE_KP_4: return {0x4B, '4'};
    case SDL_SCANCODE_KP_5: return {0x4C, '5'};
    case SDL_SCANCODE_KP_6: return {0x4D, '6'};
    case SDL_SCANCODE_KP_1: return {0x4F, '1'};
    case SDL_SCANCODE_KP_2: return {0x50, '2'};
    case SDL_SCANCODE_KP_3: return {0x51, '3'};
    case SDL_SCANCODE_KP_0: return {0x52, '0'};
    case SDL_SCANCODE_KP_PERIOD: return {0x53, '.'};
    default: return {0, 0};
  }
}

// Keys that give no character: cursor block, function keys.
uint8_t Extended(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_HOME: return 0x47;
    case SDL_SCANCODE_UP: return 0x48;
    case SDL_SCANCODE_PAGEUP: return 0x49;
    case SDL_SCANCODE_LEFT: return 0x4B;
    case SDL_SCANCODE_RIGHT: return 0x4D;
    case SDL_SCANCODE_END: return 0x4F;
    case SDL_SCANCODE_DOWN: return 0x50;
    case SDL_SCANCODE_PAGEDOWN: return 0x51;
    case SDL_SCANCODE_INSERT: return 0x52;
    case SDL_SCANCODE_DELETE: return 0x53;
    // Does not continue the run of F1 to F10, so the modifier shifts in TranslateKey leave it
    // alone.
    case SDL_SCANCODE_F12: return 0x86;
    default: break;
  }
  // F1 is 0x3B and F10 is 0x44.
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return uint8_t(0x3B + (sc - SDL_SCANCODE_F1));
  return 0;
}

// Scan 0x1E with 'a' (0x61) gives 0x1E61.
KeyResult Stroke(uint8_t scan, uint8_t ch) { return {KeyAction::Keystroke, uint16_t(scan << 8 | ch)}; }

}  // namespace

KeyResult TranslateKey(SDL_Scancode sc, uint16_t mod) {
  // The Shift, Ctrl and Alt masks cover the left and right keys alike; Caps and Num are lock
  // states.
  bool shift = (mod & KMOD_SHIFT) != 0;
  bool ctrl = (mod & KMOD_CTRL) != 0;
  bool alt = (mod & KMOD_ALT) != 0;
  bool caps = (mod & KMOD_CAPS) != 0;
  bool num = (mod & KMOD_NUM) != 0;

  // What the window keeps for itself.
  if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && alt) return {KeyAction::ToggleFullscreen, 0};
  if (sc == SDL_SCANCODE_F11) return {KeyAction::ToggleFullscreen, 0};
  if (sc == SDL_SCANCODE_F5 && ctrl) return {KeyAction::Screenshot, 0};
  // Must come before the printable keys, or Ctrl+C would become the keystroke 0x2E03.
  if (ctrl && (sc == SDL_SCANCODE_PAUSE || sc == SDL_SCANCODE_CANCEL || sc == SDL_SCANCODE_C)) {
    return {KeyAction::Break, 0};
  }

  if (PcKey k = Printable(sc); k.scan != 0) {
    bool letter = k.plain >= 'a' && k.plain <= 'z';
    // Alt is tested before Ctrl and so wins when both are held: Alt+A gives 0x1E00.
    if (alt) return Stroke(k.scan, 0);
    // Ctrl+A gives character 1 and Ctrl+Z 26; keys other than letters get 0.
    if (ctrl) return Stroke(k.scan, letter ? uint8_t(k.plain - 'a' + 1) : 0);
    // Caps Lock reverses Shift for letters only: with both, A gives 'a', while the 1 key with Caps
    // Lock alone still gives '1'.
    bool upper = letter ? (shift != caps) : shift;
    return Stroke(k.scan, uint8_t(upper ? k.shifted : k.plain));
  }
  if (PcKey k = Control(sc); k.scan != 0) {
    if (alt) return Stroke(k.scan, 0);
    return Stroke(k.scan, uint8_t(shift ? k.shifted : k.plain));
  }
  if (PadKey k = Keypad(sc); k.scan != 0) {
    // Num Lock and Shift cancel each other, as on the PC.
    if (num != shift && !ctrl && !alt) return Stroke(k.scan, uint8_t(k.digit));
    // Acts as the cursor key; Ctrl or Alt leads here whatever the state of Num Lock.
    return Stroke(k.scan, 0);
  }
  switch (sc) {
    case SDL_SCANCODE_KP_DIVIDE: return Stroke(0x35, '/');
    case SDL_SCANCODE_KP_MULTIPLY: return Stroke(0x37, '*');
    case SDL_SCANCODE_KP_MINUS: return Stroke(0x4A, '-');
    case SDL_SCANCODE_KP_PLUS: return Stroke(0x4E, '+');
    default: break;
  }
  if (uint8_t scan = Extended(sc); scan != 0) {
    // Function keys move by 25 with Shift, 35 with Ctrl, 45 with Alt.
    if (scan >= 0x3B && scan <= 0x44) {
      // The first modifier held in the order Alt, Ctrl, Shift decides: F1 (0x3B) becomes 0x68,
      // 0x5E or 0x54.
      if (alt) scan = uint8_t(scan + 0x2D);
      else if (ctrl) scan = uint8_t(scan + 0x23);
      else if (shift) scan = uint8_t(scan + 0x19);
    }
    return Stroke(scan, 0);
  }
  // Shift, Ctrl, Alt, the Windows and Menu keys, the locks, and keys the
  // PC keyboard did not have.
  return {};
}

}  // namespace yex::sdl
