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
    long msToEnd = -1;   // from the signal of runZemuBinaryFor to the end; -1: it ended before
};

// The most memory a host may make zemu hold, whatever it sends. The
// sanitizers' own (about 50 MB) comes on top.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long kHostilePeakRssKb = 96 * 1024;
#else
inline constexpr long kHostilePeakRssKb = 32 * 1024;
#endif

// The run is killed when it writes nothing for quietLimitMs; cwd (when
// given) is the directory it runs in.
BinaryResult runZemuBinary(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                           int quietLimitMs = 30000, const std::string& cwd = {});
// Lets it run for runMs, then sends it signo (unless it ended before).
BinaryResult runZemuBinaryFor(const std::vector<std::string>& args, int runMs, int signo,
                              const std::vector<std::string>& env = {});
// A file in a fresh temporary directory, removed at the end of the test run.
std::string tempFile(const std::string& name, const std::string& contents);
// An empty directory there.
std::string tempDirectory(const std::string& name);
// What a file holds; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace zemu::test
