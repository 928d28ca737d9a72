/*
 * Turns the bytes of a text or ANSI file into rows of PC text cells, character in the low byte and
 * attribute in the high one. LoadInfoScreen reads the file and hands it to ReadInfoScreen, where
 * ReadSauce must run first because it finds where the text ends and supplies width and flags. The
 * text then becomes Symbols, from code page 437 or UTF-8, and Console plays these in order onto a
 * fixed grid, keeping cursor and colours between steps. Input that cannot be shown throws
 * InfoScreenError, while unsupported escape sequences are only counted and end up in the notes.
 */
#include "screen/info_screen.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "screen/cp437.h"

namespace yex {

namespace {

constexpr size_t kSauceBytes = 128;
constexpr size_t kCommentLineBytes = 64;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint8_t kEscape = 0x1B;
constexpr size_t kLongestSequence = 64;
constexpr int kFarRow = 1000;  // rows past the screen all count as outside

// One step of the text: a byte as the file has it (0..255, controls acted
// on), or a character to draw whatever its byte (a glyph a UTF-8 file gave),
// and the file offset it came from.
struct Symbol {
  uint16_t code;
  uint32_t offset;
};
// Set above the byte so that Step draws the glyph and does not act on it: U+2190 is byte 1Bh, and
// as 11Bh it is an arrow, not the start of an escape sequence.
constexpr uint16_t kDrawn = 0x100;

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

std::string Hex2(unsigned v) {
  char s[8];
  std::snprintf(s, sizeof s, "%02Xh", v & 0xFF);
  return s;
}

// Low byte first: 50h 00h is 80.
uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A SAUCE string: code page 437, padded with spaces or NULs.
std::string SauceText(const uint8_t* p, size_t n) {
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0)) --n;
  std::string s;
  for (size_t i = 0; i < n; ++i) AppendUtf8(s, Cp437ToUnicode(p[i]));
  return s;
}

// The length of the UTF-8 sequence at `p` and its character, or 0 when the
// bytes there are not one (overlong forms and surrogates included).
size_t DecodeUtf8(const uint8_t* p, size_t left, char32_t* out) {
  // Reads a byte before looking at `left`, so callers must have at least one.
  uint8_t b = p[0];
  size_t n;
  // `least` is the smallest character that needs n bytes, which exposes overlong forms: C0h 80h
  // decodes to 0, below 80h, and is refused.
  char32_t c, least;
  if (b < 0x80) {
    *out = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    n = 2, c = b & 0x1F, least = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3, c = b & 0x0F, least = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4, c = b & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  // Comes before the loop so that a sequence cut off by the end of the text is not read past it.
  if (n > left) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    // Each further byte adds six bits: C3h A9h gives 3 << 6 | 29h = E9h.
    c = c << 6 | (p[i] & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *out = c;
  return n;
}

// Valid UTF-8 with at least one character beyond ASCII.
bool LooksLikeUtf8(const std::vector<uint8_t>& bytes, size_t begin, size_t end) {
  bool beyondAscii = false;
  for (size_t i = begin; i < end;) {
    char32_t c;
    size_t n = DecodeUtf8(&bytes[i], end - i, &c);
    // One bad sequence makes the whole text code page 437. A box line C4h C4h fails here, since
    // the second byte is no continuation byte.
    if (n == 0) return false;
    if (n > 1) beyondAscii = true;
    i += n;
  }
  // False for plain ASCII and for an empty text; ASCII gives the same symbols either way.
  return beyondAscii;
}

std::vector<Symbol> Cp437Symbols(const std::vector<uint8_t>& bytes, size_t begin, size_t end) {
  std::vector<Symbol> out;
  out.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) out.push_back({bytes[i], uint32_t(i)});
  return out;
}

std::vector<Symbol> Utf8Symbols(const std::vector<uint8_t>& bytes, size_t begin, size_t end, const std::string& who) {
  std::vector<Symbol> out;
  for (size_t i = begin; i < end;) {
    char32_t c = 0;
    size_t n = DecodeUtf8(&bytes[i], end - i, &c);
    // Reached only with a byte-order mark: without one, LooksLikeUtf8 has already decoded this
    // same range.
    if (n == 0) {
      throw InfoScreenError(who + ": byte " + std::to_string(i) +
                            ": not UTF-8, yet the file starts with UTF-8's byte-order mark");
    }
    if (c < 0x80) {
      // ASCII keeps its plain code, so line ends and escape sequences still act.
      out.push_back({uint16_t(c), uint32_t(i)});
    } else {
      int b = Cp437FromUnicode(c);
      if (b < 0) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
        throw InfoScreenError(who + ": byte " + std::to_string(i) + ": the character " + code +
                              " has none in code page 437, the PC's character set");
      }
      // Without the mark, U+266A (byte 0Dh) would act as a carriage return.
      out.push_back({uint16_t(kDrawn | b), uint32_t(i)});
    }
    i += n;
  }
  return out;
}

// The PC's colour bits are blue 1, green 2, red 4; ANSI's are red 1, green 2,
// blue 4.
int PcColour(int ansi) { return (ansi & 1) << 2 | (ansi & 2) | (ansi & 4) >> 2; }

// The screen as DOS's console with ANSI.SYS leaves it after typing the text.
class Console {
 public:
  // `width` must be 1 to kInfoColumns: it may be narrower than the grid, but a wider one would let
  // column_ run into the next row's cells.
  Console(std::string who, int width) : who_(std::move(who)), width_(width) {}

  void Run(const std::vector<Symbol>& text) {
    for (size_t i = 0; i < text.size();) i = Step(text, i);
  }

  std::vector<uint16_t>& cells() { return cells_; }
  size_t ignored() const { return ignored_; }
  const std::string& firstIgnored() const { return firstIgnored_; }

 private:
  // Acts on the symbol at i and returns the index of the next one to handle, which is always
  // greater than i, so Run ends.
  size_t Step(const std::vector<Symbol>& text, size_t i) {
    const Symbol& s = text[i];
    if (s.code & kDrawn) {
      Put(uint8_t(s.code), s.offset);
      return i + 1;
    }
    switch (s.code) {
      case '\r': column_ = 0; break;
      // Also returns to column 0, so files with bare LF line ends and those with CR LF give the
      // same screen.
      case '\n':
        column_ = 0;
        Down(1);
        break;
      case '\t':
        // Only the cursor moves; the cells passed over keep what they hold. Column 3 goes to 8,
        // and column 75 to 80, which on an 80-column screen is the next row.
        column_ = (column_ / 8 + 1) * 8;
        if (column_ >= width_) NextRow();
        break;
      case kEscape: return Sequence(text, i);
      // Other control codes land here too and are stored as cells like letters: 07h rings no bell
      // and 08h does not step back.
      default: Put(uint8_t(s.code), s.offset); break;
    }
    return i + 1;
  }

  // The limit keeps row_ from growing without end. Moving below the screen is no error by itself;
  // only Put refuses, so trailing blank lines do no harm.
  void Down(int n) { row_ = row_ + n > kFarRow ? kFarRow : row_ + n; }
  void NextRow() {
    column_ = 0;
    Down(1);
  }

  uint8_t Attribute() const {
    int fg = foreground_ | (bold_ ? 8 : 0);
    int bg = background_;
    // Swaps the colours but leaves the brightness with the foreground: bright red on black (0Ch)
    // becomes 48h, and the default 07h becomes 70h.
    if (reverse_) {
      int was = fg;
      fg = bg | (was & 8);
      bg = was & 7;
    }
    // Follows the swap, so that the text takes the background actually shown.
    if (hidden_) fg = bg;
    return uint8_t(fg | bg << 4 | (blink_ ? 0x80 : 0));
  }

  std::string Where(uint32_t offset) const {
    return who_ + ": byte " + std::to_string(offset) + ", row " + std::to_string(row_ + 1) + ", column " +
           std::to_string(column_ + 1);
  }

  void Put(uint8_t ch, uint32_t offset) {
    if (row_ >= kInfoRows) {
      throw InfoScreenError(Where(offset) + ": the information screen has 25 rows; a 26th is not shown");
    }
    // As no character gets here, the last cell holds either the initial blank or the blank of the
    // latest erase. ReadInfoScreen relies on that to find the clear attribute.
    if (row_ == kInfoRows - 1 && column_ == kInfoColumns - 1) {
      throw InfoScreenError(Where(offset) +
                            ": the screen's last cell cannot be written (DOS scrolls the screen up when it is); "
                            "leave it blank");
    }
    if (ch == 0) ch = ' ';  // the PC draws 00h blank; a space is what the console can write
    cells_[size_t(row_) * kInfoColumns + size_t(column_)] = uint16_t(ch | Attribute() << 8);
    // Wraps at once, so a full row followed by CR LF leaves an empty row after it.
    if (++column_ >= width_) NextRow();
  }

  // ESC [ parameters intermediates final; returns the index after it.
  size_t Sequence(const std::vector<Symbol>& text, size_t i) {
    uint32_t start = text[i].offset;
    if (i + 1 >= text.size() || text[i + 1].code != '[') {
      throw InfoScreenError(who_ + ": byte " + std::to_string(start) +
                            ": ESC is not followed by '[', so it starts no ANSI sequence");
    }
    std::string params;
    size_t j = i + 2;
    for (;; ++j) {
      if (j >= text.size()) {
        throw InfoScreenError(who_ + ": byte " + std::to_string(start) +
                              ": the escape sequence that starts here is not finished");
      }
      uint16_t c = text[j].code;
      if (j - i > kLongestSequence) {
        throw InfoScreenError(who_ + ": byte " + std::to_string(start) +
                              ": the escape sequence that starts here is longer than " +
                              std::to_string(kLongestSequence) + " bytes");
      }
      if (c >= 0x40 && c <= 0x7E) break;
      // Also catches glyphs marked kDrawn, whose codes are 100h and up.
      if (c < 0x20 || c > 0x3F) {
        throw InfoScreenError(who_ + ": byte " + std::to_string(text[j].offset) + ": byte " + Hex2(c) +
                              " inside the escape sequence that starts at byte " + std::to_string(start));
      }
      // Holds intermediates (20h..2Fh) as well as parameters; Act tells them apart by looking for
      // anything but digits and semicolons.
      params += char(c);
    }
    Act(char(text[j].code), params, start);
    return j + 1;
  }

  // The numbers of a parameter string; empty ones are 0, large ones capped.
  static std::vector<int> Numbers(const std::string& params) {
    // Starts with one number, so n[0] exists even for an empty string: "" gives {0} and ";5" gives
    // {0, 5}.
    std::vector<int> out(1, 0);
    for (char c : params) {
      if (c == ';') {
        out.push_back(0);
      } else if (c >= '0' && c <= '9') {
        int& n = out.back();
        // A value above 9999 becomes 99999 and stays there, so no run of digits overflows an int,
        // nor does adding it to a row or column.
        n = n > 9999 ? 99999 : n * 10 + (c - '0');
      }
    }
    return out;
  }

  static int CountOf(const std::vector<int>& n) { return n[0] == 0 ? 1 : n[0]; }

  void Act(char final, const std::string& params, uint32_t start) {
    bool plain = params.find_first_not_of("0123456789;") == std::string::npos;
    // Tested before `plain`, as sequences like ESC[?7h carry a '?' and would otherwise be counted
    // as ignored.
    if (final == 'h' || final == 'l') return;  // modes: wrapping, the cursor
    if (!plain) return Ignore(final, params, start);
    std::vector<int> n = Numbers(params);
    switch (final) {
      case 'H':
      case 'f': {
        int r = n[0] == 0 ? 1 : n[0];
        int c = n.size() > 1 && n[1] != 0 ? n[1] : 1;
        // Counts from 1 in the file and from 0 here: ESC[12;40H gives row 11, column 39. A column
        // too large stops at the edge, but a row too large stays outside, and drawing there is an
        // error.
        row_ = r - 1 > kFarRow ? kFarRow : r - 1;
        column_ = c > width_ ? width_ - 1 : c - 1;
        break;
      }
      case 'A': row_ = row_ - CountOf(n) < 0 ? 0 : row_ - CountOf(n); break;
      case 'B': Down(CountOf(n)); break;
      case 'C': column_ = column_ + CountOf(n) >= width_ ? width_ - 1 : column_ + CountOf(n); break;
      case 'D': column_ = column_ - CountOf(n) < 0 ? 0 : column_ - CountOf(n); break;
      // Both saved values start at 0, so a restore without a save goes to the top left.
      case 's': savedRow_ = row_, savedColumn_ = column_; break;
      case 'u': row_ = savedRow_, column_ = savedColumn_; break;
      case 'J':
        if (n[0] != 2) return Ignore(final, params, start);
        // Fills with the current colours: after ESC[44m the blanks have attribute 17h, which then
        // becomes the screen's clear attribute.
        Erase(0, kInfoRows * kInfoColumns);
        row_ = column_ = 0;
        break;
      case 'K':
        if (n[0] != 0) return Ignore(final, params, start);
        // The row may lie below the grid, where the cell index would be out of range. Erases to
        // the grid's edge even when width_ is smaller.
        if (row_ < kInfoRows) Erase(row_ * kInfoColumns + column_, (row_ + 1) * kInfoColumns);
        break;
      case 'm':
        // Applied from left to right, so 0;1 ends bold and 1;0 does not. An empty list is a single
        // 0, a reset.
        for (int v : n) Select(v, start);
        break;
      default: Ignore(final, params, start);
    }
  }

  // Blanks cells from `from` up to but not including `to`; both must lie within the grid, as
  // nothing is checked here.
  void Erase(int from, int to) {
    uint16_t blank = uint16_t(' ' | Attribute() << 8);
    for (int k = from; k < to; ++k) cells_[size_t(k)] = blank;
  }

  void Select(int v, uint32_t start) {
    if (v == 0) {
      foreground_ = 7, background_ = 0;
      bold_ = blink_ = reverse_ = hidden_ = false;
    } else if (v == 1) {
      // Kept apart from the colour, so 1;31 and 31;1 both give 0Ch.
      bold_ = true;
    } else if (v == 5) {
      blink_ = true;
    } else if (v == 7) {
      reverse_ = true;
    } else if (v == 8) {
      hidden_ = true;
    } else if (v == 22) {
      bold_ = false;
    } else if (v == 25) {
      blink_ = false;
    } else if (v == 27) {
      reverse_ = false;
    } else if (v >= 30 && v <= 37) {
      // ESC[31m is ANSI colour 1, which PcColour turns into 4, the PC's red.
      foreground_ = PcColour(v - 30);
    } else if (v == 39) {
      foreground_ = 7;
    } else if (v >= 40 && v <= 47) {
      background_ = PcColour(v - 40);
    } else if (v == 49) {
      background_ = 0;
    } else {
      // Only this number is skipped; the others in the same sequence still take effect.
      Ignore('m', std::to_string(v), start);
    }
  }

  void Ignore(char final, const std::string& params, uint32_t start) {
    if (ignored_++ == 0) firstIgnored_ = "ESC[" + params + final + " at byte " + std::to_string(start);
  }

  std::string who_;
  int width_;
  std::vector<uint16_t> cells_ = std::vector<uint16_t>(size_t(kInfoRows) * kInfoColumns, kBlankInfoCell);
  // Between steps row_ is 0 to kFarRow and column_ is 0 to width_ - 1; Put indexes cells_ on the
  // strength of the latter.
  int row_ = 0, column_ = 0, savedRow_ = 0, savedColumn_ = 0;
  int foreground_ = 7, background_ = 0;
  bool bold_ = false, blink_ = false, reverse_ = false, hidden_ = false;
  size_t ignored_ = 0;
  std::string firstIgnored_;
};

// What SAUCE says the file is, when it is something this reader cannot show.
void CheckSauceKind(const Sauce& s, const std::string& who) {
  // Data type 0 leaves the kind undefined, so the file is read as text and the record's width and
  // flags are not used.
  if (!s.present || s.dataType == 0) return;
  bool text = s.dataType == 1 && (s.fileType <= 2 || s.fileType == 7);
  if (!text) {
    throw InfoScreenError(who + ": its SAUCE record says data type " + std::to_string(s.dataType) + ", file type " +
                          std::to_string(s.fileType) +
                          "; only text and ANSI files (data type 1, file type 0, 1, 2 or 7) are read");
  }
  if (s.width > kInfoColumns) {
    throw InfoScreenError(who + ": its SAUCE record says it is " + std::to_string(s.width) +
                          " columns wide; the screen has 80");
  }
}

std::string SauceNote(const Sauce& s) {
  std::string note = "SAUCE: \"" + s.title + "\"";
  if (!s.author.empty()) note += " by " + s.author;
  if (!s.group.empty()) note += " of " + s.group;
  if (s.dataType == 1) {
    note += ", " + std::to_string(s.width == 0 ? kInfoColumns : s.width) + " columns";
    if (s.height != 0) note += " by " + std::to_string(s.height) + " rows";
    if (s.flags & 1) note += ", iCE colours (bit 7 brightens the background)";
  }
  if (!s.font.empty()) note += ", font " + s.font;
  return note;
}

// The last row that holds anything but clear cells, counting from 1.
int RowsUsed(const std::vector<uint16_t>& cells, uint16_t clear) {
  // Compares whole cells, so a space in another colour counts as used. Row 1 is not tested: an
  // empty screen still has one row.
  for (int r = kInfoRows; r > 1; --r) {
    for (int c = 0; c < kInfoColumns; ++c) {
      if (cells[size_t(r - 1) * kInfoColumns + size_t(c)] != clear) return r;
    }
  }
  return 1;
}

}  // namespace

Sauce ReadSauce(const std::vector<uint8_t>& bytes, size_t* textEnd) {
  Sauce s;
  size_t end = bytes.size();
  // The size test must come first, or the subtraction would wrap round on a short file.
  if (end >= kSauceBytes && std::memcmp(&bytes[end - kSauceBytes], "SAUCE", 5) == 0) {
    const uint8_t* p = &bytes[end - kSauceBytes];
    s.present = true;
    s.title = SauceText(p + 7, 35);
    s.author = SauceText(p + 42, 20);
    s.group = SauceText(p + 62, 20);
    s.date = SauceText(p + 82, 8);
    s.dataType = p[94];
    s.fileType = p[95];
    s.width = Word(p + 96);
    s.height = Word(p + 98);
    s.flags = p[105];
    s.font = SauceText(p + 106, 22);
    end -= kSauceBytes;
    // Byte 104 is the number of comment lines: 2 lines take 5 + 2 x 64 = 133 bytes before the
    // record. They are cut off only if "COMNT" is found there.
    size_t comments = 5 + kCommentLineBytes * p[104];
    if (p[104] != 0 && end >= comments && std::memcmp(&bytes[end - comments], "COMNT", 5) == 0) end -= comments;
  }
  // The text stops at the first 1Ah, with or without a SAUCE record. The end > 0 test keeps memchr
  // away from an empty vector's pointer.
  const void* eof = end > 0 ? std::memchr(bytes.data(), kEndOfFile, end) : nullptr;
  if (eof != nullptr) end = size_t(static_cast<const uint8_t*>(eof) - bytes.data());
  *textEnd = end;
  return s;
}

InfoScreen ReadInfoScreen(const std::vector<uint8_t>& bytes, const std::string& name) {
  const std::string who = Quoted(name);
  InfoScreen screen;
  size_t end = 0;
  screen.sauce = ReadSauce(bytes, &end);
  CheckSauceKind(screen.sauce, who);
  size_t begin = 0;
  // With a SAUCE record the text is taken as code page 437 and not tested for UTF-8.
  if (!screen.sauce.present) {
    bool bom = end >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    if (bom) begin = 3;
    screen.utf8 = bom || LooksLikeUtf8(bytes, 0, end);
  }
  int width = screen.sauce.dataType == 1 && screen.sauce.width != 0 ? screen.sauce.width : kInfoColumns;
  screen.brightBackgrounds = screen.sauce.dataType == 1 && (screen.sauce.flags & 1) != 0;

  Console console(who, width);
  console.Run(screen.utf8 ? Utf8Symbols(bytes, begin, end, who) : Cp437Symbols(bytes, begin, end));

  uint16_t clear = console.cells().back();
  screen.clearAttribute = uint8_t(clear >> 8);
  screen.rows = RowsUsed(console.cells(), clear);
  screen.cells.assign(console.cells().begin(), console.cells().begin() + screen.rows * kInfoColumns);
  if (screen.sauce.present) screen.notes.push_back(SauceNote(screen.sauce));
  if (screen.utf8) screen.notes.push_back("read as UTF-8");
  if (console.ignored() > 0) {
    screen.notes.push_back("ignored " + std::to_string(console.ignored()) +
                           " escape sequences it does not show (the first: " + console.firstIgnored() + ")");
  }
  return screen;
}

// Four header bytes, then character and attribute for each cell: 3 rows of 80 give 4 + 3 x 160 =
// 484 bytes.
std::vector<uint8_t> InfoScreenLayout(const InfoScreen& screen) {
  std::vector<uint8_t> out = {uint8_t(screen.rows), screen.clearAttribute, uint8_t(screen.brightBackgrounds ? 1 : 0),
                              0};
  for (uint16_t cell : screen.cells) {
    out.push_back(uint8_t(cell & 0xFF));
    out.push_back(uint8_t(cell >> 8));
  }
  return out;
}

void CheckInfoFileSize(size_t bytes, const std::string& name) {
  if (bytes > kInfoMaxFileBytes) {
    throw InfoScreenError("'" + name + "' is too large for an information screen: more than " +
                          std::to_string(kInfoMaxFileBytes) + " bytes");
  }
}

#if defined(_WIN32)
// Windows' text mode would change CR LF to LF and take 1Ah as the end, hiding a SAUCE record
// behind it.
constexpr int kOpenForReading = O_RDONLY | O_BINARY;
#else
constexpr int kOpenForReading = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
#endif

InfoScreen LoadInfoScreen(const std::string& path) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  auto refuse = [&](const std::string& why) { return InfoScreenError("cannot read '" + path + "': " + why); };
  // As a picture is opened: without waiting for a FIFO's writer, and only a
  // regular file is read (a FIFO or a terminal would be read up to its end,
  // which may never come, and only once).
  int fd = ::open(path.c_str(), kOpenForReading);
  if (fd < 0) throw refuse(std::strerror(errno));
  // From here on `f` owns the descriptor, and closing it closes fd; only when fdopen fails must fd
  // be closed by hand.
  std::unique_ptr<std::FILE, Closer> f(::fdopen(fd, "rb"));
  if (f == nullptr) {
    // Saved first because close may change errno.
    int why = errno;
    ::close(fd);
    throw refuse(std::strerror(why));
  }
  struct stat st {};
  // Asks about the open descriptor, not the path, so the answer is for the very file that is read.
  if (::fstat(fd, &st) != 0) throw refuse(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw refuse("not a regular file");
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  for (;;) {
    size_t n = std::fread(buffer, 1, sizeof buffer, f.get());
    bytes.insert(bytes.end(), buffer, buffer + n);
    // Checked after each block, so an oversized file is refused without being read whole.
    CheckInfoFileSize(bytes.size(), path);
    // A short block means the end or an error; ferror below tells which.
    if (n < sizeof buffer) break;
  }
  if (std::ferror(f.get()) != 0) throw refuse(std::strerror(errno));
  InfoScreen screen = ReadInfoScreen(bytes, path);
  // Moved only after ReadInfoScreen has finished with the bytes.
  screen.file = std::move(bytes);
  return screen;
}

}  // namespace yex
