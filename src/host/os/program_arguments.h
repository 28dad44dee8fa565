// Program arguments from zemu's own command line, made readable by the
// terminal program, which takes anything beginning with "/" for a switch.
#pragma once
#include <string>
#include <vector>

#include "pc/machine.h"

namespace zemu::host {

// An absolute path of an existing file (/home/me/keys.def) reaches the
// program as a short DOS name aliased to that file; every other argument,
// switches such as /C2 included, is passed as it is.
std::vector<std::string> bindProgramArguments(const std::vector<std::string>& args, pc::Machine& machine);
// One line refusing the first argument that names something other than a
// regular file or a directory for a definition file; empty when none does.
std::string refusedDefinitionFile(const std::vector<std::string>& args);

}  // namespace zemu::host
