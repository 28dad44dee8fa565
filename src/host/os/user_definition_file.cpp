/*
 * Derives the definition file's path from the environment and checks that it can be read. An empty
 * path means there is no place to look, which readableUserFile() treats as no file, without a
 * problem text.
 */
#include "host/os/user_definition_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zemu::host {

namespace {
constexpr const char* kFile = "/zemu/zemu.def";

// A relative or empty value is no place (it would depend on the directory
// zemu happens to start in).
const char* absolutePath(const char* variable) {
    const char* value = std::getenv(variable);
    return value && value[0] == '/' ? value : nullptr;
}
}  // namespace

std::string userDefinitionPath() {
    if (const char* config = absolutePath("XDG_CONFIG_HOME")) return config + std::string(kFile);
    if (const char* home = absolutePath("HOME")) return home + std::string("/.config") + kFile;
    return {};
}

bool readableUserFile(const std::string& path, std::string& problem) {
    problem.clear();
    if (path.empty()) return false;
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) {
        // A missing file or directory is normal: the result is false and problem stays empty.
        // Other failures, such as a directory that may not be searched, are reported.
        if (errno != ENOENT && errno != ENOTDIR) problem = path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        problem = path + ": " + std::strerror(EISDIR);
        return false;
    }
    // stat() needs no read permission on the file itself, so an unreadable one is caught only
    // here.
    if (access(path.c_str(), R_OK) != 0) {
        problem = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace zemu::host
