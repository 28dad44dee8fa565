// The SET-UP MODE menu.
#pragma once
#include "control/terminal.h"

namespace zemu {

void runSetupMode(Terminal& t);

}  // namespace zemu
