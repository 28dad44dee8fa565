#include "host/program_arguments.h"

#include <sys/stat.h>

namespace zemu::host {

namespace {
bool isHostFile(const std::string& a) {
    // A switch never holds a second "/", and a file at the root is not
    // worth the doubt: "/C2" stays a switch even if /C2 exists.
    if (a.size() < 2 || a[0] != '/' || a.find('/', 1) == std::string::npos) return false;
    struct stat st{};
    return stat(a.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
}  // namespace

std::vector<std::string> bindProgramArguments(const std::vector<std::string>& args, pc::Machine& machine) {
    std::vector<std::string> out;
    int n = 0;
    for (const std::string& a : args) {
        if (isHostFile(a)) {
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
