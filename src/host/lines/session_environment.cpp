/*
 * Builds the extra environment for a session's program from zemu's own environment and the
 * terminal name. Each setting is added only if its conditions hold, so the list may be empty, and
 * zemu's own environment is never changed.
 */
#include "host/lines/session_environment.h"

#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "host/lines/readline_settings.h"

namespace zemu::host {

namespace {
// A variable set to an empty string counts as unset.
bool isSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// MB_CUR_MAX follows the current locale, so the named one is put in force for this thread only,
// and the old one must be back before the new one is freed.
bool multibyte(const char* localeName) {
    locale_t l = newlocale(LC_CTYPE_MASK, localeName, locale_t(0));
    if (l == locale_t(0)) return false;  // unknown: the program gets C anyway
    locale_t old = uselocale(l);
    bool wide = MB_CUR_MAX > 1;
    uselocale(old);
    freelocale(l);
    return wide;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}
}  // namespace

std::vector<std::string> sessionEnvironment(const std::string& term) {
    std::vector<std::string> env;
    if (std::string inputrc = readlineSettingsFile(); !inputrc.empty()) env.push_back("INPUTRC=" + inputrc);
    // LC_ALL would win over LC_CTYPE: a user who set it keeps it.
    if (!isSet("LC_ALL")) {
        // LC_CTYPE goes before LANG: with only LANG=en_US.UTF-8 set and that locale installed, the
        // program gets LC_CTYPE=C.
        const char* ctype = isSet("LC_CTYPE") ? std::getenv("LC_CTYPE") : std::getenv("LANG");
        if (ctype && *ctype && multibyte(ctype)) env.push_back("LC_CTYPE=C");
    }
    if (term == "zemu" || term == "zemu-unix") {
        if (!isSet("GROFF_NO_SGR")) env.push_back("GROFF_NO_SGR=1");
        if (!isSet("MANPAGER") && !isSet("PAGER") && onPath("less")) env.push_back("MANPAGER=less -+R");
    }
    return env;
}

}  // namespace zemu::host
