#include "host/os/program_arguments.h"

#include <sys/stat.h>

#include <cstring>

namespace zemu::host {

namespace {
// An absolute path of an existing file (/home/me/keys.def). A switch never
// holds a second "/", and a file at the root is not worth the doubt: "/C2"
// stays a switch even if /C2 exists.
bool isAbsoluteFile(const std::string& a) {
    if (a.size() < 2 || a[0] != '/' || a.find('/', 1) == std::string::npos) return false;
    struct stat st{};
    return stat(a.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The host path the program will open for an argument, or empty for a
// switch (a relative DOS name keeps its place; "\" separates as "/").
std::string definitionFilePath(const std::string& a) {
    if (isAbsoluteFile(a)) return a;
    if (a.empty() || std::strchr("+-/\\", a[0]) || (a.size() >= 2 && a[1] == ':')) return {};
    std::string path = a;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}
}  // namespace

std::string refusedDefinitionFile(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        std::string path = definitionFilePath(a);
        struct stat st{};
        // A device or a FIFO never ends, or blocks before it begins.
        if (!path.empty() && stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            return path + " is not a regular file, so it cannot be a definition file";
    }
    return {};
}

std::vector<std::string> bindProgramArguments(const std::vector<std::string>& args, pc::Machine& machine) {
    std::vector<std::string> out;
    int n = 0;
    for (const std::string& a : args) {
        if (isAbsoluteFile(a)) {
            std::string name = "ARG" + std::to_string(++n) + ".DEF";
            machine.setFileAlias(name, a);
            out.push_back(name);
        } else {
            out.push_back(a);
        }
    }
    return out;
}

}  // namespace zemu::host
