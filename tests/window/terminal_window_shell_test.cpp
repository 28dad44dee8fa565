// Which terminal program the window's shell escape starts, and how.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "host/window/terminal_window_shell.h"

namespace zemu::host::window {
namespace {

// Each lookup gets the same two-directory path, a then b, while files appear one at a time. The
// answer moves from empty to b/xterm, stays there, then becomes b/x-terminal-emulator, which wins
// over the xterm beside it.
TEST(TerminalWindowShell, FindsXTerminalEmulatorFirstThenXterm) {
    char tmpl[] = "/tmp/zemu-terminal-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string dir = tmpl;
    // The temporary stream closes at the end of its statement, so the script is complete before
    // chmod sets the mode under test.
    auto program = [&](const std::string& name, mode_t mode) {
        const std::string path = dir + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n";
        chmod(path.c_str(), mode);
        return path;
    };
    mkdir((dir + "/a").c_str(), 0755);
    mkdir((dir + "/b").c_str(), 0755);
    EXPECT_EQ(findTerminalProgram((dir + "/a:" + dir + "/b").c_str()), "");
    const std::string xterm = program("b/xterm", 0755);
    EXPECT_EQ(findTerminalProgram((dir + "/a:" + dir + "/b").c_str()), xterm);
    program("a/x-terminal-emulator", 0644);  // not executable: passed over
    EXPECT_EQ(findTerminalProgram((dir + "/a:" + dir + "/b").c_str()), xterm);
    const std::string x = program("b/x-terminal-emulator", 0755);
    EXPECT_EQ(findTerminalProgram((dir + "/a:" + dir + "/b").c_str()), x);
    // rmdir removes only empty directories, so the files go first, then a and b, then their
    // parent.
    for (const char* f : {"a/x-terminal-emulator", "b/x-terminal-emulator", "b/xterm"}) unlink((dir + "/" + f).c_str());
    rmdir((dir + "/a").c_str());
    rmdir((dir + "/b").c_str());
    rmdir(dir.c_str());
}

// An empty command starts the given shell, with /bin/sh standing in when that is null or empty. A
// command goes to /bin/sh even if the user's shell is bash, as one unsplit argument after -c.
TEST(TerminalWindowShell, RunsTheUsersShellOrTheShellCommand) {
    using V = std::vector<std::string>;
    EXPECT_EQ(terminalWindowCommand("/usr/bin/xterm", "", "/bin/bash"),
              (V{"/usr/bin/xterm", "-T", "zemu shell", "-e", "/bin/bash"}));
    EXPECT_EQ(terminalWindowCommand("/usr/bin/xterm", "", nullptr), (V{"/usr/bin/xterm", "-T", "zemu shell", "-e", "/bin/sh"}));
    EXPECT_EQ(terminalWindowCommand("/usr/bin/xterm", "", ""), (V{"/usr/bin/xterm", "-T", "zemu shell", "-e", "/bin/sh"}));
    EXPECT_EQ(terminalWindowCommand("xt", "top -d 1; echo $HOME", "/bin/bash"),
              (V{"xt", "-T", "zemu shell", "-e", "/bin/sh", "-c", "top -d 1; echo $HOME"}));
}

}  // namespace
}  // namespace zemu::host::window
