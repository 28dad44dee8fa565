// The transmit path: every byte for the host goes through sendByte, which
// interprets received bytes while the transmitter is busy, and echoes in
// local mode and half duplex. So the emulator can be entered again from
// inside a reply it sends; the nesting is bounded.
#pragma once
#include <cstdint>

#include "terminal/state/terminal.h"

namespace zemu {

void sendByte(Terminal& t, uint8_t b);

}  // namespace zemu
