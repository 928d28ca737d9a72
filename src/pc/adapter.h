// Our model of the VGA adapter in mode 13h and text modes: the frame, the
// DAC colour table with its index registers, the sequencer's clocking-mode
// register and the mode the BIOS last set. The retrace signal is the host
// clock's (pc/machine.h); everything else about the adapter is here.
#ifndef YEX_PC_ADAPTER_H
#define YEX_PC_ADAPTER_H

#include <cstdint>

namespace model {

struct Adapter {
  uint8_t frame[65536];  // the 64 KB window at A000h; 64,000 bytes are shown
  uint8_t palette[768];  // 6-bit levels
  uint8_t mode = 3;
  bool graphics = false;
  uint8_t sequencerIndex = 0;
  uint8_t sequencer[5] = {0x03, 0x01, 0x0F, 0x00, 0x0E};
  uint8_t dacWriteIndex = 0, dacWriteComponent = 0;
  uint8_t dacReadIndex = 0, dacReadComponent = 0;
  uint8_t dacLatch[3] = {0, 0, 0};
  bool interruptsEnabled = true;
};

extern Adapter TheAdapter;

void ResetAdapter();                // power-on: text mode 3
void AdapterSetMode(uint8_t mode);  // interrupt 10h function 00h
void AdapterPortOut(uint16_t port, uint8_t value);
uint8_t AdapterPortIn(uint16_t port);  // not 3DAh: the clock answers that
bool AdapterBlanked();                 // the screen-off bit
extern const uint8_t DefaultPalette[768];

}  // namespace model

#endif
