// The ANSI interpreter: control characters and ESC [ sequences.
#pragma once
#include <cstdint>

#include "terminal/state/terminal.h"

namespace zemu {

void emulateAnsiByte(Terminal& t, uint8_t b);

}  // namespace zemu
