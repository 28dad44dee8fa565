#include "host/transfer/transfer_command.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zemu::host {

namespace {
bool runnable(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string programName(Protocol p, Direction d) {
    if (p == Protocol::Zmodem) return d == Direction::Send ? "sz" : "rz";
    return d == Direction::Send ? "sx" : "rx";
}
}  // namespace

std::string_view protocolName(Protocol p) { return p == Protocol::Zmodem ? "ZMODEM" : "XMODEM"; }

bool namesFile(Protocol p, Direction d) { return d == Direction::Send || p == Protocol::Xmodem; }

TransferCommand transferCommand(Protocol p, Direction d, const std::string& file, const std::string& programDirectory,
                                const std::string& path, std::string& problem) {
    const std::string name = programName(p, d);
    TransferCommand c;
    if (!programDirectory.empty()) {
        std::string candidate = programDirectory + "/" + name;
        if (runnable(candidate)) c.program = candidate;
        else problem = name + " is not in " + programDirectory;
    } else {
        // Only absolute directories: an empty or relative entry of PATH
        // would run whatever the current directory holds.
        size_t start = 0;
        while (c.program.empty() && start <= path.size()) {
            size_t end = path.find(':', start);
            if (end == std::string::npos) end = path.size();
            std::string dir = path.substr(start, end - start);
            if (!dir.empty() && dir[0] == '/' && runnable(dir + "/" + name)) c.program = dir + "/" + name;
            start = end + 1;
        }
        if (c.program.empty()) problem = name + " is not installed (Debian package lrzsz)";
    }
    if (c.program.empty()) return c;
    c.argv.push_back(name);
    // One -v: the progress line (file, bytes so far, rate) on standard error.
    c.argv.push_back("-v");
    // rz and rx: --protect keeps existing files even when the sender asks
    // to overwrite them; --restricted refuses names with a directory part.
    if (d == Direction::Receive) c.argv.push_back("--protect");
    if (d == Direction::Receive && p == Protocol::Zmodem) c.argv.push_back("--restricted");
    if (namesFile(p, d)) {
        c.argv.push_back("--");
        c.argv.push_back(file);
    }
    return c;
}

}  // namespace zemu::host
