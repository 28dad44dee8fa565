// Start-up, the main loop, the shell escape and the orderly end.
#pragma once
#include <cstdint>

#include "terminal/state/terminal.h"

namespace zemu {

// The program entry: start-up, then the main loop. Never returns; the
// program ends through the DOS exit service.
[[noreturn]] void runProgram(Terminal& t);
void mainLoop(Terminal& t);
void idleStep(Terminal& t);
uint16_t readCursorShape(Terminal& t);
void setCursorShape(Terminal& t, uint16_t shape);
[[noreturn]] void quitProgram(Terminal& t);
void shellEscape(Terminal& t);

}  // namespace zemu
