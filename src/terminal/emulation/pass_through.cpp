/*
 * Forwards the byte unchanged to printByte, which does the output.
 */
#include "terminal/emulation/pass_through.h"

#include "terminal/print/print_output.h"

namespace zemu {

void printPassedThrough(Terminal& t, uint8_t b) { printByte(t, b); }

}  // namespace zemu
