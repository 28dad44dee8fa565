// zemu's own terminal descriptions, for programs on a pseudo-terminal.
#pragma once
#include <string>

namespace zemu::host {

// The directory holding the compiled zemu entries: the build tree's for a
// zemu run from there, else the installed one; empty when neither exists.
std::string zemuTerminfoDirectory();

// What a host sends a terminal before a program starts, as "tput init"
// does: is1, is2 and is3 of the entry that TERM (and TERMINFO) name. Empty
// when there is no such entry. Only for a child about to start a program:
// it replaces ncurses' current terminal.
std::string terminalInitStrings();

}  // namespace zemu::host
