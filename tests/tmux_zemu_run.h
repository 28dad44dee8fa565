// The real zemu in a private tmux window, started from a script in a
// temporary folder of its own: the terminal modes noted before and after,
// zemu's exit code shown, and what comes after zemu left to the test.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tmux_session.h"

namespace zemu::test {

inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TmuxZemuRun : public testing::Test {
protected:
    void SetUp() override {
        if (TmuxSession::tmuxPath().empty()) GTEST_SKIP() << "tmux is not installed";
        char tmpl[] = "/tmp/zemu-run-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        session_.reset();
        if (!dir_.empty()) runProgram({"/bin/rm", "-rf", dir_});
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // zemu runs in cwd (a folder under the test's) with args; afterwards
    // the window runs `after` (a shell command) in the test's folder.
    void start(const std::string& cwd, const std::vector<std::string>& args, const std::string& after = "exec sleep 600") {
        runProgram({"/bin/mkdir", "-p", path(cwd)});
        std::string cmd = ZEMU_BINARY;
        for (const auto& a : args) cmd += " " + shellQuote(a);
        std::ofstream(path("run.sh")) << "cd " << shellQuote(dir_) << "\n"
                                      << "stty -g > before\n"
                                      << "sh -c 'echo $$ > pid; cd \"$0\" && exec \"$@\"' " << shellQuote(cwd) << " " << cmd
                                      << "\n"
                                      << "echo \"EXIT=$?\"\n"
                                      << "stty -g > after\n"
                                      << after << "\n";
        session_ = std::make_unique<TmuxSession>("sh " + shellQuote(path("run.sh")));
        ASSERT_TRUE(session_->started());
    }
    TmuxSession& s() { return *session_; }
    pid_t zemuPid() {
        for (int i = 0; i < 500; ++i) {
            std::string p = fileText(path("pid"));
            if (!p.empty()) return pid_t(std::stol(p));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    bool rowHas(int row, const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
        return s().waitFor([&](const auto&) { return s().row(row).find(text) != std::string::npos; }, timeout);
    }
    // zemu ended with code and gave the terminal back as it found it.
    void expectEnded(int code) {
        ASSERT_TRUE(s().waitForText("EXIT=" + std::to_string(code))) << s().dump();
        for (int i = 0; i < 500 && fileText(path("after")).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(fileText(path("before")), fileText(path("after"))) << "terminal modes differ";
        EXPECT_EQ(s().query("#{alternate_on}"), "0");
    }

    std::string dir_;
    std::unique_ptr<TmuxSession> session_;
};

}  // namespace zemu::test
