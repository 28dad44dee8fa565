// When the terminal's reply may go to a local program on a pseudo-terminal:
// only to one that reads its terminal raw, and never with a byte that the
// terminal driver itself would act on.
#pragma once
#include <termios.h>

#include <cstddef>
#include <cstdint>

namespace zemu::host {

// modes: the pseudo-terminal's settings as the program left them.
bool terminalTakesReply(const termios& modes, const uint8_t* bytes, size_t n);

}  // namespace zemu::host
