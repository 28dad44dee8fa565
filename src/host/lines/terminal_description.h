// zemu's own terminal descriptions, for programs on a pseudo-terminal.
#pragma once
#include <string>
#include <vector>

#include "host/lines/key_set.h"

namespace zemu::host {

// The directory holding the compiled zemu entries: the build tree's for a
// zemu run from there, else the installed one; empty when neither exists.
std::string zemuTerminfoDirectory();

// zemu's own description of a terminal type (ANSI or a DASHER one) with
// its key set: zemu, zemu-ansi, zemu-unix or zemu-ansi-unix.
std::string terminalDescriptionName(bool ansi, KeySet keys);

// The names a telnet client offers, in the order a server that cycles
// through them (RFC 1091) gets them: zemu's own description, then what a
// host's database has for the type in DG mode ("D460-DG"; "ANSI" for the
// ANSI type). typeName is the type's own name ("D460", "ANSI", ...).
std::vector<std::string> telnetTerminalTypes(const std::string& typeName, KeySet keys);

// What a host sends a terminal before a program starts, as "tput init"
// does: is1, is2 and is3 of the entry that TERM (and TERMINFO) name. Empty
// when there is no such entry. Only for a child about to start a program:
// it replaces ncurses' current terminal.
std::string terminalInitStrings();

}  // namespace zemu::host
