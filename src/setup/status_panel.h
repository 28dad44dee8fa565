// The set-up status panel and the save command.
#pragma once
#include "control/terminal.h"

namespace zemu {

void drawSetupStatus(Terminal& t);
void saveConfiguration(Terminal& t, char selection);

}  // namespace zemu
