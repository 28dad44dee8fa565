#include "host/lines/terminal_description.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "host/os/data_directory.h"

namespace zemu::host {

std::string zemuTerminfoDirectory() {
    return dataDirectory(ZEMU_TERMINFO_BUILD_DIR, ZEMU_TERMINFO_INSTALL_DIR);
}

std::string terminalDescriptionName(bool ansi, KeySet keys) {
    std::string name = ansi ? "zemu-ansi" : "zemu";
    return keys == KeySet::Unix ? name + "-unix" : name;
}

std::vector<std::string> telnetTerminalTypes(const std::string& typeName, KeySet keys) {
    // Debian's ncurses-term has a DG-mode entry for each type but the DG10.
    // For it the D210's: the D410/D460 entry adds commands (hpa, vpa, the
    // RS F set-up of is2) that the interpreter does not carry out as meant.
    static constexpr std::pair<const char*, const char*> kDgMode[] = {
        {"D2", "D2-DG"},     {"D200", "D200-DG"}, {"D210", "D210-DG"}, {"D215", "D215-DG"},
        {"DG10", "D210-DG"}, {"D410", "D410-DG"}, {"D460", "D460-DG"},
    };
    bool ansi = typeName == "ANSI";
    std::string own = terminalDescriptionName(ansi, keys);
    std::transform(own.begin(), own.end(), own.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    std::string host = "ANSI";
    if (!ansi) {
        host = "D460-DG";
        for (const auto& [type, entry] : kDgMode)
            if (typeName == type) host = entry;
    }
    return {own, host};
}

std::string terminalInitStrings() {
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return {};
    std::string out;
    for (const char* name : {"is1", "is2", "is3"}) {
        const char* s = tigetstr(const_cast<char*>(name));
        if (s && s != reinterpret_cast<char*>(-1)) out += s;
    }
    del_curterm(cur_term);
    return out;
}

}  // namespace zemu::host
