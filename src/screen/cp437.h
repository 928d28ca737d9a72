// Code page 437, the PC's character set, and Unicode: what each byte shows,
// and which byte shows a Unicode character. Plain C++, no other library, so
// that every build (the browser's too) can use it.
#ifndef YEX_SCREEN_CP437_H
#define YEX_SCREEN_CP437_H

#include <cstdint>
#include <string>

namespace yex {

// The character the PC draws for a byte: 00h is blank (a space), 01h..1Fh
// and 7Fh are the glyphs (smiley, card suits, arrows, ...) that display
// memory shows for them, FFh is a no-break space.
char32_t Cp437ToUnicode(uint8_t byte);

// The same as UTF-8: what a terminal is sent for the byte.
const char* Cp437ToUtf8(uint8_t byte);

// The nearest printable ASCII character to what the PC draws for a byte,
// for a terminal that takes nothing else: ASCII as itself, box lines as
// + - |, shades and blocks as : % # and the like, letters without their
// accents, the glyphs of the control bytes as a character of their shape.
char Cp437ToAscii(uint8_t byte);

// The byte that shows `c`, or -1 when code page 437 has none. The ASCII
// control characters give their own byte (a text's line ends stay line
// ends); their glyphs (U+263A for 01h, ...) give theirs too.
int Cp437FromUnicode(char32_t c);

// Appends the UTF-8 of a Unicode character.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace yex

#endif
