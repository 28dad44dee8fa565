// What the main loop and set-up mode both use while the program runs: the
// idle step and the orderly end.
#pragma once
#include "terminal/state/terminal.h"

namespace zemu {

// One DOS idle call; the hardware cursor goes back to the console's
// position when nothing is pending.
void idleStep(Terminal& t);
// The orderly end: the screen cleared, the cursor shape given back, the
// print file closed, exit code 0.
[[noreturn]] void quitProgram(Terminal& t);

}  // namespace zemu
