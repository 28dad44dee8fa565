// The program's own command line: switches and definition file names,
// handled one at a time in the order given.
#pragma once
#include <string_view>

#include "terminal/startup/definition_file.h"
#include "terminal/state/terminal.h"

namespace zemu {

// Switches start with "+", "-", "/" or "\": C selects the port, B sets its
// rate, M forces the monochrome text segment; others are passed over (so
// are the machine binding's "--" options). Anything else names a
// definition file.
void processCommandLine(Terminal& t);
// One argument, as processCommandLine handles it.
void processArgument(Terminal& t, std::string_view argument);

}  // namespace zemu
