// The real zemu in a tmux window, started by a wrapper script that notes
// the window's terminal modes (stty -g) before and after, zemu's pid and
// its exit code, then keeps the window open. Each window has its own
// temporary directory, removed at the end.
#pragma once
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tmux_session.h"

namespace zemu::test {

class ZemuWindow {
public:
    // A fresh directory; nothing runs until start().
    ZemuWindow();
    ~ZemuWindow();
    ZemuWindow(const ZemuWindow&) = delete;
    ZemuWindow& operator=(const ZemuWindow&) = delete;

    static bool available() { return !TmuxSession::tmuxPath().empty(); }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // Writes a file in the directory; returns its path.
    std::string write(const std::string& name, const std::string& contents) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Waits for a file to appear (a host script's signal).
    bool waitForFile(const std::string& name, int timeoutMs = 20000) const;

    // Starts zemu with args (in the directory) in an 80 x 25 window, with
    // the NAME=VALUE pairs of env added to its environment (-NAME: NAME
    // taken out of it); once it has ended the window runs after.
    bool start(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
               const std::string& after = "exec sleep 600");
    TmuxSession& tmux() { return *session_; }
    bool running() { return session_->waitForText("[press ALT 0 for SETUP/QUIT]"); }
    pid_t pid() const;  // -1 when it never started
    // Waits for the end; the exit code, or -1 when it did not end in time.
    int waitForExit(int timeoutMs = 20000);
    std::string modesBefore() const { return read("modes-before"); }
    std::string modesAfter() const { return read("modes-after"); }

private:
    std::string dir_;
    std::unique_ptr<TmuxSession> session_;
};

// The path of a file, quoted for sh.
std::string shellQuote(const std::string& s);

}  // namespace zemu::test
