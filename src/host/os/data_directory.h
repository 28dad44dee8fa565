// Where zemu's own data files (terminal descriptions, readline settings) are.
#pragma once
#include <string>

namespace zemu::host {

// built: the directory in the build tree; installed: under the prefix. The
// build tree's for a zemu run from there, else the installed one if it
// exists, else the build tree's if that does; empty when neither exists.
std::string dataDirectory(const std::string& built, const std::string& installed);

}  // namespace zemu::host
