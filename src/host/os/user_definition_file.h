// The user's own definition file, read as if it were named first on the
// command line: $XDG_CONFIG_HOME/zemu/zemu.def when that variable holds an
// absolute path, else ~/.config/zemu/zemu.def.
#pragma once
#include <string>

namespace zemu::host {

// Where the file would be; empty when neither variable gives a place.
std::string userDefinitionPath();

// Whether the file at path is to be read; a file that is there but cannot
// be read leaves the reason in problem.
bool readableUserFile(const std::string& path, std::string& problem);

}  // namespace zemu::host
