// The terminal's modes and screens, and giving them back: the modes as we
// found them, the cursor shown, the main screen, the default colours. The
// restore is async-signal-safe, so that a signal handler can call it, and
// safe to call twice.
#ifndef YEX_FRONT_TERMINAL_DETAIL_TTY_H
#define YEX_FRONT_TERMINAL_DETAIL_TTY_H

namespace yex::term {

// Records the modes of the terminal on inFd (keys) and outFd (screen).
// False when inFd is not a terminal.
bool SaveTerminal(int inFd, int outFd);

// Keys one at a time, unechoed, as they are typed; Ctrl-C, Ctrl-Z and
// Ctrl-\ still become signals, and nothing is flushed when they do.
void EnterRawMode();
// Raw mode again if someone (a shell resuming us) put the modes back.
void KeepRawMode();

// What the frames are drawn with needs the terminal set up on the graphics
// screen (`enter`, after it is entered) and put back (`leave`, before it is
// left, also from a signal handler). At most 255 bytes each; set before any
// thread writes to the terminal.
void SetGraphicsModes(const char* enter, const char* leave);

// The alternate screen with the cursor hidden, and back.
void EnterGraphicsScreen();
void LeaveGraphicsScreen();
bool InGraphicsScreen();
// For each system's RestoreTerminal from a signal handler: the escape
// sequence left open cancelled, and with `endImage` an image's string
// ended and the graphics modes left too; the cursor shown, the colours
// reset, the main screen back.
void CancelGraphicsScreen(bool endImage);

// Everything back as SaveTerminal found it. From a signal handler
// (`interrupted`), an escape sequence we were halfway through is cancelled
// first and the colours are reset whatever we think they are.
void RestoreTerminal(bool interrupted = false);

// Writes all of `size` bytes to the screen; false when the terminal is gone.
bool WriteAll(const char* data, unsigned long size);

// A character cell is about twice as tall as it is wide.
inline constexpr double kUsualCellAspect = 2.0;

// The screen's size in cells (80x24 when the terminal does not say), how
// many times as tall as it is wide a cell is, and the window's size in
// pixels as the terminal reports it (0 when it does not).
struct TerminalShape {
  int columns = 80, rows = 24;
  double cellAspect = kUsualCellAspect;
  int xpixel = 0, ypixel = 0;
};
TerminalShape TerminalSize();

// A cell's height over its width from the window's size in cells and in
// pixels, as the terminal reports them; the usual shape where it gives no
// pixels (tmux gives 0) or pixels no cell could have.
double CellAspect(int columns, int rows, int xpixel, int ypixel);

}  // namespace yex::term

#endif
