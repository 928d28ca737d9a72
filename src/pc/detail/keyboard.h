// Our model of the BIOS keyboard buffer: a ring of 16 words that holds 15
// keystrokes (scan code in the high byte, character in the low byte); a
// keystroke that arrives when it is full is dropped, as the BIOS drops it.
#ifndef YEX_PC_DETAIL_KEYBOARD_H
#define YEX_PC_DETAIL_KEYBOARD_H

#include <cstdint>

namespace model {

constexpr int KeyboardCapacity = 15;

void ResetKeyboard();
bool KeyboardPush(uint16_t keystroke);  // false when the buffer was full
bool KeyboardHasKey();
uint16_t KeyboardPop();  // 0 when empty
int KeyboardCount();
uint16_t KeyboardAt(int i);  // i-th waiting keystroke, oldest first

// The keystroke the BIOS leaves for Ctrl-Break.
constexpr uint16_t CtrlBreakKeystroke = 0x0000;

}  // namespace model

#endif
