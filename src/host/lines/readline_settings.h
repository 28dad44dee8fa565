// zemu's readline settings for the programs on its pseudo-terminals.
#pragma once
#include <string>

namespace zemu::host {

// The INPUTRC for a program started on a pseudo-terminal: a file of zemu's
// that reads the user's own settings as readline would (~/.inputrc, else
// /etc/inputrc) and then adds what this terminal needs (no bracketed
// paste, the DASHER cursor keys). Empty when the user has an INPUTRC of
// their own, or the files are not there.
std::string readlineSettingsFile();

}  // namespace zemu::host
