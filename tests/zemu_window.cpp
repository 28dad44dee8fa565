/*
 * Runs zemu inside tmux and observes it through files in a temporary directory. start() writes
 * run.sh and hands it to a TmuxSession; the script leaves pid, exit and the mode files behind,
 * which the waiting methods poll for and read.
 */
#include "zemu_window.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace zemu::test {

namespace {
void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
}  // namespace

// Inside single quotes only the quote itself is special to sh, so each one closes the string, adds
// an escaped quote and reopens it: a'b becomes 'a'\''b'.
std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

ZemuWindow::ZemuWindow() {
    char tmpl[] = "/tmp/zemu-window-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
}

ZemuWindow::~ZemuWindow() {
    // The session goes first, so its end comes before the directory its script works in is
    // deleted.
    session_.reset();
    runProgram({"/bin/rm", "-rf", dir_});
}

std::string ZemuWindow::write(const std::string& name, const std::string& contents) const {
    std::ofstream(path(name), std::ios::binary) << contents;
    return path(name);
}

std::string ZemuWindow::read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ZemuWindow::exists(const std::string& name) const { return access(path(name).c_str(), F_OK) == 0; }

bool ZemuWindow::waitForFile(const std::string& name, int timeoutMs) const {
    // Counts only the 20 ms sleeps, so the real wait can run somewhat past timeoutMs.
    for (int waited = 0; !exists(name); waited += 20) {
        if (waited > timeoutMs) return false;
        pause();
    }
    return true;
}

bool ZemuWindow::start(const std::vector<std::string>& args, const std::vector<std::string>& env,
                       const std::string& after) {
    std::string cmd = ZEMU_BINARY;
    if (!env.empty()) {
        cmd = "env";
        // "-FOO" becomes -u 'FOO', "A=1" becomes 'A=1'.
        for (const auto& kv : env) cmd += kv[0] == '-' ? " -u " + shellQuote(kv.substr(1)) : " " + shellQuote(kv);
        cmd += " " + std::string(ZEMU_BINARY);
    }
    for (const auto& a : args) cmd += " " + shellQuote(a);
    // exec keeps the process number, so the $$ noted is zemu's own, even through env. Renaming
    // pid.tmp and exit.tmp means a poller never reads a half-written number, and exit appears
    // last, so modes-after is complete once waitForExit() succeeds.
    write("run.sh", "cd " + shellQuote(dir_) + "\n" +
                        "stty -g > modes-before\n"
                        "sh -c 'echo $$ > pid.tmp && mv pid.tmp pid; exec \"$@\"' zemu " + cmd + "\n" +
                        "echo $? > exit.tmp\n"
                        "stty -g > modes-after\n"
                        "mv exit.tmp exit\n" +
                        after + "\n");
    session_ = std::make_unique<TmuxSession>("sh " + shellQuote(path("run.sh")));
    return session_->started();
}

pid_t ZemuWindow::pid() const {
    if (!waitForFile("pid", 10000)) return -1;
    return pid_t(std::stol(read("pid")));
}

int ZemuWindow::waitForExit(int timeoutMs) {
    if (!waitForFile("exit", timeoutMs)) return -1;
    return std::stoi(read("exit"));
}

}  // namespace zemu::test
