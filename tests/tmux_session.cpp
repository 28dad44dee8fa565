/*
 * Drives a private tmux server by running the tmux program once per request. The constructor
 * writes a config file and starts a detached session, and later requests reach the same server
 * through the socket name held in the object. Screen checks poll: each try captures the pane
 * afresh, splits it into rows and hands them to a test until it passes or time runs out.
 */
#include "tmux_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace zemu::test {

// Status becomes the exit code, 127 when execv fails, or -1 when a signal ended the child.
// Standard error is not captured.
std::string runProgram(const std::vector<std::string>& argv, int* status) {
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        std::vector<char*> a;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execv(a[0], a.data());
        _exit(127);
    }
    // The parent must drop its write end, or read would never report end of file.
    close(out[1]);
    std::string result;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        result.append(buf, size_t(n));
    }
    close(out[0]);
    int st = 0;
    // Waiting comes after the output is drained: a child blocked on a full pipe would never exit.
    waitpid(pid, &st, 0);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return result;
}

std::string TmuxSession::tmuxPath() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string d; std::getline(dirs, d, ':');) {
        std::string p = d + "/tmux";
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

TmuxSession::TmuxSession(const std::string& command, const std::string& term, int cols, int rows) {
    static int counter = 0;
    // The process id separates concurrent test programs, the counter sessions within one, as in
    // zemu-test-4711-2.
    socket_ = "zemu-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    config_ = "/tmp/" + socket_ + ".conf";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // tmux reads it. Without a status line the program gets all the rows.
    std::ofstream(config_) << "set -g status off\n"
                              "set -g escape-time 0\n"
                              "set -g default-terminal " << term << "\n";
    int status = -1;
    tmux({"-f", config_, "new-session", "-d", "-s", "zemu", "-x", std::to_string(cols), "-y", std::to_string(rows),
          "env", "TERM=" + term, "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "sh", "-c", command},
         &status);
    started_ = status == 0;
}

TmuxSession::~TmuxSession() {
    // Ends the server and with it whatever still runs in the window.
    tmux({"kill-server"});
    unlink(config_.c_str());
}

std::string TmuxSession::tmux(const std::vector<std::string>& args, int* status) {
    std::vector<std::string> argv = {tmuxPath(), "-L", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, status);
}

void TmuxSession::paste(const std::string& text) {
    // After the -- a text such as "-b" is data, not an option.
    tmux({"set-buffer", "--", text});
    tmux({"paste-buffer", "-p", "-t", "zemu"});
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "zemu"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
}

std::vector<std::string> TmuxSession::screen(bool withAttributes) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "zemu"};
    if (withAttributes) args.push_back("-e");
    std::istringstream in(tmux(args));
    std::vector<std::string> rows;
    for (std::string l; std::getline(in, l);) {
        while (!l.empty() && l.back() == ' ') l.pop_back();
        rows.push_back(l);
    }
    return rows;
}

std::string TmuxSession::row(int r) {
    auto s = screen();
    // With 25 rows, r = 25 reads s[24]; 0 and 26 give an empty string.
    return r >= 1 && size_t(r) <= s.size() ? s[size_t(r - 1)] : std::string();
}

bool TmuxSession::waitFor(const std::function<bool(const std::vector<std::string>&)>& test,
                          std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Tested before the clock is read, so even a zero timeout gets one try.
        if (test(screen())) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool TmuxSession::waitForText(const std::string& text, std::chrono::milliseconds timeout) {
    return waitFor(
        [&](const std::vector<std::string>& rows) {
            // Rows are searched one by one, so text wrapped across two is not found.
            for (const auto& r : rows)
                if (r.find(text) != std::string::npos) return true;
            return false;
        },
        timeout);
}

void TmuxSession::resize(int cols, int rows) {
    tmux({"resize-window", "-t", "zemu", "-x", std::to_string(cols), "-y", std::to_string(rows)});
}

std::string TmuxSession::query(const std::string& format) {
    // The reply ends in a newline: "0\n" becomes "0".
    std::string s = tmux({"display-message", "-p", "-t", "zemu", format});
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

std::string TmuxSession::dump() {
    std::string out;
    for (const auto& r : screen()) out += "|" + r + "\n";
    return out;
}

}  // namespace zemu::test
