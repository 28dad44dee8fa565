// The program entry and the main loop.
#pragma once
#include "terminal/state/terminal.h"

namespace zemu {

// Start-up, then the main loop. Never returns; the program ends through
// the DOS exit service.
[[noreturn]] void runProgram(Terminal& t);
// Each pass reads at most one key and sends what it stands for, drains the
// receive ring into the emulator, and makes the idle call.
[[noreturn]] void mainLoop(Terminal& t);

}  // namespace zemu
