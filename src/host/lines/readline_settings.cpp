/*
 * Picks one of two settings files in zemu's data directory, by whether the user has a readable
 * .inputrc at home. An empty result means there is nothing to set.
 */
#include "host/lines/readline_settings.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "host/os/data_directory.h"

namespace zemu::host {

namespace {
// Readline's own order: ~/.inputrc when it can be read, else /etc/inputrc.
bool userHasInputrc() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        // Without a usable HOME the password database gives the home directory; it may have no
        // entry for this user.
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || !*home) return false;
    std::string path = std::string(home) + "/.inputrc";
    return access(path.c_str(), R_OK) == 0;
}
}  // namespace

std::string readlineSettingsFile() {
    // An INPUTRC that is set but empty counts as not set.
    if (const char* own = std::getenv("INPUTRC"); own && *own) return {};
    std::string dir = dataDirectory(ZEMU_READLINE_BUILD_DIR, ZEMU_READLINE_INSTALL_DIR);
    if (dir.empty()) return {};
    std::string file = dir + (userHasInputrc() ? "/home.inputrc" : "/system.inputrc");
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) ? file : std::string();
}

}  // namespace zemu::host
