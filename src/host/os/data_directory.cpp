/*
 * Picks a data directory by looking at where the running executable lies and which candidates
 * exist.
 */
#include "host/os/data_directory.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

namespace zemu::host {

std::string dataDirectory(const std::string& built, const std::string& installed) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path build = built;
    char exe[PATH_MAX];
    // readlink writes no terminator, so one byte is kept back for it.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        // With built /b/info, /b/zemu matches but /b/bin/zemu does not.
        if (fs::path(exe).parent_path() == build.parent_path() && fs::is_directory(build, ec)) return built;
    }
    if (fs::is_directory(installed, ec)) return installed;
    if (fs::is_directory(build, ec)) return built;
    return {};
}

}  // namespace zemu::host
