#include "host/terminal_description.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace zemu::host {

std::string zemuTerminfoDirectory() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path build = ZEMU_TERMINFO_BUILD_DIR;
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        if (fs::path(exe).parent_path() == build.parent_path() && fs::is_directory(build, ec)) return build.string();
    }
    if (fs::is_directory(ZEMU_TERMINFO_INSTALL_DIR, ec)) return ZEMU_TERMINFO_INSTALL_DIR;
    if (fs::is_directory(build, ec)) return build.string();
    return {};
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
