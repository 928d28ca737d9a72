/*
 * Queues keystrokes in a ring, pushed at Tail and popped at Head; one slot stays unused, so that
 * Head == Tail can only mean empty.
 */
#include "pc/detail/keyboard.h"

namespace model {

static uint16_t Ring[KeyboardCapacity + 1];
static int Head = 0, Tail = 0;

void ResetKeyboard() { Head = Tail = 0; }

bool KeyboardPush(uint16_t keystroke) {
  int next = (Tail + 1) % (KeyboardCapacity + 1);
  if (next == Head) return false;
  Ring[Tail] = keystroke;
  Tail = next;
  return true;
}

bool KeyboardHasKey() { return Head != Tail; }

uint16_t KeyboardPop() {
  if (Head == Tail) return 0;
  uint16_t k = Ring[Head];
  Head = (Head + 1) % (KeyboardCapacity + 1);
  return k;
}

// Adding 16 keeps a wrapped difference positive: Head 14, Tail 2 gives 4.
int KeyboardCount() { return (Tail - Head + KeyboardCapacity + 1) % (KeyboardCapacity + 1); }

uint16_t KeyboardAt(int i) { return Ring[(Head + i) % (KeyboardCapacity + 1)]; }

}  // namespace model
