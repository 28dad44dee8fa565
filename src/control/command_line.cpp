// Interim: switches and definition files come later.
#include "control/command_line.h"

namespace zemu {

void processCommandLine(Terminal&) {}
void loadDefinitionFile(Terminal&, const std::string&) {}

}  // namespace zemu
