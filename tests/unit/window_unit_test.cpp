// The window host's pieces that need no display: keys as the BIOS saw
// them, where the picture goes in a window, the text font, and the frame
// log.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "front/window/detail/display.h"
#include "front/window/detail/frame_log.h"
#include "front/window/geometry.h"
#include "front/window/detail/keymap.h"
#include "front/window/detail/png_writer.h"
#include "pc/frame.h"
#include "test_support.h"
#include "render/textscreen_render.h"
#include "pc/textscreen.h"

namespace {

using yex::sdl::KeyAction;
using yex::sdl::TranslateKey;

// Checks the parts of the window host that work without opening a window, many of them by running
// a table of cases through one function. Scancodes with modifiers become key actions, and output
// sizes become rectangles. The font and text screen tests look at single bits and pixels, while
// the frame log tests read back a real file or provoke a write error. The display tests open
// listening sockets of their own in place of a display server. Tests share nothing but the
// temporary folder, where the process id keeps their names apart.
struct KeyCase {
  const char* name;
  SDL_Scancode scancode;
  uint16_t mod;
  KeyAction action;
  // Is 0 in the table unless the action is Keystroke, and the loop holds the translator to that as
  // well.
  uint16_t keystroke;
};

// A keystroke has the BIOS scan code in its high byte and the character in its low byte: 0x1E61 is
// scan code 0x1E with 'a' (0x61). Shift and Caps Lock cancel each other on a letter, Ctrl+a gives
// character 1, and Alt+x gives character 0, so that only the scan code identifies it.
TEST(WindowKeys, BiosKeystrokes) {
  const KeyCase cases[] = {
      {"a", SDL_SCANCODE_A, KMOD_NONE, KeyAction::Keystroke, 0x1E61},
      {"Shift+a", SDL_SCANCODE_A, KMOD_LSHIFT, KeyAction::Keystroke, 0x1E41},
      {"Caps a", SDL_SCANCODE_A, KMOD_CAPS, KeyAction::Keystroke, 0x1E41},
      {"Caps Shift a", SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, KeyAction::Keystroke, 0x1E61},
      {"Ctrl+a", SDL_SCANCODE_A, KMOD_LCTRL, KeyAction::Keystroke, 0x1E01},
      {"Alt+x", SDL_SCANCODE_X, KMOD_LALT, KeyAction::Keystroke, 0x2D00},
      {"z", SDL_SCANCODE_Z, KMOD_NONE, KeyAction::Keystroke, 0x2C7A},
      {"1", SDL_SCANCODE_1, KMOD_NONE, KeyAction::Keystroke, 0x0231},
      {"0", SDL_SCANCODE_0, KMOD_NONE, KeyAction::Keystroke, 0x0B30},
      {"Shift+2", SDL_SCANCODE_2, KMOD_LSHIFT, KeyAction::Keystroke, 0x0340},
      {"Shift+/", SDL_SCANCODE_SLASH, KMOD_LSHIFT, KeyAction::Keystroke, 0x353F},
      {"space", SDL_SCANCODE_SPACE, KMOD_NONE, KeyAction::Keystroke, 0x3920},
      {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, KeyAction::Keystroke, 0x1C0D},
      {"Esc", SDL_SCANCODE_ESCAPE, KMOD_NONE, KeyAction::Keystroke, 0x011B},
      {"Backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, KeyAction::Keystroke, 0x0E08},
      {"Tab", SDL_SCANCODE_TAB, KMOD_NONE, KeyAction::Keystroke, 0x0F09},
      {"Shift+Tab", SDL_SCANCODE_TAB, KMOD_LSHIFT, KeyAction::Keystroke, 0x0F00},
      {"F1", SDL_SCANCODE_F1, KMOD_NONE, KeyAction::Keystroke, 0x3B00},
      {"Shift+F1", SDL_SCANCODE_F1, KMOD_LSHIFT, KeyAction::Keystroke, 0x5400},
      {"Alt+F10", SDL_SCANCODE_F10, KMOD_LALT, KeyAction::Keystroke, 0x7100},
      {"F12", SDL_SCANCODE_F12, KMOD_NONE, KeyAction::Keystroke, 0x8600},
      {"Up", SDL_SCANCODE_UP, KMOD_NONE, KeyAction::Keystroke, 0x4800},
      {"Delete", SDL_SCANCODE_DELETE, KMOD_NONE, KeyAction::Keystroke, 0x5300},
      {"keypad 7, Num Lock", SDL_SCANCODE_KP_7, KMOD_NUM, KeyAction::Keystroke, 0x4737},
      {"keypad 7 as Home", SDL_SCANCODE_KP_7, KMOD_NONE, KeyAction::Keystroke, 0x4700},
      {"keypad +", SDL_SCANCODE_KP_PLUS, KMOD_NONE, KeyAction::Keystroke, 0x4E2B},
      // Keys that give no keystroke at all.
      {"Left Shift", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, KeyAction::None, 0},
      {"Right Ctrl", SDL_SCANCODE_RCTRL, KMOD_RCTRL, KeyAction::None, 0},
      {"Left Alt", SDL_SCANCODE_LALT, KMOD_LALT, KeyAction::None, 0},
      {"AltGr", SDL_SCANCODE_RALT, KMOD_RALT, KeyAction::None, 0},
      {"Windows", SDL_SCANCODE_LGUI, KMOD_LGUI, KeyAction::None, 0},
      {"Menu", SDL_SCANCODE_APPLICATION, KMOD_NONE, KeyAction::None, 0},
      {"Caps Lock", SDL_SCANCODE_CAPSLOCK, KMOD_NONE, KeyAction::None, 0},
      {"Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, KMOD_NONE, KeyAction::None, 0},
      {"Scroll Lock", SDL_SCANCODE_SCROLLLOCK, KMOD_NONE, KeyAction::None, 0},
      // What the window keeps for itself.
      {"Ctrl+Pause", SDL_SCANCODE_PAUSE, KMOD_LCTRL, KeyAction::Break, 0},
      {"Ctrl+C", SDL_SCANCODE_C, KMOD_RCTRL, KeyAction::Break, 0},
      {"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, KeyAction::ToggleFullscreen, 0},
      {"F11", SDL_SCANCODE_F11, KMOD_NONE, KeyAction::ToggleFullscreen, 0},
      {"Ctrl+F5", SDL_SCANCODE_F5, KMOD_LCTRL, KeyAction::Screenshot, 0},
  };
  for (const KeyCase& c : cases) {
    yex::sdl::KeyResult r = TranslateKey(c.scancode, c.mod);
    // As an int, a wrong action shows up in the failure message as a plain number.
    EXPECT_EQ(int(r.action), int(c.action)) << c.name;
    EXPECT_EQ(r.keystroke, c.keystroke) << c.name;
  }
}

// The output is w by h pixels. With integer set, the picture may grow only by whole factors, which
// can differ between the two axes.
struct FitCase {
  int w, h;
  bool integer;
  yex::sdl::Source source;
  yex::sdl::Rect expected;
};

// This is 80 columns by 25 rows at 8 x 16 pixels a cell, the cell size that the text screen test
// below expects.
constexpr yex::sdl::Source kText{640, 400};

void ExpectRect(const yex::sdl::Rect& r, const yex::sdl::Rect& expected, const std::string& what) {
  EXPECT_EQ(r.x, expected.x) << what;
  EXPECT_EQ(r.y, expected.y) << what;
  EXPECT_EQ(r.w, expected.w) << what;
  EXPECT_EQ(r.h, expected.h) << what;
}

// The plain fit is the largest centred 4:3 rectangle: 1920x1080 allows 1080 * 4 / 3 = 1440
// columns, leaving (1920 - 1440) / 2 = 240 on the left. The integer fit there takes 4 x 5, so
// 1280x1000 with borders of 320 and 40. Where even 1x does not fit, the plain fit returns, rounded
// down: 200 * 4 / 3 gives 266.
TEST(WindowGeometry, PictureAtFourToThree) {
  const yex::sdl::Source graphics = yex::sdl::kGraphicsScreen;
  const FitCase cases[] = {
      {1280, 960, false, graphics, {0, 0, 1280, 960}},
      {1920, 1080, false, graphics, {240, 0, 1440, 1080}},  // pillarboxed
      {1280, 1200, false, graphics, {0, 120, 1280, 960}},   // letterboxed
      {2560, 1920, false, graphics, {0, 0, 2560, 1920}},    // HiDPI: output pixels
      {1600, 1200, true, graphics, {0, 0, 1600, 1200}},     // 5 x 6 exactly
      {1920, 1080, true, graphics, {320, 40, 1280, 1000}},  // 4 x 5 with borders
      {1280, 960, true, graphics, {160, 80, 960, 800}},     // 3 x 4
      {300, 200, true, graphics, {17, 0, 266, 200}},        // not even 1x: plain fit
      // The text mode: the same 4:3, or whole multiples of its own pixels.
      {1280, 960, false, kText, {0, 0, 1280, 960}},
      {1280, 960, true, kText, {0, 80, 1280, 800}},  // 2 x 2, not 1.5 x 2
      {1600, 1200, true, kText, {160, 200, 1280, 800}},
      {640, 480, true, kText, {0, 40, 640, 400}},
      {320, 240, true, kText, {0, 0, 320, 240}},  // not even 1x: plain fit
  };
  for (const FitCase& c : cases) {
    ExpectRect(yex::sdl::FitPicture(c.w, c.h, c.integer, c.source), c.expected,
               std::to_string(c.w) + "x" + std::to_string(c.h) + " of " + std::to_string(c.source.w) + "x" +
                   std::to_string(c.source.h) + (c.integer ? ", integer" : ""));
  }
}

struct WindowSizeCase {
  int scale;
  bool integer;
  yex::sdl::Source source;
  int w, h;
};

// A plain scale counts in steps of 320x240. An integer one needs whole rows per source row, so
// scale 4 takes 5 rows instead of 4.8 and gives 200 * 5 = 1000, while scale 1 stays at 200.
TEST(WindowGeometry, WindowSizes) {
  const yex::sdl::Source graphics = yex::sdl::kGraphicsScreen;
  const WindowSizeCase cases[] = {
      {4, false, graphics, 1280, 960},
      {2, false, graphics, 640, 480},
      {1, false, graphics, 320, 240},
      {4, true, graphics, 1280, 1000},
      {1, true, graphics, 320, 200},
      // The least that shows every pixel of the text mode.
      {1, false, kText, 640, 480},
      {1, true, kText, 640, 400},
  };
  for (const WindowSizeCase& c : cases) {
    yex::sdl::Rect r = yex::sdl::WindowSizeFor(c.scale, c.integer, c.source);
    EXPECT_EQ(r.w, c.w) << c.scale << (c.integer ? " integer " : " ") << c.source.w;
    EXPECT_EQ(r.h, c.h) << c.scale << (c.integer ? " integer " : " ") << c.source.w;
  }
}

// Growing and clamping are separate steps: Grown enlarges around the centre and may leave the
// desktop, then KeptWithin moves the result back. In the first case the centre (800, 600) stays
// put, so the corner becomes (800 - 320, 600 - 240) = (480, 360) and nothing needs moving.
TEST(WindowGeometry, GrowingWindowKeepsItsCentreOnTheDesktop) {
  const yex::sdl::Rect desktop{0, 0, 1600, 1200};
  // --scale 1 centred, grown for the text mode.
  ExpectRect(yex::sdl::KeptWithin(yex::sdl::Grown({640, 480, 320, 240}, 640, 480), desktop), {480, 360, 640, 480},
             "centred");
  // Growth alone would put the corner at (-160, -120).
  ExpectRect(yex::sdl::KeptWithin(yex::sdl::Grown({0, 0, 320, 240}, 640, 480), desktop), {0, 0, 640, 480},
             "in the corner");
  // Growth gives (1120, 840), which is pulled back to 1600 - 640 = 960 and 1200 - 480 = 720.
  ExpectRect(yex::sdl::KeptWithin(yex::sdl::Grown({1280, 960, 320, 240}, 640, 480), desktop), {960, 720, 640, 480},
             "at the far corner");
  // The width of 800 is already enough and must not shrink. The height grows around its centre at
  // 250, so the top lands at 250 - 240 = 10.
  ExpectRect(yex::sdl::Grown({100, 100, 800, 300}, 640, 480), {100, 10, 800, 480}, "only as high as needed");
  // A second monitor to the right; a desktop smaller than the window.
  ExpectRect(yex::sdl::KeptWithin({1500, 0, 640, 480}, {1600, 0, 1024, 768}), {1600, 0, 640, 480}, "second monitor");
  // When the window cannot fit, its top-left corner wins and its size is left alone.
  ExpectRect(yex::sdl::KeptWithin({-50, -50, 640, 480}, {0, 0, 600, 400}), {0, 0, 640, 480}, "larger than the desktop");
}

TEST(WindowGeometry, NearestNeighbourKeepsPixelsWhole) {
  std::vector<uint32_t> src(320 * 200);
  // Each pixel holds its own index, so a sample taken from the wrong place, or a blend of two,
  // shows up as a wrong number.
  for (size_t i = 0; i < src.size(); ++i) src[i] = uint32_t(i);
  std::vector<uint32_t> dst;
  yex::sdl::ScaleNearest(src.data(), 320, 200, dst, 1280, 960);
  // Must be an ASSERT, because the loops below index dst by this size.
  ASSERT_EQ(dst.size(), 1280u * 960u);
  // Each source pixel is 4 columns wide and 4 or 5 rows high.
  for (int y = 0; y < 960; ++y) {
    // 960 / 200 is 4.8, so heights vary: output rows 0 to 4 show source row 0, but only rows 20 to
    // 23 show source row 4.
    int sy = y * 200 / 960;
    // The step of 97 keeps the test quick yet lands on all four columns of a widened pixel in
    // turn, since 97 % 4 is 1.
    for (int x = 0; x < 1280; x += 97) ASSERT_EQ(dst[size_t(y) * 1280 + x], uint32_t(sy * 320 + x / 4));
  }
}

TEST(WindowFont, EveryPrintableCharacterHasItsOwnGlyph) {
  std::set<std::string> seen;
  // These are the printable ASCII characters without the space, which is blank and would fail the
  // first check.
  for (int c = 33; c <= 126; ++c) {
    const uint8_t* g = yex::Glyph(uint8_t(c));
    // The length is passed explicitly because a glyph's rows can be zero bytes, which would end a
    // C string early.
    std::string rows(reinterpret_cast<const char*>(g), yex::kGlyphHeight);
    EXPECT_NE(rows, std::string(yex::kGlyphHeight, '\0')) << "blank glyph for '" << char(c) << "'";
    // insert reports false for a bitmap already in the set, so two characters that look alike are
    // caught.
    EXPECT_TRUE(seen.insert(rows).second) << "glyph of '" << char(c) << "' repeats another";
    // Column 7 spaces the letters; only '*' and '_' reach it.
    if (c != '*' && c != '_') {
      // Bit 7 is the leftmost pixel and bit 0 the rightmost, which is column 7.
      for (int y = 0; y < yex::kGlyphHeight; ++y) EXPECT_EQ(g[y] & 1, 0) << "'" << char(c) << "' row " << y;
    }
    EXPECT_EQ(g[15], 0) << "'" << char(c) << "' touches the cursor row";
  }
  // These codes must draw nothing, unlike codes without a glyph of their own.
  for (int c : {0, 32, 255}) {
    for (int y = 0; y < yex::kGlyphHeight; ++y) EXPECT_EQ(yex::Glyph(uint8_t(c))[y], 0) << c;
  }
  // Others get a visible placeholder.
  EXPECT_NE(yex::Glyph(200)[5], 0);
}

TEST(WindowFont, TextScreenInItsColoursWithCursor) {
  model::TextScreen t;
  t.columns = 2;
  t.rows = 1;
  // The shift binds tighter than the OR, so the first cell is 0x1E49: character 'I' in the low
  // byte, attribute in the high byte. The attribute's high digit is the background (1, blue) and
  // its low digit the foreground (14, yellow).
  t.cells = {uint16_t('I' | 0x1E << 8), uint16_t(' ' | 0x06 << 8)};  // yellow on blue, brown on black
  t.cursorRow = 0;
  t.cursorColumn = 1;
  std::vector<uint32_t> argb;
  int w = 0, h = 0;
  yex::RenderTextScreen(t, true, argb, &w, &h);
  // Two cells of 8 pixels make a row of 16, so the pixel at row y, column x below is argb[y * 16 +
  // x].
  ASSERT_EQ(w, 16);
  ASSERT_EQ(h, 16);
  EXPECT_EQ(argb[0], 0xFF0000AAu);            // blue background, top-left of 'I'
  EXPECT_EQ(argb[2 * 16 + 3], 0xFFFFFF55u);   // the I's top bar in yellow
  EXPECT_EQ(argb[13 * 16 + 8], 0xFF000000u);  // above the cursor: black
  // The cursor fills rows 14 and 15 of its cell across the full width, in the cell's foreground
  // colour. Column 8 is where the second cell begins.
  EXPECT_EQ(argb[14 * 16 + 8], 0xFFAA5500u);  // the cursor in brown
  EXPECT_EQ(argb[15 * 16 + 15], 0xFFAA5500u);
  // The same buffer is passed again, so the cursor drawn before must be overwritten and not merely
  // left out.
  yex::RenderTextScreen(t, false, argb, &w, &h);
  EXPECT_EQ(argb[14 * 16 + 8], 0xFF000000u);
}

// A frame of one colour index on a palette of one red entry.
struct TestFrame {
  std::array<uint8_t, yex::kFrameBytes> pixels;
  std::array<uint8_t, yex::kPaletteBytes> palette{};
  TestFrame() {
    pixels.fill(7);
    // Entries are three bytes, red first, so entry 7 starts at 7 * 3 = 21. The value 63 is full
    // brightness on the VGA's 6-bit scale.
    palette[21] = 63;
  }
  // Hands out pointers into this object, so the frame must outlive any use of the view.
  yex::FrameView View(bool blanked) const { return {pixels.data(), palette.data(), blanked}; }
};

// The name is appended directly, since the temporary folder's path already ends in a separator.
// The process id keeps test processes running at once from using the same file.
std::string TempPath(const char* name) {
  return std::string(::testing::TempDir()) + name + "-" + std::to_string(getpid());
}

TEST(WindowFrameLog, LinesAppearWholeAtFinish) {
  const std::string path = TempPath("yex-frame-log");
  // A file left by an earlier process with the same id would break the check that nothing exists
  // before Finish.
  std::remove(path.c_str());
  TestFrame frame;
  {
    yex::FrameLog log(path);
    log.Start();
    log.OnRetrace(1, frame.View(false));
    // Number 2 is skipped on purpose: the log must write the number it is given and not count
    // calls.
    log.OnRetrace(3, frame.View(true));
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "the log is there before it is finished";
    log.Finish();
    log.OnRetrace(4, frame.View(false));  // after the end: dropped
  }
  unsigned long long palette = yex::Checksum(frame.palette.data(), yex::kPaletteBytes);
  unsigned long long pixels = yex::Checksum(frame.pixels.data(), yex::kFrameBytes);
  std::string text = yextest::ReadFile(path);
  unsigned long long k[2];
  double ms[2];
  int blanked[2];
  unsigned long long sums[4];
  // A line holds the retrace number, the time in milliseconds, the blanked flag and the checksums
  // of palette and pixels, in that order.
  ASSERT_EQ(std::sscanf(text.c_str(), "%llu %lf %d %llx %llx\n%llu %lf %d %llx %llx\n", &k[0], &ms[0], &blanked[0],
                        &sums[0], &sums[1], &k[1], &ms[1], &blanked[1], &sums[2], &sums[3]),
            10)
      << text;
  // sscanf accepts any white space for a newline, so the line breaks are counted separately. The
  // count also shows that the call after Finish added nothing.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_EQ(k[0], 1u);
  EXPECT_EQ(k[1], 3u);
  EXPECT_EQ(blanked[0], 0);
  EXPECT_EQ(blanked[1], 1);
  EXPECT_GE(ms[0], 0.0);
  // The times come from a running clock, so only their sign and order can be checked.
  EXPECT_LE(ms[0], ms[1]);
  EXPECT_EQ(sums[0], palette);
  EXPECT_EQ(sums[1], pixels);
  std::remove(path.c_str());
}

// A screenshot takes the first free name; a symbolic link holds its name
// even when it leads nowhere, so that no screenshot is written through one.
TEST(WindowScreenshot, TakesTheFirstNameNothingHolds) {
  const std::string dir = TempPath("yex-screenshots");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  yextest::WriteFile(dir + "/yexintro-0001.png", "taken");
  // The link's target does not exist, so a check that follows links would call 0002 free and
  // return it.
  ASSERT_EQ(symlink("elsewhere/gone.png", (dir + "/yexintro-0002.png").c_str()), 0);
  EXPECT_EQ(yex::sdl::NextScreenshotName(dir), dir + "/yexintro-0003.png");
  // Both entries must go first, as rmdir removes only an empty folder. std::remove deletes the
  // link itself, not its target.
  std::remove((dir + "/yexintro-0001.png").c_str());
  std::remove((dir + "/yexintro-0002.png").c_str());
  rmdir(dir.c_str());
}

// The folder is never created, so the constructor itself has to throw, before any frame is logged.
TEST(WindowFrameLog, UnwritableFileIsRefusedAtOpen) {
  const std::string dir = TempPath("yex-no-such-folder");
  try {
    yex::FrameLog log(dir + "/frames.log");
    FAIL() << "opened a log in a folder that is not there";
  } catch (const yex::FileError& e) {
    EXPECT_NE(std::string(e.what()).find(dir + "/frames.log"), std::string::npos) << e.what();
  }
}

// On Linux /dev/full opens normally but fails every write for lack of space, which separates write
// errors from open errors.
TEST(WindowFrameLog, FullDeviceFailsAtFinish) {
  // One line stays in the buffer until the end; thousands fill it on the way.
  for (int lines : {1, 5000}) {
    TestFrame frame;
    yex::FrameLog log("/dev/full");
    log.Start();
    // This runs outside the try block: with 5000 lines an error met on the way must be kept for
    // Finish, since an exception from here would fail the test.
    for (int k = 1; k <= lines; ++k) log.OnRetrace(uint64_t(k), frame.View(false));
    try {
      log.Finish();
      // ADD_FAILURE does not return, so the other line count is still tried.
      ADD_FAILURE() << lines << " lines into /dev/full: no error";
    } catch (const yex::FileError& e) {
      EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos) << e.what();
    }
  }
}

struct XNameCase {
  const char* name;
  yex::sdl::XAddress::Kind kind;
  const char* where;  // the socket's path, or the host
  // 6000 plus the display number, or 0 when the name yields no address.
  int port;
  // Set only for names with nothing before the colon, where TCP on this machine may be tried after
  // the local socket.
  bool tcpToo;
};

TEST(WindowDisplay, XDisplayNamesAsXlibReadsThem) {
  using Kind = yex::sdl::XAddress::Kind;
  // A screen number after the dot is accepted and dropped: ":1.0" gives socket X1 and port 6001.
  // "host:70000" fails because 6000 + 70000 exceeds 65535.
  const XNameCase cases[] = {
      {":0", Kind::Local, "/tmp/.X11-unix/X0", 6000, true},
      {":999", Kind::Local, "/tmp/.X11-unix/X999", 6999, true},
      {":1.0", Kind::Local, "/tmp/.X11-unix/X1", 6001, true},
      {"unix:2", Kind::Local, "/tmp/.X11-unix/X2", 6002, false},
      {"unix/:3", Kind::Local, "/tmp/.X11-unix/X3", 6003, false},
      {"localhost:10.0", Kind::Remote, "localhost", 6010, false},  // ssh's forwarding
      {"tcp/example.org:1", Kind::Remote, "example.org", 6001, false},
      {"foo", Kind::Malformed, "", 0, false},
      {"", Kind::Malformed, "", 0, false},
      {":", Kind::Malformed, "", 0, false},
      {":x", Kind::Malformed, "", 0, false},
      {":-1", Kind::Malformed, "", 0, false},
      {":0.", Kind::Malformed, "", 0, false},
      {":0.0.0", Kind::Malformed, "", 0, false},
      {"host:70000", Kind::Malformed, "", 0, false},  // beyond the last TCP port
      {"/private/tmp/com.apple.launchd.x/org.xquartz:0", Kind::Other, "", 0, false},
      {"decnet::0", Kind::Other, "", 0, false},
  };
  for (const XNameCase& c : cases) {
    yex::sdl::XAddress a = yex::sdl::ParseXDisplay(c.name);
    EXPECT_EQ(int(a.kind), int(c.kind)) << c.name;
    // Local addresses are compared by socket path and the rest by host, which must be empty for
    // Malformed and Other.
    EXPECT_EQ(a.kind == Kind::Local ? a.socketPath : a.host, c.where) << c.name;
    EXPECT_EQ(a.port, c.port) << c.name;
    EXPECT_EQ(a.tcpToo, c.tcpToo) << c.name;
  }
}

// A socket that listens (or, once closed, is left behind with no one on it).
class ListeningSocket {
 public:
  explicit ListeningSocket(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    // bind refuses a path that already exists, so a leftover file has to go first.
    std::remove(path.c_str());
    // The ASSERT macros contain a return and cannot be used in a constructor, hence EXPECT.
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    // The kernel completes connections into this queue by itself, so a probe succeeds although
    // nothing here calls accept.
    EXPECT_EQ(listen(fd_, 4), 0);
  }
  ~ListeningSocket() {
    Close();
    std::remove(path_.c_str());
  }
  // May be called early and again by the destructor; fd_ at -1 marks it as done. The file at path_
  // stays until destruction.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

TEST(WindowDisplay, WaylandReasonNamesTheSocket) {
  const std::string dir = ::testing::TempDir();
  const std::string path = dir + "yex-wayland-" + std::to_string(getpid());
  ListeningSocket socket(path);
  // Strips the folder, so that the same socket can be named relative to the runtime folder or by
  // its full path.
  const std::string name = path.substr(dir.size());
  EXPECT_EQ(yex::sdl::WaylandDisplayUnreachable(name, dir.c_str()), std::nullopt);
  EXPECT_EQ(yex::sdl::WaylandDisplayUnreachable(path, nullptr), std::nullopt) << "a path needs no runtime folder";
  // The cast gives the list one element type. The socket is still listening here, so only the
  // unusable runtime folder can be the reason.
  for (const char* runtimeDir : {static_cast<const char*>(nullptr), "", "relative"}) {
    std::optional<std::string> why = yex::sdl::WaylandDisplayUnreachable(name, runtimeDir);
    ASSERT_TRUE(why) << (runtimeDir ? runtimeDir : "unset");
    EXPECT_NE(why->find("XDG_RUNTIME_DIR"), std::string::npos) << *why;
  }
  socket.Close();  // the socket's file stays, with no one listening
  // The first path has a socket file that refuses connections, the second has no file at all; both
  // must give the same message.
  for (const std::string& missing : {path, path + "-none"}) {
    std::optional<std::string> why = yex::sdl::WaylandDisplayUnreachable(missing, nullptr);
    ASSERT_TRUE(why) << missing;
    EXPECT_EQ(*why, "no Wayland compositor at " + missing);
  }
}

TEST(WindowDisplay, XReasonNamesWhereNoServerListens) {
  // Display 65000 has no TCP port to fall back on.
  EXPECT_EQ(yex::sdl::XDisplayUnreachable(":65000"), "no X server at /tmp/.X11-unix/X65000");
  // With value_or, a missing reason fails the comparison instead of throwing.
  EXPECT_NE(yex::sdl::XDisplayUnreachable("foo").value_or("").find("not a display name"), std::string::npos);
  // A server on TCP: a port of this machine's above 6000 stands for one.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 in addr, which asks the system for any free one; getsockname then reads
  // back which it chose.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 4), 0);
  socklen_t size = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  // Turns the port into the display number that leads to it: port 40000 would be display 34000.
  int number = ntohs(addr.sin_port) - 6000;
  ASSERT_GT(number, 0);
  std::string display = "127.0.0.1:" + std::to_string(number);
  EXPECT_EQ(yex::sdl::XDisplayUnreachable(display), std::nullopt) << display;
  // With no socket for the number, Xlib goes on to this machine's port.
  EXPECT_EQ(yex::sdl::XDisplayUnreachable(":" + std::to_string(number)), std::nullopt);
  // With the listener gone, the display that was just reachable must be reported with its host and
  // port.
  close(fd);
  EXPECT_EQ(yex::sdl::XDisplayUnreachable(display), "no X server at 127.0.0.1 port " + std::to_string(number + 6000));
}

}  // namespace
