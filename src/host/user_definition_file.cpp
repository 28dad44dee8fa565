/*
 * Builds the name of the user's definition file from the environment, and tells a file that is
 * merely missing from one that exists but cannot be read. userDefinitionPath does not touch the
 * disk and may return an empty path; readableUserFile takes that as no file.
 */
#include "host/user_definition_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zemu::host {

namespace {
constexpr const char* kFile = "/zemu/zemu.def";

// A relative or empty value is no place (it would depend on the directory
// zemu happens to start in).
std::optional<std::string> absolute(const std::optional<std::string>& value) {
    if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
    return value;
}
}  // namespace

std::string userDefinitionPath(const EnvironmentLookup& environment) {
    if (auto config = absolute(environment("XDG_CONFIG_HOME"))) return *config + kFile;
    if (auto home = absolute(environment("HOME"))) return *home + "/.config" + kFile;
    return {};
}

bool readableUserFile(const std::string& path, std::string& problem) {
    problem.clear();
    if (path.empty()) return false;
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) {
        // A missing file or directory on the way is normal: false with problem left empty.
        if (errno != ENOENT && errno != ENOTDIR) problem = path + ": " + std::strerror(errno);
        return false;
    }
    // Tested before access(), which can succeed on a directory too.
    if (S_ISDIR(st.st_mode)) {
        problem = path + ": " + std::strerror(EISDIR);
        return false;
    }
    if (access(path.c_str(), R_OK) != 0) {
        problem = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace zemu::host
