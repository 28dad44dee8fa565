// The SET-UP MODE menu.
#pragma once
#include "terminal/state/terminal.h"

namespace zemu {

void runSetupMode(Terminal& t);

}  // namespace zemu
