// The two key sets a line can get: the DASHER keyboard of the built-in
// tables, or the Unix set, a definition file zemu ships that gives Unix
// programs keys they do not take for commands.
#pragma once
#include <optional>
#include <string>

namespace zemu::host {

enum class KeySet { Dasher, Unix };

// "dasher" or "unix", as --key-set names them.
std::optional<KeySet> keySetNamed(const std::string& name);

// What a connection gets unless the user chooses: a local program
// (exec:) is a Unix program; serial, telnet, TCP and file lines keep the
// DASHER keyboard.
KeySet defaultKeySet(const std::string& connection);

// The Unix set's definition file: the build tree's for a zemu run from
// there, else the installed one; empty when it is not there.
std::string unixKeySetFile();

// The set of a run, chosen by the user or else by COM1's connection, and
// the definition file that loads it (empty for the DASHER set, which is
// built in). Unix asked for and not installed throws std::runtime_error;
// Unix by default falls back to the DASHER set, with missing set.
struct ChosenKeySet {
    KeySet keys = KeySet::Dasher;
    std::string file;
    bool missing = false;
};
ChosenKeySet chooseKeySet(std::optional<KeySet> asked, const std::string& com1);

}  // namespace zemu::host
