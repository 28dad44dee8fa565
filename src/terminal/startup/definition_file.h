// Definition files: numbered lines that set macros, key definitions, port
// settings, the current port, the print destination name and the tab ruler.
#pragma once
#include <string_view>

#include "terminal/state/terminal.h"

namespace zemu {

// Reads the file through the DOS file services. A file that cannot be
// opened is reported; nothing in its contents is.
void loadDefinitionFile(Terminal& t, std::string_view name);

}  // namespace zemu
