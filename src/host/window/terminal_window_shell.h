// The shell escape of the desktop window: the shell runs in a terminal
// window of its own (x-terminal-emulator, else xterm), and zemu's window
// keeps answering the desktop until it ends.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "host/os/posix_host.h"

namespace zemu::host::window {

class TerminalWindowHost : public PosixHost {
public:
    // keepWindow: takes the window's events; tell: says what went wrong.
    TerminalWindowHost(std::function<void()> keepWindow, std::function<void(const std::string&)> tell)
        : keepWindow_(std::move(keepWindow)), tell_(std::move(tell)) {}
    bool execute(const std::string& program, const std::string& tail,
                 const std::function<void()>& service) override;

private:
    std::function<void()> keepWindow_;
    std::function<void(const std::string&)> tell_;
};

// The first of x-terminal-emulator and xterm in the directories of path (a
// PATH value); empty when there is neither.
std::string findTerminalProgram(const char* path);
// The command line that runs the shell in the terminal program: shellCommand
// by /bin/sh when it is set, else the user's shell (else /bin/sh).
std::vector<std::string> terminalWindowCommand(const std::string& terminal, const std::string& shellCommand,
                                               const char* userShell);

}  // namespace zemu::host::window
