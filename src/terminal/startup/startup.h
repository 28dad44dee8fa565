// Start-up: everything before the first pass of the main loop, in the
// order the program takes it.
#pragma once
#include "terminal/state/terminal.h"

namespace zemu {

// The message classes, the console and the display mode, the command line
// and definition files, the print file, the hint on row 25, the serial
// port, the start-up string, and set-up mode once if startInSetup says so.
void startUp(Terminal& t);

}  // namespace zemu
