// How zemu is built: a plain CMake build shows warnings, the project's own
// scripts make them errors, and scripts/start builds zemu alone and lets
// the user see the build going on.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "run_binary.h"
#include "tmux_session.h"

namespace zemu::test {
namespace {

const std::string kSource = ZEMU_SOURCE_DIR;

// The compile commands of a fresh configure with the given options.
std::string compileCommands(const std::string& name, const std::vector<std::string>& options) {
    std::string dir = tempDirectory(name);
    std::vector<std::string> argv = {"/usr/bin/env", "cmake", "-S", kSource, "-B", dir, "-DZEMU_TESTS=OFF",
                                     "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"};
    argv.insert(argv.end(), options.begin(), options.end());
    int status = -1;
    runProgram(argv, &status);
    EXPECT_EQ(status, 0) << name;
    return readFile(dir + "/compile_commands.json");
}

TEST(BuildScripts, WarningsAreErrorsOnlyWhenAskedFor) {
    std::string plain = compileCommands("configure-plain", {"-DCMAKE_BUILD_TYPE=Release"});
    ASSERT_NE(plain.find("-Wall"), std::string::npos) << plain.substr(0, 400);
    EXPECT_EQ(plain.find("-Werror"), std::string::npos);
    std::string strict = compileCommands("configure-werror", {"-DZEMU_WERROR=ON"});
    EXPECT_NE(strict.find("-Werror"), std::string::npos);
    EXPECT_NE(readFile(kSource + "/scripts/build").find("-DZEMU_WERROR=ON"), std::string::npos);
}

// scripts/start with a cmake that only notes what it is asked and prints
// a line of progress, and a dpkg-query that finds everything installed.
TEST(BuildScripts, StartBuildsOnlyZemuAndShowsTheProgress) {
    std::string bin = tempDirectory("fake-tools");
    std::string log = bin + "/cmake.log";
    std::ofstream(bin + "/cmake") << "#!/bin/sh\n"
                                     "echo \"$*\" >> '" << log << "'\n"
                                     "case \"$1\" in --build) echo '[ 50%] Building CXX object zemu.o' ;; esac\n";
    std::ofstream(bin + "/dpkg-query") << "#!/bin/sh\necho 'install ok installed'\n";
    chmod((bin + "/cmake").c_str(), 0755);
    chmod((bin + "/dpkg-query").c_str(), 0755);
    const char* path = std::getenv("PATH");
    int status = -1;
    std::string out = runProgram({"/usr/bin/env", "PATH=" + bin + ":" + (path ? path : "/usr/bin:/bin"), "/bin/sh",
                                  "-c", "exec \"$0\" --version 2>&1", kSource + "/scripts/start"},
                                 &status);
    EXPECT_NE(out.find("[ 50%] Building CXX object zemu.o"), std::string::npos) << out;
    std::string calls = readFile(log);
    size_t build = calls.find("--build build ");
    ASSERT_NE(build, std::string::npos) << calls;
    std::string buildLine = calls.substr(build, calls.find('\n', build) - build);
    EXPECT_NE(buildLine.find("--target zemu"), std::string::npos) << buildLine;
    EXPECT_EQ(buildLine.find("--target", buildLine.find("--target zemu") + 1), std::string::npos) << buildLine;
    EXPECT_NE(calls.find("-DZEMU_WERROR=ON"), std::string::npos) << calls;
    // Then it starts what it built (when this tree's build/ has one).
    if (access((kSource + "/build/zemu").c_str(), X_OK) == 0) {
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find("zemu "), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace zemu::test
