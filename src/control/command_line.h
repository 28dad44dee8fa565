// The DOS-style command line and definition files.
#pragma once
#include <string>

#include "control/terminal.h"

namespace zemu {

void processCommandLine(Terminal& t);
void loadDefinitionFile(Terminal& t, const std::string& name);

}  // namespace zemu
