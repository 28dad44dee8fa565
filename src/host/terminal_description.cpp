/*
 * Finds the directory of terminal entries and collects an entry's initialisation strings through
 * terminfo.
 */
#include "host/terminal_description.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include "host/data_directory.h"

namespace zemu::host {

std::string zemuTerminfoDirectory() {
    return dataDirectory(ZEMU_TERMINFO_BUILD_DIR, ZEMU_TERMINFO_INSTALL_DIR);
}

std::string terminalInitStrings() {
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return {};
    std::string out;
    for (const char* name : {"is1", "is2", "is3"}) {
        const char* s = tigetstr(const_cast<char*>(name));
        // tigetstr gives null for a string the entry lacks and -1 for a name that is no string
        // capability; neither may be appended.
        if (s && s != reinterpret_cast<char*>(-1)) out += s;
    }
    del_curterm(cur_term);
    return out;
}

}  // namespace zemu::host
