#include "pc/adapter.h"

#include <cstring>

namespace model {

Adapter TheAdapter;

const uint8_t DefaultPalette[768] = {
#include "pc/default_palette.inc"
};

void ResetAdapter() {
  TheAdapter = Adapter{};
  std::memset(TheAdapter.frame, 0, sizeof TheAdapter.frame);
  std::memcpy(TheAdapter.palette, DefaultPalette, sizeof TheAdapter.palette);
}

void AdapterSetMode(uint8_t mode) {
  Adapter& a = TheAdapter;
  a.mode = mode;
  a.graphics = mode == 0x13;
  // A mode set clears the screen, loads the default table and turns the
  // screen on again.
  std::memset(a.frame, 0, sizeof a.frame);
  std::memcpy(a.palette, DefaultPalette, sizeof a.palette);
  a.sequencer[1] = 0x01;
  a.dacWriteComponent = a.dacReadComponent = 0;
}

void AdapterPortOut(uint16_t port, uint8_t value) {
  Adapter& a = TheAdapter;
  switch (port) {
    case 0x3C4: a.sequencerIndex = value; break;
    case 0x3C5:
      if (a.sequencerIndex < 5) a.sequencer[a.sequencerIndex] = value;
      break;
    case 0x3C7:
      a.dacReadIndex = value;
      a.dacReadComponent = 0;
      break;
    case 0x3C8:
      a.dacWriteIndex = value;
      a.dacWriteComponent = 0;
      break;
    case 0x3C9:
      // The DAC registers are six bits wide; the entry takes its three
      // levels together after the third, and the index moves on.
      a.dacLatch[a.dacWriteComponent++] = value & 0x3F;
      if (a.dacWriteComponent == 3) {
        std::memcpy(&a.palette[3 * a.dacWriteIndex], a.dacLatch, 3);
        a.dacWriteComponent = 0;
        ++a.dacWriteIndex;
      }
      break;
    default: break;
  }
}

uint8_t AdapterPortIn(uint16_t port) {
  Adapter& a = TheAdapter;
  switch (port) {
    case 0x3C5: return a.sequencerIndex < 5 ? a.sequencer[a.sequencerIndex] : 0xFF;
    case 0x3C9: {
      uint8_t v = a.palette[3 * a.dacReadIndex + a.dacReadComponent++];
      if (a.dacReadComponent == 3) {
        a.dacReadComponent = 0;
        ++a.dacReadIndex;
      }
      return v;
    }
    default: return 0xFF;
  }
}

bool AdapterBlanked() { return (TheAdapter.sequencer[1] & 0x20) != 0; }

}  // namespace model
