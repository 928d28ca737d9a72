// The size in character cells of the terminal (or console) a stream writes
// to: false when it writes to none, or the size is not known.
#ifndef YEX_RENDER_TERMINAL_CELLS_H
#define YEX_RENDER_TERMINAL_CELLS_H

#include <cstdio>

namespace yex {

bool TerminalCells(std::FILE* out, int* columns, int* rows);

}  // namespace yex

#endif
