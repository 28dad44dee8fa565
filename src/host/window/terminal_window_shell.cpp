/*
 * Runs the command shell in another terminal window and returns when that terminal program ends.
 * execute finds the terminal on PATH, builds its arguments and forks; the parent then alternates
 * between polling the child and calling service and keepWindow_, so both keep running meanwhile.
 */
#include "host/window/terminal_window_shell.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace zemu::host::window {

std::string findTerminalProgram(const char* path) {
    const std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (const char* name : {"x-terminal-emulator", "xterm"}) {
        // The <= lets a trailing colon yield one last empty entry, which means the current
        // directory: "/bin:" gives "/bin", then ".". The first name is sought in the whole path
        // before the second.
        for (size_t start = 0; start <= dirs.size();) {
            size_t end = dirs.find(':', start);
            if (end == std::string::npos) end = dirs.size();
            std::string dir = dirs.substr(start, end - start);
            std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
            struct stat st{};
            // Execute permission on a directory means it can be searched, so access() alone would
            // accept one.
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
    }
    return {};
}

std::vector<std::string> terminalWindowCommand(const std::string& terminal, const std::string& shellCommand,
                                               const char* userShell) {
    std::vector<std::string> argv = {terminal, "-T", "zemu shell", "-e"};
    if (!shellCommand.empty()) {
        // Everything after -e is the program to run; shellCommand stays one argument, for sh to
        // split.
        argv.insert(argv.end(), {"/bin/sh", "-c", shellCommand});
    } else {
        argv.push_back(userShell && *userShell ? userShell : "/bin/sh");
    }
    return argv;
}

bool TerminalWindowHost::execute(const std::string& program, const std::string&,
                                 const std::function<void()>& service) {
    if (!isCommandShell(program)) return false;  // the only program there is
    const std::string terminal = findTerminalProgram(std::getenv("PATH"));
    if (terminal.empty()) {
        tell_("the shell escape needs a terminal program: x-terminal-emulator or xterm (Debian package xterm)");
        return false;
    }
    const std::vector<std::string> command = terminalWindowCommand(terminal, shellCommand, std::getenv("SHELL"));
    std::vector<char*> argv;
    // These pointers lead into command's strings, so command must stay unchanged until execv.
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // A session of its own: the terminal zemu was started from (if any)
        // is not the shell's, and its keys do not reach it.
        setsid();
        // The signal mask survives exec; without this the terminal would inherit whatever zemu had
        // blocked.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(argv[0], argv.data());
        // _exit runs none of the exit handlers copied from zemu; 127 tells the parent that execv
        // failed.
        _exit(127);
    }
    if (pid < 0) {
        tell_("the shell escape could not start " + terminal);
        return false;
    }
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == 0) {
            service();  // the lines keep flowing into the program's ring
            keepWindow_();
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        break;
    }
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

}  // namespace zemu::host::window
