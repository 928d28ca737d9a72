// The reader behind --info: what ANSI and text files make of the screen's
// cells, what SAUCE says, and the one message for each file it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/cp437.h"
#include "screen/info_screen.h"

namespace {

using yex::InfoScreen;
using yex::InfoScreenError;

// The string's own length sets the count, so a NUL inside a test file survives, and a char above
// 7Fh becomes the byte with the same bits.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The name given here is the one the refusal messages quote, which is why they begin with
// 'in.ans'.
InfoScreen Read(const std::string& s) { return yex::ReadInfoScreen(Bytes(s), "in.ans"); }

// Packs a cell as text memory holds it, character in the low byte and attribute in the high one:
// 'a' in 07h is 0761h.
uint16_t Cell(uint8_t ch, uint8_t attribute) { return uint16_t(ch | attribute << 8); }

// A SAUCE record (with the 1Ah before it) for the end of a file.
std::string SauceRecord(uint8_t dataType, uint8_t fileType, uint16_t width, uint8_t flags,
                        const std::string& title = "Board", uint8_t comments = 0) {
  // Blanks pad the text fields to their full width. The title starts at 7 and the author at 42, so
  // a title of more than 35 characters would run into the author.
  std::string r(128, ' ');
  std::memcpy(&r[0], "SAUCE00", 7);
  std::memcpy(&r[7], title.data(), title.size());
  std::memcpy(&r[42], "Sysop", 5);
  std::memcpy(&r[62], "YEX", 3);
  std::memcpy(&r[82], "19970101", 8);
  // From 90 on the fields are binary, where a leftover blank would read as 20h. Clearing them
  // makes an unset field 0 and ends the font name at 106 with zeros.
  for (int i = 90; i < 128; ++i) r[size_t(i)] = 0;
  r[94] = char(dataType);
  r[95] = char(fileType);
  // The width is stored low byte first: 160 gives A0h, 00h.
  r[96] = char(width & 0xFF);
  r[97] = char(width >> 8);
  r[98] = 25;
  r[104] = char(comments);
  r[105] = char(flags);
  std::memcpy(&r[106], "IBM VGA", 7);
  // The result is 129 bytes, the 1Ah and then the record. Tests that need the bare record drop the
  // first byte with substr(1).
  return "\x1a" + r;
}

// What a file makes of particular cells (row, column, 1-based as in the
// messages), and where the cursor's sequences took the text.
struct Expected {
  int row, column;
  uint16_t cell;
};

struct Case {
  const char* what;
  // A std::string and not a char pointer, because one of the files has a NUL in its middle.
  std::string file;
  std::vector<Expected> cells;
};

// Each file is read from a fresh start and checked at chosen cells, so a case lists just the
// places its sequences should have touched or spared.
TEST(InfoScreenReader, AnsiSequencesAsAnsiSysActsOnThem) {
  // Two of the traces: with 1;33;44 the attribute is 1Eh (bright 6 on 1); reverse puts 6 behind
  // and 1 in front, and the bright bit stays in front, giving 69h. In the movement case x lands at
  // row 6, column 1; two up puts y at 4, 2; nine up stops at the top with z at 1, 3; 99 forward
  // stops at column 80, where w wraps the cursor to row 2, and 99 back leaves v in column 1.
  const Case cases[] = {
      {"plain text with CR LF and LF line ends",
       "ab\r\ncd\nef",
       {{1, 1, Cell('a', 0x07)}, {2, 2, Cell('d', 0x07)}, {3, 1, Cell('e', 0x07)}}},
      {"CR alone returns to the row's start", "abc\rX", {{1, 1, Cell('X', 0x07)}, {1, 2, Cell('b', 0x07)}}},
      {"colours: ANSI's red is the PC's 4, bold brightens the foreground",
       "\x1b[31mr\x1b[1mR\x1b[44mb\x1b[0mn",
       {{1, 1, Cell('r', 0x04)}, {1, 2, Cell('R', 0x0C)}, {1, 3, Cell('b', 0x1C)}, {1, 4, Cell('n', 0x07)}}},
      {"one sequence with many parameters; an empty one is 0",
       "\x1b[1;33;42mx\x1b[;32my\x1b[mz",
       {{1, 1, Cell('x', 0x2E)}, {1, 2, Cell('y', 0x02)}, {1, 3, Cell('z', 0x07)}}},
      {"blink sets bit 7; 22, 25, 39, 49 undo bold, blink, colours",
       "\x1b[1;5;36;41mx\x1b[22;25my\x1b[39;49mz",
       {{1, 1, Cell('x', 0xCB)}, {1, 2, Cell('y', 0x43)}, {1, 3, Cell('z', 0x07)}}},
      {"reverse swaps the colours, the foreground keeping its bright bit; hidden is the background's colour",
       "\x1b[1;33;44;7mx\x1b[27my\x1b[0;32;41;8mz",
       {{1, 1, Cell('x', 0x69)}, {1, 2, Cell('y', 0x1E)}, {1, 3, Cell('z', 0x44)}}},
      {"cursor position, 1-based, row first; f is the same; missing numbers are 1",
       "\x1b[3;5Hx\x1b[2fy\x1b[;7Hz",
       {{3, 5, Cell('x', 0x07)}, {2, 1, Cell('y', 0x07)}, {1, 7, Cell('z', 0x07)}}},
      {"up, down, forward, back; the top and the sides stop them",
       "\x1b[5Bx\x1b[2Ay\x1b[9Az\x1b[99Cw\x1b[99Dv",
       {{6, 1, Cell('x', 0x07)},
        {4, 2, Cell('y', 0x07)},
        {1, 3, Cell('z', 0x07)},
        {1, 80, Cell('w', 0x07)},
        {2, 1, Cell('v', 0x07)}}},
      {"save and restore the cursor", "ab\x1b[s\x1b[5;5Hx\x1b[uc", {{1, 3, Cell('c', 0x07)}, {5, 5, Cell('x', 0x07)}}},
      {"2J clears in the current colours and goes home",
       "junk\x1b[44m\x1b[2Jx",
       {{1, 1, Cell('x', 0x17)}, {1, 2, Cell(' ', 0x17)}, {20, 40, Cell(' ', 0x17)}}},
      {"K erases to the end of the row in the current colours",
       "abcdef\x1b[1;3H\x1b[42m\x1b[K",
       {{1, 2, Cell('b', 0x07)}, {1, 3, Cell(' ', 0x27)}, {1, 80, Cell(' ', 0x27)}, {2, 1, Cell(' ', 0x07)}}},
      {"the 80th column moves to the next row at once, so CR LF after it leaves a row empty",
       std::string(80, '-') + "\r\nx",
       {{1, 80, Cell('-', 0x07)}, {2, 1, Cell(' ', 0x07)}, {3, 1, Cell('x', 0x07)}}},
      {"TAB goes to the next multiple of 8", "a\tb\t\tc", {{1, 9, Cell('b', 0x07)}, {1, 25, Cell('c', 0x07)}}},
      {"control bytes but CR, LF, TAB, ESC and 1Ah are drawn as their glyphs",
       "\x01\x07\x08\x7f\xdb",
       {{1, 1, Cell(0x01, 0x07)},
        {1, 2, Cell(0x07, 0x07)},
        {1, 3, Cell(0x08, 0x07)},
        {1, 4, Cell(0x7F, 0x07)},
        {1, 5, Cell(0xDB, 0x07)}}},
      {"NUL is drawn blank, as a space", std::string("a\0b", 3), {{1, 2, Cell(' ', 0x07)}}},
      {"the text ends at 1Ah",
       "ab\x1a"
       "cd",
       {{1, 3, Cell(' ', 0x07)}}},
      {"mode sets and unknown sequences are passed over",
       "\x1b[?7h\x1b[=7la\x1b[1;255;0;0tb",
       {{1, 1, Cell('a', 0x07)}, {1, 2, Cell('b', 0x07)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InfoScreen s = Read(c.file);
    for (const Expected& e : c.cells) {
      // Clear rows at the end are not kept, so there is no cell to look up. The expectation then
      // has to be a clear cell itself: after 2J in blue, row 20 is gone and the expected blank in
      // 17h equals the clear attribute.
      if (e.row > s.rows) {
        EXPECT_EQ(e.cell, Cell(' ', s.clearAttribute)) << "row " << e.row << " is past the rows kept";
        continue;
      }
      // The table counts from 1 and the screen from 0, hence the two subtractions.
      EXPECT_EQ(s.Cell(e.row - 1, e.column - 1), e.cell) << "row " << e.row << " column " << e.column;
    }
  }
}

TEST(InfoScreenReader, KeepsTheRowsUpToTheLastThatIsNotClear) {
  // Even an empty file keeps one row.
  EXPECT_EQ(Read("").rows, 1);
  EXPECT_EQ(Read("a\r\n\r\n\r\n").rows, 1);
  // The blanks after b are written in 07h, the same as clear cells, but b itself holds row 3 and
  // with it the empty row 2.
  EXPECT_EQ(Read("a\r\n\r\nb   \r\n").rows, 3);
  // 2J makes blue the clear attribute, so the untouched blue rows do not count as content. The
  // later colour 33 changes x alone and not the clear attribute.
  InfoScreen blue = Read("\x1b[44m\x1b[2J\x1b[3;1H\x1b[33mx");
  EXPECT_EQ(blue.clearAttribute, 0x17);
  EXPECT_EQ(blue.rows, 3);
  EXPECT_EQ(blue.cells.size(), size_t(3 * 80));
  // Column 79 is the furthest a character can go on row 25, since writing column 80 there is
  // refused.
  InfoScreen full = Read("\x1b[25;79Hx");
  EXPECT_EQ(full.rows, 25);
}

TEST(InfoScreenReader, LayoutForTheIntroHasTheHeaderThenTheCells) {
  InfoScreen s = Read("\x1b[44m\x1b[2J\x1b[1;31mA\r\nB" + SauceRecord(1, 1, 80, 1));
  std::vector<uint8_t> layout = yex::InfoScreenLayout(s);
  // An assertion that stops the test, because the lines below index into the layout. Two rows of
  // 80 cells at two bytes each make 320 bytes after the header.
  ASSERT_EQ(layout.size(), yex::kInfoLayoutHeaderBytes + 2 * 80 * 2);
  EXPECT_EQ(layout[0], 2);
  EXPECT_EQ(layout[1], 0x17);
  EXPECT_EQ(layout[2], 1);
  EXPECT_EQ(layout[3], 0);
  EXPECT_EQ(layout[4], 'A');
  EXPECT_EQ(layout[5], 0x1C);
  // A row takes 160 bytes, so this is the first cell of the second row. Nothing reset the colours
  // after A, so B has the same 1Ch.
  EXPECT_EQ(layout[4 + 160], 'B');
  EXPECT_EQ(layout[4 + 161], 0x1C);
}

TEST(InfoScreenReader, SauceIsReadNotShown) {
  InfoScreen s = Read("\x1b[5;41mx" + SauceRecord(1, 1, 80, 1, "Our board"));
  EXPECT_TRUE(s.sauce.present);
  EXPECT_EQ(s.sauce.title, "Our board");
  EXPECT_EQ(s.sauce.author, "Sysop");
  EXPECT_EQ(s.sauce.group, "YEX");
  EXPECT_EQ(s.sauce.font, "IBM VGA");
  EXPECT_TRUE(s.brightBackgrounds) << "the iCE flag";
  // Blink 80h, background 4 as 40h and foreground 7 add up to C7h. The iCE flag leaves the
  // attribute as it is and is reported separately in brightBackgrounds.
  EXPECT_EQ(s.Cell(0, 0), Cell('x', 0xC7));
  EXPECT_EQ(s.rows, 1) << "nothing of the record is drawn";
  ASSERT_FALSE(s.notes.empty());
  EXPECT_NE(s.notes[0].find("\"Our board\" by Sysop of YEX"), std::string::npos) << s.notes[0];
  EXPECT_NE(s.notes[0].find("iCE"), std::string::npos) << s.notes[0];

  EXPECT_FALSE(Read("x" + SauceRecord(1, 1, 80, 0)).brightBackgrounds);
  // A comment block between the text and the record is not text either,
  // nor is a record without the 1Ah before it.
  std::string comment = "COMNT" + std::string(64, 'c');
  // The 1Ah stands before the comment block here, so the record's own is cut off. The count of 1
  // in the record matches the single 64-byte comment line.
  std::string withComment = "x" + std::string("\x1a") + comment + SauceRecord(1, 1, 80, 0, "t", 1).substr(1);
  EXPECT_EQ(Read(withComment).rows, 1);
  EXPECT_EQ(Read(withComment).Cell(0, 1), Cell(' ', 0x07));
  // With no 1Ah to end the text, the record itself must be recognised, or its S would be drawn in
  // the second cell.
  std::string noEof = "x" + SauceRecord(1, 1, 80, 0).substr(1);
  EXPECT_EQ(Read(noEof).Cell(0, 1), Cell(' ', 0x07));
}

TEST(InfoScreenReader, ASauceWidthBelowEightyWrapsThere) {
  InfoScreen s = Read(std::string(45, 'a') + SauceRecord(1, 1, 40, 0));
  // Of the 45 characters 40 fill the first row and 5 go to the second, in columns 0 to 4. The
  // screen stays 80 cells wide, with the rest of the row clear.
  EXPECT_EQ(s.Cell(0, 39), Cell('a', 0x07));
  EXPECT_EQ(s.Cell(0, 40), Cell(' ', 0x07));
  EXPECT_EQ(s.Cell(1, 4), Cell('a', 0x07));
  EXPECT_EQ(s.Cell(1, 5), Cell(' ', 0x07));
}

TEST(InfoScreenReader, TextIsUtf8WhenItIsAllUtf8AndCodePage437Otherwise) {
  // Block, accented letter, smiley (drawn, not the control byte 01h), and
  // the arrow that is 1Ah in the code page (drawn, not the end of the text).
  InfoScreen u = Read("\u2588\u00e9\u263a\u2192x");
  EXPECT_TRUE(u.utf8);
  EXPECT_EQ(u.Cell(0, 0), Cell(0xDB, 0x07));
  EXPECT_EQ(u.Cell(0, 1), Cell(0x82, 0x07));
  EXPECT_EQ(u.Cell(0, 2), Cell(0x01, 0x07));
  EXPECT_EQ(u.Cell(0, 3), Cell(0x1A, 0x07));
  // The x after the arrow shows that reading went on past it.
  EXPECT_EQ(u.Cell(0, 4), Cell('x', 0x07));
  // A byte-order mark is not drawn.
  InfoScreen bom = Read("\xef\xbb\xbfhi");
  EXPECT_TRUE(bom.utf8);
  EXPECT_EQ(bom.Cell(0, 0), Cell('h', 0x07));
  // Code page 437 bytes that are not UTF-8 are themselves.
  InfoScreen cp = Read("\xdb\xdb\xb0 \x82");
  // DBh opens a two-byte UTF-8 character, but a second DBh cannot continue it, so the whole file
  // is taken as code page 437.
  EXPECT_FALSE(cp.utf8);
  EXPECT_EQ(cp.Cell(0, 0), Cell(0xDB, 0x07));
  EXPECT_EQ(cp.Cell(0, 4), Cell(0x82, 0x07));
  // SAUCE means code page 437, even for bytes that happen to be UTF-8.
  InfoScreen sauced = Read("\xc3\xa9" + SauceRecord(1, 1, 80, 0));
  // C3h A9h would be one accented letter in UTF-8; here the two bytes fill two cells.
  EXPECT_FALSE(sauced.utf8);
  EXPECT_EQ(sauced.Cell(0, 0), Cell(0xC3, 0x07));
  EXPECT_EQ(sauced.Cell(0, 1), Cell(0xA9, 0x07));
}

struct Refused {
  const char* what;
  std::string file;
  // A part of the message is enough, as it is searched for and not compared whole.
  const char* message;
};

TEST(InfoScreenReader, RefusesWithOneMessageThatSaysWhereTheFaultIs) {
  // Offsets count from 0 and include a byte-order mark: 25 line feeds are bytes 0 to 24, so the x
  // that lands on row 26 is byte 25, and after the three-byte mark and an a, the stray DBh is byte
  // 4. A sequence that is malformed or cut short is reported at its ESC, but a control byte inside
  // one at its own place.
  const Refused cases[] = {
      {"a 26th row", std::string(25 * 2, '\n').substr(0, 25) + "x",
       "'in.ans': byte 25, row 26, column 1: the information screen has 25 rows"},
      {"a 26th row by the cursor", "\x1b[26;1Hx", "row 26, column 1: the information screen has 25 rows"},
      {"the screen's last cell", "\x1b[25;80Hx", "byte 8, row 25, column 80: the screen's last cell cannot be written"},
      {"ESC without [", "ab\x1b(B", "'in.ans': byte 2: ESC is not followed by '['"},
      {"an unfinished sequence", "ab\x1b[1;3",
       "'in.ans': byte 2: the escape sequence that starts here is not finished"},
      {"a control byte inside a sequence", "\x1b[1\r\nm", "'in.ans': byte 3: byte 0Dh inside the escape sequence"},
      {"a sequence that goes on and on", "\x1b[" + std::string(100, '1') + "m", "longer than 64 bytes"},
      {"a UTF-8 character the code page lacks", "ab\u20ac",
       "'in.ans': byte 2: the character U+20AC has none in code page 437"},
      {"not UTF-8 after a byte-order mark",
       "\xef\xbb\xbf"
       "a\xdb",
       "'in.ans': byte 4: not UTF-8"},
      {"too wide for the screen", "x" + SauceRecord(1, 1, 160, 0), "SAUCE record says it is 160 columns wide"},
      {"binary text", "xx" + SauceRecord(5, 80, 0, 0), "SAUCE record says data type 5, file type 80"},
      {"RIPscrip", "x" + SauceRecord(1, 3, 80, 0), "data type 1, file type 3"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Read(c.file);
      // Reached when the read did not throw. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const InfoScreenError& e) {
      std::string m = e.what();
      EXPECT_NE(m.find(c.message), std::string::npos) << m;
      EXPECT_EQ(m.find('\n'), std::string::npos) << "one line: " << m;
    }
  }
}

TEST(InfoScreenReader, NotesWhatItIgnores) {
  InfoScreen s = Read("a\x1b[1;255;0;0tb\x1b[3Jc\x1b[91m");
  // The three ignored sequences, ending in t, J and m, share one note, which quotes the first with
  // its offset: a is byte 0, so its ESC is byte 1.
  ASSERT_EQ(s.notes.size(), 1u);
  EXPECT_NE(s.notes[0].find("ignored 3 escape sequences"), std::string::npos) << s.notes[0];
  EXPECT_NE(s.notes[0].find("ESC[1;255;0;0t at byte 1"), std::string::npos) << s.notes[0];
  EXPECT_TRUE(Read("\x1b[?7hab").notes.empty()) << "mode sets are passed over without a note";
}

TEST(InfoScreenReader, LoadNamesTheFileItCannotRead) {
  try {
    yex::LoadInfoScreen("/nonexistent/info.ans");
    ADD_FAILURE() << "accepted";
  } catch (const InfoScreenError& e) {
    // The text is compared whole, so both the path and the system's reason are fixed.
    EXPECT_EQ(std::string(e.what()), "cannot read '/nonexistent/info.ans': No such file or directory");
  }
}

TEST(Cp437, EveryByteHasOneCharacterThatLeadsBackToIt) {
  // Byte 0 is left out because it is drawn as a space, and the space character leads back to 20h,
  // not to 0.
  for (int b = 1; b < 256; ++b) {
    char32_t c = yex::Cp437ToUnicode(uint8_t(b));
    // Below 20h two characters lead to the same byte: for 1, both U+263A and U+0001.
    if (b < 0x20) {
      EXPECT_EQ(yex::Cp437FromUnicode(c), b) << "the glyph of control byte " << b;
      EXPECT_EQ(yex::Cp437FromUnicode(char32_t(b)), b) << "the control character itself";
    } else {
      EXPECT_EQ(yex::Cp437FromUnicode(c), b) << "byte " << b;
    }
    std::string utf8;
    yex::AppendUtf8(utf8, c);
    EXPECT_EQ(utf8, yex::Cp437ToUtf8(uint8_t(b)));
  }
  EXPECT_STREQ(yex::Cp437ToUtf8(0), " ");
  EXPECT_STREQ(yex::Cp437ToUtf8(0xDB), "\u2588");
  EXPECT_STREQ(yex::Cp437ToUtf8(0x01), "\u263a");
  // A character without a code gives -1, which cannot be confused with a byte.
  EXPECT_EQ(yex::Cp437FromUnicode(0x20AC), -1);
}

}  // namespace
