// libFuzzer target: the reader behind --info, on any bytes. It must either
// refuse them with an InfoScreenError or give 1 to 25 rows of 80 cells whose
// layout the intro can print.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "screen/info_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  try {
    yex::InfoScreen s = yex::ReadInfoScreen(bytes, "fuzz.ans");
    if (s.rows < 1 || s.rows > yex::kInfoRows) std::abort();
    if (s.cells.size() != size_t(s.rows) * yex::kInfoColumns) std::abort();
    for (uint16_t cell : s.cells) {
      if ((cell & 0xFF) == 0) std::abort();  // the console cannot write a NUL
    }
    if (s.rows == yex::kInfoRows &&
        s.Cell(s.rows - 1, yex::kInfoColumns - 1) != uint16_t(' ' | s.clearAttribute << 8)) {
      std::abort();  // the last cell is never written
    }
    if (yex::InfoScreenLayout(s).size() != yex::kInfoLayoutHeaderBytes + 2 * s.cells.size()) std::abort();
  } catch (const yex::InfoScreenError&) {
  }
  return 0;
}
