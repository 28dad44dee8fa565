// Runs the real zemu binary and collects what it wrote.
#pragma once
#include <string>
#include <vector>

namespace zemu::test {

struct BinaryResult {
    int status = -1;  // exit code, or -1 when it did not exit normally
    std::string out;
    std::string err;
    long peakRssKb = 0;  // the most memory the process held
};

// The run is killed when it writes nothing for quietLimitMs; cwd (when
// given) is the directory it runs in.
BinaryResult runZemuBinary(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                           int quietLimitMs = 30000, const std::string& cwd = {});
// A file in a fresh temporary directory, removed at the end of the test run.
std::string tempFile(const std::string& name, const std::string& contents);
// An empty directory there.
std::string tempDirectory(const std::string& name);
// What a file holds; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace zemu::test
