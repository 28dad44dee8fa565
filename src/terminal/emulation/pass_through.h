// Print pass-through: while printPassThrough is on, both interpreters hand
// every byte of their ground state to the print output.
#pragma once
#include <cstdint>

#include "terminal/state/terminal.h"

namespace zemu {

// Out of line and cold, so the interpreters' per-byte code stays small.
[[gnu::cold]] void printPassedThrough(Terminal& t, uint8_t b);

}  // namespace zemu
